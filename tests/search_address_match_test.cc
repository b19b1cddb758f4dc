// Address match rules: the build-date filter, house numbers, building
// noise words, BFPO numbers, the field tests by index type and the walk
// over clause groups, on location and address records built by hand; and
// the distance test.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "address_match.h"
#include "distance_filter.h"
#include "records.h"
#include "search_clauses.h"
#include "search_fixture.h"
#include "text_cleanup.h"

namespace {

struct DateCase {
  std::string search;  // the search's justbuilt (20 characters)
  std::string built;   // the address's justbuilt (10 characters)
  int expected;
};

// In the search, an empty date accepts any build date, even a blank one. A year, month or day
// prefix accepts dates that start with it. "from-to" is inclusive at both ends at its own
// precision, so 200506-200507 takes 20050731 but not 20050801. "*" asks for any date and fails on
// a blank one. A trailing hyphen, a two-digit year or three parts accept nothing.
TEST(SearchAddressMatch, BuildDateFilter) {
  const DateCase cases[] = {
      {"", "20050704", 1},
      {"", "", 1},
      {"2005", "20050704", 1},
      {"2005", "20060101", 0},
      {"2005", "", 0},
      {"200506-200507", "20050601", 1},
      {"200506-200507", "20050731", 1},
      {"200506-200507", "20050531", 0},
      {"200506-200507", "20050801", 0},
      {"20050615-20050620", "20050620", 1},
      {"20050615-20050620", "20050621", 0},
      {"*", "19990101", 1},
      {"*", "", 0},
      {"2005-", "20050704", 0},
      {"05", "20050704", 0},
      {"2005-2006-2007", "20050704", 0},
  };
  for (const DateCase &c : cases) {
    SCOPED_TRACE("search '" + c.search + "', built '" + c.built + "'");
    MemoryContext ctx;
    ctx.setSearchField(SRCH_JUSTBUILT_OFF, SRCH_JUSTBUILT_W, c.search);
    RecordData address = addressData();
    address.set(ADDR_JUSTBUILT_OFF, ADDR_JUSTBUILT_W, c.built);
    // checkAddressFilters gives the same answer as checkJustBuilt here, so with these default
    // records the date alone decides.
    EXPECT_EQ(c.expected, checkJustBuilt(locationData().data(), address.data(), ctx.get()));
    EXPECT_EQ(c.expected, checkAddressFilters(locationData().data(), address.data(), ctx.get()));
  }
}

TEST(SearchAddressMatch, BuildDateOfTheFreeTextRecordIsNoFilter) {
  MemoryContext ctx;
  // The free-text search's working record leaves its fields zero.
  std::memset(ctx->searchRecord + (SRCH_JUSTBUILT_OFF - REC_VLI_WIDTH), 0, SRCH_JUSTBUILT_W);
  // With the search's justbuilt field cleared to zero bytes, checkJustBuilt lets the address
  // through, as it does for an empty search.
  EXPECT_EQ(1, checkJustBuilt(locationData().data(), addressData().data(), ctx.get()));
}

// A clause made by InitSC from a field text, found under `types`.
SearchContext *clause(MemoryContext &ctx, const std::string &text, uint64_t mask,
                      CleanupFunction cleanup, uint64_t types, int group, int groupEnd) {
  InitSC(text.c_str(), group, static_cast<int>(text.size()), mask, cleanup, groupEnd, 0, ctx.get());
  // The head of the clause list is the clause that InitSC has just made.
  SearchContext *c = ctx.search()->clauses;
  // typesFound stands for the index types the text was found under. Wildcard-only clauses and
  // those without a type mask are left as InitSC made them.
  if (c && !c->wildcardOnly && c->typeMask) c->typesFound = types;
  return c;
}

struct HouseCase {
  const char *name;
  const char *clauseText;
  const char *number, *building, *subbuilding;
  int expected;
};

// For a building clause (mask 0x6), the clause's digits must match a whole run of digits in the
// number, building or subbuilding field: 12 is found in FLAT 12 but not in 112. A range, or a
// number with its letter, must appear together in one field.
TEST(SearchAddressMatch, HouseNumbersOfABuildingClause) {
  const HouseCase cases[] = {
      {"number field", "12", "12", "", "", 1},
      {"digits of the building", "12", "", "FLAT 12", "", 1},
      {"longer run of digits", "12", "", "112 HIGH HOUSE", "", 0},
      {"digits of the subbuilding", "12", "", "ROSE COURT", "FLAT 12", 1},
      {"range, building", "12-14", "", "12-14", "", 1},
      {"range, number field alone", "12-14", "12", "ROSE COURT", "", 0},
      {"number and letter", "12A", "", "12A", "", 1},
      {"number and letter, lower case", "12a", "", "12a", "", 1},
      {"number and letter split", "12A", "12", "12", "A", 0},
      {"number and letter at the front", "12A", "", "12A ROSE HOUSE", "", 1},
  };
  for (const HouseCase &c : cases) {
    SCOPED_TRACE(c.name);
    MemoryContext ctx;
    // Group 8 with its end flag set makes this clause a group of its own.
    clause(ctx, c.clauseText, 0x6, CleanupBuilding, 0x6, 8, 1);
    RecordData address = addressData();
    address.set(ADDR_NUMBER_OFF, ADDR_NUMBER_W, c.number)
        .set(ADDR_BUILDING_OFF, ADDR_BUILDING_W, c.building)
        .set(ADDR_SUBBUILDING_OFF, ADDR_SUBBUILDING_W, c.subbuilding);
    EXPECT_EQ(c.expected, checkAddressMatch(locationData().data(), address.data(), ctx.get()));
  }
}

TEST(SearchAddressMatch, CompareHouseNumber) {
  SearchContext c;
  std::memset(&c, 0, sizeof c);
  c.number = -1;
  EXPECT_EQ(1, compareHouseNumber("    ", "", "", &c));  // no number asked for
  c.number = 7;
  c.houseForm = HOUSE_NUMBER;
  EXPECT_EQ(1, compareHouseNumber("7   ", "", "", &c));
  EXPECT_EQ(0, compareHouseNumber("17  ", "", "", &c));
  // The number can also be found in the building text, and a letter after it is accepted while no
  // suffix is asked for.
  EXPECT_EQ(1, compareHouseNumber("    ", "UNIT 7B", "", &c));
  c.suffix = 'b';
  EXPECT_EQ(1, compareHouseNumber("    ", "UNIT 7b", "", &c));
  // Once suffix 'b' is asked for, the building's letter decides, even though the number field
  // reads 7.
  EXPECT_EQ(0, compareHouseNumber("7   ", "UNIT 7c", "", &c));
  c.suffix = 0;
  c.houseForm = HOUSE_RANGE;
  c.number2 = 9;
  // For a range, 9, the second number, holds, yet 8, which lies between 7 and 9, does not.
  EXPECT_EQ(1, compareHouseNumber("9   ", "", "", &c));
  EXPECT_EQ(0, compareHouseNumber("8   ", "", "", &c));
  // A run of digits too long for a number is read without overflow.
  EXPECT_EQ(0, compareHouseNumber("    ", "123456789012345678901234567890", "", &c));
}

struct NoiseCase {
  const char *pattern, *value;
  int length;
  bool same;
};

// A result of 0 means the two read as the same building once case, punctuation and flat words such
// as FLAT, APT and APARTMENT are set aside. A length of -1 compares whole values; a positive
// length compares only that many leading characters, so ROSE and rose cottage are the same at 4
// but not at -1.
TEST(SearchAddressMatch, CompareBuildingNoise) {
  const NoiseCase cases[] = {
      {"FLAT 3", "Flat 3, Ash House", 6, true},
      {"FLAT 3", "APT 3", 6, true},
      // The value is cut to the pattern's length before the flat words go.
      {"FLAT 3", "APARTMENT 3", 6, false},
      {"FLAT 3", "APARTMENT 3", -1, true},
      {"FLAT 3", "FLAT 4", 6, false},
      {"FLAT 3", "", 6, false},
      {"ROSE", "rose cottage", 4, true},
      {"ROSE", "rose cottage", -1, false},
      {"ROSE COTTAGE", "Rose-Cottage", -1, true},
  };
  for (const NoiseCase &c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.value);
    EXPECT_EQ(c.same, compareBuildingNoise(c.pattern, c.value, c.length) == 0);
  }
}

