/*
 * Checks the county tables and their lookups. Each table is a list of rows of strings, ended by a
 * row whose first string is empty. GetCountyFull and GetCountyAbbrev map between short and full
 * county names, and GetNonPafCounty gives a county and its abbreviation for certain towns.
 * Matching is exact and case-sensitive, and a name with no row is copied through unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "county_tables.h"

namespace {

TEST(CountyTables, TablesEndWithAnEmptyRow) {
  int rows = 0;
  while (counties[rows][0][0] != '\0') rows++;
  EXPECT_EQ(rows, 48);
  // The end row's second string is empty as well.
  EXPECT_EQ(counties[48][1][0], '\0');

  rows = 0;
  while (nonPafCounties[rows][0][0] != '\0') rows++;
  EXPECT_EQ(rows, 7);
}

TEST(CountyTables, FullAndAbbreviatedNames) {
  struct Row {
    char *(*fn)(char *, const char *);
    const char *input;
    const char *expected;
  } rows[] = {
      {GetCountyFull, "HANTS", "HAMPSHIRE"},
      {GetCountyFull, "hants", "hants"},  // case counts
      {GetCountyFull, "CODOWN", "COUNTY DOWN"},
      {GetCountyFull, "TYNE & WEAR", "TYNE AND WEAR"},
      {GetCountyFull, "WORCS", "WORCESTERSHIRE"},
      {GetCountyFull, "", ""},
      {GetCountyAbbrev, "COUNTY DOWN", "CO DOWN"},  // the first of its two rows
      {GetCountyAbbrev, "SOUTH GLAMORGAN", "S GLAM"},
      {GetCountyAbbrev, "BEDFORDSHIRE", "BEDS"},
      {GetCountyAbbrev, "WEST MIDLANDS", "W MIDLANDS"},
      {GetCountyAbbrev, "KENT", "KENT"},
      {GetCountyAbbrev, "HANTS", "HANTS"},
  };
  for (const Row &r : rows) {
    // The '#' fill makes STREQ pass only when the function writes its own terminator.
    char out[COUNTY_TEXT_SIZE + 8];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(r.fn(out, r.input), out) << r.input;
    EXPECT_STREQ(out, r.expected) << r.input;
  }

  // The output may be the input's own buffer.
  char same[COUNTY_TEXT_SIZE] = "KENT";
  EXPECT_STREQ(GetCountyAbbrev(same, same), "KENT");
  std::strcpy(same, "OXON");
  EXPECT_STREQ(GetCountyFull(same, same), "OXFORDSHIRE");
}

TEST(CountyTables, NonPafCounties) {
  struct Row {
    const char *town;
    const char *county;  // "#" when left unchanged
    const char *abbrev;
  } rows[] = {
      {"GLASGOW", "LANARKSHIRE", ""},
      {"MANCHESTER", "LANCASHIRE", "LANCS"},
      {"BIRMINGHAM", "WEST MIDLANDS", "W MIDLANDS"},
      {"ELLESMERE PORT", "MERSEYSIDE", ""},
      {"LEEDS", "#", "#"},
      {"glasgow", "#", "#"},
      {"", "#", "#"},
  };
  for (const Row &r : rows) {
    // Both outputs start as "#". An unknown or differently cased town leaves them so, while a
    // known town may set an empty abbreviation, as Glasgow does.
    char county[COUNTY_TEXT_SIZE] = "#", abbrev[COUNTY_TEXT_SIZE] = "#";
    EXPECT_EQ(GetNonPafCounty(county, abbrev, r.town), county) << r.town;
    EXPECT_STREQ(county, r.county) << r.town;
    EXPECT_STREQ(abbrev, r.abbrev) << r.town;
  }
}

}  // namespace
