// GetPostcode and GetAddress over the standard lookup dataset (sectors AB1
// 2, AB1 3 and CD2 1 and their Welsh-language companion, drawn in
// lookup_dataset.h), and over datasets spoilt on purpose.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_state.h"
#include "entry_step.h"
#include "lookup_dataset.h"
#include "postcode_lookup.h"
#include "record_buffers.h"
#include "sector_decoder.h"
#include "sector_index.h"
#include "tarvix.h"
#include "temp_dir.h"
#include "expected_text.h"

namespace {

struct Answer {
  long rc;
  std::string rec;
};

// A cleared location record of `length` bytes and the length text, the
// postcode in its field, looked up with GetPostcode.  The record carries
// one sentinel byte '#' after `length`, which must survive.
Answer getPostcode(const std::string &postcode, unsigned long n, const char *lengthText = "1419",
                   size_t length = PCLOCREC_LEN) {
  std::string rec = clearedRecord(length, lengthText);
  rec += '#';
  std::memcpy(&rec[LOC_POSTCODE_OFF], postcode.data(), std::min<size_t>(postcode.size(), 8));
  long rc = GetPostcode(&rec[0], n);
  EXPECT_EQ(rec.back(), '#') << postcode << ": the record was overrun";
  rec.pop_back();
  return {rc, rec};
}

Answer getAddress(unsigned long n, const char *lengthText = "0662", size_t length = PCADDRREC_LEN) {
  std::string rec = clearedRecord(length, lengthText);
  rec += '#';
  long rc = GetAddress(&rec[0], n);
  EXPECT_EQ(rec.back(), '#') << "address " << n << ": the record was overrun";
  rec.pop_back();
  return {rc, rec};
}

struct FieldCase {
  const char *name;
  int offset, width;
  std::string expected;
};

void expectFields(const std::string &rec, const std::vector<FieldCase> &cases, const std::string &what) {
  for (const FieldCase &c : cases)
    EXPECT_EQ(fieldOf(rec, c.offset, c.width), pad(c.expected, c.width)) << what << ", field " << c.name;
}

#define LOC(name) #name, LOC_##name##_OFF, LOC_##name##_W
#define ADDR(name) #name, ADDR_##name##_OFF, ADDR_##name##_W

class PostcodeLookup : public StandardDatasetTest {};

TEST_F(PostcodeLookup, FullRecordHasEveryFieldOfTheFirstLocality) {
  Answer a = getPostcode("AB1 2AB", 1);
  ASSERT_EQ(a.rc, 2);
  expectFields(a.rec,
               {{LOC(VLI), "1419"},
                {LOC(POSTCODE), "AB1 2AB"},
                {LOC(DEPSTREET), ""},
                {LOC(STREET), "High Street"},
                {LOC(DBLDEPLOC), ""},
                {LOC(DEPLOC), "Old Town"},
                {LOC(TOWN), "Aberdeen"},
                {LOC(COUNTYSOURCE), "0"},
                {LOC(COUNTY), "Aberdeenshire"},
                {LOC(COUNTYABBR), "Aberdeenshire"},
                {LOC(MAILSORT), "12345"},
                {LOC(STDCODE), "01224"},
                {LOC(GRIDE), "39412"},
                {LOC(GRIDN), "80612"},
                {LOC(WARDCODE), "QA1234"},
                {LOC(WARDNAME), "Rosemount"},
                {LOC(NHSCODE), "S08"},
                {LOC(NHSNAME), "Grampian"},
                {LOC(NHSREGIONCODE), "SR1"},
                {LOC(NHSREGION), "North"},
                {LOC(DELIVERYPOINTS), "3"},
                {LOC(USERTYPE), ""},
                {LOC(CONSTITUENCY), "Aberdeen North"},
                {LOC(TVREGION), "North of Scotland"},
                {LOC(LAUA), "Aberdeen City"},
                {LOC(TRADCOUNTY), "Aberdeenshire"},
                {LOC(ADMINCOUNTY), "Aberdeen City"},
                {LOC(CENSUSCODE), "1A01"},
                {LOC(AFFLUENCE), "Comfortable"},
                {LOC(LIFESTAGE), "Young families"},
                {LOC(ADDITIONALCENSUSINFO), "Semi-detached houses"},
                {LOC(OCCUPANCYTYPE), "1"},
                {LOC(ADDRESSTYPE), "2"},
                {LOC(PCTCODE), "5QA"},
                {LOC(PCTNAME), "Grampian Pct"},
                {LOC(EERCODE), "S1"},
                {LOC(EERNAME), "Scotland"},
                {LOC(URBANRURALCODE), "1A"},
                {LOC(URBANRURALNAME), "Large Urban Area"},
                {LOC(LEACODE), "100"},
                {LOC(LEANAME), "Aberdeen City Council"},
                {LOC(LATITUDE), "5714321"},
                {LOC(LONGITUDE), "-209876"},
                {LOC(SOALOWER), "S01006514"},
                {LOC(SOAMIDDLE), "S02001236"},
                {LOC(LAUACODE), "QA01"},
                {LOC(GRIDE6THDIGIT), "0"},
                {LOC(GRIDN6THDIGIT), "7"},
                {LOC(WARDCODE9), "S13002845"},
                {LOC(PCTCODE9), "S03000012"},
                {LOC(CONSTITUENCYCODE9), "S14000001"},
                {LOC(EERCODE9), "S15000001"},
                {LOC(AUTHORITYCODE9), "S12000033"},
                {LOC(SUBCOUNTRYNAME), "Scotland"},
                {LOC(SHACODE), "S08000020"},
                {LOC(DCCCODE), "S16000115"},
                {LOC(DCCNAME), "Aberdeen Dcc"},
                {LOC(CENSUSLABEL), "Thriving"}},
               "AB1 2AB/1");
}

TEST_F(PostcodeLookup, EachLocalityOfAPostcodeByNumber) {
  Answer second = getPostcode("AB1 2AB", 2);
  ASSERT_EQ(second.rc, 2);
  expectFields(second.rec,
               {{LOC(DEPSTREET), "Mill Lane"},
                {LOC(STREET), "Station Road"},
                {LOC(DBLDEPLOC), "Little Newton"},
                {LOC(DEPLOC), "Newton"},
                {LOC(COUNTYSOURCE), "3"},
                {LOC(COUNTY), "Grampian"},
                {LOC(STDCODE), "01225"},
                {LOC(GRIDE), "39418"},
                {LOC(GRIDN), "80699"},
                {LOC(WARDCODE), "QA5678"},
                {LOC(WARDNAME), "St Machar"},
                {LOC(DELIVERYPOINTS), "2"},
                {LOC(LAUA), "Aberdeenshire"},
                {LOC(LAUACODE), "QB02"},
                {LOC(GRIDE6THDIGIT), "4"},
                {LOC(GRIDN6THDIGIT), "2"},
                {LOC(SOALOWER), "S01006515"},
                // The census text's second line has four fields: a quoted
                // field keeps its '~', and there is no label.
                {LOC(CENSUSCODE), "2B02"},
                {LOC(AFFLUENCE), "Hard pressed"},
                {LOC(LIFESTAGE), "Older couples"},
                {LOC(ADDITIONALCENSUSINFO), "Terraced ~ flats"},
                {LOC(CENSUSLABEL), ""}},
               "AB1 2AB/2");

  const struct {
    unsigned long n;
    long rc;
  } numbers[] = {{1, 2}, {2, 2}, {3, -3}, {0, -3}, {0x7fffffff, -3}, {0x80000001UL, -3}};
  for (const auto &c : numbers) EXPECT_EQ(getPostcode("AB1 2AB", c.n).rc, c.rc) << "n = " << c.n;
}

TEST_F(PostcodeLookup, ResultCodesOfPostcodesThatAreNotThere) {
  const struct {
    const char *postcode;
    long rc;
  } cases[] = {
      {"ABC", -1},       {"AB1 2AI", -1},  // no such unit letter
      {"", -1},          {"AB1", -2},      // an outward code alone is no postcode of a sector
      {"ZZ9 9ZZ", -2},   // no such sector
      {"AB1 2AA", -2},   // the sector has no such unit (before its first)
      {"AB1 2BB", -2},   // ... between two of its units
      {"AB1 2ZZ", -2},   // ... after its last
      {"ab12ab", 2},     {"AB1 2AB ", 2},
  };
  for (const auto &c : cases) {
    Answer a = getPostcode(c.postcode, 1);
    EXPECT_EQ(a.rc, c.rc) << c.postcode;
    if (c.rc < 0) {
      EXPECT_EQ(getAddress(1).rc, -3) << c.postcode << ": no current location record";
    } else {
      EXPECT_EQ(fieldOf(a.rec, LOC_FIELD(POSTCODE)), "AB1 2AB ") << c.postcode;
    }
  }
}

TEST_F(PostcodeLookup, BasicRecordEndsWithDeliveryPointsAndUserType) {
  const struct {
    const char *postcode;
    const char *deliveryPoints;
    const char *userType;
  } cases[] = {{"AB1 2AB", "3  ", " "}, {"AB1 2AD", "1  ", "L"}, {"CD2 1AB", "255", " "}};
  for (const auto &c : cases) {
    Answer basic = getPostcode(c.postcode, 1, "0287", PCLOCBASICREC_LEN);
    ASSERT_GE(basic.rc, 1) << c.postcode;
    Answer full = getPostcode(c.postcode, 1);
    ASSERT_EQ(full.rc, basic.rc) << c.postcode;
    EXPECT_EQ(basic.rec.substr(0, LOC_MAILSORT_OFF).substr(4), full.rec.substr(4, LOC_MAILSORT_OFF - 4))
        << c.postcode << ": postcode to countyabbr";
    EXPECT_EQ(fieldOf(basic.rec, BASIC_DELIVERYPOINTS_OFF, BASIC_DELIVERYPOINTS_W), c.deliveryPoints)
        << c.postcode;
    EXPECT_EQ(fieldOf(basic.rec, BASIC_USERTYPE_OFF, BASIC_USERTYPE_W), c.userType) << c.postcode;
    EXPECT_EQ(fieldOf(full.rec, LOC_FIELD(DELIVERYPOINTS)), c.deliveryPoints) << c.postcode;
    EXPECT_EQ(fieldOf(full.rec, LOC_FIELD(USERTYPE)), c.userType) << c.postcode;
  }
}

TEST_F(PostcodeLookup, LengthFieldDecidesHowMuchIsFilled) {
  // 0500: 496 data characters, nothing after them.
  Answer part = getPostcode("AB1 2AB", 1, "0500");
  ASSERT_EQ(part.rc, 2);
  EXPECT_EQ(fieldOf(part.rec, LOC_CONSTITUENCY_OFF, 500 - LOC_CONSTITUENCY_OFF),
            pad("Aberdeen North", 500 - LOC_CONSTITUENCY_OFF));
  EXPECT_EQ(part.rec.substr(500), std::string(PCLOCREC_LEN - 500, '\0'));
  // 0000 asks for the whole record and gets its length written back.
  Answer whole = getPostcode("AB1 2AB", 1, "0000");
  EXPECT_EQ(fieldOf(whole.rec, LOC_FIELD(VLI)), "1419");
  EXPECT_EQ(fieldOf(whole.rec, LOC_FIELD(CENSUSLABEL)), pad("Thriving", 50));
  // No length field: the postcode is the record's first 8 characters and
  // postcode to usertype (458 characters) are filled from there.
  std::string bare(PCLOCREC_LEN, '\0');
  std::memcpy(&bare[0], "AB1 2AD ", 8);
  ASSERT_EQ(GetPostcode(&bare[0], 1), 1);
  EXPECT_EQ(bare.substr(0, 8), "AB1 2AD ");
  EXPECT_EQ(bare.substr(LOC_DELIVERYPOINTS_OFF - 4, 4), "1  L");
  EXPECT_EQ(bare.substr(458), std::string(PCLOCREC_LEN - 458, '\0'));
  // A length field that counts only itself fills nothing.
  Answer none = getPostcode("AB1 2AB", 1, "0003");
  EXPECT_EQ(none.rc, -3);
  EXPECT_EQ(none.rec.substr(12), std::string(PCLOCREC_LEN - 12, '\0'));
}

TEST_F(PostcodeLookup, FlagBitsOfThePostcodeNumber) {
  EXPECT_EQ(getPostcode("AB1 2AB", 2 | TVX_FLAG_RESET).rc, 2);
  Answer alt = getPostcode("AB1 2AB", 1 | TVX_FLAG_ALTGRID);
  EXPECT_EQ(alt.rc, 2);
  EXPECT_EQ(fieldOf(alt.rec, LOC_FIELD(GRIDE)), "39412");
  EXPECT_EQ(getAddress(1).rc, 0);
  // GetAddress does not take the alternative-grid bit out: the number is
  // out of range.
  EXPECT_EQ(getAddress(1 | TVX_FLAG_ALTGRID).rc, -3);
  EXPECT_EQ(getAddress(1 | TVX_FLAG_RESET).rc, 0);
}

TEST_F(PostcodeLookup, WelshBitPicksTheCompanionForThatCallOnly) {
  Answer welsh = getPostcode("AB1 2AB", 1 | TVX_FLAG_WELSH);
  ASSERT_EQ(welsh.rc, 2);
  EXPECT_EQ(fieldOf(welsh.rec, LOC_FIELD(TOWN)), pad("Caerdydd", 30));
  Answer welshAddress = getAddress(2 | TVX_FLAG_WELSH);
  EXPECT_EQ(welshAddress.rc, 0);
  EXPECT_EQ(fieldOf(welshAddress.rec, ADDR_FIELD(BUILDING)), pad("Rose Cottage", 60));
  // The standard context has no current location record yet.
  EXPECT_EQ(getAddress(1).rc, -3);
  Answer english = getPostcode("AB1 2AB", 1);
  EXPECT_EQ(fieldOf(english.rec, LOC_FIELD(TOWN)), pad("Aberdeen", 30));
  EXPECT_EQ(fieldOf(getPostcode("AB1 2AB", 2 | TVX_FLAG_WELSH).rec, LOC_FIELD(TOWN)), pad("Caerdydd", 30));
}

TEST_F(PostcodeLookup, SmallUserAddresses) {
  ASSERT_EQ(getPostcode("AB1 2AB", 1).rc, 2);
  const std::vector<std::vector<FieldCase>> expected = {
      {{ADDR(VLI), "0662"},
       {ADDR(POBOX), ""},
       {ADDR(ORGANISATION), ""},
       {ADDR(DEPARTMENT), ""},
       {ADDR(NUMBER), "1"},
       {ADDR(SUBBUILDING), ""},
       {ADDR(BUILDING), ""},
       {ADDR(MAILCODE), "1A"},
       {ADDR(HOUSEHOLDS), ""},
       {ADDR(UDPRN), ""},
       {ADDR(JUSTBUILT), "19990101"},
       {ADDR(CENSUSCODE), ""},
       {ADDR(CENSUSLABEL), ""},
       {ADDR(AFFLUENCE), ""},
       {ADDR(LIFESTAGE), ""},
       {ADDR(ADDITIONALCENSUSINFO), ""}},
      {{ADDR(ORGANISATION), "McDonald and Sons"},
       {ADDR(DEPARTMENT), "Sales"},
       {ADDR(NUMBER), "3"},
       {ADDR(SUBBUILDING), "Flat 2"},
       {ADDR(BUILDING), "Rose Cottage"},
       {ADDR(MAILCODE), "1B"},
       {ADDR(HOUSEHOLDS), "2"},
       {ADDR(JUSTBUILT), "20010203"}},
      {{ADDR(NUMBER), ""},
       {ADDR(SUBBUILDING), ""},
       {ADDR(BUILDING), "The Old Mill"},
       {ADDR(ORGANISATION), ""},
       {ADDR(MAILCODE), "2A"},
       {ADDR(JUSTBUILT), ""}}};
  // Twice over, so that the second round reads the parsed block again.
  for (int round = 0; round < 2; round++)
    for (size_t i = 0; i < expected.size(); i++) {
      Answer a = getAddress(i + 1);
      ASSERT_EQ(a.rc, 0) << "address " << i + 1;
      expectFields(a.rec, expected[i], "AB1 2AB/1 address " + std::to_string(i + 1));
    }
  EXPECT_EQ(getAddress(4).rc, -3);
  EXPECT_EQ(getAddress(0).rc, -3);

  ASSERT_EQ(getPostcode("AB1 2AB", 2).rc, 2);
  expectFields(getAddress(2).rec, {{ADDR(NUMBER), "12"}, {ADDR(HOUSEHOLDS), "1"}}, "AB1 2AB/2 address 2");
  EXPECT_EQ(getAddress(3).rc, -3);
}

TEST_F(PostcodeLookup, LargeUsersHaveOneAddress) {
  ASSERT_EQ(getPostcode("AB1 2AD", 1).rc, 1);
  Answer a = getAddress(1);
  ASSERT_EQ(a.rc, 0);
  expectFields(a.rec,
               {{ADDR(POBOX), "12"},
                {ADDR(ORGANISATION), "Acme Trading PLC"},
                {ADDR(DEPARTMENT), "Accounts"},
                {ADDR(NUMBER), "5"},
                {ADDR(SUBBUILDING), ""},
                {ADDR(BUILDING), "Acme House"},
                {ADDR(MAILCODE), "1A"},
                {ADDR(HOUSEHOLDS), ""},
                {ADDR(UDPRN), ""},
                {ADDR(JUSTBUILT), "20150601"},
                {ADDR(CENSUSCODE), ""}},
               "AB1 2AD");
  EXPECT_EQ(getAddress(2).rc, -3);
  EXPECT_EQ(getAddress(0).rc, -3);

  ASSERT_EQ(getPostcode("AB1 2BA", 1).rc, 1);
  Answer box = getAddress(1);
  ASSERT_EQ(box.rc, 0);
  expectFields(box.rec, {{ADDR(POBOX), "PB7"}, {ADDR(ORGANISATION), "North Sea Oil"}, {ADDR(NUMBER), ""}},
               "AB1 2BA");
}

TEST_F(PostcodeLookup, AddressBlockWrittenByHand) {
  ASSERT_EQ(getPostcode("AB1 3AB", 1).rc, 1);
  const struct {
    unsigned long n;
    const char *number, *households, *building, *subbuilding, *justBuilt;
  } cases[] = {{1, "12", "", "Rose Cottage", "Flat 1", "20200101"},
               {2, "14", "2", "Rose Hill", "Flat 1", ""}};
  for (const auto &c : cases) {
    Answer a = getAddress(c.n);
    ASSERT_EQ(a.rc, 0) << c.n;
    expectFields(a.rec,
                 {{ADDR(NUMBER), c.number},
                  {ADDR(HOUSEHOLDS), c.households},
                  {ADDR(BUILDING), c.building},
                  {ADDR(SUBBUILDING), c.subbuilding},
                  {ADDR(ORGANISATION), ""},
                  {ADDR(MAILCODE), "1A"},
                  {ADDR(JUSTBUILT), c.justBuilt}},
                 "AB1 3AB address " + std::to_string(c.n));
  }
}

TEST_F(PostcodeLookup, ShortAddressRecordsTakeTheirLength) {
  ASSERT_EQ(getPostcode("AB1 2AB", 1).rc, 2);
  // No length field: pobox to mailcode, 252 characters from the start.
  std::string bare(PCADDRREC_LEN, '\0');
  ASSERT_EQ(GetAddress(&bare[0], 2), 0);
  EXPECT_EQ(bare.substr(ADDR_MAILCODE_OFF - 4, 2), "1B");
  EXPECT_EQ(bare.substr(252), std::string(PCADDRREC_LEN - 252, '\0'));
  // A length that ends before the udprn field leaves the rest alone.
  Answer part = getAddress(2, "0260");
  EXPECT_EQ(fieldOf(part.rec, ADDR_FIELD(HOUSEHOLDS)), "2   ");
  EXPECT_EQ(part.rec.substr(260), std::string(PCADDRREC_LEN - 260, '\0'));
}

// The postcode road's note of the sector it loaded last is checked against
// the sector data the context holds: when another road decodes another
// sector in between, the postcode's own sector is loaded again.
TEST_F(PostcodeLookup, AnotherDecodingDoesNotLeaveAStaleSector) {
  ASSERT_EQ(getPostcode("AB1 2AB", 1).rc, 2);
  uint32_t flags = 0;
  LookupContext *ctx = nullptr;
  ASSERT_EQ(entryPointInit(&flags, 1, &ctx), 0);
  // CD2 1AB has the same unit letters as AB1 2AB.
  ASSERT_EQ(GetSectorIndex(sectorKeyOf("CD2 1").c_str(), ctx), 1);
  ASSERT_EQ(getSector(nullptr, ctx), 1);
  Answer again = getPostcode("AB1 2AB", 1);
  EXPECT_EQ(again.rc, 2);
  EXPECT_EQ(fieldOf(again.rec, LOC_FIELD(TOWN)), pad("Aberdeen", 30));
  EXPECT_EQ(fieldOf(again.rec, LOC_FIELD(DELIVERYPOINTS)), "3  ");
  Answer address = getAddress(2);
  EXPECT_EQ(fieldOf(address.rec, ADDR_FIELD(BUILDING)), pad("Rose Cottage", 60));
}

TEST_F(PostcodeLookup, AllTwoHundredAndFiftyFiveAddressesOfARecord) {
  Answer loc = getPostcode("CD2 1AB", 1);
  ASSERT_EQ(loc.rc, 1);
  EXPECT_EQ(fieldOf(loc.rec, LOC_FIELD(DELIVERYPOINTS)), "255");
  for (int n = 1; n <= 255; n++) {
    Answer a = getAddress(static_cast<unsigned long>(n));
    ASSERT_EQ(a.rc, 0) << n;
    EXPECT_EQ(fieldOf(a.rec, ADDR_FIELD(NUMBER)), pad(std::to_string(n), 4)) << n;
    EXPECT_EQ(fieldOf(a.rec, ADDR_FIELD(HOUSEHOLDS)), pad(n % 3 ? std::to_string(n % 3) : "", 4)) << n;
    EXPECT_EQ(fieldOf(a.rec, ADDR_FIELD(MAILCODE)), n % 2 ? "1A" : "1B") << n;
    EXPECT_EQ(fieldOf(a.rec, ADDR_FIELD(SUBBUILDING)), pad("Flat " + std::to_string(n), 60)) << n;
  }
  EXPECT_EQ(getAddress(256).rc, -3);
}

// A sector without a local-authority list or latitude/longitude gives
// blanks there, not what the sector before it left in the buffer.
TEST_F(PostcodeLookup, MissingAreaDataIsBlankNotLeftOver) {
  ASSERT_EQ(getPostcode("AB1 2AB", 1).rc, 2);
  Answer bare = getPostcode("AB1 3AA", 1);
  ASSERT_EQ(bare.rc, 1);
  expectFields(bare.rec,
               {{LOC(TOWN), "Bolton"},
                {LOC(WARDCODE), "00BL01"},
                {LOC(LAUA), "Bolton"},   // from the table, by the ward code
                {LOC(LAUACODE), ""},
                {LOC(LATITUDE), ""},
                {LOC(LONGITUDE), ""},
                {LOC(GRIDE), "39500"},
                {LOC(GRIDE6THDIGIT), ""},
                {LOC(GRIDN6THDIGIT), ""},
                {LOC(PCTCODE), ""},
                {LOC(PCTNAME), ""},
                {LOC(CENSUSCODE), ""},
                {LOC(AFFLUENCE), ""},
                {LOC(CENSUSLABEL), ""},
                {LOC(WARDCODE9), ""},
                {LOC(SUBCOUNTRYNAME), ""},
                // Without extra info the sector has no census-area lists.
                {LOC(SOALOWER), ""},
                {LOC(OCCUPANCYTYPE), "0"}},
               "AB1 3AA after AB1 2AB");
}

TEST(PostcodeLookupUdprn, FieldIsEightDigitsAndNothingMore) {
  const struct {
    long udprn;
    int written;
    const char *field;
  } cases[] = {{1234, 1, "00001234"},
               {12345678, 1, "12345678"},
               {90000009, 1, "90000009"},
               {0, 1, "00000000"},
               {99999999, 1, "99999999"},
               {100000000, 0, "        "},
               {-1, 0, "        "}};
  for (const auto &c : cases) {
    char buf[11];
    std::memcpy(buf, "xxxxxxxxJB", 10);
    buf[10] = '\0';
    EXPECT_EQ(putUdprnField(buf, c.udprn), c.written) << c.udprn;
    EXPECT_EQ(std::string(buf, 8), c.field) << c.udprn;
    EXPECT_EQ(std::string(buf + 8), "JB") << c.udprn << ": the field after it";
  }
}

class PostcodeLookupFaults : public ::testing::Test {
 protected:
  void TearDown() override { resetEngine(""); }
  // The standard dataset with no address text in its second sector (AB1
  // 3), whose rows still point into it; the engine is set up on it.
  void writeWithoutSecondSectorAddressText() {
    LookupDataset data = standardLookupDataset(false);
    data.editTexts = [](size_t sector, tvxw::SectorTexts &t) {
      if (sector == 1) t.c.clear();
    };
    std::string why;
    ASSERT_TRUE(data.writeTo(dir_.path(), "", &why)) << why;
    resetEngine(dir_.path());
  }
  TempDir dir_;
};

TEST_F(PostcodeLookupFaults, MainFileTruncatedAfterLoadingGivesReadError) {
  LookupDataset data = standardLookupDataset(false);
  data.gap = 40000;  // beyond what the file's stream buffer holds of it
  std::string why;
  ASSERT_TRUE(data.writeTo(dir_.path(), "", &why)) << why;
  resetEngine(dir_.path());
  ASSERT_EQ(getPostcode("AB1 2AB", 1).rc, 2);
  const std::vector<uint32_t> offsets = data.blockOffsets();
  ASSERT_EQ(truncate(dir_.file("tarvix.kvo").c_str(), offsets[1] + 10), 0);
  EXPECT_EQ(getPostcode("AB1 3AA", 1).rc, -5);
  EXPECT_EQ(getAddress(1).rc, -3);
  EXPECT_EQ(getPostcode("CD2 1AB", 1).rc, -5);
  // The first sector lies wholly before the cut.
  EXPECT_EQ(getPostcode("AB1 2AB", 1).rc, 2);
}

TEST_F(PostcodeLookupFaults, AddressBlockOutsideBlockCGivesReadError) {
  ASSERT_NO_FATAL_FAILURE(writeWithoutSecondSectorAddressText());
  ASSERT_EQ(getPostcode("AB1 3AB", 1).rc, 1);
  std::string rec = clearedRecord(PCADDRREC_LEN, "0662");
  const std::string before = rec;
  EXPECT_EQ(GetAddress(&rec[0], 1), -5);
  EXPECT_EQ(rec, before);
  EXPECT_EQ(getPostcode("AB1 2AB", 1).rc, 2);
  EXPECT_EQ(getAddress(1).rc, 0);
}

// A search meets the postcodes whose address text cannot be read: each
// step over one answers -5 instead of passing it over, and the steps after
// it go on with the rest.
TEST_F(PostcodeLookupFaults, SearchOverAnUnreadableAddressBlockSaysSo) {
  ASSERT_NO_FATAL_FAILURE(writeWithoutSecondSectorAddressText());
  // Looked up by postcode, also after a sector whose address text is long
  // (its buffer then has room past the short text's end), their addresses
  // answer -5.
  ASSERT_EQ(getPostcode("AB1 2AB", 1).rc, 2);
  ASSERT_EQ(getAddress(1).rc, 0);
  for (const char *postcode : {"AB1 3AA", "AB1 3AB"}) {
    ASSERT_EQ(getPostcode(postcode, 1).rc, 1) << postcode;
    EXPECT_EQ(getAddress(1).rc, -5) << postcode;
  }
  std::string rec = clearedRecord(PCSEARCHREC_LEN, "0546");
  rec.replace(SRCH_PCFROM_OFF, 3, "AB1");
  rec.replace(SRCH_PCTO_OFF, 3, "AB1");
  ASSERT_GE(InitiateSearch(&rec[0], 0), 1);
  std::vector<std::string> steps;
  for (int i = 0; i < 100; i++) {
    std::string loc = clearedRecord(PCLOCREC_LEN, "1419");
    const long r = GetMatch(&loc[0], 0);
    if (r == -6) break;
    if (r == 0) continue;
    steps.push_back(r < 0 ? std::to_string(r) : loc.substr(LOC_POSTCODE_OFF, 7));
  }
  // The postcodes of AB1 2 read; AB1 3AA and AB1 3AB, in the sector
  // without its address text, each answer -5.
  EXPECT_EQ(steps, (std::vector<std::string>{"AB1 2AB", "AB1 2AB", "AB1 2AD", "AB1 2BA", "-5", "-5"}));
}

TEST_F(PostcodeLookupFaults, AddressCensusFieldsAreBlankWithoutCensusText) {
  LookupDataset data = standardLookupDataset(false);
  data.censusText.clear();
  for (tvxw::SectorDesc &s : data.sectors) s.rows.census = false;
  std::string why;
  ASSERT_TRUE(data.writeTo(dir_.path(), "", &why)) << why;
  resetEngine(dir_.path());
  Answer loc = getPostcode("AB1 2AB", 1);
  ASSERT_EQ(loc.rc, 2);
  EXPECT_EQ(fieldOf(loc.rec, LOC_FIELD(AFFLUENCE)), std::string(LOC_AFFLUENCE_W, ' '));
  Answer a = getAddress(2);
  ASSERT_EQ(a.rc, 0);
  expectFields(a.rec,
               {{ADDR(CENSUSCODE), ""},
                {ADDR(CENSUSLABEL), ""},
                {ADDR(AFFLUENCE), ""},
                {ADDR(LIFESTAGE), ""},
                {ADDR(ADDITIONALCENSUSINFO), ""}},
               "address without census text");
}

// A dataset of the test's own, written into the fixture's folder.
class PostcodeLookupOwnDataset : public PostcodeLookupFaults {};

// House numbers and households of every width: up to four digits as they
// are, wider ones cut to their first four, 0 as blanks.  The census
// numbers the block carries are passed over.
TEST_F(PostcodeLookupOwnDataset, HouseNumbersOfEveryWidth) {
  const struct {
    int number, households;
    const char *numberField, *householdsField;
  } cases[] = {{7, 0, "7", ""},
               {99, 10, "99", "10"},
               {999, 100, "999", "100"},
               {1000, 1009, "1000", "1009"},
               {9999, 9999, "9999", "9999"},
               {10000, 10234, "1000", "1023"},
               {65535, 54321, "6553", "5432"},
               {0, 1, "", "1"}};
  LookupDataset data = standardLookupDataset(false);
  std::vector<tvxw::SmallUserAddress> addresses;
  for (const auto &c : cases) {
    tvxw::SmallUserAddress a;
    a.number = c.number;
    a.households = c.households;
    a.census = 3;
    addresses.push_back(a);
  }
  setSmallUserAddresses(data.sectors[2].records[0], addresses, false);
  std::string why;
  ASSERT_TRUE(data.writeTo(dir_.path(), "", &why)) << why;
  resetEngine(dir_.path());
  ASSERT_EQ(getPostcode("CD2 1AB", 1).rc, 1);
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    Answer a = getAddress(i + 1);
    ASSERT_EQ(a.rc, 0) << "address " << i + 1;
    expectFields(a.rec,
                 {{ADDR(NUMBER), cases[i].numberField},
                  {ADDR(HOUSEHOLDS), cases[i].householdsField},
                  {ADDR(CENSUSCODE), ""}},
                 "number " + std::to_string(cases[i].number));
  }
  EXPECT_EQ(getAddress(sizeof cases / sizeof cases[0] + 1).rc, -3);
}

}  // namespace