TEST(SearchAddressMatch, Bfpo) {
  std::string street(60, ' ');
  street.replace(0, 8, "BFPO 123");
  // The space in the street's "BFPO 123" is ignored, but the digits must match in full: "BFPO 12"
  // and a bare "BFPO" fail against BFPO123.
  EXPECT_EQ(1, compareBFPO(street.c_str(), "BFPO123", 60));
  street.replace(0, 8, "BFPO 12 ");
  EXPECT_EQ(0, compareBFPO(street.c_str(), "BFPO123", 60));
  EXPECT_EQ(0, compareBFPO("BFPO", "BFPO123", 60));
  // A BFPO clause decides the address alone.
  MemoryContext ctx;
  clause(ctx, "BFPO 123", 0x18, CleanupStr, 0x18, 6, 1);
  RecordData location = locationData();
  location.set(LOC_STREET_OFF, LOC_STREET_W, "BFPO 123");
  EXPECT_EQ(1, checkAddressMatch(location.data(), addressData().data(), ctx.get()));
  location.set(LOC_STREET_OFF, LOC_STREET_W, "BFPO 12");
  // Only the location's street differs between these two calls, and the result follows it.
  EXPECT_EQ(0, checkAddressMatch(location.data(), addressData().data(), ctx.get()));
}

