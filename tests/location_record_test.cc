// The local-authority table, the census descriptions and the search subset
// of the location record.  The full and basic records are checked field by
// field through GetPostcode in postcode_lookup_test.cc.
#include "location_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "engine_state.h"
#include "entry_step.h"
#include "lookup_dataset.h"
#include "sector_decoder.h"
#include "tarvix.h"
#include "temp_dir.h"
#include "expected_text.h"

namespace {

// Walks laua up to its first empty row. Each row starts with a 4-character code in one of three
// forms: two blanks and two capitals; two digits, U and a capital; or 95, a capital and a blank.
TEST(LocalAuthorityTable, HoldsEveryRowOnceAndEndsWithAnEmptyRow) {
  int rows = 0;
  std::set<std::string> codes;
  while (laua[rows][0]) {
    const std::string row = laua[rows];
    ASSERT_GT(row.size(), 4u) << "row " << rows;
    const std::string code = row.substr(0, 4);
    const bool blanks = code[0] == ' ' && code[1] == ' ' && std::isupper(code[2]) && std::isupper(code[3]);
    const bool district = std::isdigit(code[0]) && std::isdigit(code[1]) && code[2] == 'U' &&
                          std::isupper(code[3]);
    const bool northernIreland = code.substr(0, 2) == "95" && std::isupper(code[2]) && code[3] == ' ';
    EXPECT_TRUE(blanks || district || northernIreland) << "row " << rows << ": '" << code << "'";
    EXPECT_TRUE(codes.insert(code).second) << "code '" << code << "' twice";
    rows++;
  }
  // The count of non-empty rows must equal TVX_LAUA_ROWS, so a row added to or lost from the table
  // alone fails here.
  EXPECT_EQ(rows, TVX_LAUA_ROWS);
}

TEST(LocalAuthorityTable, LooksUpNamesByCode) {
  const struct {
    const char *code;
    const char *name;
  } cases[] = {
      {"00AA", "City of London"},  {"00BL", "Bolton"},
      {"  BL", "Bolton"},          {"00HB", "Bristol, City of"},
      {"00PF", "Rhondda, Cynon, Taff"}, {"00RJ", "Eilean Siar"},
      {"09UC", "Mid Bedfordshire"}, {"33UE", "King's Lynn and West Norfolk"},
      {"47UG", "Wyre Forest"},     {"95A ", "Londonderry"},
      {"95Z ", "Belfast"},         {"95ZX", "(unchanged)"},
      {"09UA", "(unchanged)"},     {"0 BL", "(unchanged)"},
  };
  // getLaua writes a name only when the code has a row and otherwise leaves out as it was, so the
  // (unchanged) marker shows a miss. "  BL" finds Bolton just as 00BL does, while 95ZX, 09UA and
  // "0 BL" have no row.
  for (const auto &c : cases) {
    char out[TVX_LAUA_NAME + 1];
    std::strcpy(out, "(unchanged)");
    getLaua(c.code, out, nullptr);
    EXPECT_STREQ(out, c.name) << "'" << c.code << "'";
  }
}

// Each line is a code and its fields joined by '~'. The second line has only three fields after
// its code, and the third carries 4D04 inside a field, where a key search finds it.
const char kText[] =
    "1A01~Comfortable~Young families~Semi-detached~Thriving\n"
    "2B02~Hard pressed~ Older couples ~\"Flats ~ maisonettes\"\n"
    "3C03~Label 4D04~Inner~Young~Small~Inner label\n";

// A bare context: only the index directory with its census text.
class CensusDescriptions : public ::testing::Test {
 protected:
  // calloc leaves every other context field zero, so only the index directory, pointing at dir_,
  // is set.
  void SetUp() override {
    ctx_ = static_cast<LookupContext *>(std::calloc(1, sizeof(LookupContext)));
    ASSERT_NE(ctx_, nullptr);
    ctx_->index = &dir_;
    setText(kText);
  }
  void TearDown() override { std::free(ctx_); }

