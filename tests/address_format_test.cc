// Address formatting on hand-filled location and address records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "address_format.h"
#include "output_record.h"
#include "record_buffers.h"

namespace {

// Builds a std::string from the slot's text up to its first NUL, so EXPECT_EQ compares text and a
// slot without a terminator would read on into the next slot.
std::string Slot(const AddressOutputRecord &r, int slot) { return r.slot[slot]; }

// ---------------------------------------------------------------------------
// The premises rules: every combination of building, sub-building and
// number, with and without a street line.

struct PremisesCase {
  // Printed after each failing expectation so the failing row of kPremises can be found.
  const char *name;
  // Inputs for the address buffer; an empty string leaves that field blank.
  const char *building, *sub, *number;
  // Inputs for the location buffer; an empty street field is what the "no street" rows mean.
  const char *depstreet, *street, *dbldeploc, *deploc;
  // Expected property, street and locality slots after FormatAddress.
  const char *property, *streetOut, *localityOut;
};

// Each row is one combination of inputs and its expected lines. For example, "12 B" as a building
// with a street gives an empty property and "12-B High Street", while "Rose Cottage 12" without a
// street keeps its number in the property because it is not split.
const PremisesCase kPremises[] = {
    // name, B, S, N, depstreet, street, dbldeploc, deploc -> Property, Street, Locality
    {"nothing", "", "", "", "", "High Street", "", "Kings Heath",
     "", "High Street", "Kings Heath"},
    {"number", "", "", "12", "", "High Street", "", "Kings Heath",
     "", "12 High Street", "Kings Heath"},
    {"number, no street", "", "", "12", "", "", "", "Kings Heath",
     "", "", "12 Kings Heath"},
    {"number 0 is no number", "", "", "0", "", "High Street", "", "Kings Heath",
     "", "High Street", "Kings Heath"},
    {"number-like building", "12A", "", "", "", "High Street", "", "Kings Heath",
     "", "12A High Street", "Kings Heath"},
    {"number-like building, no street", "12A", "", "", "", "", "", "Kings Heath",
     "", "", "12A Kings Heath"},
    {"building with trailing number", "Rose Cottage 12", "", "", "", "High Street", "", "Kings Heath",
     "Rose Cottage", "12 High Street", "Kings Heath"},
    {"building that is a short number", "12 B", "", "", "", "High Street", "", "Kings Heath",
     "", "12-B High Street", "Kings Heath"},
    {"named building", "Rose Cottage", "", "", "", "High Street", "", "Kings Heath",
     "Rose Cottage", "High Street", "Kings Heath"},
    {"building, no street: no split", "Rose Cottage 12", "", "", "", "", "", "Kings Heath",
     "Rose Cottage 12", "", "Kings Heath"},
    {"building and number", "Rose Court", "", "5", "", "High Street", "", "Kings Heath",
     "Rose Court", "5 High Street", "Kings Heath"},
    {"number-like building and number", "12A", "", "5", "", "High Street", "", "Kings Heath",
     "12A", "5 High Street", "Kings Heath"},
    {"sub-building", "", "Flat 1", "", "", "High Street", "", "Kings Heath",
     "", "Flat 1 High Street", "Kings Heath"},
    {"sub-building, no street", "", "Flat 1", "", "", "", "", "Kings Heath",
     "", "Flat 1", "Kings Heath"},
    {"sub-building and number", "", "Flat 1", "5", "", "High Street", "", "Kings Heath",
     "Flat 1", "5 High Street", "Kings Heath"},
    {"number-like building and sub-building", "12", "Flat 1", "", "", "High Street", "", "Kings Heath",
     "Flat 1", "12 High Street", "Kings Heath"},
    {"number-like building and sub-building, no street", "12", "Flat 1", "", "", "", "", "Kings Heath",
     "Flat 1", "", "12 Kings Heath"},
    {"number-like sub-building and building", "Rose Court", "1", "", "", "High Street", "", "Kings Heath",
     "1 Rose Court", "High Street", "Kings Heath"},
    {"both names, trailing number split", "Rose Court 27", "Flat 1", "", "", "High Street", "", "Kings Heath",
     "Flat 1, Rose Court", "27 High Street", "Kings Heath"},
    {"both names, no street: no split", "Rose Court 27", "Flat 1", "", "", "", "", "Kings Heath",
     "Flat 1, Rose Court 27", "", "Kings Heath"},
    {"all three", "Rose Court", "Flat 1", "5", "", "High Street", "", "Kings Heath",
     "Flat 1, Rose Court", "5 High Street", "Kings Heath"},
    {"all three, number-like sub-building", "Rose Court", "1", "5", "", "High Street", "", "Kings Heath",
     "1 Rose Court", "5 High Street", "Kings Heath"},
    {"dependent street", "", "", "3", "Mill Lane", "High Street", "", "Kings Heath",
     "", "3 Mill Lane, High Street", "Kings Heath"},
    {"double dependent locality, no street", "", "", "3", "", "", "Moor End", "Kings Heath",
     "", "", "3 Moor End, Kings Heath"},
    {"no street, no locality", "", "", "3", "", "", "", "",
     "", "", "3"},
};

// Each row gets fresh buffers, so no field set for one row is seen by the next.
TEST(AddressFormatPremises, EveryCombinationOfBuildingSubBuildingAndNumber) {
  for (const PremisesCase &c : kPremises) {
    LocationBuffer loc;
    // Postcode and town are the same on every row and are not checked here; only the three
    // premises slots are.
    loc.set(LOC_FIELD(POSTCODE), "B14 7QH")
        .set(LOC_FIELD(DEPSTREET), c.depstreet)
        .set(LOC_FIELD(STREET), c.street)
        .set(LOC_FIELD(DBLDEPLOC), c.dbldeploc)
        .set(LOC_FIELD(DEPLOC), c.deploc)
        .set(LOC_FIELD(TOWN), "Birmingham");
    AddressBuffer addr;
    addr.set(ADDR_FIELD(BUILDING), c.building)
        .set(ADDR_FIELD(SUBBUILDING), c.sub)
        .set(ADDR_FIELD(NUMBER), c.number);
    AddressOutputRecord out;
    // County type 0 gives an empty county, as the CountyTypes table shows, and the last argument 0
    // leaves the changed slot "False".
    FormatAddress(&out, loc.data(), addr.data(), 0, 0, 0, 0);
    // Streaming c.name into each expectation labels which table row failed.
    EXPECT_EQ(Slot(out, OUT_PROPERTY), c.property) << c.name;
    EXPECT_EQ(Slot(out, OUT_STREET), c.streetOut) << c.name;
    EXPECT_EQ(Slot(out, OUT_LOCALITY), c.localityOut) << c.name;
  }
}

// A PO box takes the place of both the dependent street and the street in the street slot.
TEST(AddressFormatPremises, PoBoxReplacesTheStreetLine) {
  LocationBuffer loc;
  loc.set(LOC_FIELD(DEPSTREET), "Mill Lane").set(LOC_FIELD(STREET), "High Street");
  AddressBuffer addr;
  addr.set(ADDR_FIELD(POBOX), "123");
  AddressOutputRecord out;
  FormatAddress(&out, loc.data(), addr.data(), 0, 0, 0, 0);
  EXPECT_EQ(Slot(out, OUT_STREET), "PO Box 123");

  // The number goes in front of the PO box line like any street line.
  addr.set(ADDR_FIELD(NUMBER), "7");
  // The same address buffer is reused, so the PO box is still set when the number is added.
  FormatAddress(&out, loc.data(), addr.data(), 0, 0, 0, 0);
  EXPECT_EQ(Slot(out, OUT_STREET), "7 PO Box 123");
}

// Calls the helper directly. The number goes in front of the street text when it is not empty, and
// otherwise in front of the locality.
TEST(AddressFormatPremises, SetStreetOrLocalityNumberPicksTheLine) {
  AddressOutputRecord out;
  // Zeroing the record terminates every slot, so slots the helper does not write read back as
  // empty.
  std::memset(&out, 0, sizeof out);
  std::strcpy(out.slot[OUT_STREET], "High Street");
  std::strcpy(out.slot[OUT_LOCALITY], "Kings Heath");
  // The street and locality slots are passed as both source and destination, and the result still
  // reads "4 High Street".
  SetStreetOrLocalityNumber(&out, "4", out.slot[OUT_STREET], out.slot[OUT_LOCALITY]);
  EXPECT_STREQ(out.slot[OUT_STREET], "4 High Street");
  EXPECT_STREQ(out.slot[OUT_LOCALITY], "Kings Heath");

  // Emptying the street slot makes the second call take the locality path.
  out.slot[OUT_STREET][0] = '\0';
  SetStreetOrLocalityNumber(&out, "4", "", "Kings Heath");
  EXPECT_STREQ(out.slot[OUT_STREET], "");
  EXPECT_STREQ(out.slot[OUT_LOCALITY], "4 Kings Heath");
}

// ---------------------------------------------------------------------------

TEST(AddressFormatNumbers, Format1ReadsHouseNumbers) {
  // Each text with the value Format1 must return. 1 is returned for house-number text such as
  // "12", "12A" and "3 B1", and 0 for "12AB", "1 A", "0", "00", a leading letter or empty text.
  struct {
    const char *text;
    int expected;
  } cases[] = {
      {"12", 1},   {"10", 1},   {"12A", 1},     {"3 B1", 1},           {"5", 1},
      {"20", 1},   {"12AB", 0}, {"1 A", 0},     {"0", 0},              {"Rose Cottage", 0},
      {"A12", 0},  {"", 0},     {"00", 0},      {"99999999999999999999", 1},
  };
  // The twenty-digit row expects 1, so a change that turned the text into an integer could
  // overflow and break that row.
  for (const auto &c : cases) EXPECT_EQ(Format1(c.text), c.expected) << "'" << c.text << "'";
  // A null pointer must give 0, not a crash.
  EXPECT_EQ(Format1(nullptr), 0);
}

TEST(AddressFormatNumbers, PropFixSplitsHouseNumbers) {
  // Each row gives the building text and the property and number that PropFix must leave in place
  // of it.
  struct {
    const char *in, *property, *number;
  } cases[] = {
      // trailing number behind the last capitalised word
      {"Rose Cottage 12", "Rose Cottage", "12"},
      {"  Rose Cottage 12  ", "Rose Cottage", "12"},
      {"Ivy House 2a", "Ivy House", "2a"},
      {"Block 4 12", "Block", "4-12"},
      // lower-case letters do not stop the scan
      {"Rose cottage 12", "Rose", "cottage-12"},
      {"Rose Cottage", "Rose Cottage", ""},
      {"123456", "123456", ""},
      {"A", "A", ""},
      {"", "", ""},
      // short numbers move whole
      {"12 B", "", "12-B"},
      {"12", "", "12"},
      {"3 1 2", "", "3-1-2"},
      // flat rule: two words behind the flat word, the second a number
      {"Flat 12", "Flat 12", ""},
      {"Flat 3, 27", "Flat 3", "27"},
      {"Unit 4 27", "Unit 4", "27"},
      {"Flat 3 Rose", "Flat 3 Rose", ""},
      {"Flat 3 27 B", "Flat 3 27 B", ""},
      {"The Old Flat 3, 4", "The Old Flat 3, 4", ""},
  };
  for (const auto &c : cases) {
    // 64 bytes are enough for every input in the table.
    char property[64], number[64];
    std::strcpy(property, c.in);
    // "junk" shows that PropFix writes the number every time, including the empty result for rows
    // with nothing to split.
    std::strcpy(number, "junk");
    // Splits in place. "Block 4 12" gives "Block" and "4-12", with the moved words joined by
    // hyphens. "Flat 3, 27" gives "Flat 3" and "27", but "The Old Flat 3, 4" is left whole because
    // the flat word does not lead.
    PropFix(property, number);
    EXPECT_STREQ(property, c.property) << "'" << c.in << "'";
    EXPECT_STREQ(number, c.number) << "'" << c.in << "'";
  }
}

// ---------------------------------------------------------------------------

TEST(AddressFormatCounty, CountyTypes) {
  // Rows of county type, county source character, abbreviation and expected county. Types 1 and 2
  // give text only for source '0'. Types 2 and 4 use the abbreviation and fall back to the full
  // county when it is empty. Type 5 gives the traditional county and type 6 the admin county. Type
  // 0, type 7 and -1 give empty text.
  struct {
    int countytype;
    char source;
    const char *abbr;
    const char *expected;
  } cases[] = {
      {0, '0', "W Midlands", ""},
      {1, '0', "W Midlands", "West Midlands"},
      {1, '1', "W Midlands", ""},
      {2, '0', "W Midlands", "W Midlands"},
      {2, '0', "", "West Midlands"},
      {2, '1', "W Midlands", ""},
      {2, ' ', "W Midlands", ""},
      {3, '1', "W Midlands", "West Midlands"},
      {4, '1', "W Midlands", "W Midlands"},
      {4, '1', "", "West Midlands"},
      {5, '1', "W Midlands", "Warwickshire"},
      {6, '1', "W Midlands", "Birmingham Admin"},
      {7, '0', "W Midlands", ""},
      {-1, '0', "W Midlands", ""},
  };
  for (const auto &c : cases) {
    LocationBuffer loc;
    // The source goes in as a one-character C string because the buffer setter takes strings.
    char source[2] = {c.source, '\0'};
    loc.set(LOC_FIELD(COUNTYSOURCE), source)
        .set(LOC_FIELD(COUNTY), "West Midlands")
        .set(LOC_FIELD(COUNTYABBR), c.abbr)
        .set(LOC_FIELD(TRADCOUNTY), "Warwickshire")
        .set(LOC_FIELD(ADMINCOUNTY), "Birmingham Admin");
    // 256 bytes hold a county of up to 255 characters plus its terminator.
    char county[256];
    GetCounty(county, 255, loc.data(), c.countytype);
    EXPECT_STREQ(county, c.expected) << "countytype " << c.countytype << " source '" << c.source
                                     << "' abbr '" << c.abbr << "'";
    AddressBuffer addr;
    AddressOutputRecord out;
    // FormatAddress must put the same county in its slot as GetCounty gives, so the two paths stay
    // in step.
    FormatAddress(&out, loc.data(), addr.data(), c.countytype, 0, 0, 0);
    EXPECT_EQ(Slot(out, OUT_COUNTY), c.expected) << "FormatAddress, countytype " << c.countytype;
  }
}

TEST(AddressFormatCounty, CutToMax) {
  LocationBuffer loc;
  loc.set(LOC_FIELD(COUNTY), "West Midlands");
  char county[8];
  // Filling with 'x' shows that GetCounty writes its own terminator.
  std::memset(county, 'x', sizeof county);
  // With max 4, "West Midlands" is cut to "West", so the terminator goes at index 4.
  GetCounty(county, 4, loc.data(), 3);
  EXPECT_STREQ(county, "West");
}

// ---------------------------------------------------------------------------

TEST(AddressFormatDescriptions, OccupancyAndAddressType) {
  // Indexed by the code digit. Codes 1 to 6 have text; 0, 7 and 8 give empty text.
  const char *occupancy[] = {"",
                             "Large User Organisation",
                             "Small User Organisations",
                             "Mostly Organisations",
                             "Mixed",
                             "Mostly Residential",
                             "Residential",
                             "",
                             ""};
  // Codes 1 to 7 have text; 0 and 8 give empty text.
  const char *addressType[] = {"",
                               "Numbered",
                               "Numbered and Named",
                               "Numbered and Named, Likelihood of Multiple Occupancy",
                               "Named",
                               "Non-Standard Address Format",
                               "PO Box",
                               "No Property Information",
                               ""};
  // Each code is passed as a one-digit string, so '0' to '8' reach both lookups.
  for (int code = 0; code <= 8; code++) {
    char text[2] = {static_cast<char>('0' + code), '\0'};
    // The "junk" prefill proves an empty description is actually written, not left untouched.
    char out[256] = "junk";
    getOccupancyDescription(text, out);
    EXPECT_STREQ(out, occupancy[code]) << "occupancy " << text;
    std::strcpy(out, "junk");
    getAddressTypeDescription(text, out);
    EXPECT_STREQ(out, addressType[code]) << "address type " << text;
  }
  // Empty text, a blank, a letter and two digits all give empty text, so "11" is not read as code
  // 1.
  for (const char *other : {"", " ", "A", "11"}) {
    char out[256] = "junk";
    getOccupancyDescription(other, out);
    EXPECT_STREQ(out, "") << "'" << other << "'";
    std::strcpy(out, "junk");
    getAddressTypeDescription(other, out);
    EXPECT_STREQ(out, "") << "'" << other << "'";
  }
}

// ---------------------------------------------------------------------------

TEST(AddressFormatFields, PlainFieldsAreCopiedTrimmed) {
  LocationBuffer loc;
  // LOC_FIELD fills both offset and width in each row, so it expands to two comma-separated
  // values, as it does when passed to set.
  struct {
    int offset, width;
    const char *value;
    int slot;
  } locFields[] = {
      {LOC_FIELD(TOWN), "  Birmingham", OUT_TOWN},
      {LOC_FIELD(POSTCODE), "B14 7QH", OUT_POSTCODE},
      {LOC_FIELD(MAILSORT), "12345", OUT_MAILSORT},
      {LOC_FIELD(LAUA), "Birmingham District", OUT_AUTHORITY},
      {LOC_FIELD(CONSTITUENCY), "Hall Green", OUT_CONSTITUENCY},
      {LOC_FIELD(TVREGION), "Central", OUT_TVREGION},
      {LOC_FIELD(STDCODE), "0121", OUT_STDCODE},
      {LOC_FIELD(WARDCODE), "00CNHA", OUT_WARDCODE},
      {LOC_FIELD(WARDNAME), "Brandwood", OUT_WARDNAME},
      {LOC_FIELD(NHSCODE), "Q27", OUT_NHSCODE},
      {LOC_FIELD(NHSNAME), "Birmingham HA", OUT_NHSNAME},
      {LOC_FIELD(NHSREGION), "West Midlands", OUT_NHSREGION},
      {LOC_FIELD(NHSREGIONCODE), "Y05", OUT_NHSREGIONCODE},
      {LOC_FIELD(CENSUSCODE), "1A", OUT_CENSUSCODE},
      {LOC_FIELD(AFFLUENCE), "Comfortable", OUT_AFFLUENCE},
      {LOC_FIELD(LIFESTAGE), "Young families", OUT_LIFESTAGE},
      {LOC_FIELD(ADDITIONALCENSUSINFO), "Semi-detached", OUT_ADDITIONALCENSUSINFO},
      {LOC_FIELD(PCTCODE), "5PG", OUT_PCTCODE},
      {LOC_FIELD(PCTNAME), "South Birmingham", OUT_PCTNAME},
      {LOC_FIELD(EERCODE), "WM", OUT_EERCODE},
      {LOC_FIELD(EERNAME), "West Midlands EER", OUT_EERNAME},
      {LOC_FIELD(URBANRURALCODE), "A1", OUT_URBANRURALCODE},
      {LOC_FIELD(URBANRURALNAME), "Urban", OUT_URBANRURALNAME},
      {LOC_FIELD(LEACODE), "330", OUT_LEACODE},
      {LOC_FIELD(LEANAME), "Birmingham LEA", OUT_LEANAME},
  };
  // Every field in the table is written before the single FormatAddress call.
  for (const auto &f : locFields) loc.set(f.offset, f.width, f.value);
  // Code "4" must be described as "Mixed" and code "3" as the multiple-occupancy text below.
  loc.set(LOC_FIELD(OCCUPANCYTYPE), "4").set(LOC_FIELD(ADDRESSTYPE), "3");
  AddressBuffer addr;
  // The mail code appears in the DPS slot.
  addr.set(ADDR_FIELD(MAILCODE), "1A").set(ADDR_FIELD(UDPRN), "12345678");
  // The address record's own census fields are not the ones shown.
  addr.set(ADDR_FIELD(CENSUSCODE), "9Z").set(ADDR_FIELD(AFFLUENCE), "Address level");

  AddressOutputRecord out;
  // Filling the record with 'x' means any slot FormatAddress did not write would show 'x' or lack
  // a terminator.
  std::memset(&out, 'x', sizeof out);
  FormatAddress(&out, loc.data(), addr.data(), 0, 0, 0, 0);
  for (const auto &f : locFields) {
    std::string expected = f.value;
    // The expected value drops leading blanks, so "  Birmingham" must come out as "Birmingham".
    expected.erase(0, expected.find_first_not_of(' '));
    EXPECT_EQ(Slot(out, f.slot), expected) << "slot " << f.slot;
  }
  EXPECT_EQ(Slot(out, OUT_DPS), "1A");
  EXPECT_EQ(Slot(out, OUT_UDPRN), "12345678");
  EXPECT_EQ(Slot(out, OUT_OCCUPANCY), "4");
  EXPECT_EQ(Slot(out, OUT_OCCUPANCYDESCRIPTION), "Mixed");
  EXPECT_EQ(Slot(out, OUT_ADDRESSTYPE), "3");
  EXPECT_EQ(Slot(out, OUT_ADDRESSTYPEDESCRIPTION),
            "Numbered and Named, Likelihood of Multiple Occupancy");
  EXPECT_EQ(Slot(out, OUT_SPARE), "");
  EXPECT_EQ(Slot(out, OUT_CHANGED), "False");
  // No grid reference in the record: the four position fields stay empty.
  for (int s : {OUT_GRIDEAST, OUT_GRIDNORTH, OUT_LATITUDE, OUT_LONGITUDE})
    EXPECT_EQ(Slot(out, s), "") << "slot " << s;
  // Every slot is terminated within its 256 bytes.
  for (int s = 0; s < OUTPUT_SLOTS; s++)
    EXPECT_LT(strnlen(out.slot[s], OUTPUT_SLOT_SIZE), static_cast<size_t>(OUTPUT_SLOT_SIZE));

  // Only the last argument changes to 1, and the changed slot becomes "True"; the record is reused
  // without clearing it.
  FormatAddress(&out, loc.data(), addr.data(), 0, 0, 0, 1);
  EXPECT_EQ(Slot(out, OUT_CHANGED), "True");
}

// With blank codes, the code slots keep the single blank while both descriptions are empty.
TEST(AddressFormatFields, OccupancyCodeIsCopiedUntrimmed) {
  LocationBuffer loc;  // blank codes
  AddressBuffer addr;
  AddressOutputRecord out;
  FormatAddress(&out, loc.data(), addr.data(), 0, 0, 0, 0);
  EXPECT_EQ(Slot(out, OUT_OCCUPANCY), " ");
  EXPECT_EQ(Slot(out, OUT_ADDRESSTYPE), " ");
  EXPECT_EQ(Slot(out, OUT_OCCUPANCYDESCRIPTION), "");
  EXPECT_EQ(Slot(out, OUT_ADDRESSTYPEDESCRIPTION), "");
}

TEST(AddressFormatFields, OrganisationCleanUp) {
  // Periods become blanks, or are dropped before an existing blank, "Uk" is made "UK", and a
  // department follows the organisation after ", " or stands alone.
  struct {
    const char *organisation, *department, *expected;
  } cases[] = {
      {"Smith & Co. (Uk)", "", "Smith & Co (UK)"},
      {"Acme Ltd", "Sales", "Acme Ltd, Sales"},
      {"", "Sales", "Sales"},
      {"A.B.C. Ltd", "", "A B C Ltd"},
      // one pass that goes on behind each replacement: three blanks leave two
      {"A...B", "", "A  B"},
  };
  for (const auto &c : cases) {
    LocationBuffer loc;
    AddressBuffer addr;
    addr.set(ADDR_FIELD(ORGANISATION), c.organisation).set(ADDR_FIELD(DEPARTMENT), c.department);
    AddressOutputRecord out;
    FormatAddress(&out, loc.data(), addr.data(), 0, 0, 0, 0);
    EXPECT_EQ(Slot(out, OUT_ORGANISATION), c.expected) << c.organisation;
  }
}

TEST(AddressFormatFields, PostcodeTypeAndHouseholdCount) {
  // Usertype 'L' in either case gives "Large User". Otherwise an organisation gives "Small User
  // (Non Res)", and a department alone gives "Small User".
  struct {
    const char *usertype, *organisation, *department, *type;
  } types[] = {
      {"L", "", "", "Large User"},
      {"l", "Acme", "", "Large User"},
      {" ", "Acme", "", "Small User (Non Res)"},
      {" ", "", "Sales", "Small User"},
      {" ", "", "", "Small User"},
  };
  for (const auto &c : types) {
    LocationBuffer loc;
    loc.set(LOC_FIELD(USERTYPE), c.usertype);
    AddressBuffer addr;
    addr.set(ADDR_FIELD(ORGANISATION), c.organisation).set(ADDR_FIELD(DEPARTMENT), c.department);
    AddressOutputRecord out;
    FormatAddress(&out, loc.data(), addr.data(), 0, 0, 0, 0);
    EXPECT_EQ(Slot(out, OUT_POSTCODETYPE), c.type) << "'" << c.usertype << "' '" << c.organisation;
  }

  struct {
    const char *households, *expected;
  } counts[] = {{"", "1"}, {"0", "1"}, {"1", "1"}, {"-3", "1"}, {"2", "2"}, {" 120", "120"}};
  for (const auto &c : counts) {
    LocationBuffer loc;
    AddressBuffer addr;
    addr.set(ADDR_FIELD(HOUSEHOLDS), c.households);
    AddressOutputRecord out;
    FormatAddress(&out, loc.data(), addr.data(), 0, 0, 0, 0);
    EXPECT_EQ(Slot(out, OUT_HOUSEHOLDCOUNT), c.expected) << "'" << c.households << "'";
  }
}

TEST(AddressFormatFields, LongFieldsStayWithinTheirSlots) {
  // Every text field at its full width: the joins are cut at 255 characters.
  std::string sixty(60, 'W');
  LocationBuffer loc;
  loc.set(LOC_FIELD(DEPSTREET), sixty.c_str())
      .set(LOC_FIELD(STREET), sixty.c_str())
      .set(LOC_FIELD(DBLDEPLOC), std::string(35, 'D').c_str())
      .set(LOC_FIELD(DEPLOC), std::string(35, 'E').c_str());
  AddressBuffer addr;
  addr.set(ADDR_FIELD(ORGANISATION), sixty.c_str())
      .set(ADDR_FIELD(DEPARTMENT), sixty.c_str())
      .set(ADDR_FIELD(BUILDING), (std::string(56, 'B') + " 123").c_str())
      .set(ADDR_FIELD(SUBBUILDING), std::string(60, 'S').c_str());
  AddressOutputRecord out;
  // Street slot: "123 " plus 60 plus ", " plus 60 makes 126 characters. The trailing " 123" is
  // split off the 60-character building, leaving 56 'B's behind the sub-building.
  FormatAddress(&out, loc.data(), addr.data(), 4, 1, 0, 0);
  EXPECT_EQ(Slot(out, OUT_STREET), "123 " + sixty + ", " + sixty);
  EXPECT_EQ(Slot(out, OUT_PROPERTY), std::string(60, 'S') + ", " + std::string(56, 'B'));

  char line[256];
  // The joined line is longer than 255 characters, so it must be cut to exactly 255.
  FormatAddressLine(line, 255, loc.data(), addr.data(), 4);
  EXPECT_EQ(std::strlen(line), 255u);
}

// ---------------------------------------------------------------------------

TEST(AddressFormatLine, PostcodeTabAndNonEmptyLines) {
  LocationBuffer loc;
  loc.set(LOC_FIELD(POSTCODE), "B14 7QH")
      .set(LOC_FIELD(STREET), "High Street")
      .set(LOC_FIELD(DEPLOC), "Kings Heath")
      .set(LOC_FIELD(TOWN), "Birmingham")
      .set(LOC_FIELD(COUNTY), "West Midlands");
  AddressBuffer addr;
  addr.set(ADDR_FIELD(ORGANISATION), "Acme Ltd")
      .set(ADDR_FIELD(BUILDING), "Rose Court")
      .set(ADDR_FIELD(NUMBER), "5");

  // The line is the postcode padded to 8 characters, three blanks and a tab, which makes a
  // 12-character prefix, followed by the non-empty lines joined with ", ". Max 20 leaves that
  // prefix plus "Acme Ltd", and max 10 and max 5 cut inside the prefix.
  struct {
    int countytype;
    int max;
    const char *expected;
  } cases[] = {
      {3, 255, "B14 7QH " "   \t" "Acme Ltd, Rose Court, 5 High Street, Kings Heath, Birmingham, West Midlands"},
      {0, 255, "B14 7QH " "   \t" "Acme Ltd, Rose Court, 5 High Street, Kings Heath, Birmingham"},
      {0, 20, "B14 7QH " "   \t" "Acme Ltd"},
      {0, 10, "B14 7QH   "},
      {0, 5, "B14 7"},
  };
  for (const auto &c : cases) {
    char line[256];
    // The 'x' fill shows that FormatAddressLine terminates the line even when it cuts it.
    std::memset(line, 'x', sizeof line);
    FormatAddressLine(line, c.max, loc.data(), addr.data(), c.countytype);
    EXPECT_STREQ(line, c.expected) << "countytype " << c.countytype << " max " << c.max;
  }

  // Empty lines are left out, not joined as ", ,".
  AddressBuffer bare;
  LocationBuffer townOnly;
  townOnly.set(LOC_FIELD(POSTCODE), "B1 1AA").set(LOC_FIELD(TOWN), "Birmingham");
  char line[256];
  // With no address parts, street or locality, only the town follows the tab.
  FormatAddressLine(line, 255, townOnly.data(), bare.data(), 0);
  EXPECT_STREQ(line, "B1 1AA  " "   \t" "Birmingham");
}

}  // namespace