struct FieldCase {
  const char *name;
  const char *text;
  uint64_t mask;
  CleanupFunction cleanup;
  int recordOffset, width;   // the field that holds the value
  bool location;
  const char *value;
  int expected;
};

// The mask picks the fields tested: 0x1 organisation or department, 0x6 building or subbuilding,
// 0x18 street or dependent street, 0x460 either locality field, 0x80 town, 0x300 county or its
// abbreviation. A clause can hold on part of a field (ACME against ACME LTD). The wildcards * and
// + hold on any non-blank field and fail on a blank one, and a street wildcard is met by the
// building field.
TEST(SearchAddressMatch, FieldTestsByIndexType) {
  const FieldCase cases[] = {
      {"organisation", "acme", 0x1, CleanupOrg, ADDR_ORGANISATION_OFF, 60, false, "ACME LTD", 1},
      {"department", "SALES", 0x1, CleanupOrg, ADDR_DEPARTMENT_OFF, 60, false, "SALES DEPT", 1},
      {"organisation, other", "ACME", 0x1, CleanupOrg, ADDR_ORGANISATION_OFF, 60, false, "BETA", 0},
      {"building", "ROSE COTTAGE", 0x6, CleanupBuilding, ADDR_BUILDING_OFF, 60, false,
       "ROSE COTTAGE", 1},
      {"building in the subbuilding", "ROSE", 0x6, CleanupBuilding, ADDR_SUBBUILDING_OFF, 60, false,
       "ROSE COTTAGE", 1},
      {"building prefix alone", "FLAT 2", 0x6, CleanupBuilding, ADDR_BUILDING_OFF, 60, false,
       "FLAT 2, ROSE COURT", 1},
      {"building prefix alone, other flat", "FLAT 2", 0x6, CleanupBuilding, ADDR_BUILDING_OFF, 60,
       false, "FLAT 3, ROSE COURT", 0},
      {"building wildcard", "*", 0x6, CleanupBuilding, ADDR_BUILDING_OFF, 60, false, "ANY", 1},
      {"building wildcard, none", "*", 0x6, CleanupBuilding, ADDR_BUILDING_OFF, 60, false, "", 0},
      {"street", "HIGH ST", 0x18, CleanupStr, LOC_STREET_OFF, 60, true, "HIGH STREET", 1},
      {"dependent street", "MEWS", 0x18, CleanupStr, LOC_DEPSTREET_OFF, 60, true, "MEWS ROW", 1},
      {"street wildcard reads the building", "*", 0x18, CleanupStr, ADDR_BUILDING_OFF, 60, false,
       "ROSE", 1},
      {"locality", "ABBEY", 0x460, CleanupAll, LOC_DEPLOC_OFF, 35, true, "ABBEY WOOD", 1},
      {"double dependent locality", "ABBEY", 0x460, CleanupAll, LOC_DBLDEPLOC_OFF, 35, true,
       "ABBEY WOOD", 1},
      {"locality wildcard", "+", 0x460, CleanupAll, LOC_DEPLOC_OFF, 35, true, "ABBEY", 1},
      {"locality wildcard, none", "+", 0x460, CleanupAll, LOC_DEPLOC_OFF, 35, true, "", 0},
      {"town", "OXFORD", 0x80, CleanupAll, LOC_TOWN_OFF, 30, true, "OXFORD", 1},
      {"town wildcard", "*", 0x80, CleanupAll, LOC_TOWN_OFF, 30, true, "OXFORD", 1},
      {"town wildcard, no town", "*", 0x80, CleanupAll, LOC_TOWN_OFF, 30, true, "", 0},
      {"county", "KENT", 0x300, CleanupAll, LOC_COUNTY_OFF, 30, true, "KENT", 1},
      {"county abbreviation", "BERKS", 0x300, CleanupAll, LOC_COUNTYABBR_OFF, 20, true, "BERKS", 1},
  };
  for (const FieldCase &c : cases) {
    SCOPED_TRACE(c.name);
    MemoryContext ctx;
    ctx->aliasLocalitySwitch = 0;
    // The types found are set to the mask itself, in group 1 with its end flag, so each case is
    // one clause in one group.
    clause(ctx, c.text, c.mask, c.cleanup, c.mask, 1, 1);
    RecordData location = locationData();
    RecordData address = addressData();
    (c.location ? location : address).set(c.recordOffset, c.width, c.value);
    EXPECT_EQ(c.expected, checkAddressMatch(location.data(), address.data(), ctx.get()));
  }
}

