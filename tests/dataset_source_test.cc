/*
 * Tests the tvxw dataset source parser. Text in named sections is turned by parseSource or
 * parseSourceFile into a SourceDataset, or rejected with a SourceError that gives a line, a column
 * and a message. Table-driven cases check single cells and where each fault is reported. Further
 * tests cover how rows group into sectors, postcodes and location records, the helper queries over
 * the model, the size limits and random or damaged input. A fixture parses the bundled sample file
 * once per suite, and every one of its tests first asserts that this parse succeeded.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dataset_source.h"
#include "postcode_syntax.h"

namespace {

using tvxw::SourceAddress;
using tvxw::SourceDataset;
using tvxw::SourceError;
using tvxw::SourceLocation;
using tvxw::SourcePostcode;
using tvxw::SourceSector;

// Twenty letters, indexed by unitLetters; the unit values expected elsewhere (AA gives 0, AB gives
// 1, AN gives 9) match positions in this string.
const char kUnitLetters[] = "ABDEFGHJLNPQRSTUWXYZ";

// Turns u into two letters, the first from u / 20 and the second from u % 20, so 0 gives AA, 21
// gives BB and 399 gives ZZ; u must stay below 400 to index the twenty letters.
std::string unitLetters(int u) {
  return std::string(1, kUnitLetters[u / 20]) + kUnitLetters[u % 20];
}

// Follows the first sector, its first postcode and that postcode's first location record; at()
// throws std::out_of_range when any level is empty, so a model without rows fails the test instead
// of reading past the end.
const SourceLocation &firstLocation(const SourceDataset &d) {
  return d.sectors.at(0).postcodes.at(0).localities.at(0);
}
// First address of the first location record, under the same at() checks.
const SourceAddress &firstAddress(const SourceDataset &d) {
  return firstLocation(d).addresses.at(0);
}

// One [addresses] row under a header: each row a column list, a cell list
// and what the model holds afterwards.
TEST(DatasetSource, GoodCells) {
  // The header and the row are joined under an [addresses] line; get pulls a string out of the
  // parsed model, and that string is compared with expected.
  struct Case {
    const char *header;
    const char *row;
    std::function<std::string(const SourceDataset &)> get;
    // Expected values are text, so numbers are compared in decimal; the mailcode cells 2B and 9Z
    // read back as 21 and 179, and both fit (digit − 1) × 20 plus the letter's index in
    // kUnitLetters.
    const char *expected;
  } cases[] = {
      {"postcode", "e16an", [](const SourceDataset &d) { return d.sectors[0].postcodes[0].postcode; },
       "E1 6AN"},
      {"postcode", "SW1A2AB",
       [](const SourceDataset &d) {
         // For SW1A2AB the key pads the district's digit to two places (SW01A2), the name adds a
         // blank before the sector digit (SW1A 2), and unit 1 comes from the inward letters AB,
         // with A at index 0 and B at index 1.
         const SourceSector &s = d.sectors[0];
         return s.key + "|" + s.name + "|" + s.outward + "|" + s.postcodes[0].expanded + "|" +
                s.postcodes[0].inward + "|" + std::to_string(s.postcodes[0].unit);
       },
       "SW01A2|SW1A 2|SW1A|SW01A2AB|2AB|1"},
      {"postcode", "E1 6AN",
       [](const SourceDataset &d) {
         // With only a postcode column every other field keeps its default: countysource '0',
         // locality 1, and zero for largeUser, hasGrid, occupancytype, mailcode, number and udprn,
         // which makes the eight characters 01000000.
         const SourceLocation &l = firstLocation(d);
         const SourceAddress &a = firstAddress(d);
         return std::string(1, l.countysource) + std::to_string(l.locality) +
                std::to_string(l.largeUser) + std::to_string(l.hasGrid) +
                std::to_string(l.occupancytype) + std::to_string(a.mailcode) +
                std::to_string(a.number) + std::to_string(a.udprn);
       },
       "01000000"},
      {"postcode\tlocality\tcountysource", "E1 6AN\t1\t2",
       [](const SourceDataset &d) {
         // countysource is a single char appended as it is, so locality 1 followed by countysource
         // '2' reads back as 12.
         return std::to_string(firstLocation(d).locality) + firstLocation(d).countysource;
       },
       "12"},
      {"postcode\tmailcode", "E1 6AN\t2B",
       [](const SourceDataset &d) { return std::to_string(firstAddress(d).mailcode); }, "21"},
      {"postcode\tmailcode", "E1 6AN\t9Z",
       [](const SourceDataset &d) { return std::to_string(firstAddress(d).mailcode); }, "179"},
      {"postcode\tnumber\thouseholds", "E1 6AN\t9999\t3",
       [](const SourceDataset &d) {
         // Both values are kept exactly; 9999 is the largest number the fault table lets through,
         // since 10000 is reported as longer than 4.
         return std::to_string(firstAddress(d).number) + "/" +
                std::to_string(firstAddress(d).households);
       },
       "9999/3"},
      {"postcode\teasting\tnorthing", "ZE1 0AA\t447710\t1141320",
       [](const SourceDataset &d) {
         // A seven-digit northing (1141320) is accepted, and hasGrid is set once both easting and
         // northing are present, which the fault table requires to come together.
         const SourceLocation &l = firstLocation(d);
         return std::to_string(l.hasGrid) + " " + std::to_string(l.easting) + " " +
                std::to_string(l.northing);
       },
       "1 447710 1141320"},
      {"postcode\tlatitude\tlongitude", "E1 6AN\t51.5190\t-0.0720",
       [](const SourceDataset &d) { return firstLocation(d).latitude + firstLocation(d).longitude; },
       "51.5190-0.0720"},
      {"postcode\tusertype\tpobox\torganisation", "M60 2AU\tL\t123\tNORTHERN MUTUAL",
       [](const SourceDataset &d) {
         // usertype L sets largeUser, which is what permits a pobox at all; a numeric box and a
         // letter-and-digit box (next case) are both kept as text.
         return std::to_string(firstLocation(d).largeUser) + firstAddress(d).pobox + " " +
                firstAddress(d).organisation;
       },
       "1123 NORTHERN MUTUAL"},
      {"postcode\tusertype\tpobox", "M60 2AU\tL\tNE4",
       [](const SourceDataset &d) { return firstAddress(d).pobox; }, "NE4"},
      {"postcode\talias1\talias3", "E1 6AN\tROSE COTTAGE|THE OLD MILL\tOLD FORGE",
       [](const SourceDataset &d) {
         // alias3 is given without alias2, so alias[1] stays empty, and the '|' inside alias1
         // stays in the stored text rather than splitting the cell.
         return firstAddress(d).alias[0] + "+" + firstAddress(d).alias[1] + "+" +
                firstAddress(d).alias[2];
       },
       "ROSE COTTAGE|THE OLD MILL++OLD FORGE"},
      {"postcode\tudprn", "E1 6AN\t00001234",
       [](const SourceDataset &d) { return std::to_string(firstAddress(d).udprn); }, "1234"},
      {"postcode\tstreet\tdepstreet", "E1 6AN\tST MARY'S ROAD\tTHE COURT (NORTH)",
       [](const SourceDataset &d) { return firstLocation(d).street + "/" + firstLocation(d).depstreet; },
       "ST MARY'S ROAD/THE COURT (NORTH)"},
      {"postcode\tstdcode\tmailsort\tjustbuilt", "E1 6AN\t020\t12345\t20190314",
       [](const SourceDataset &d) {
         // These cells stay text, so the leading 0 of 020 survives; mailsort is stored on the
         // sector, not on the location record.
         return firstLocation(d).stdcode + " " + d.sectors[0].mailsort + " " + firstAddress(d).justbuilt;
       },
       "020 12345 20190314"},
      {"postcode\tlauacode\tlaua\twardcode9", "BT7 1AA\t95Z\tBELFAST\tN08000312",
       [](const SourceDataset &d) {
         return firstLocation(d).lauacode + " " + firstLocation(d).laua + " " +
                firstLocation(d).wardcode9;
       },
       "95Z BELFAST N08000312"},
      {"postcode\ttown\twelshtown\tbuilding\twelshbuilding", "CF10 1AN\tCARDIFF\tCAERDYDD\tTHE OLD MILL\tYR HEN FELIN",
       [](const SourceDataset &d) {
         // Welsh cells are held beside the English ones, welshTown on the location record and
         // welshBuilding on the address.
         return firstLocation(d).welshTown + " " + firstAddress(d).welshBuilding;
       },
       "CAERDYDD YR HEN FELIN"},
      // A row may stop before the header's last columns.
      {"postcode\ttown\tcounty", "E1 6AN\tLONDON",
       [](const SourceDataset &d) { return firstLocation(d).town + "|" + firstLocation(d).county; },
       "LONDON|"},
      {"postcode\ttown\tcounty", "E1 6AN\t\tGREATER LONDON",
       [](const SourceDataset &d) { return firstLocation(d).town + "|" + firstLocation(d).county; },
       "|GREATER LONDON"},
  };
  // Each case is parsed on its own; ASSERT stops at the first case that fails to parse, because
  // get would then read an empty model.
  for (const Case &c : cases) {
    std::string text = std::string("[addresses]\n") + c.header + "\n" + c.row + "\n";
    SourceDataset d;
    SourceError e;
    ASSERT_TRUE(tvxw::parseSource(text, &d, &e)) << c.row << ": " << e.text();
    EXPECT_EQ(c.get(d), c.expected) << c.row;
  }
}

// Comments, blank lines and CR LF line ends.
TEST(DatasetSource, LineEndsAndComments) {
  // Covers a leading comment, blank lines, CR LF ends, a comment line holding a 0xff byte, which
  // cells would reject, and a last row with no line end.
  std::string text =
      "# a sample\r\n\r\n[addresses]\r\n# columns next\r\npostcode\ttown\r\n\r\n"
      "E1 6AN\tLONDON\r\n# a comment \xff with any bytes\r\nE1 6AB\tLONDON";
  SourceDataset d;
  SourceError e;
  ASSERT_TRUE(tvxw::parseSource(text, &d, &e)) << e.text();
  // Both rows fall in sector E1 6, so there is one sector holding both postcodes.
  ASSERT_EQ(d.sectors.size(), 1u);
  ASSERT_EQ(d.sectors[0].postcodes.size(), 2u);
  // postcodes[1] is E1 6AN: postcodes are sorted by unit, and AB (unit 1) comes before AN (unit 9)
  // even though E1 6AN's row comes first.
  EXPECT_EQ(d.sectors[0].postcodes[1].localities[0].town, "LONDON");
  EXPECT_EQ(d.sectors[0].postcodes[1].localities[0].line, 7);
}

// Faults in the text: where each one is reported.
TEST(DatasetSource, BadInputNamesLineAndColumn) {
  const std::string a = "[addresses]\n";
  struct Case {
    std::string text;
    int line, column;
    const char *message;  // part of the message
  } cases[] = {
      {"postcode\nE1 6AN\n", 1, 1, "outside a section"},
      {"[adresses]\n", 1, 2, "unknown section"},
      // Section and column names are lower case.
      {"[Addresses]\n", 1, 2, "unknown section"},
      {a + "Postcode\ttown\n", 2, 1, "unknown column 'Postcode'"},
      {"[addresses\n", 1, 10, "does not end"},
      {a + "postcode\n[addresses]\npostcode\n", 3, 1, "appears twice"},
      {a + "postcode\tstreeet\n", 2, 10, "unknown column 'streeet'"},
      {a + "postcode\ttown\tpostcode\n", 2, 15, "named twice"},
      {a + "town\nLONDON\n", 2, 0, "'postcode' missing"},
      {"[census]\ncode\n", 0, 0, "no [addresses]"},
      {a, 1, 0, "no header"},
      {a + "postcode\nE1 6AN\tX\n", 3, 8, "more cells"},
      {a + "postcode\n E1 6AN\n", 3, 1, "blank at the end"},
      {a + "postcode\ttown\nE1 6AN\tLONDON \n", 3, 14, "blank at the end"},
      {a + "postcode\nE1 6CN\n", 3, 1, "invalid postcode"},
      {a + "postcode\nGIR 0AA\n", 3, 1, "invalid postcode"},
      {a + "postcode\nE1\n", 3, 1, "no inward code"},
      {a + "postcode\nSW1A  1AA\n", 3, 1, "invalid postcode"},
      {a + "postcode\t\n\tLONDON\n", 2, 10, "unknown column ''"},
      {a + "postcode\ttown\n\tLONDON\n", 3, 1, "postcode missing"},
      {a + "postcode\ttown\nE1 6AN\tLondon\n", 3, 9, "lower-case"},
      {a + "postcode\ttown\nE1 6AN\tLONDON;\n", 3, 14, "';' not allowed"},
      {a + "postcode\ttown\nE1 6AN\tNEW  TOWN\n", 3, 12, "two blanks"},
      {a + "postcode\ttown\nE1 6AN\tABCDEFGHIJKLMNOPQRSTUVWXYZABCDE\n", 3, 38, "longer than 30"},
      {a + "postcode\ttown\nE1 6AN\tLON\x01" "DON\n", 3, 11, "not allowed"},
      {a + "postcode\ttown\nE1 6AN\tLON\xc3\xa9\n", 3, 11, "not allowed"},
      {a + std::string("postcode\ttown\nE1 6AN\tLON\0DON\n", 29), 3, 11, "not allowed"},
      {a + "postcode\talias1\nE1 6AN\tA||B\n", 3, 9, "empty name"},
      {a + "postcode\talias1\nE1 6AN\tA|\n", 3, 9, "empty name"},
      {a + "postcode\twardcode\nE1 6AN\t00bkfa\n", 3, 10, "capitals and digits"},
      {a + "postcode\twardcode\nE1 6AN\t00BKFAX\n", 3, 14, "longer than 6"},
      {a + "postcode\tlocality\nE1 6AN\t0\n", 3, 8, "start at 1"},
      {a + "postcode\tlocality\nE1 6AN\tA\n", 3, 8, "digits only"},
      {a + "postcode\tusertype\nE1 6AN\tS\n", 3, 8, "'L'"},
      {a + "postcode\tcountysource\nE1 6AN\t01\n", 3, 9, "one character"},
      {a + "postcode\tstdcode\nE1 6AN\t121\n", 3, 8, "begins with 0"},
      {a + "postcode\tstdcode\nE1 6AN\t0121 4\n", 3, 12, "digits only"},
      {a + "postcode\tmailsort\nE1 6AN\t123456\n", 3, 8, "longer than 5"},
      {a + "postcode\teasting\tnorthing\nE1 6AN\t533810\n", 3, 14, "come together"},
      {a + "postcode\teasting\tnorthing\nE1 6AN\t\t181730\n", 3, 8, "come together"},
      {a + "postcode\teasting\tnorthing\nZE1 0AA\t447710\t1300000\n", 3, 16, "1300000"},
      {a + "postcode\teasting\tnorthing\nE1 6AN\t5338100\t181730\n", 3, 8, "longer than 6"},
      {a + "postcode\tlatitude\nE1 6AN\t51,5190\n", 3, 10, "latitude or longitude"},
      {a + "postcode\tlatitude\nE1 6AN\t51.51901\n", 3, 8, "longer than 7"},
      {a + "postcode\tlongitude\nE1 6AN\t-.0720\n", 3, 8, "latitude or longitude"},
      {a + "postcode\toccupancytype\nE1 6AN\t12\n", 3, 8, "longer than 1"},
      {a + "postcode\tmailcode\nE1 6AN\t0A\n", 3, 8, "digit 1-9"},
      {a + "postcode\tmailcode\nE1 6AN\t1C\n", 3, 9, "unit letter"},
      {a + "postcode\tmailcode\nE1 6AN\t1AB\n", 3, 8, "digit 1-9"},
      {a + "postcode\tnumber\nE1 6AN\t10000\n", 3, 8, "longer than 4"},
      // A number with a letter belongs in building.
      {a + "postcode\tnumber\nE1 6AN\t12A\n", 3, 10, "digits only"},
      {a + "postcode\tudprn\nE1 6AN\t0\n", 3, 8, "udprn 0"},
      {a + "postcode\tudprn\nE1 6AN\t123456789\n", 3, 8, "longer than 8"},
      {a + "postcode\tudprn\nE1 6AN\t12\nE1 6AB\t12\n", 4, 8, "already at line 3"},
      {a + "postcode\tjustbuilt\nE1 6AN\t2019-03-14\n", 3, 12, "digits only"},
      {a + "postcode\tpobox\nE1 6AN\t12\n", 3, 8, "only large users"},
      {a + "postcode\tusertype\tpobox\nE1 6AN\tL\t012\n", 3, 10, "leading zero"},
      {a + "postcode\tusertype\tpobox\nE1 6AN\tL\tAB)1\n", 3, 12, "')'"},
      {a + "postcode\tusertype\tpobox\nE1 6AN\tL\t1234567\n", 3, 16, "longer than 6"},
      {a + "postcode\tusertype\nE1 6AN\tL\nE1 6AN\tL\n", 4, 1, "one address"},
      {a + "postcode\tusertype\tmailcode\nE1 6AN\tL\t1B\n", 3, 10, "no mailcode"},
      {a + "postcode\tusertype\thouseholds\nE1 6AN\tL\t1\n", 3, 10, "no households"},
      {a + "postcode\tusertype\nE1 6AN\t\nE1 6AN\tL\n", 4, 8, "usertype differs from line 3"},
      {a + "postcode\ttown\tnumber\nE1 6AN\tLONDON\t1\ne16an\tLONDN\t2\n", 4, 7,
       "town differs from line 3"},
      {a + "postcode\tlocality\nE1 6AN\t2\n", 3, 8, "without locality 1"},
      {a + "postcode\tlocality\nE1 6AN\t1\nE1 6AN\t3\n", 4, 8, "without locality 2"},
      {a + "postcode\tmailsort\nE1 6AN\t11\nE1 6AB\t12\n", 4, 8, "mailsort differs from line 3"},
      // The other sections.
      {a + "postcode\nE1 6AN\n[census]\ncode\tlabel\n1a\tX\n", 6, 2, "capitals and digits"},
      {a + "postcode\nE1 6AN\n[census]\ncode\tlabel\n\tX\n", 6, 1, "census code missing"},
      {a + "postcode\nE1 6AN\n[census]\ncode\tlabel\n1A\tX\n1A\tY\n", 7, 1, "already at line 6"},
      {a + "postcode\nE1 6AN\n[census]\ncode\tlabel\n1A\tA~B\n", 6, 5, "'~' not allowed"},
      {a + "postcode\nE1 6AN\n[census]\ncode\tlabel\n1A\tA\"B\n", 6, 5, "'\"' not allowed"},
      {a + "postcode\nE1 6AN\n[census]\ncode\n1A\tX\n", 6, 4, "more cells"},
      {a + "postcode\nE1 6AN\n[changes]\nold\n", 5, 0, "'new' missing"},
      {a + "postcode\nE1 6AN\n[changes]\nold\tnew\nE1 6AN\tE1 6AB\n", 6, 1, "still in"},
      {a + "postcode\nE1 6AN\n[changes]\nold\tnew\nE1 6AQ\tE1\n", 6, 8, "not a full postcode"},
      {a + "postcode\nE1 6AN\n[changes]\nold\tnew\nE1 6AQ\te16aq\n", 6, 8, "replaced by itself"},
      {a + "postcode\nE1 6AN\n[changes]\nold\tnew\nE1 6AQ\tE1 6AN\ne16aq\tE1 6AN\n", 7, 1,
       "already replaced at line 6"},
      {a + "postcode\nE1 6AN\n[grid1m]\npostcode\teasting\tnorthing\tlatitude\tlongitude\n"
           "E1 6AB\t533810\t181730\t51.519012\t-0.072012\n",
       6, 1, "not in [addresses]"},
      {a + "postcode\nE1 6AN\n[grid1m]\npostcode\teasting\tnorthing\tlatitude\tlongitude\n"
           "E1 6AN\t5338X0\t181730\t51.519012\t-0.072012\n",
       6, 12, "digits only"},
      {a + "postcode\nE1 6AN\n[grid1m]\npostcode\teasting\tnorthing\tlatitude\tlongitude\n"
           "E1 6AN\t533810\t181730\t51.519012\n",
       6, 31, "value missing"},
      {a + "postcode\nE1 6AN\n[grid1m]\npostcode\teasting\tnorthing\tlatitude\tlongitude\n"
           "E1 6AN\t533810\t181730\t51.5190123\t-0.072012\n",
       6, 22, "longer than 9"},
      {a + "postcode\nE1 6AN\n[grid1m]\npostcode\teasting\tnorthing\tlatitude\tlongitude\n"
           "E1 6AN\t1\t2\t3.0\t4.0\ne16an\t1\t2\t3.0\t4.0\n",
       7, 1, "already at line 6"},
      {a + "postcode\nE1 6AN\n[aliaslocalities]\nsector\tnames\nE1\tX\n", 6, 1, "a blank and a digit"},
      {a + "postcode\nE1 6AN\n[aliaslocalities]\nsector\tnames\nE1 6A\tX\n", 6, 1, "a blank and a digit"},
      {a + "postcode\nE1 6AN\n[aliaslocalities]\nsector\tnames\nE1 7\tX\n", 6, 1, "has no addresses"},
      {a + "postcode\nE1 6AN\n[aliaslocalities]\nsector\tnames\nE1 6\tX,,Y\n", 6, 8, "empty alias locality"},
      {a + "postcode\nE1 6AN\n[aliaslocalities]\nsector\tnames\nE1 6\tX, Y\n", 6, 8, "blank at the end"},
      {a + "postcode\nE1 6AN\n[aliaslocalities]\nsector\tnames\nE1 6\tX\nE1 6\tY\n", 7, 1,
       "already at line 6"},
      {a + "postcode\nE1 6AN\n[aliaslocalities]\nsector\tnames\nE1 6\tABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ\n",
       6, 41, "longer than 35"},
  };
  for (const Case &c : cases) {
    SourceDataset d;
    SourceError e;
    // A value past a limit is reported at its first byte beyond that limit; for example, a
    // 31-letter town starting at column 8 fails at column 38.
    EXPECT_FALSE(tvxw::parseSource(c.text, &d, &e)) << c.text;
    EXPECT_EQ(e.line, c.line) << c.text << " -> " << e.text();
    EXPECT_EQ(e.column, c.column) << c.text << " -> " << e.text();
    EXPECT_NE(e.message.find(c.message), std::string::npos) << c.text << " -> " << e.text();
    // A failed parse leaves every part of the model empty, so a caller never sees a half-built
    // dataset.
    EXPECT_TRUE(d.sectors.empty() && d.changes.empty() && d.census.empty() && d.grid1m.empty());
  }
}

TEST(DatasetSource, ErrorText) {
  // text() drops the column when it is 0 and the line prefix when the line is 0, as the three
  // forms show.
  EXPECT_EQ((SourceError{3, 9, "lower-case letter"}).text(), "line 3, column 9: lower-case letter");
  EXPECT_EQ((SourceError{2, 0, "x"}).text(), "line 2: x");
  EXPECT_EQ((SourceError{0, 0, "no [addresses] section"}).text(), "no [addresses] section");
  SourceDataset d;
  SourceError e;
  EXPECT_FALSE(tvxw::parseSourceFile("/nonexistent/dataset_source.txt", &d, &e));
  EXPECT_EQ(e.line, 0);
  EXPECT_NE(e.message.find("cannot read"), std::string::npos);
}

// Rows in any order become sectors in key order, postcodes in unit order,
// location records in locality order and addresses in row order.
TEST(DatasetSource, GroupsRowsIntoSectorsPostcodesAndLocalities) {
  const char *text =
      "[addresses]\n"
      "postcode\tlocality\tdeploc\tstreet\tnumber\tmailsort\n"
      "W1D 3QE\t\t\tGROVE ROAD\t1\t\n"         // line 3
      "E10 1AA\t\t\tBECK LANE\t1\t\n"          // 4
      "E2 1AB\t\t\tELM WALK\t5\t77\n"          // 5
      "E2 1AB\t2\tBOW\tELM WALK\t7\t77\n"      // 6
      "E2 1AA\t\t\tASH ROAD\t2\t77\n"          // 7
      "E2 1AB\t\t\tELM WALK\t3\t77\n"          // 8
      "EC1A 7BB\t\t\tCORN ROW\t1\t\n"          // 9
      "E2 1AB\t3\tOLD FORD\tELM WALK\t9\t77\n" // 10
      "e21ab\t2\tBOW\tELM WALK\t11\t77\n"      // 11
      "AB10 1XY\t\t\tKIRK WYND\t4\t\n";        // 12
  SourceDataset d;
  SourceError e;
  ASSERT_TRUE(tvxw::parseSource(text, &d, &e)) << e.text();
  std::vector<std::string> keys, names;
  for (const SourceSector &s : d.sectors) {
    keys.push_back(s.key);
    names.push_back(s.name);
  }
  // Key order: 'E 02 1' before 'E 10 1' although "E10 1" < "E2 1" as text.
  EXPECT_EQ(keys, (std::vector<std::string>{"AB10 1", "E 02 1", "E 10 1", "EC01A7", "W 01D3"}));
  // Names keep the usual spelling, while keys pad a one-letter area with a blank and a one-digit
  // district with a zero, so sorting by key puts E2 before E10.
  EXPECT_EQ(names, (std::vector<std::string>{"AB10 1", "E2 1", "E10 1", "EC1A 7", "W1D 3"}));

  const SourceSector &e2 = d.sectors[1];
  // mailsort is held once per sector; every E2 row gives 77, and a different value within one
  // sector is a fault.
  EXPECT_EQ(e2.mailsort, "77");
  ASSERT_EQ(e2.postcodes.size(), 2u);
  EXPECT_EQ(e2.postcodes[0].postcode, "E2 1AA");
  // E2 1AA is unit 0 and E2 1AB is unit 1, so E2 1AA comes first even though its row is later.
  EXPECT_EQ(e2.postcodes[0].unit, 0);
  EXPECT_EQ(e2.postcodes[1].postcode, "E2 1AB");
  EXPECT_EQ(e2.postcodes[1].unit, 1);
  const std::vector<SourceLocation> &locs = e2.postcodes[1].localities;
  ASSERT_EQ(locs.size(), 3u);
  std::vector<std::string> deplocs;
  std::vector<std::vector<int>> numbers;
  for (const SourceLocation &l : locs) {
    deplocs.push_back(l.deploc);
    numbers.emplace_back();
    for (const SourceAddress &a : l.addresses) numbers.back().push_back(a.number);
  }
  EXPECT_EQ(deplocs, (std::vector<std::string>{"", "BOW", "OLD FORD"}));
  EXPECT_EQ(numbers, (std::vector<std::vector<int>>{{5, 3}, {7, 11}, {9}}));
  // A record's line is that of the row that first created it, while each address keeps the line of
  // its own row.
  EXPECT_EQ(locs[0].line, 5);
  EXPECT_EQ(locs[1].line, 6);
  EXPECT_EQ(locs[1].addresses[1].line, 11);

  // The sector's records: postcode after postcode, locality after locality.
  std::vector<const SourceLocation *> records = tvxw::sectorRecords(e2);
  // Four records, E2 1AA's single record followed by E2 1AB's three in locality order; the
  // pointers point into e2 itself, so they stay usable only while d is left unchanged.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0]->street, "ASH ROAD");
  EXPECT_EQ(records[1], &locs[0]);
  EXPECT_EQ(records[3], &locs[2]);

  // findPostcode reads its argument the way a cell is read, so e21ab finds E2 1AB; an unknown
  // unit, an outward code alone and text that is not a postcode all give nullptr.
  EXPECT_EQ(tvxw::findPostcode(d, "e21ab"), &e2.postcodes[1]);
  EXPECT_EQ(tvxw::findPostcode(d, "E2 1AD"), nullptr);
  EXPECT_EQ(tvxw::findPostcode(d, "E2"), nullptr);
  EXPECT_EQ(tvxw::findPostcode(d, "nonsense"), nullptr);
}

TEST(DatasetSource, OtherSections) {
  // Sections come in any order with [addresses] last, yet [changes] and [aliaslocalities] are
  // checked against postcodes and sectors defined further down.
  const char *text =
      "[changes]\nold\tnew\ncf101zz\tCF10 1AN\nNP10 8ZZ\tNP20 1DD\n"
      "[census]\ncode\taffluence\tlifestage\tadditional\tlabel\n"
      "1A\tAffluent\tCouples\tLarge homes\tVillage Commuters\n"
      "2B\tModest\tStudents\n"
      "[grid1m]\npostcode\teasting\tnorthing\tlatitude\tlongitude\n"
      "CF10 1BY\t318503\t176499\t51.481861\t-3.175863\n"
      "CF10 1AN\t-12\t0176000\t51.477444\t-3.177175\n"
      "[aliaslocalities]\nsector\tnames\nCF10 1\tCATHAYS,CANOLFAN Y DDINAS\n"
      "[addresses]\npostcode\nCF10 1AN\nCF10 1BY\n";
  SourceDataset d;
  SourceError e;
  ASSERT_TRUE(tvxw::parseSource(text, &d, &e)) << e.text();
  ASSERT_EQ(d.changes.size(), 2u);
  // Old and new postcodes are normalised, so cf101zz becomes CF10 1ZZ.
  EXPECT_EQ(d.changes[0].from, "CF10 1ZZ");
  EXPECT_EQ(d.changes[0].to, "CF10 1AN");
  EXPECT_EQ(d.changes[1].line, 4);
  ASSERT_EQ(d.census.size(), 2u);
  EXPECT_EQ(d.census[1].lifestage, "Students");
  // Each census line starts with the code, padded with blanks to four characters, and a '~',
  // followed by the other cells joined with '~'; the 2B row gives no additional or label cell.
  EXPECT_EQ(tvxw::censusText(d),
            "1A  ~Affluent~Couples~Large homes~Village Commuters\n2B  ~Modest~Students~\n");
  // Grid references in expanded-postcode order.
  ASSERT_EQ(d.grid1m.size(), 2u);
  // CF10 1AN sorts before CF10 1BY even though its row comes later.
  EXPECT_EQ(d.grid1m[0].postcode, "CF10 1AN");
  EXPECT_EQ(d.grid1m[0].expanded, "CF10 1AN");  // a four-character outward code stays
  // grid1m easting and northing are kept as the given text, sign and leading zero included.
  EXPECT_EQ(d.grid1m[0].easting, "-12");
  EXPECT_EQ(d.grid1m[0].northing, "0176000");
  EXPECT_EQ(d.grid1m[1].latitude, "51.481861");
  ASSERT_EQ(d.sectors.size(), 1u);
  EXPECT_EQ(d.sectors[0].aliasLocalities,
            (std::vector<std::string>{"CATHAYS", "CANOLFAN Y DDINAS"}));
  // aliasLine is the line of the alias row, the fifteenth line of the text.
  EXPECT_EQ(d.sectors[0].aliasLine, 15);
}

// The Welsh companion keeps every record and address and swaps the texts.
TEST(DatasetSource, WelshCompanion) {
  // The first CF10 1AN address has a Welsh building and the second has none; the E1 6AN row has no
  // Welsh cells.
  const char *text =
      "[addresses]\n"
      "postcode\tstreet\twelshstreet\ttown\twelshtown\tdeploc\tbuilding\twelshbuilding\torganisation\n"
      "CF10 1AN\tHIGH STREET\tSTRYD FAWR\tCARDIFF\tCAERDYDD\tCATHAYS\tTHE OLD MILL\tYR HEN FELIN\t\n"
      "CF10 1AN\tHIGH STREET\tSTRYD FAWR\tCARDIFF\tCAERDYDD\tCATHAYS\tASH HOUSE\t\tPENNINGTON BAKERY\n"
      "E1 6AN\tELM WALK\t\tLONDON\t\t\t\t\t\n";
  SourceDataset d;
  SourceError e;
  ASSERT_TRUE(tvxw::parseSource(text, &d, &e)) << e.text();
  EXPECT_TRUE(tvxw::hasWelshTexts(d));
  // welshCompanion builds a new dataset: Welsh texts replace the English ones where given, English
  // stays where the Welsh cell is empty (ASH HOUSE, ELM WALK, LONDON), and deploc and organisation
  // are carried over unchanged.
  SourceDataset w = tvxw::welshCompanion(d);
  ASSERT_EQ(w.sectors.size(), d.sectors.size());
  const SourceLocation &cf = w.sectors[0].postcodes[0].localities[0];
  EXPECT_EQ(cf.street, "STRYD FAWR");
  EXPECT_EQ(cf.town, "CAERDYDD");
  EXPECT_EQ(cf.deploc, "CATHAYS");
  ASSERT_EQ(cf.addresses.size(), 2u);
  EXPECT_EQ(cf.addresses[0].building, "YR HEN FELIN");
  EXPECT_EQ(cf.addresses[1].building, "ASH HOUSE");
  EXPECT_EQ(cf.addresses[1].organisation, "PENNINGTON BAKERY");
  // Sector CF10 1 sorts before E1 6, so sectors[1] holds E1 6AN.
  const SourceLocation &e1 = w.sectors[1].postcodes[0].localities[0];
  EXPECT_EQ(e1.street, "ELM WALK");
  EXPECT_EQ(e1.town, "LONDON");
  // The standard model is unchanged.
  EXPECT_EQ(d.sectors[0].postcodes[0].localities[0].town, "CARDIFF");

  SourceDataset plain;
  ASSERT_TRUE(tvxw::parseSource("[addresses]\npostcode\ttown\nE1 6AN\tLONDON\n", &plain, &e));
  // With no Welsh column at all, hasWelshTexts is false.
  EXPECT_FALSE(tvxw::hasWelshTexts(plain));
}

// The limits of a sector and of a location record.
TEST(DatasetSource, SectorAndRecordLimits) {
  std::string full = "[addresses]\npostcode\tlocality\n";
  for (int u = 0; u < 400; u++) full += "E1 6" + unitLetters(u) + "\t\n";
  SourceDataset d;
  SourceError e;
  ASSERT_TRUE(tvxw::parseSource(full, &d, &e)) << e.text();
  EXPECT_EQ(tvxw::sectorRecords(d.sectors[0]).size(), 400u);

  // One record more: the 401st record in the sector's order is E1 6ZZ.
  std::string over = full + "E1 6AA\t2\n";
  EXPECT_FALSE(tvxw::parseSource(over, &d, &e));
  EXPECT_EQ(e.line, 402);  // the row of E1 6ZZ
  EXPECT_NE(e.message.find("more than 400 location records"), std::string::npos) << e.text();

  std::string many = "[addresses]\npostcode\tnumber\n";
  for (int i = 1; i <= 200; i++) many += "E1 6AN\t" + std::to_string(i) + "\n";
  ASSERT_TRUE(tvxw::parseSource(many, &d, &e)) << e.text();
  EXPECT_EQ(d.sectors[0].postcodes[0].localities[0].addresses.size(), 200u);
  EXPECT_FALSE(tvxw::parseSource(many + "E1 6AN\t201\n", &d, &e));
  EXPECT_EQ(e.line, 203);
  EXPECT_NE(e.message.find("more than 200"), std::string::npos) << e.text();

  // A long alias text is taken up to its limit.
  std::string alias(10239, 'A');
  // The cell is 10239 bytes, split by a '|' into two non-empty names; one byte more fails at
  // column 8 + 10239, the first byte past the limit, since the cell starts at column 8.
  alias[5000] = '|';
  ASSERT_TRUE(tvxw::parseSource("[addresses]\npostcode\talias1\nE1 6AN\t" + alias + "\n", &d, &e))
      << e.text();
  EXPECT_FALSE(tvxw::parseSource("[addresses]\npostcode\talias1\nE1 6AN\t" + alias + "A\n", &d, &e));
  EXPECT_EQ(e.column, 8 + 10239);
}

// Whatever the bytes, the parser answers without crashing.
TEST(DatasetSource, AnyInputIsAnAnswer) {
  // The pieces include section and column names, valid and invalid cells, separators, CR, a 0xff
  // byte and a NUL built with std::string(1, '\0') so that it is not taken as a terminator.
  const std::string pieces[] = {"[addresses]", "[census]", "[changes]", "[grid1m]",
                                "[aliaslocalities]", "postcode", "locality", "usertype",
                                "town", "udprn", "pobox", "mailcode", "easting", "northing",
                                "latitude", "code", "old", "new", "sector", "names",
                                "E1 6AN", "L", "1", "0", "2B", "51.5", "-0.1", "X,,Y", "A|B",
                                "\t", "\t", "\n", "\n", "\r", " ", "\xff", std::string(1, '\0'),
                                "#", "[", "]", "99999999", "1300000"};
  // A fixed seed and a linear congruential step make every run build the same 3000 texts, so a
  // failure can be replayed; the low eight bits are dropped before the modulo.
  uint32_t seed = 12345;
  auto rnd = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 3000; round++) {
    std::string text;
    int n = static_cast<int>(rnd(40));
    // Each text has up to 39 pieces, and an empty text is one of the cases.
    for (int i = 0; i < n; i++) text += pieces[rnd(sizeof pieces / sizeof pieces[0])];
    SourceDataset d;
    SourceError e;
    // The only demand is that a failure carries a message; a success needs nothing more, and a
    // crash or hang brings down the test binary.
    if (!tvxw::parseSource(text, &d, &e)) {
      EXPECT_FALSE(e.message.empty()) << text;
    }
  }
}

// The bundled sample dataset: it parses and covers what the data files can
// carry.
class SampleSource : public ::testing::Test {
 protected:
  // Parses the sample once for all tests of the suite; the result is stored rather than asserted,
  // so each test can report the parse error through ok_ and error_.
  static void SetUpTestSuite() {
    dataset_ = new SourceDataset;
    SourceError e;
    ok_ = tvxw::parseSourceFile(std::string(TVX_SOURCE_DIR) + "/data/sample/dataset_source.txt",
                                dataset_, &e);
    error_ = e.text();
  }
  // Frees the shared dataset after the last test of the suite.
  static void TearDownTestSuite() {
    delete dataset_;
    dataset_ = nullptr;
  }
  // Calls f for every location record.
  static void eachLocation(const std::function<void(const SourceSector &, const SourcePostcode &,
                                                    const SourceLocation &)> &f) {
    // Visits records in the model's order: sector, then postcode, then locality.
    for (const SourceSector &s : dataset_->sectors)
      for (const SourcePostcode &p : s.postcodes)
        for (const SourceLocation &l : p.localities) f(s, p, l);
  }
  // Shared by every test of the suite; it is null outside the suite.
  static SourceDataset *dataset_;
  static bool ok_;
  static std::string error_;
};
SourceDataset *SampleSource::dataset_ = nullptr;
bool SampleSource::ok_ = false;
std::string SampleSource::error_;

TEST_F(SampleSource, Parses) { ASSERT_TRUE(ok_) << error_; }

TEST_F(SampleSource, Coverage) {
  ASSERT_TRUE(ok_) << error_;
  const SourceDataset &d = *dataset_;
  EXPECT_GE(d.sectors.size(), 12u);

  std::map<std::string, int> areaSectors;  // postcode area -> sectors
  std::set<std::string> shapes;
  for (const SourceSector &s : d.sectors) {
    // The area is the outward code up to its first digit, so M60 gives M and SW1A gives SW.
    std::string area = s.outward.substr(0, s.outward.find_first_of("0123456789"));
    areaSectors[area]++;
    std::string shape;
    // The shape writes A for a letter and N for a digit, so SW1A gives AANA and E10 gives ANN.
    for (char c : s.outward) shape += (c >= '0' && c <= '9') ? 'N' : 'A';
    shapes.insert(shape);
  }
  // Every outward shape, and the four nations with the islands.
  EXPECT_EQ(shapes, (std::set<std::string>{"AN", "ANN", "AAN", "AANN", "ANA", "AANA"}));
  for (const char *area : {"SW", "M", "CF", "SA", "EH", "G", "ZE", "BT", "GY", "JE", "IM"})
    EXPECT_GE(areaSectors[area], 1) << area;

  int addresses = 0, locations = 0, largeUsers = 0, largeWithBox = 0, textBoxes = 0;
  int welshLocations = 0, welshAddresses = 0, niGrid = 0, noGrid = 0, multiLocality = 0;
  int organisations = 0, departments = 0, subbuildings = 0, aliases = 0, builds = 0;
  int highNorthing = 0, multiHouseholds = 0, withLaua = 0;
  std::set<uint32_t> udprns;
  std::set<std::string> censusUsed;
  // One pass counts features across every record; a few checks fail per record: one address per
  // large user, coordinates with each grid reference, a subcountryname everywhere and no udprn of
  // 0.
  eachLocation([&](const SourceSector &s, const SourcePostcode &p, const SourceLocation &l) {
    locations++;
    if (l.locality > 1) multiLocality++;
    if (l.largeUser) {
      largeUsers++;
      EXPECT_EQ(l.addresses.size(), 1u);
      if (!l.addresses[0].pobox.empty()) largeWithBox++;
      // A box counts as text once any character is not a digit, as in NE4.
      if (!l.addresses[0].pobox.empty() &&
          l.addresses[0].pobox.find_first_not_of("0123456789") != std::string::npos)
        textBoxes++;
    }
    if (!l.welshStreet.empty() || !l.welshTown.empty() || !l.welshCounty.empty())
      welshLocations++;
    if (p.postcode.compare(0, 2, "BT") == 0 && l.hasGrid) niGrid++;
    if (!l.hasGrid) noGrid++;
    // A northing of 1000000 or more needs the seven-digit cell that the ZE1 0AA case accepts.
    if (l.hasGrid && l.northing >= 1000000) highNorthing++;
    if (l.hasGrid) {
      EXPECT_FALSE(l.latitude.empty() || l.longitude.empty()) << p.postcode;
    }
    if (!l.lauacode.empty()) withLaua++;
    if (!l.censuscode.empty()) censusUsed.insert(l.censuscode);
    EXPECT_EQ(l.subcountryname.empty(), false) << p.postcode;
    (void)s;
    for (const SourceAddress &a : l.addresses) {
      addresses++;
      if (!a.welshBuilding.empty() || !a.welshOrganisation.empty()) welshAddresses++;
      if (!a.organisation.empty()) organisations++;
      if (!a.department.empty()) departments++;
      if (!a.subbuilding.empty()) subbuildings++;
      if (!a.alias[0].empty() || !a.alias[1].empty() || !a.alias[2].empty()) aliases++;
      if (!a.justbuilt.empty()) builds++;
      if (a.households > 1) multiHouseholds++;
      EXPECT_NE(a.udprn, 0u) << p.postcode;
      udprns.insert(a.udprn);
    }
  });
  EXPECT_GE(addresses, 300);
  EXPECT_LE(addresses, 3000);
  // udprns is a set, so equal sizes mean no udprn repeats anywhere in the sample.
  EXPECT_EQ(static_cast<int>(udprns.size()), addresses);  // every address has its own
  EXPECT_GE(largeUsers, 5);
  EXPECT_GE(largeWithBox, 3);
  EXPECT_GE(textBoxes, 1);
  EXPECT_GE(welshLocations, 20);
  EXPECT_GE(welshAddresses, 2);
  EXPECT_GE(niGrid, 10);
  EXPECT_GE(noGrid, 5);          // Guernsey and Jersey have no grid reference
  EXPECT_GE(highNorthing, 1);    // Shetland, beyond 1000 km north
  EXPECT_GE(multiLocality, 3);
  EXPECT_GE(organisations, 20);
  EXPECT_GE(departments, 3);
  EXPECT_GE(subbuildings, 20);
  EXPECT_GE(aliases, 5);
  EXPECT_GE(builds, 20);
  EXPECT_GE(multiHouseholds, 3);
  EXPECT_GE(withLaua, 10);
  EXPECT_LT(withLaua, locations);  // others take their authority from the ward code
  EXPECT_TRUE(tvxw::hasWelshTexts(d));

  int aliasSectors = 0;
  for (const SourceSector &s : d.sectors)
    if (!s.aliasLocalities.empty()) aliasSectors++;
  EXPECT_GE(aliasSectors, 3);

  // Changes: the old postcodes are gone, the new ones are there; one of
  // them moves to another postcode area.
  ASSERT_GE(d.changes.size(), 3u);
  bool otherArea = false;
  for (const tvxw::SourceChange &c : d.changes) {
    // Each change must have removed its old postcode from [addresses] and must point at one
    // present there; a change whose first two characters differ sets otherArea.
    EXPECT_EQ(tvxw::findPostcode(d, c.from), nullptr) << c.from;
    EXPECT_NE(tvxw::findPostcode(d, c.to), nullptr) << c.to;
    if (c.from.substr(0, 2) != c.to.substr(0, 2)) otherArea = true;
  }
  EXPECT_TRUE(otherArea);

  // One-metre grid references, Northern Ireland among them.
  EXPECT_GE(d.grid1m.size(), 10u);
  bool niMetre = false;
  // niMetre turns true once any grid1m postcode begins with BT.
  for (const tvxw::SourceGrid1m &g : d.grid1m) niMetre = niMetre || g.postcode.compare(0, 2, "BT") == 0;
  EXPECT_TRUE(niMetre);
}

// Census codes: each one used is defined, and the engine's search for
// "code~" in the census text finds the code's own line first.
TEST_F(SampleSource, CensusCodesAreDefinedAndUnambiguous) {
  ASSERT_TRUE(ok_) << error_;
  ASSERT_GE(dataset_->census.size(), 5u);
  std::string text = tvxw::censusText(*dataset_);
  std::set<std::string> defined;
  for (const tvxw::SourceCensusClass &c : dataset_->census) {
    defined.insert(c.code);
    // The key is the code padded with blanks to four characters plus '~', the form censusText
    // writes; since codes cannot repeat, a first hit at a line start is the code's own line, so no
    // earlier label may contain the key.
    std::string key = c.code;
    key.resize(4, ' ');
    size_t at = text.find(key + "~");
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(at == 0 || text[at - 1] == '\n') << c.code;
    EXPECT_FALSE(c.label.empty()) << c.code;
  }
  eachLocation([&](const SourceSector &, const SourcePostcode &p, const SourceLocation &l) {
    if (!l.censuscode.empty()) {
      // Each censuscode a location uses must be one of the defined codes.
      EXPECT_TRUE(defined.count(l.censuscode)) << p.postcode;
    }
  });
}

// Within one postcode and locality no two addresses are the same premises.
TEST_F(SampleSource, AddressesAreDistinct) {
  ASSERT_TRUE(ok_) << error_;
  eachLocation([&](const SourceSector &, const SourcePostcode &p, const SourceLocation &l) {
    std::set<std::string> seen;
    for (const SourceAddress &a : l.addresses) {
      // The key joins the premises fields with '|', with number 0 when it is absent; a repeated
      // key within one record fails and reports that address's line.
      std::string key = a.organisation + "|" + a.department + "|" + std::to_string(a.number) +
                        "|" + a.subbuilding + "|" + a.building + "|" + a.pobox;
      EXPECT_TRUE(seen.insert(key).second) << p.postcode << " line " << a.line << ": " << key;
    }
  });
}

// Mutilated copies of the sample: cut at many places, or with bytes
// changed, every one gives an answer.
TEST_F(SampleSource, DamagedCopiesGiveAnAnswer) {
  std::string path = std::string(TVX_SOURCE_DIR) + "/data/sample/dataset_source.txt";
  FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  uint32_t seed = 777;
  auto rnd = [&seed](uint32_t m) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % m;
  };
  // Fourteen replacement characters, an embedded NUL among them; sizeof also counts the
  // terminator, so rnd(sizeof changes - 1) picks among the fourteen.
  const char changes[] = "\t\n\0 ~|[]aZ9-.L";
  for (int round = 0; round < 12; round++) {
    std::string copy = text;
    // Even rounds cut the text to a random length below its size and odd rounds overwrite three
    // random bytes, so 12 rounds give six of each.
    if (round % 2 == 0) {
      copy.resize(rnd(static_cast<uint32_t>(copy.size())));
    } else {
      for (int k = 0; k < 3; k++)
        copy[rnd(static_cast<uint32_t>(copy.size()))] = changes[rnd(sizeof changes - 1)];
    }
    SourceDataset d;
    SourceError e;
    // As with random input, only a failure has a demand on it: its message must not be empty.
    if (!tvxw::parseSource(copy, &d, &e)) {
      EXPECT_FALSE(e.message.empty());
    }
  }
}

}  // namespace