  // The directory points into text_, so text_ must outlive each use. An empty text gives a null
  // pointer, as a dataset without census text has.
  void setText(const std::string &text) {
    text_ = text;
    dir_.censusText = text_.empty() ? nullptr : &text_[0];
    dir_.censusTextLength = static_cast<uint32_t>(text_.size());
  }
  // Field offsets count from 4 bytes before the start of the context's buffers, hence the - 4 here
  // and in the search-field test.
  char *loc(int offset) { return ctx_->locationBuffer + offset - 4; }
  char *addr(int offset) { return ctx_->addressBuffer + offset - 4; }
  std::string field(const char *p, int width) { return std::string(p, static_cast<size_t>(width)); }

  LookupContext *ctx_ = nullptr;
  IndexDirectory dir_ = {};
  std::string text_;
};

TEST_F(CensusDescriptions, LocationRecordFromItsCensusCode) {
  const struct {
    const char *code;  // the censuscode field as the record holds it
    const char *affluence, *lifestage, *additional, *label;
  } cases[] = {
      {"1A01", "Comfortable", "Young families", "Semi-detached", "Thriving"},
      // Four fields: the label keeps what it held.  Blanks are trimmed and
      // a quoted field keeps its '~'.
      {"2B02", "Hard pressed", "Older couples", "Flats ~ maisonettes", "(kept)"},
      // The key is found inside another line: the fields after it count.
      {"4D04", "Inner", "Young", "Small", "Inner label"},
      // Not found: everything kept.
      {"9Z99", "(kept)", "(kept)", "(kept)", "(kept)"},
      {"1A0 ", "(kept)", "(kept)", "(kept)", "(kept)"},
  };
  // Each description is zeroed over its width and set to (kept) before the call, so a field the
  // lookup leaves alone compares equal to the (kept) rows.
  for (const auto &c : cases) {
    std::memcpy(loc(LOC_CENSUSCODE_OFF), c.code, 4);
    std::memset(loc(LOC_AFFLUENCE_OFF), 0, LOC_AFFLUENCE_W);
    std::strcpy(loc(LOC_AFFLUENCE_OFF), "(kept)");
    std::memset(loc(LOC_LIFESTAGE_OFF), 0, LOC_LIFESTAGE_W);
    std::strcpy(loc(LOC_LIFESTAGE_OFF), "(kept)");
    std::memset(loc(LOC_ADDITIONALCENSUSINFO_OFF), 0, LOC_ADDITIONALCENSUSINFO_W);
    std::strcpy(loc(LOC_ADDITIONALCENSUSINFO_OFF), "(kept)");
    std::memset(loc(LOC_CENSUSLABEL_OFF), 0, LOC_CENSUSLABEL_W);
    std::strcpy(loc(LOC_CENSUSLABEL_OFF), "(kept)");
    getCensusCodeDescriptions(0, ctx_);
    // The censuscode field must come back as it went in, whether its line is found or not.
    EXPECT_EQ(field(loc(LOC_CENSUSCODE_OFF), 4), c.code);
    EXPECT_EQ(field(loc(LOC_AFFLUENCE_OFF), LOC_AFFLUENCE_W), pad(c.affluence, LOC_AFFLUENCE_W)) << c.code;
    EXPECT_EQ(field(loc(LOC_LIFESTAGE_OFF), LOC_LIFESTAGE_W), pad(c.lifestage, LOC_LIFESTAGE_W)) << c.code;
    EXPECT_EQ(field(loc(LOC_ADDITIONALCENSUSINFO_OFF), LOC_ADDITIONALCENSUSINFO_W),
              pad(c.additional, LOC_ADDITIONALCENSUSINFO_W))
        << c.code;
    EXPECT_EQ(field(loc(LOC_CENSUSLABEL_OFF), LOC_CENSUSLABEL_W), pad(c.label, LOC_CENSUSLABEL_W)) << c.code;
  }
}

TEST_F(CensusDescriptions, EmptyCodeBlanksTheCodeAndItsDescriptions) {
  // An all-zero code counts as empty: the code and its descriptions are turned into blanks over
  // their widths.
  std::memset(loc(LOC_CENSUSCODE_OFF), 0, 4);
  std::memset(loc(LOC_AFFLUENCE_OFF), 'x', LOC_AFFLUENCE_W);
  getCensusCodeDescriptions(0, ctx_);
  EXPECT_EQ(field(loc(LOC_CENSUSCODE_OFF), 4), "    ");
  EXPECT_EQ(field(loc(LOC_AFFLUENCE_OFF), LOC_AFFLUENCE_W), std::string(LOC_AFFLUENCE_W, ' '));
}

TEST_F(CensusDescriptions, AddressRecordByLineNumber) {
  const struct {
    long k;
    bool censusText;
    const char *code, *affluence, *label;
  } cases[] = {
      {0, true, "", "", ""},
      {1, true, "2B02", "Hard pressed", ""},
      {0, true, "", "", ""},  // after k = 1: nothing of it is left
      {2, true, "3C03", "Label 4D04", "Small"},
      {7, true, "", "", ""},      // beyond the last line
      // Without census text the fields are blanks, not the zero bytes of
      // the buffer.
      {0, false, "", "", ""},
      {1, false, "", "", ""},
  };
  // k = 1 gives the second line and k = 2 the third. The third line's fields after 3C03 fill
  // affluence, lifestage, additional information and label in that order, so its label is Small,
  // the fifth field, and k = 0 and k = 7 give blanks.
  for (const auto &c : cases) {
    setText(c.censusText ? kText : "");
    // Zeroing the buffer before each call makes any byte the call does not write read as '\0',
    // which the lifestage and additional-information checks catch.
    std::memset(ctx_->addressBuffer, 0, sizeof ctx_->addressBuffer);
    getCensusCodeAndDescriptions(c.k, ctx_);
    const std::string what = "k = " + std::to_string(c.k) + (c.censusText ? "" : " without text");
    EXPECT_EQ(field(addr(ADDR_CENSUSCODE_OFF), ADDR_CENSUSCODE_W), pad(c.code, ADDR_CENSUSCODE_W)) << what;
    EXPECT_EQ(field(addr(ADDR_AFFLUENCE_OFF), ADDR_AFFLUENCE_W), pad(c.affluence, ADDR_AFFLUENCE_W)) << what;
    EXPECT_EQ(field(addr(ADDR_LIFESTAGE_OFF), ADDR_LIFESTAGE_W).find('\0'), std::string::npos) << what;
    EXPECT_EQ(field(addr(ADDR_ADDITIONALCENSUSINFO_OFF), ADDR_ADDITIONALCENSUSINFO_W).find('\0'),
              std::string::npos)
        << what;
    EXPECT_EQ(field(addr(ADDR_CENSUSLABEL_OFF), ADDR_CENSUSLABEL_W), pad(c.label, ADDR_CENSUSLABEL_W)) << what;
  }
}

// The fields the match step asks for, by the type mask of its clauses.
class SearchLocationFields : public ::testing::Test {
 protected:
  // One dataset serves the whole suite and is written once into a static folder.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    std::string why;
    ASSERT_TRUE(standardLookupDataset(false).writeTo(dir_->path(), "", &why)) << why;
  }
  // The engine is reset before the folder is deleted, so it no longer has that folder as its
  // dataset.
  static void TearDownTestSuite() {
    resetEngine("");
    delete dir_;
    dir_ = nullptr;
  }
  static TempDir *dir_;
};

