// Free-text search, the work on the fields of a line before any index is
// read: postcodes at either end, fixed fields, and the pre-splitter of the
// library interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "free_text_search.h"
#include "records.h"
#include "search_fixture.h"

namespace {

// Empties every one of the TVX_FREETEXT_SLOTS slots first, so a slot past the given fields reads
// as an empty string. It then copies at most 127 characters of each field into its slot. The
// caller must pass no more fields than there are slots.
void setFields(LookupContext *ctx, const std::vector<std::string> &fields) {
  for (int i = 0; i < TVX_FREETEXT_SLOTS; i++) ctx->freeTextFields[i][0] = '\0';
  for (size_t i = 0; i < fields.size(); i++)
    std::strncpy(ctx->freeTextFields[i], fields[i].c_str(), 127);
}

// A 60- or 8-character field of a search record up to its first NUL.
std::string recordText(const char *record, int offset, int width) {
  // The length is capped at the field width because a filled field need not end in a NUL. The 70-A
  // building comes back as exactly 60 characters. Records are zeroed first, so a field never
  // written gives "".
  return std::string(record + offset, strnlen(record + offset, static_cast<size_t>(width)));
}

TEST(SearchFreeTextFields, MayBeAPostcode) {
  const std::pair<const char *, int> cases[] = {
      {"B11 1AA", 1}, {"SW1A 1AA", 1}, {"SW1A  1AA", 0}, {"DX 12345", 0}, {"dp 4", 0},
      {"O2 SHOP", 0}, {"LONDON", 1},   {"", 1},
  };
  // A result of 1 means the text is not ruled out as a postcode, so LONDON and the empty string
  // pass. A doubled space, DX or dp heads, and O2 SHOP are rejected.
  for (const auto &c : cases) EXPECT_EQ(c.second, mayBeAPostcode(c.first)) << "'" << c.first << "'";
}

struct PostcodeCase {
  std::vector<std::string> fields;
  const char *from, *to;
  int first, last;
};

TEST(SearchFreeTextFields, FindPostcodesAtEitherEnd) {
  const PostcodeCase cases[] = {
      {{"290", "B11 1AA"}, "B11 1AA", "B11 1AA", 0, 0},
      {{"B11 1AA", "290"}, "B11 1AA", "B11 1AA", 1, 1},
      {{"B11", "B12"}, "B110AA", "B129ZZ", 2, 1},
      {{"E1"}, "E10AA", "E19ZZ", 1, 0},
      {{"SW1A 1", "HIGH ST"}, "SW1A 1AA", "SW1A 1ZZ", 1, 1},
      {{"DX 12345", "LONDON"}, "", "", 0, 1},
      {{"HIGH ST", "OX1 2AB", "OX1 2AZ"}, "OX1 2AB", "OX1 2AZ", 0, 0},
      {{"12 HIGH STREET", "SW1A 1AA"}, "SW1A 1AA", "SW1A 1AA", 0, 0},
      // Only the first of the last two is a postcode: it gives the range,
      // and the last field is the one taken off.
      {{"ROSE COURT", "OX1 2AB", "KENT"}, "OX1 2AB", "OX1 2AB", 0, 1},
      {{"ROSE COURT"}, "", "", 0, 0},
      {{}, "", "", 0, -1},
  };
  for (const PostcodeCase &c : cases) {
    std::string line;
    for (const std::string &f : c.fields) line += f + "|";
    SCOPED_TRACE("fields " + line);
    MemoryContext ctx;
    setFields(ctx.get(), c.fields);
    char record[PCSEARCHREC_LEN];
    std::memset(record, 0, sizeof record);
    // first and last start as the bounds of the field indices; with no fields last is -1 and stays
    // so. Postcode fields found at either end are taken off the range. {"B11", "B12"} uses both
    // fields, leaving first 2 past last 1. An outward code alone widens to its 0AA to 9ZZ span,
    // and "SW1A 1" to 1AA to 1ZZ.
    int first = 0, last = static_cast<int>(c.fields.size()) - 1;
    findPostcodes(record, &first, &last, ctx.get());
    EXPECT_EQ(c.from, recordText(record, SRCH_PCFROM_OFF, SRCH_PCFROM_W));
    EXPECT_EQ(c.to, recordText(record, SRCH_PCTO_OFF, SRCH_PCTO_W));
    EXPECT_EQ(c.first, first);
    EXPECT_EQ(c.last, last);
  }
}

struct FixedCase {
  std::vector<std::string> fields;
  std::vector<std::pair<int, std::string>> expected;  // record offset, text
  std::vector<bool> emptied;
};

TEST(SearchFreeTextFields, FixedFields) {
  const FixedCase cases[] = {
      {{"T=LONDON", "S=HIGH ST"}, {{SRCH_TOWN_OFF, "LONDON"}, {SRCH_STREET_OFF, "HIGH ST"}},
       {true, true}},
      {{"L=A", "L=B"}, {{SRCH_DEPLOC_OFF, "B"}, {SRCH_DBLDEPLOC_OFF, "A"}}, {true, true}},
      {{"S=MEWS", "S=HIGH ST"}, {{SRCH_STREET_OFF, "HIGH ST"}, {SRCH_DEPSTREET_OFF, "MEWS"}},
       {true, true}},
      {{"o=acme", "C= KENT"}, {{SRCH_ORG_OFF, "acme"}, {SRCH_COUNTY_OFF, "KENT"}}, {true, true}},
      {{"P=\"ROSE, COTTAGE\""}, {{SRCH_BUILDING_OFF, "ROSE, COTTAGE "}}, {true}},
      {{"X=FOO", "T=", "TOWN"}, {{SRCH_TOWN_OFF, ""}}, {false, false, false}},
      {{"P=" + std::string(70, 'A')}, {{SRCH_BUILDING_OFF, std::string(60, 'A')}}, {true}},
  };
  for (const FixedCase &c : cases) {
    SCOPED_TRACE("first field " + c.fields[0]);
    MemoryContext ctx;
    setFields(ctx.get(), c.fields);
    char record[PCSEARCHREC_LEN];
    std::memset(record, 0, sizeof record);
    // emptied records which slots getFixedFields cleared after copying them into the record. A
    // second L= or S= takes the main field, and the earlier one moves to the dependent field. An
    // unknown key, an empty value and a plain word are all left in place.
    getFixedFields(record, 0, static_cast<int>(c.fields.size()) - 1, ctx.get());
    for (const auto &e : c.expected)
      EXPECT_EQ(e.second, recordText(record, e.first, 60)) << "offset " << e.first;
    for (size_t i = 0; i < c.emptied.size(); i++)
      EXPECT_EQ(c.emptied[i], ctx->freeTextFields[i][0] == '\0') << "field " << i;
  }
}

TEST(SearchFreeTextFields, SkipHouseNo) {
  const std::pair<const char *, const char *> cases[] = {
      {"12 HIGH ST", "HIGH ST"},  {"12A HIGH", "HIGH"},       {"12A, HIGH", " HIGH"},
      {"  7, MILL", "MILL"},      {"12-14 HIGH", "HIGH"},      {"12-14B HIGH", "HIGH"},
      {"3RD AVENUE", nullptr},    {"2nd floor", nullptr},      {"HIGH ST", nullptr},
      {"12AB HOUSE", "B HOUSE"},  {"12", ""},
  };
  for (const auto &c : cases) {
    // skipHouseNo returns the text after a leading number, an optional range and one letter, plus
    // one following space or comma. "12AB HOUSE" keeps "B HOUSE", and "12A, HIGH" keeps the space
    // after the comma. It returns nullptr when the text has no such number, as with ordinals like
    // 3RD.
    const char *p = skipHouseNo(c.first);
    if (!c.second) {
      EXPECT_EQ(nullptr, p) << "'" << c.first << "'";
    } else {
      ASSERT_NE(nullptr, p) << "'" << c.first << "'";
      EXPECT_STREQ(c.second, p) << "'" << c.first << "'";
    }
  }
}

struct SplitCase {
  std::vector<std::string> fields;
  std::vector<std::string> expected;
};

TEST(SearchFreeTextFields, PreprocessFields) {
  const SplitCase cases[] = {
      {{"12 HIGH ST", "OXFORD"}, {"12", "HIGH ST", "OXFORD"}},
      {{"FLAT 2 ROSE COURT", "OXFORD"}, {"FLAT 2", "ROSE COURT", "OXFORD"}},
      {{"THE OLD MILL"}, {"THE OLD MILL", ""}},
      {{"$FLAT 2 ROSE", "7"}, {"$FLAT 2 ROSE", "7"}},
  };
  for (const SplitCase &c : cases) {
    SCOPED_TRACE(c.fields[0]);
    MemoryContext ctx;
    setFields(ctx.get(), c.fields);
    int last = static_cast<int>(c.fields.size()) - 1;
    // preprocessFields splits a leading number or "FLAT n" into a field of its own and raises
    // last. A field with no number, like "THE OLD MILL", gets a blank field after it. A field that
    // starts with $ is left whole.
    preprocessFields(0, &last, ctx->freeTextFields);
    std::vector<std::string> got;
    for (int i = 0; i <= last; i++) got.push_back(ctx->freeTextFields[i]);
    EXPECT_EQ(c.expected, got);
  }
}

TEST(SearchFreeTextFields, InsertBlankStopsAtTheLastSlot) {
  MemoryContext ctx;
  std::vector<std::string> fields;
  for (int i = 0; i < TVX_FREETEXT_SLOTS; i++) fields.push_back("12 F" + std::to_string(i));
  setFields(ctx.get(), fields);
  int last = TVX_FREETEXT_SLOTS - 1;
  // With every slot in use there is no room to insert, so last stays at the final slot and field 0
  // is unchanged. The preprocessFields call below must not grow last either.
  insertBlank(0, &last, ctx->freeTextFields);
  EXPECT_EQ(TVX_FREETEXT_SLOTS - 1, last);
  EXPECT_STREQ("12 F0", ctx->freeTextFields[0]);
  preprocessFields(0, &last, ctx->freeTextFields);
  EXPECT_EQ(TVX_FREETEXT_SLOTS - 1, last);
  last = 1;
  // Inserting at 1 with last 1 moves field 1 to slot 2, leaves slot 1 empty and raises last to 2.
  insertBlank(1, &last, ctx->freeTextFields);
  EXPECT_EQ(2, last);
  EXPECT_STREQ("", ctx->freeTextFields[1]);
  EXPECT_STREQ("12 F1", ctx->freeTextFields[2]);
}

}  // namespace
