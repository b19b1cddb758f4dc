// Field searches through the call interface: InitiateSearch on a search
// record, GetMatch to the end, GetAddress on each match, on the search
// sample dataset (search_sample.h): postcode ranges, dialling codes, the
// text fields of the standard, street-first and wide modes, the distance
// filter and the build-date filter; and the stepping rules of GetMatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_state.h"
#include "lookup_dataset.h"
#include "records.h"
#include "search_sample.h"
#include "tarvix.h"
#include "temp_dir.h"

namespace {

using Fields = std::vector<std::pair<int, std::string>>;
using Matches = std::vector<std::string>;

class SearchFieldSearch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ("", useSearchSample()); }
};

struct SearchCase {
  const char *name;
  Fields fields;
  unsigned long flags;
  long result;       // of InitiateSearch
  Matches matches;   // GetMatch and GetAddress to the end
};

void runCases(const SearchCase *cases, size_t count) {
  for (size_t i = 0; i < count; i++) {
    const SearchCase &c = cases[i];
    SCOPED_TRACE(c.name);
    std::string rec = searchRecord(c.fields);
    EXPECT_EQ(c.result, InitiateSearch(&rec[0], c.flags));
    EXPECT_EQ(c.matches, collectMatches());
  }
}

const Matches kAll = {"AB1 1AA/1:1", "AB1 1AB/1:1", "AB1 1AD/1:1", "AB1 2BA/1:1",
                      "AB1 2BB/1:1", "AB1 3AA/1:1", "BT4 6AA/1:1", "CB1 1AA/1:1",
                      "CB1 1AB/1:1",  "OX1 1AA/1:1,2,3", "OX1 1AB/1:1", "OX1 1AB/2:1",
                      "OX1 1AD/1:1",  "OX1 2AA/1:1",  "OX2 6AA/1:1"};

TEST_F(SearchFieldSearch, RangesAndDiallingCodes) {
  const SearchCase cases[] = {
      {"nothing asked: every sector", {}, 3, 8, kAll},
      {"a range inside two sectors",
       {{SRCH_PCFROM_OFF, "AB1 1AB"}, {SRCH_PCTO_OFF, "AB1 2BA"}},
       3,
       2,
       {"AB1 1AB/1:1", "AB1 1AD/1:1", "AB1 2BA/1:1"}},
      {"outward codes", {{SRCH_PCFROM_OFF, "OX1"}, {SRCH_PCTO_OFF, "OX1"}}, 3, 2,
       {"OX1 1AA/1:1,2,3", "OX1 1AB/1:1", "OX1 1AB/2:1", "OX1 1AD/1:1", "OX1 2AA/1:1"}},
      {"one end alone", {{SRCH_PCFROM_OFF, "OX1 1AA"}}, 3, -1, {}},
      {"no postcode", {{SRCH_PCFROM_OFF, "HELLO"}, {SRCH_PCTO_OFF, "OX1 1AA"}}, 3, -1, {}},
      {"no sector in the range", {{SRCH_PCFROM_OFF, "ZE1 1AA"}, {SRCH_PCTO_OFF, "ZE2 1AA"}}, 3, -2,
       {}},
      {"dialling code", {{SRCH_STDCODE_OFF, "01865"}}, 3, 3,
       {"OX1 1AA/1:1,2,3", "OX1 1AB/1:1", "OX1 1AB/2:1", "OX1 1AD/1:1", "OX1 2AA/1:1",
        "OX2 6AA/1:1"}},
      {"dialling code and range", {{SRCH_STDCODE_OFF, "01865  "}, {SRCH_PCFROM_OFF, "OX2"},
                                   {SRCH_PCTO_OFF, "OX2"}}, 3, 1, {"OX2 6AA/1:1"}},
      {"dialling code outside the range", {{SRCH_STDCODE_OFF, "01224"}, {SRCH_PCFROM_OFF, "OX2"},
                                           {SRCH_PCTO_OFF, "OX2"}}, 3, 0, {}},
      {"not a dialling code", {{SRCH_STDCODE_OFF, "ABC"}}, 3, -2, {}},
      {"no leading zero", {{SRCH_STDCODE_OFF, "1865"}}, 3, -2, {}},
      {"unknown dialling code", {{SRCH_STDCODE_OFF, "09999"}}, 3, -2, {}},
  };
  runCases(cases, sizeof cases / sizeof cases[0]);
}

