/*
 * Checks the recorddefs schema text and getVli's length-field handling. recordLength cuts one
 * record's body out of the schema and sums its field widths; the first test compares those sums
 * with fixed lengths and field counts and with the built-in offset constants. The Vli tests zero a
 * VliData, then call getVli with a pointer to a four-character record start and the cache that
 * matches the record kind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records.h"
#include "tarvix.h"

namespace {

// Sums the widths of one record of the schema text.
int recordLength(const std::string &defs, const std::string &name, int *fields) {
  size_t start = defs.find(name + "{");
  EXPECT_NE(start, std::string::npos) << name;
  size_t end = defs.find('}', start);
  std::string body = defs.substr(start + name.size() + 1, end - start - name.size() - 1);
  int total = 0;
  *fields = 0;
  size_t pos = 0;
  while (pos < body.size()) {
    // Each field is read as text up to a comma, then its width up to the next semicolon, so a body
    // "a,10;b,5;" sums to 15 over 2 fields.
    size_t comma = body.find(',', pos);
    size_t semi = body.find(';', comma);
    total += std::stoi(body.substr(comma + 1, semi - comma - 1));
    ++*fields;
    pos = semi + 1;
  }
  return total;
}

TEST(RecordDefs, SchemaTextAndLayouts) {
  std::string defs(recorddefs);
  // Fixes the schema text at its exact size, so any change to its length fails here.
  EXPECT_EQ(defs.size(), 1280u);
  struct { const char *name; int length; int fields; } rows[] = {
      {"pclocrec", 1419, 58}, {"pcaddrrec", 662, 16},
      {"pclocbasicrec", 287, 12}, {"pcsearchrec", 546, 16}};
  for (auto &r : rows) {
    int fields = 0;
    EXPECT_EQ(recordLength(defs, r.name, &fields), r.length) << r.name;
    EXPECT_EQ(fields, r.fields) << r.name;
  }
  // The built-in offsets agree with the schema's ends.
  EXPECT_EQ(LOC_CENSUSLABEL_OFF + LOC_CENSUSLABEL_W, PCLOCREC_LEN);
  // For every record type, the last field's offset plus width equals the record length constant.
  EXPECT_EQ(ADDR_ADDITIONALCENSUSINFO_OFF + ADDR_ADDITIONALCENSUSINFO_W, PCADDRREC_LEN);
  EXPECT_EQ(SRCH_DISTANCE_OFF + SRCH_DISTANCE_W, PCSEARCHREC_LEN);
  EXPECT_EQ(BASIC_USERTYPE_OFF + BASIC_USERTYPE_W, PCLOCBASICREC_LEN);
}

TEST(Vli, LengthFieldRules) {
  struct Row {
    const char *text;   // the record's first characters
    int kind;           // 0 location, 1 address, 2 search
    int expected;       // data length returned
    const char *after;  // the length text afterwards
    int advanced;       // 4 when the record has a length field
  } rows[] = {
      {"0000", 0, 1415, "1419", 4},
      {"1419", 0, 1415, "1419", 4},
      {"9999", 1, 658, "0662", 4},
      {"0662", 1, 658, "0662", 4},
      {"0500", 0, 496, "0500", 4},
      {"0287", 0, 283, "0287", 4},
      {"0546", 2, 542, "0546", 4},
      {"B1 1", 0, 458, "B1 1", 0},   // no length field: minimum length
      {"AB10", 1, 252, "AB10", 0},
      {"0001", 0, 0, "0001", 4},     // counts only itself: nothing to fill
      {"0003", 1, 0, "0003", 4},
  };
  for (auto &r : rows) {
    VliData vli;
    std::memset(&vli, 0, sizeof vli);
    char rec[16] = {0};
    std::memcpy(rec, r.text, 4);
    char *p = rec;
    // The kind picks the cache in which getVli keeps the last length text it saw.
    VliCache *cache = r.kind == 0 ? &vli.location : r.kind == 1 ? &vli.address : &vli.search;
    EXPECT_EQ(getVli(&p, cache, &vli), r.expected) << r.text;
    // A zero or over-large length text is rewritten to the full record length ("0000" becomes
    // "1419"). A value in range stays as it is, and the returned data length is that value less
    // the four length characters: "0500" gives 496.
    EXPECT_EQ(std::string(rec, 4), r.after) << r.text;
    EXPECT_EQ(p - rec, r.advanced) << r.text;
  }
}

TEST(Vli, CacheRemembersLastLength) {
  VliData vli;
  std::memset(&vli, 0, sizeof vli);
  char a[5] = "0500", b[5] = "0500";
  char *p = a;
  EXPECT_EQ(getVli(&p, &vli.location, &vli), 496);
  EXPECT_EQ(std::string(vli.location.lastText, 4), "0500");
  p = b;
  // A second record with the same length text gets the same data length.
  EXPECT_EQ(getVli(&p, &vli.location, &vli), 496);
}

}  // namespace