TempDir *SearchLocationFields::dir_ = nullptr;

TEST_F(SearchLocationFields, FillOnlyWhatTheClausesNeedAsStored) {
  resetEngine(dir_->path());
  std::string rec = clearedRecord(PCLOCREC_LEN, "1419");
  std::memcpy(&rec[LOC_POSTCODE_OFF], "AB1 2AB", 7);
  // The lookup of AB1 2AB must answer 2 before a context is taken; the stored values below are
  // those of its row.
  ASSERT_EQ(GetPostcode(&rec[0], 2), 2);
  uint32_t flags = 0;
  LookupContext *ctx = nullptr;
  ASSERT_EQ(entryPointInit(&flags, 1, &ctx), 0);

  struct Field {
    int offset, width;
    const char *stored;
  };
  const Field deploc{LOC_DEPLOC_OFF, LOC_DEPLOC_W, "NEWTON"};
  const Field dbldeploc{LOC_DBLDEPLOC_OFF, LOC_DBLDEPLOC_W, "LITTLE NEWTON"};
  const Field town{LOC_TOWN_OFF, LOC_TOWN_W, "ABERDEEN"};
  // The county check also covers the byte before the field, so the stored text 3GRAMPIAN is a
  // source byte of 3 followed by the name.
  const Field county{LOC_COUNTYSOURCE_OFF, 1 + LOC_COUNTY_W, "3GRAMPIAN"};
  const Field abbr{LOC_COUNTYABBR_OFF, LOC_COUNTYABBR_W, "GRAMPIAN"};
  const Field trad{LOC_TRADCOUNTY_OFF, LOC_TRADCOUNTY_W, "KINCARDINESHIRE"};
  const Field admin{LOC_ADMINCOUNTY_OFF, LOC_ADMINCOUNTY_W, "ABERDEENSHIRE"};
  const Field street{LOC_STREET_OFF, LOC_STREET_W, "STATION ROAD"};
  const Field depstreet{LOC_DEPSTREET_OFF, LOC_DEPSTREET_W, "MILL LANE"};
  // Delivery points are filled for every mask, so every case lists them.
  const Field points{LOC_DELIVERYPOINTS_OFF, 4, "2"};
  const Field all[] = {deploc, dbldeploc, town, county, abbr, trad, admin, street, depstreet, points};
  const struct {
    uint32_t mask;
    std::vector<Field> filled;
  } cases[] = {
      {0, {points}},
      {0x20, {deploc, dbldeploc, points}},
      {0x40, {deploc, dbldeploc, points}},
      {0x400, {deploc, dbldeploc, points}},
      {0x80, {town, points}},
      {0x100, {county, abbr, trad, admin, points}},
      {0x08, {street, depstreet, points}},
      {0x10 | 0x80, {street, depstreet, town, points}},
  };
  // Masks 0x20, 0x40 and 0x400 each fill both dependent localities, and the combined 0x10 | 0x80
  // fills the two streets together with the town.
  for (const auto &c : cases) {
    // Filling the buffer with '.' first means a field the call does not write still reads as dots
    // over its full width.
    std::memset(ctx->locationBuffer, '.', sizeof ctx->locationBuffer);
    ctx->searchMode = 1;
    GetSearchLocationFields(c.mask, ctx);
    ctx->searchMode = 0;
    for (const Field &f : all) {
      bool wanted = false;
      for (const Field &w : c.filled) wanted = wanted || w.offset == f.offset;
      const std::string got(ctx->locationBuffer + f.offset - 4, static_cast<size_t>(f.width));
      EXPECT_EQ(got, wanted ? pad(f.stored, static_cast<size_t>(f.width)) : std::string(f.width, '.'))
          << "mask " << std::hex << c.mask << ", field at " << std::dec << f.offset;
    }
  }
  // The row's address range and delivery points are noted for the
  // address builder.
  EXPECT_EQ(ctx->sector->currentDeliveryPoints, 2);
  // Besides the fields, the call leaves the row's delivery points, 2 as stored, and a non-zero
  // address range length on the context.
  EXPECT_GT(ctx->addressRange[TVX_RANGE_LENGTH], 0u);
}

}  // namespace