// Clauses in one group are alternatives, of which one must hold, and every group must hold; with
// no clauses at all, the address holds.
TEST(SearchAddressMatch, GroupsAreAlternativesThatMustAllHold) {
  RecordData location = locationData();
  location.set(LOC_TOWN_OFF, LOC_TOWN_W, "OXFORD").set(LOC_STREET_OFF, LOC_STREET_W, "HIGH STREET");
  RecordData address = addressData();
  address.set(ADDR_NUMBER_OFF, ADDR_NUMBER_W, "12").set(ADDR_ORGANISATION_OFF, 60, "ACME");

  struct GroupCase {
    const char *name;
    // Clauses, oldest first: text, types, group, group end.
    std::vector<std::tuple<std::string, uint64_t, int, int>> clauses;
    int expected;
  };
  const GroupCase cases[] = {
      {"two groups, both hold", {{"OXFORD", 0x80, 1, 1}, {"HIGHSTREET", 0x18, 2, 1}}, 1},
      {"two groups, one fails", {{"OXFORD", 0x80, 1, 1}, {"MILLLANE", 0x18, 2, 1}}, 0},
      {"alternatives, the second holds", {{"ACME", 0x1, 1, 1}, {"MILLLANE", 0x18, 1, 0}}, 1},
      {"alternatives, none holds", {{"BETA", 0x1, 1, 1}, {"MILLLANE", 0x18, 1, 0}}, 0},
      // A group ends where the group number changes, even without its flag.
      {"group number change", {{"OXFORD", 0x80, 2, 0}, {"MILLLANE", 0x18, 1, 0}}, 0},
      {"empty list", {}, 1},
  };
  for (const GroupCase &c : cases) {
    SCOPED_TRACE(c.name);
    MemoryContext ctx;
    for (const auto &k : c.clauses)
      pushClause(ctx.get(), std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k));
    EXPECT_EQ(c.expected, checkAddressMatch(location.data(), address.data(), ctx.get()));
  }
}

TEST(SearchAddressMatch, HouseNumberMismatchFailsTheWholeAddress) {
  RecordData location = locationData();
  location.set(LOC_STREET_OFF, LOC_STREET_W, "HIGH STREET");
  RecordData address = addressData();
  address.set(ADDR_NUMBER_OFF, ADDR_NUMBER_W, "14");
  MemoryContext ctx;
  // One group: the street alone would hold; its newer alternative asks
  // for number 12.
  clause(ctx, "HIGH ST", 0x18, CleanupStr, 0x18, 1, 1);
  clause(ctx, "12 HIGH ST", 0x18, CleanupStr, 0x18, 1, 0);
  // Number 14 against the 12 that is asked for fails the address outright, rather than letting the
  // older street-only alternative carry the group.
  EXPECT_EQ(0, checkAddressMatch(location.data(), address.data(), ctx.get()));
  address.set(ADDR_NUMBER_OFF, ADDR_NUMBER_W, "12");
  EXPECT_EQ(1, checkAddressMatch(location.data(), address.data(), ctx.get()));
}

