#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixed_field.h"
#include "property_match.h"
#include "records.h"
#include "string_helpers.h"

namespace {

// A 128-byte key buffer followed by guard bytes.
struct KeyBuffer {
  char key[COMPARE_KEY_SIZE];
  char guard[16];
  KeyBuffer() {
    std::memset(key, 0, sizeof key);
    std::memset(guard, '#', sizeof guard);
  }
  bool guardIntact() const {
    for (char c : guard)
      if (c != '#') return false;
    return true;
  }
};

std::string compareKey(const std::string &text) {
  KeyBuffer b;
  MakeCompare(b.key, text.c_str());
  EXPECT_TRUE(b.guardIntact()) << text;
  return b.key;
}

TEST(PropertyKey, MakeCompare) {
  struct Row {
    const char *text, *key;
  } rows[] = {
      {"mill", "MIL"},
      {"The Old Mill", "OLDMIL"},
      {"Smith & Sons", "SMITHANDSONS"},
      {"Smith and Sons Ltd", "SMITHANDSONS"},
      {"Smith + Sons", "SMITHANDSONS"},
      {"ACME PLC", "ACME"},
      {"Acme Limited", "ACME"},
      {"St Mary's Church of England School", "STMARYSCOFESCHOL"},
      {"St Marys C of E School", "STMARYSCOFESCHOL"},
      {"Roman Catholic Church", "RCCHURCH"},
      {"THE ROYAL THE OAK", "ROYALOAK"},
      {"Royal the Oak", "ROYALOAK"},          // upper-cased before " THE " goes
      {"Theatre Royal", "ATREROYAL"},         // a leading "the" goes even inside a word
      {"  flat 2a  ", "FLAT2A"},
      {"AAA", "AA"},                          // a run of three gives two
      {"A-A", "AA"},                          // a dropped character ends the run
      {"11 Bell", "11BEL"},                   // digits are never collapsed
      {"PLC", ""},
      {"Ltd", ""},
      {"XPLCLTD", "XPLC"},                    // at most one of the two is cut
      {"!!!", ""},
  };
  for (const Row &r : rows) EXPECT_EQ(compareKey(r.text), r.key) << r.text;

  // No key for a null, empty or overlong text: the buffer stays as given.
  KeyBuffer b;
  std::strcpy(b.key, "untouched");
  MakeCompare(b.key, "");
  MakeCompare(b.key, std::string(101, 'a').c_str());
  MakeCompare(b.key, nullptr);
  EXPECT_STREQ(b.key, "untouched");
  MakeCompare(nullptr, "abc");
  EXPECT_EQ(compareKey(std::string(100, 'b')), std::string(50, 'B'));  // pairs collapse
}

TEST(PropertyKey, GrowingReplacementsStayBounded) {
  // Up to 100 characters of "&" and "+" would triple to 300: the working
  // text stops at 119 characters and the key at that length.
  const std::string texts[] = {std::string(100, '&'), std::string(100, '+'),
                               std::string(50, '&') + std::string(50, '+'),
                               "x" + std::string(99, '&')};
  for (const std::string &t : texts) {
    std::string key = compareKey(t);
    EXPECT_LE(key.size(), static_cast<size_t>(COMPARE_WORK_MAX)) << t.substr(0, 5);
    EXPECT_GE(key.size(), 100u) << t.substr(0, 5);
    EXPECT_EQ(key.substr(0, 6), t[0] == 'x' ? "XANDAN" : "ANDAND");
  }
}

// Records built the way the engine hands them out: cleared, then fields
// written blank-padded at their offsets.
struct Address {
  std::vector<char> loc = std::vector<char>(PCLOCREC_LEN);
  std::vector<char> addr = std::vector<char>(PCADDRREC_LEN);
  Address() {
    ClearLocRecord(loc.data());
    ClearAddrRecord(addr.data());
    tvx::putField(&loc[LOC_TOWN_OFF], LOC_TOWN_W, "Birmingham");
    tvx::putField(&loc[LOC_COUNTY_OFF], LOC_COUNTY_W, "West Midlands");
    tvx::putField(&loc[LOC_STREET_OFF], LOC_STREET_W, "High Street");
    tvx::putField(&loc[LOC_DEPLOC_OFF], LOC_DEPLOC_W, "Edgbaston");
  }
  Address &org(const char *t) { return set(ADDR_ORGANISATION_OFF, ADDR_ORGANISATION_W, t); }
  Address &building(const char *t) { return set(ADDR_BUILDING_OFF, ADDR_BUILDING_W, t); }
  Address &sub(const char *t) { return set(ADDR_SUBBUILDING_OFF, ADDR_SUBBUILDING_W, t); }
  Address &number(const char *t) { return set(ADDR_NUMBER_OFF, ADDR_NUMBER_W, t); }
  Address &set(int off, int width, const char *t) {
    tvx::putField(&addr[off], width, t);
    return *this;
  }
  int match(const char *property) const {
    return DoesMoreInfoMatch(addr.data(), loc.data(), property);
  }
};

TEST(PropertyMatch, DoesMoreInfoMatch) {
  struct Row {
    const char *name;
    Address address;
    const char *property;
    int match;
  } rows[] = {
      {"number rule", Address().number("12"), "12", 1},
      {"number rule needs exact text", Address().number("12"), "012", 0},
      {"number with a letter", Address().number("12"), "12A", 0},
      {"number with a blank in front", Address().number("12"), " 12", 0},
      {"number is not another number", Address().number("12"), "13", 0},
      {"leading numbers differ", Address().building("14 Rose Court"), "4 Rose Court", 0},
      {"leading numbers agree", Address().building("14 Rose Court"), "14 rose court", 1},
      {"sub-building numbers", Address().sub("Flat 2"), "flat 2", 1},
      {"sub-building other flat", Address().sub("Flat 2"), "Flat 1", 0},
      {"building by key", Address().building("The Old Mill"), "mill", 1},
      {"organisation and/&", Address().org("Smith and Sons Ltd"), "Smith & Sons", 1},
      {"church of england", Address().org("St Mary's Church of England School"),
       "St Marys C of E School", 1},
      {"plc", Address().org("ACME PLC"), "Acme", 1},
      {"limited", Address().org("Acme Limited"), "Acme", 1},
      {"organisation numbers not compared", Address().org("3 Counties Ltd"), "Counties", 1},
      {"town matches every address", Address(), "birmingham", 1},
      {"county", Address(), "West Mid", 1},
      {"street", Address(), "high st", 1},
      {"dependent locality", Address(), "EDGBASTON", 1},
      {"nothing", Address().building("Rose Cottage"), "Ivy House", 0},
      {"empty property", Address().number("12"), "", 0},
      // A property without letters or digits has an empty key, found in
      // every non-empty field.
      {"empty key", Address(), "!!!", 1},
  };
  for (const Row &r : rows) EXPECT_EQ(r.address.match(r.property), r.match) << r.name;

  Address a;
  EXPECT_EQ(DoesMoreInfoMatch(nullptr, a.loc.data(), "x"), 0);
  EXPECT_EQ(DoesMoreInfoMatch(a.addr.data(), nullptr, "x"), 0);
  EXPECT_EQ(a.match(nullptr), 0);
  // Nothing filled at all: no field to match.
  std::vector<char> loc(PCLOCREC_LEN), addr(PCADDRREC_LEN);
  ClearLocRecord(loc.data());
  ClearAddrRecord(addr.data());
  EXPECT_EQ(DoesMoreInfoMatch(addr.data(), loc.data(), "!!!"), 0);
  // A huge number in a request neither overflows nor matches.
  EXPECT_EQ(Address().number("12").match("99999999999999999999"), 0);
}

}  // namespace
