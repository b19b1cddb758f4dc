// Grid options of the address output: approximations, letter-coded
// northings, grid conversion, latitude and longitude, and the parts of the
// one-metre override that do not need a grid file.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "address_format.h"
#include "engine_state.h"
#include "grid_options.h"
#include "output_record.h"
#include "record_buffers.h"

namespace {

std::string Slot(const AddressOutputRecord &r, int slot) { return r.slot[slot]; }

TEST(GridOptionsApprox, PlacesAndOrder) {
  struct {
    const char *postcode, *town, *east, *north;
  } cases[] = {
      {"GY1 1AA", "Guernsey", "35820", "-4959"},
      {"je2 3ab", "Jersey", "35820", "-4959"},
      // the Channel Islands row wins; London is not looked at then
      {"GY1 1AA", "LONDON", "35820", "-4959"},
      {"IM1 1AA", "Isle of Man", "23873", "48973"},
      // London wins over the Isle of Man
      {"IM1 1AA", "LONDON", "53192", "18072"},
      {"SW1A 1AA", "LONDON", "53192", "18072"},
      {"EC1A 1BB", "London", "53192", "18072"},
      {"BT48 6AA", "LONDONDERRY", "", ""},
      {"B1 1AA", "Birmingham", "", ""},
      {"G1 1AA", "Glasgow", "", ""},
      {"I", "Nowhere", "", ""},
      {"", "Nowhere", "", ""},
      // the whole town must be London: neither a part nor an empty town
      {"B1 1AA", "LON", "", ""},
      {"B1 1AA", "", "", ""},
  };
  for (const auto &c : cases) {
    char east[6] = "junk", north[6] = "junk";
    GetGridApprox(east, north, c.postcode, c.town);
    EXPECT_STREQ(east, c.east) << c.postcode << " / " << c.town;
    EXPECT_STREQ(north, c.north) << c.postcode << " / " << c.town;
  }
}

TEST(GridOptionsNorthing, LetterCodedNorthings) {
  struct {
    const char *in;
    int max;
    const char *out;
  } cases[] = {
      {"O0001", 6, "120001"}, {"P9999", 6, "129999"}, {"T4321", 6, "114321"},
      {"U4321", 6, "114321"}, {"Y0123", 6, "100123"}, {"Z0123", 6, "100123"},
      {"12345", 6, "12345"},  {"-4959", 6, "-4959"},  {"A1234", 6, "A1234"},
      {"y0123", 6, "y0123"},  {"", 6, ""},            {"Y0123", 5, "10012"},
      {"Y", 6, "10"},         {"Y0123", 0, ""},
  };
  for (const auto &c : cases) {
    // Exactly max + 1 bytes on the heap, so a write past them is caught by
    // AddressSanitizer; the text is copied into the room it has.
    size_t size = static_cast<size_t>(c.max) + 1;
    if (std::strlen(c.in) + 1 > size) size = std::strlen(c.in) + 1;
    std::unique_ptr<char[]> buffer(new char[size]);
    std::memcpy(buffer.get(), c.in, std::strlen(c.in) + 1);
    FixGridNorthing(buffer.get(), c.max);
    EXPECT_STREQ(buffer.get(), c.out) << "'" << c.in << "' max " << c.max;
  }
}

TEST(GridOptionsNorthing, ExpandedNorthingFitsSevenBytes) {
  // A 5-character northing grows to 6 characters: it needs 7 bytes with the
  // terminator, not 6.
  std::unique_ptr<char[]> northing(new char[7]);
  std::memcpy(northing.get(), "Y0123", 6);
  FixGridNorthing(northing.get(), 6);
  EXPECT_STREQ(northing.get(), "100123");
}

// ConvertGrid and GetLatLong on texts: the grid each postcode is on, the
// option, the range check and the output forms.  Expected conversions are
// PROJ's (cs2cs with the same seven-parameter transformations).
TEST(GridOptionsConvert, ConvertGridAndLatLong) {
  // A reference beyond the range of long is held at its maximum.
  const std::string longMax = std::to_string(LONG_MAX);
  struct {
    const char *postcode, *east, *north;
    int gridoption;
    const char *gridEast, *gridNorth, *latitude, *longitude;
  } cases[] = {
      // National Grid postcode: as it is for options 0 and 1, Irish Grid for 2.
      {"B1 1AA", "40650", "28680", 1, "40650", "28680", "52.4791", "-1.9057"},
      {"B1 1AA", "40650", "28680", 0, "40650", "28680", "52.4791", "-1.9057"},
      {"B1 1AA", "40650", "28680", 2, "61392", "15385", "52.4791", "-1.9057"},
      {"B1 1AA", "08000", " 2500", 1, "8000", "2500", "50.0389", "-6.4707"},
      // Irish Grid postcode: National Grid for option 1, as it is otherwise.
      {"BT1 1AA", "33900", "37400", 1, "15139", "52903", "54.5951", "-5.8502"},
      {"bt1 1aa", "33900", "37400", 0, "33900", "37400", "54.5951", "-5.8502"},
      {"BT1 1AA", "33900", "37400", 2, "33900", "37400", "54.5951", "-5.8502"},
      // Out of range: the values as read, no latitude or longitude.
      {"B1 1AA", "10000000", "5", 2, "10000000", "5", "", ""},
      {"B1 1AA", "5", "-9999999", 2, "5", "-9999999", "", ""},
      {"BT1 1AA", "99999999999999999999", "5", 1, longMax.c_str(), "5", "", ""},
  };
  for (const auto &c : cases) {
    char gridEast[256] = "junk", gridNorth[256] = "junk";
    ConvertGrid(gridEast, gridNorth, c.postcode, c.east, c.north, c.gridoption);
    EXPECT_STREQ(gridEast, c.gridEast) << c.postcode << " " << c.east << " option " << c.gridoption;
    EXPECT_STREQ(gridNorth, c.gridNorth) << c.postcode << " " << c.north << " option " << c.gridoption;
    char lat[256] = "junk", lon[256] = "junk";
    GetLatLong(lat, lon, 255, c.postcode, c.east, c.north);
    EXPECT_STREQ(lat, c.latitude) << c.postcode << " " << c.east << " " << c.north;
    EXPECT_STREQ(lon, c.longitude) << c.postcode << " " << c.east << " " << c.north;
  }

  char lat[4], lon[4];
  GetLatLong(lat, lon, 3, "B1 1AA", "40650", "28680");
  EXPECT_STREQ(lat, "52.");
  EXPECT_STREQ(lon, "-1.");
}

// The grid step of the address formatting without the one-metre override.
struct GridStepCase {
  const char *name;
  const char *postcode, *town, *gride, *gridn;
  int gridoption, gridapprox;
  const char *east, *north, *latitude, *longitude;
};

const GridStepCase kGridSteps[] = {
    {"own values", "B1 1AA", "Birmingham", "40650", "28680", 1, 0,
     "40650", "28680", "52.4791", "-1.9057"},
    {"irish values converted", "BT1 1AA", "Belfast", "33900", "37400", 1, 0,
     "15139", "52903", "54.5951", "-5.8502"},
    {"irish values kept", "BT1 1AA", "Belfast", "33900", "37400", 0, 0,
     "33900", "37400", "54.5951", "-5.8502"},
    {"national values to irish grid", "B1 1AA", "Birmingham", "40650", "28680", 2, 0,
     "61392", "15385", "52.4791", "-1.9057"},
    {"letter-coded northing", "ZE1 0AA", "Shetland", "44700", "T4100", 1, 0,
     "44700", "114100", "60.1508", "-1.1553"},
    {"Guernsey approximation", "GY1 1AA", "Guernsey", "12345", "23456", 1, 1,
     "35820", "-4959", "49.4528", "-2.5780"},
    {"Guernsey without approximation", "GY1 1AA", "Guernsey", "40650", "28680", 1, 0,
     "40650", "28680", "52.4791", "-1.9057"},
    {"London approximation without own values", "SW1A 1AA", "London", "", "", 1, 1,
     "53192", "18072", "51.5100", "-0.1004"},
    {"no approximation applies: own values stay", "B1 1AA", "Birmingham", "40650", "28680", 1, 1,
     "40650", "28680", "52.4791", "-1.9057"},
    {"no approximation and no values", "B1 1AA", "Birmingham", "", "", 1, 1,
     "", "", "", ""},
    {"approximation only for gridapprox 1", "SW1A 1AA", "London", "40650", "28680", 1, 2,
     "40650", "28680", "52.4791", "-1.9057"},
    {"northing missing", "B1 1AA", "Birmingham", "40650", "", 1, 0,
     "", "", "", ""},
    {"easting missing", "B1 1AA", "Birmingham", "", "28680", 1, 0,
     "", "", "", ""},
};

TEST(GridOptionsStep, FromTheLocationRecord) {
  for (const GridStepCase &c : kGridSteps) {
    LocationBuffer loc;
    loc.set(LOC_FIELD(POSTCODE), c.postcode)
        .set(LOC_FIELD(TOWN), c.town)
        .set(LOC_FIELD(GRIDE), c.gride)
        .set(LOC_FIELD(GRIDN), c.gridn);
    AddressOutputRecord out;
    std::memset(&out, 0, sizeof out);
    std::strcpy(out.slot[OUT_POSTCODE], c.postcode);
    std::strcpy(out.slot[OUT_TOWN], c.town);
    tvx::FillGridFromLocation(&out, loc.data(), c.gridoption, c.gridapprox);
    EXPECT_EQ(Slot(out, OUT_GRIDEAST), c.east) << c.name;
    EXPECT_EQ(Slot(out, OUT_GRIDNORTH), c.north) << c.name;
    EXPECT_EQ(Slot(out, OUT_LATITUDE), c.latitude) << c.name;
    EXPECT_EQ(Slot(out, OUT_LONGITUDE), c.longitude) << c.name;
  }
}

TEST(GridOptionsStep, ThroughFormatAddressWithoutGridFile) {
  // No dataset: the one-metre lookup answers negative and changes nothing.
  resetEngine("");
  for (const GridStepCase &c : kGridSteps) {
    LocationBuffer loc;
    loc.set(LOC_FIELD(POSTCODE), c.postcode)
        .set(LOC_FIELD(TOWN), c.town)
        .set(LOC_FIELD(GRIDE), c.gride)
        .set(LOC_FIELD(GRIDN), c.gridn);
    AddressBuffer addr;
    AddressOutputRecord out;
    FormatAddress(&out, loc.data(), addr.data(), 0, c.gridoption, c.gridapprox, 0);
    EXPECT_EQ(Slot(out, OUT_GRIDEAST), c.east) << c.name;
    EXPECT_EQ(Slot(out, OUT_GRIDNORTH), c.north) << c.name;
    EXPECT_EQ(Slot(out, OUT_LATITUDE), c.latitude) << c.name;
    EXPECT_EQ(Slot(out, OUT_LONGITUDE), c.longitude) << c.name;
  }
}

TEST(GridOptionsOneMetre, CopiesTheFourValuesAsTheRecordHoldsThem) {
  // A Grid1mRecord as LookupGrid1m fills it: 8 + 4 x 10 characters.
  const char grid1m[] =
      "SW1A 1AA"
      "529090    "
      "179645    "
      "51.501009 "
      "-0.141588 ";
  ASSERT_EQ(std::strlen(grid1m), static_cast<size_t>(tvx::GRID1M_LEN));
  AddressOutputRecord out;
  std::memset(&out, 0, sizeof out);
  std::strcpy(out.slot[OUT_GRIDEAST], "52909");
  tvx::CopyGrid1mFields(&out, grid1m);
  EXPECT_EQ(Slot(out, OUT_GRIDEAST), "529090    ");
  EXPECT_EQ(Slot(out, OUT_GRIDNORTH), "179645    ");
  EXPECT_EQ(Slot(out, OUT_LATITUDE), "51.501009 ");
  EXPECT_EQ(Slot(out, OUT_LONGITUDE), "-0.141588 ");
}

TEST(GridOptionsOneMetre, FailedLookupChangesNothing) {
  resetEngine("");
  LocationBuffer loc;
  loc.set(LOC_FIELD(POSTCODE), "SW1A 1AA");
  AddressOutputRecord out;
  std::memset(&out, 0, sizeof out);
  std::strcpy(out.slot[OUT_GRIDEAST], "52909");
  std::strcpy(out.slot[OUT_LATITUDE], "51.5010");
  tvx::ApplyGrid1mOverride(&out, loc.data());
  EXPECT_EQ(Slot(out, OUT_GRIDEAST), "52909");
  EXPECT_EQ(Slot(out, OUT_GRIDNORTH), "");
  EXPECT_EQ(Slot(out, OUT_LATITUDE), "51.5010");
  EXPECT_EQ(Slot(out, OUT_LONGITUDE), "");
}

}  // namespace