TEST(SearchAddressMatch, PrefixOfAnUnevaluatedClauseIsTestedAsABuilding) {
  MemoryContext ctx;
  InitSC("FLAT 2", 1, 6, 0x6, CleanupBuilding, 1, 0, ctx.get());
  SearchContext *c = ctx.search()->clauses;
  ASSERT_NE(nullptr, c);
  // InitSC leaves typesFound at 0. checkAddressMatch then tests the flat prefix as a building and
  // records 0x4, so the check changes the clause.
  EXPECT_EQ(0u, c->typesFound);
  RecordData address = addressData();
  address.set(ADDR_BUILDING_OFF, ADDR_BUILDING_W, "FLAT 2 ROSE COURT");
  EXPECT_EQ(1, checkAddressMatch(locationData().data(), address.data(), ctx.get()));
  EXPECT_EQ(0x4u, c->typesFound);
}

struct DistanceCase {
  const char *name;
  long originEast, originNorth, maximum;
  const char *east, *north;
  int expected;
};

// A maximum of 0 turns the filter off, and a blank grid reference always passes. Distances are
// truncated: from 44797,114128 to 44800,U4120 (114120) the offsets are 3 and 8, the root of 73 is
// about 8.54, so a maximum of 8 holds and 7 fails. From 40000,30000, the point 40030,30040 is
// exactly 50 away. T0000 reads as 110000, far beyond 2000 of northing 1000.
TEST(SearchAddressMatch, DistanceOfAPostcode) {
  const DistanceCase cases[] = {
      {"no filter", 0, 0, 0, "99999", "99999", 1},
      {"within", 40000, 30000, 50, "40030", "30040", 1},
      {"just beyond", 40000, 30000, 49, "40030", "30040", 0},
      // An origin in this band is moved like an Irish-grid origin.
      {"shifted origin, within", 15000, 55000, 7000, "40000", "40000", 1},
      {"shifted origin, beyond", 15000, 55000, 6999, "40000", "40000", 0},
      {"easting 18000 is not shifted", 18000, 55000, 5000, "40000", "40000", 0},
      {"blank grid reference", 100, 100, 200, "     ", "     ", 1},
      // A northing of 1000 km or more is stored letter-coded: Y/Z 10,
      // T/U 11, O/P 12 hundred km ('T4128' is 114128).
      {"letter-coded northing, at the origin", 44797, 114128, 1, "44797", "T4128", 1},
      {"letter-coded northing, within", 44797, 114128, 8, "44800", "U4120", 1},
      {"letter-coded northing, beyond", 44797, 114128, 7, "44800", "U4120", 0},
      {"Y and Z are 10", 40000, 100500, 100, "40000", "Z0400", 1},
      {"O and P are 12", 40000, 120000, 1, "40000", "P0001", 1},
      {"never read as northing 0", 40000, 1000, 2000, "40000", "T0000", 0},
  };
  for (const DistanceCase &c : cases) {
    SCOPED_TRACE(c.name);
    MemoryContext ctx;
    // Slots 0 to 2 of distanceFilter hold the origin's easting, its northing and the maximum
    // distance.
    ctx->distanceFilter[0] = c.originEast;
    ctx->distanceFilter[1] = c.originNorth;
    ctx->distanceFilter[2] = c.maximum;
    RecordData location = locationData();
    location.set(LOC_GRIDE_OFF, LOC_GRIDE_W, c.east).set(LOC_GRIDN_OFF, LOC_GRIDN_W, c.north);
    EXPECT_EQ(c.expected, checkDistance(location.data(), ctx.get()));
  }
}

// The straight-line distance is cut to a whole number: 1,1 from the origin is about 1.41 and gives
// 1, and the sign of the offsets does not matter.
TEST(SearchAddressMatch, CalculateDistanceTruncates) {
  EXPECT_EQ(5, calculateDistance(0, 0, 3, 4));
  EXPECT_EQ(1, calculateDistance(0, 0, 1, 1));
  EXPECT_EQ(5, calculateDistance(-3, -4, 0, 0));
  EXPECT_EQ(0, calculateDistance(7, 7, 7, 7));
  // Beyond 32-bit int where long is wider; otherwise a large distance whose
  // square a double holds exactly.
  const long far = LONG_MAX > 3000000000LL ? static_cast<long>(3000000000LL) : 1L << 30;
  // A long distance along one axis comes back unchanged, so neither the square nor the root loses
  // it.
  EXPECT_EQ(far, calculateDistance(0, 0, far, 0));
}

}  // namespace