const Matches kOxford = {"OX1 1AA/1:1,2,3", "OX1 1AB/1:1", "OX1 1AB/2:1", "OX1 1AD/1:1",
                         "OX1 2AA/1:1", "OX2 6AA/1:1"};

TEST_F(SearchFieldSearch, TextFieldsOfTheStandardMode) {
  const SearchCase cases[] = {
      {"town", {{SRCH_TOWN_OFF, "OXFORD"}}, 0, 3, kOxford},
      {"town in lower case", {{SRCH_TOWN_OFF, "oxford"}}, 0, 3, kOxford},
      {"town that no sector carries", {{SRCH_TOWN_OFF, "NOWHERE"}}, 0, -2, {}},
      {"town and street",
       {{SRCH_TOWN_OFF, "OXFORD"}, {SRCH_STREET_OFF, "HIGH ST"}},
       0,
       2,
       {"OX1 1AA/1:1,2,3", "OX1 1AD/1:1", "OX1 2AA/1:1"}},
      {"county abbreviation", {{SRCH_COUNTY_OFF, "OXON"}}, 0, 3, kOxford},
      {"a word of the street", {{SRCH_STREET_OFF, "MILL"}}, 0, 1, {"OX1 1AB/1:1", "OX1 1AB/2:1"}},
      {"dependent locality",
       {{SRCH_DEPLOC_OFF, "CARFAX"}}, 0, 1, {"OX1 1AB/2:1"}},
      {"alias locality",
       {{SRCH_DEPLOC_OFF, "CORNMARKET"}},
       0,
       1,
       {"OX1 1AA/1:1,2,3", "OX1 1AB/1:1", "OX1 1AB/2:1", "OX1 1AD/1:1"}},
      {"alias locality left out", {{SRCH_DEPLOC_OFF, "CORNMARKET"}}, 8, -2, {}},
      {"organisation", {{SRCH_ORG_OFF, "ACME"}}, 0, 1, {"OX1 1AA/1:1"}},
      {"organisation by sound", {{SRCH_ORG_OFF, "$AKME"}}, 0, 1, {"OX1 1AA/1:1"}},
      {"organisation of a large user", {{SRCH_ORG_OFF, "BIG CORP"}}, 0, 1, {"OX1 1AD/1:1"}},
      {"building", {{SRCH_BUILDING_OFF, "ROSE COTTAGE"}}, 0, 1, {"OX1 1AA/1:2"}},
      {"building in either form", {{SRCH_BUILDING_OFF, "ROSE"}}, 0, 1, {"OX1 1AA/1:2,3"}},
      {"building that is only a number: candidates stay",
       {{SRCH_BUILDING_OFF, "12"}}, 0, 8, {"CB1 1AA/1:1", "OX1 1AA/1:1,3"}},
      {"building with a number",
       {{SRCH_BUILDING_OFF, "14 ROSE COTTAGE"}}, 0, 1, {"OX1 1AA/1:2"}},
      {"building with another number", {{SRCH_BUILDING_OFF, "16 ROSE COTTAGE"}}, 0, 1, {}},
      {"building words stripped: FLAT 12",
       {{SRCH_BUILDING_OFF, "FLAT 12"}}, 0, 8, {"OX1 1AA/1:3"}},
      {"THE is stripped from a building", {{SRCH_BUILDING_OFF, "THE GRANGE"}}, 0, 1,
       {"OX1 1AB/1:1"}},
      {"building anywhere", {{SRCH_BUILDING_OFF, "*OTTAG*"}}, 0, 1, {"OX1 1AA/1:2"}},
      {"street ending", {{SRCH_STREET_OFF, "*LANE"}}, 0, 1, {"OX1 1AB/1:1", "OX1 1AB/2:1"}},
      {"BFPO", {{SRCH_STREET_OFF, "BFPO 123"}}, 0, 1, {"CB1 1AB/1:1"}},
      {"any town", {{SRCH_TOWN_OFF, "*"}}, 0, 8, kAll},
      {"street-first mode", {{SRCH_STREET_OFF, "HIGH ST"}, {SRCH_TOWN_OFF, "CAMBRIDGE"}}, 2, 1,
       {"CB1 1AA/1:1"}},
      {"street-first mode, street not found", {{SRCH_STREET_OFF, "NO SUCH ROAD"}}, 2, -2, {}},
  };
  runCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(SearchFieldSearch, WideMode) {
  const SearchCase cases[] = {
      {"a town in the organisation field", {{SRCH_ORG_OFF, "OXFORD"}}, 1, 3, kOxford},
      {"a word no index holds", {{SRCH_ORG_OFF, "NOSUCHWORD"}}, 1, 0, {}},
      {"two fields, two groups",
       {{SRCH_ORG_OFF, "ROSE"}, {SRCH_TOWN_OFF, "HIGH"}},
       1,
       1,
       {"OX1 1AA/1:2,3"}},
      {"a house number alone narrows no sector", {{SRCH_BUILDING_OFF, "12"}}, 1, 8,
       {"CB1 1AA/1:1", "OX1 1AA/1:1,3"}},
  };
  runCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(SearchFieldSearch, DistanceFilter) {
  const Fields near = {{SRCH_GRIDE_OFF, "45100"}, {SRCH_GRIDN_OFF, "20600"}};
  auto with = [](Fields f, const std::string &distance) {
    f.push_back({SRCH_DISTANCE_OFF, distance});
    return f;
  };
  const SearchCase cases[] = {
      {"100 m", with(near, "1"), 3, 1, {"OX1 1AA/1:1,2,3", "OX1 1AD/1:1"}},
      {"200 m", with(near, "2"), 3, 1,
       {"OX1 1AA/1:1,2,3", "OX1 1AB/1:1", "OX1 1AB/2:1", "OX1 1AD/1:1"}},
      {"20 km", with(near, "200"), 3, 3, kOxford},
      {"no distance", near, 3, 8, kAll},
      {"northing 0: no filter", with({{SRCH_GRIDE_OFF, "45100"}, {SRCH_GRIDN_OFF, "0"}}, "1"), 3, 8,
       kAll},
      // A letter-coded origin northing is its value ('Y0600' is 100600),
      // never 0 (no filter): nothing lies within 100 m of it.
      {"letter-coded origin", with({{SRCH_GRIDE_OFF, "45100"}, {SRCH_GRIDN_OFF, "Y0600"}}, "1"), 3, 0,
       {}},
      // An origin on the Irish grid is moved before the sectors are
      // measured; the postcodes themselves are measured from the origin as
      // given.
      {"Irish-grid origin",
       with({{SRCH_GRIDE_OFF, "30000"}, {SRCH_GRIDN_OFF, "45000"}}, "1"), 3 | 0x10, 1, {}},
      {"the same origin on the British grid",
       with({{SRCH_GRIDE_OFF, "30000"}, {SRCH_GRIDN_OFF, "45000"}}, "1"), 3, 0, {}},
      {"origin near the Irish sector",
       with({{SRCH_GRIDE_OFF, "12000"}, {SRCH_GRIDN_OFF, "60000"}}, "1"), 3, 1, {}},
  };
  runCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(SearchFieldSearch, BuildDateFilter) {
  const SearchCase cases[] = {
      {"a year", {{SRCH_JUSTBUILT_OFF, "2005"}}, 3, 8, {"OX1 1AA/1:1", "OX1 1AB/1:1"}},
      {"a month", {{SRCH_JUSTBUILT_OFF, "200506-200506"}}, 3, 8, {"OX1 1AB/1:1"}},
      {"any date", {{SRCH_JUSTBUILT_OFF, "*"}}, 3, 8,
       {"CB1 1AA/1:1", "OX1 1AA/1:1,2", "OX1 1AB/1:1"}},
      {"with a text field", {{SRCH_JUSTBUILT_OFF, "2006"}, {SRCH_TOWN_OFF, "OXFORD"}}, 0, 3,
       {"OX1 1AA/1:2"}},
      {"a broken range", {{SRCH_JUSTBUILT_OFF, "2005-"}}, 3, 8, {}},
  };
  runCases(cases, sizeof cases / sizeof cases[0]);
}

// One GetMatch into a record of the given length text; the postcode and
// the result, or the result alone when there is no match.
std::string step(unsigned long flags, const char *lengthText = "1419", std::string *record = nullptr) {
  std::string loc(PCLOCREC_LEN, '\0');
  loc.replace(0, 4, lengthText);
  const long r = GetMatch(&loc[0], flags);
  if (record) *record = loc;
  if (r <= 0) return std::to_string(r);
  std::string postcode = loc.substr(LOC_POSTCODE_OFF, LOC_POSTCODE_W);
  postcode.erase(postcode.find_last_not_of(' ') + 1);
  return postcode + "/" + std::to_string(r);
}

long initiate(const Fields &fields, unsigned long flags) {
  std::string rec = searchRecord(fields);
  return InitiateSearch(&rec[0], flags);
}

TEST_F(SearchFieldSearch, StepsAfterTheLastMatch) {
  ASSERT_EQ(1, initiate({{SRCH_PCFROM_OFF, "AB1 1AA"}, {SRCH_PCTO_OFF, "AB1 1AA"}}, 3));
  EXPECT_EQ("AB1 1AA/1", step(0));
  // The rest of the sector lies beyond the range: this step finds nothing.
  EXPECT_EQ("0", step(0));
  EXPECT_EQ("-6", step(0));
  EXPECT_EQ("-6", step(0));
  // Nothing is current after a step that found nothing.
  std::string addr(PCADDRREC_LEN, '\0');
  addr.replace(0, 4, "0662");
  EXPECT_EQ(-3, GetAddress(&addr[0], 1));
}

TEST_F(SearchFieldSearch, NonZeroFlagsSkipTheRestOfTheSector) {
  ASSERT_EQ(8, initiate({}, 3));
  EXPECT_EQ("AB1 1AA/1", step(0));
  EXPECT_EQ("AB1 2BA/1", step(1));
  // The reset bit counts as a non-zero value; the alternative-grid bit is
  // taken out and does not.
  EXPECT_EQ("AB1 3AA/1", step(0x02000000));
  EXPECT_EQ("0", step(0x01000000));
  EXPECT_EQ("BT4 6AA/1", step(0x01000000));
}

TEST_F(SearchFieldSearch, EachLocationRecordOfAPostcodeIsAMatch) {
  ASSERT_EQ(1, initiate({{SRCH_STREET_OFF, "MILL LANE"}}, 0));
  EXPECT_EQ("OX1 1AB/1", step(0));
  EXPECT_EQ("OX1 1AB/2", step(0));
}

TEST_F(SearchFieldSearch, BasicRecordEndsWithDeliveryPointsAndUserType) {
  ASSERT_EQ(1, initiate({{SRCH_ORG_OFF, "BIG CORP"}}, 0));
  std::string rec;
  EXPECT_EQ("OX1 1AD/1", step(0, "0287", &rec));
  EXPECT_EQ("0287", rec.substr(0, 4));
  EXPECT_EQ("1  L", rec.substr(BASIC_DELIVERYPOINTS_OFF, 4));
  // The record stops there: the rest of the buffer is untouched.
  EXPECT_EQ(std::string(PCLOCREC_LEN - PCLOCBASICREC_LEN, '\0'), rec.substr(PCLOCBASICREC_LEN));
  // A full record of the same search fills the full layout.
  ASSERT_EQ(1, initiate({{SRCH_ORG_OFF, "BIG CORP"}}, 0));
  EXPECT_EQ("OX1 1AD/1", step(0, "0000", &rec));
  EXPECT_EQ("1419", rec.substr(0, 4));
  EXPECT_EQ("1  ", rec.substr(LOC_DELIVERYPOINTS_OFF, 3));
  EXPECT_EQ("Oxford", rec.substr(LOC_TOWN_OFF, 6));
}

TEST_F(SearchFieldSearch, FailedSetUpEndsTheSearch) {
  ASSERT_EQ(8, initiate({}, 3));
  EXPECT_EQ("AB1 1AA/1", step(0));
  EXPECT_EQ(-2, initiate({{SRCH_TOWN_OFF, "NOWHERE"}}, 0));
  EXPECT_EQ("-6", step(0));
  EXPECT_EQ(0, initiate({{SRCH_STDCODE_OFF, "01224"}, {SRCH_PCFROM_OFF, "OX2"}, {SRCH_PCTO_OFF, "OX2"}}, 3));
  EXPECT_EQ("-6", step(0));
}

TEST_F(SearchFieldSearch, StepWithoutASetUp) {
  // A context that never had a search: the walk finds nothing and ends.
  const std::string first = step(0);
  EXPECT_TRUE(first == "0" || first == "-6") << first;
  EXPECT_EQ("-6", step(0));
}

TEST_F(SearchFieldSearch, AddressTestAfterAMatch) {
  ASSERT_EQ(3, initiate({{SRCH_JUSTBUILT_OFF, "2006"}, {SRCH_TOWN_OFF, "OXFORD"}}, 0));
  EXPECT_EQ("OX1 1AA/1", step(0));
  std::string addr(PCADDRREC_LEN, '\0');
  addr.replace(0, 4, "0662");
  // Every address is filled; the answer tells whether it meets the search.
  EXPECT_EQ(0, GetAddress(&addr[0], 1));
  EXPECT_EQ("12  ", addr.substr(ADDR_NUMBER_OFF, 4));
  EXPECT_EQ(1, GetAddress(&addr[0], 2));
  EXPECT_EQ("Rose Cottage", addr.substr(ADDR_BUILDING_OFF, 12));
  EXPECT_EQ(0, GetAddress(&addr[0], 3));
  EXPECT_EQ(-3, GetAddress(&addr[0], 4));
  // A postcode lookup ends the match mode.
  std::string loc(PCLOCREC_LEN, '\0');
  loc.replace(0, 12, "1419OX1 1AA ");
  ASSERT_EQ(1, GetPostcode(&loc[0], 1));
  EXPECT_EQ(0, GetAddress(&addr[0], 1));
}

struct WhatIsCase {
  const char *text;
  long expected;
};

TEST_F(SearchFieldSearch, WhatIs) {
  const WhatIsCase cases[] = {
      {"", 0},
      {"CAMBRIDGE", 0x80},
      {"MILL LANE", 0x8},
      {"ACME", 0x1},
      {"ROSE COTTAGE", 0x2},
      {"CARFAX", 0x20},
      {"CORNMARKET", 0x400},
      {"OXON", 0x200},
      {"OXFORD", 0x180},
      {"NOSUCHWORD", 0},
  };
  for (const WhatIsCase &c : cases) EXPECT_EQ(c.expected, WhatIs(c.text)) << "'" << c.text << "'";
  // WhatIs replaces the search the context held.
  ASSERT_EQ(8, initiate({}, 3));
  WhatIs("CAMBRIDGE");
  EXPECT_EQ("CB1 1AA/1", step(0));
}

TEST_F(SearchFieldSearch, WelshSearchIsSteppedWithTheWelshBit) {
  const unsigned long welsh = 0x10000000;
  // The Welsh-language town is only in the companion's index.
  EXPECT_EQ(-2, initiate({{SRCH_TOWN_OFF, "RHYDYCHEN"}}, 0));
  ASSERT_EQ(3, initiate({{SRCH_TOWN_OFF, "RHYDYCHEN"}}, welsh));
  std::string rec;
  EXPECT_EQ("OX1 1AA/1", step(welsh, "1419", &rec));
  EXPECT_EQ("Rhydychen", rec.substr(LOC_TOWN_OFF, 9));
  // Without the bit the standard context's search is stepped: it ended.
  EXPECT_EQ("-6", step(0));
  EXPECT_EQ("OX1 1AB/1", step(welsh));
  std::string addr(PCADDRREC_LEN, '\0');
  addr.replace(0, 4, "0662");
  EXPECT_EQ(1, GetAddress(&addr[0], welsh | 1));
}

TEST_F(SearchFieldSearch, LengthFieldOfTheSearchRecord) {
  // A record without its length field: the data begin at its first
  // character.
  std::string data(SRCH_DISTANCE_OFF + SRCH_DISTANCE_W - 4, ' ');
  data.replace(SRCH_TOWN_OFF - 4, 6, "OXFORD");
  EXPECT_EQ(3, InitiateSearch(&data[0], 0));
  EXPECT_EQ(kOxford, collectMatches());
  // "0000" asks for the whole record and gets its length written back.
  std::string rec = searchRecord({{SRCH_TOWN_OFF, "OXFORD"}});
  rec.replace(0, 4, "0000");
  EXPECT_EQ(3, InitiateSearch(&rec[0], 0));
  EXPECT_EQ("0546", rec.substr(0, 4));
  // A shorter record stops before the town: no town clause.
  rec = searchRecord({{SRCH_TOWN_OFF, "OXFORD"}});
  rec.replace(0, 4, "0300");
  EXPECT_EQ(8, InitiateSearch(&rec[0], 0));
}

TEST_F(SearchFieldSearch, PostcodeLookupBetweenSteps) {
  ASSERT_EQ(1, initiate({{SRCH_PCFROM_OFF, "OX1 1AA"}, {SRCH_PCTO_OFF, "OX1 1AD"}}, 3));
  EXPECT_EQ("OX1 1AA/1", step(0));
  std::string loc(PCLOCREC_LEN, '\0');
  loc.replace(0, 12, "1419CB1 1AA ");
  ASSERT_EQ(1, GetPostcode(&loc[0], 1));
  // The walk goes on in its own sector, with that sector's data.
  EXPECT_EQ("OX1 1AB/1", step(0));
  std::string addr(PCADDRREC_LEN, '\0');
  addr.replace(0, 4, "0662");
  EXPECT_EQ(1, GetAddress(&addr[0], 1));
  EXPECT_EQ("20000004", addr.substr(ADDR_UDPRN_OFF, ADDR_UDPRN_W));
}

}  // namespace

// A candidate sector that cannot be read: GetMatch answers -5 for it, so
// that a caller knows its list misses that sector's postcodes, and a
// further call goes on with the next sector.  (The standard lookup
// dataset: sectors AB1 2, AB1 3 and CD2 1, of which AB1 3 cannot be read.)
TEST(SearchOverAnUnreadableSector, AnswersFileReadErrorAndGoesOn) {
  TempDir dir;
  writeUnreadableSectorDataset(dir);
  resetEngine(dir.path());

  std::string rec = searchRecord({{SRCH_PCFROM_OFF, "AB1"}, {SRCH_PCTO_OFF, "CD2"}});
  ASSERT_GT(InitiateSearch(&rec[0], 3), 0);
  std::vector<std::string> steps;
  for (int i = 0; i < 100; i++) {
    std::string loc(PCLOCREC_LEN, '\0');
    loc.replace(0, 4, "1419");
    const long r = GetMatch(&loc[0], 0);
    if (r == 0) continue;
    if (r == -6) break;
    if (r < 0) {
      steps.push_back(std::to_string(r));
      continue;
    }
    std::string postcode = loc.substr(LOC_POSTCODE_OFF, 7);
    if (steps.empty() || steps.back() != postcode) steps.push_back(postcode);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"AB1 2AB", "AB1 2AD", "AB1 2BA", "-5", "CD2 1AB"}));
  resetEngine("");
}
