// Readable source of a dataset and its in-memory model.  Every data-file
// writer is fed from the model; the model is read from one text file.
//
// Source text: lines of printable ASCII and TABs ended by LF (a CR before
// the LF is dropped).  Blank lines and lines whose first character is '#'
// (comments, which may hold any bytes) are skipped.  The file
// is split into sections; a section starts with a line "[name]" and its
// first other line is a header that names its columns, separated by TABs.
// Each later line is one row: cells separated by TABs in the header's
// order.  A row may stop early (the missing cells are empty); a row with
// more cells than the header is an error.  Cells are taken as written: no
// blank at either end.  Each section may appear once, in any order; only
// [addresses] must be there.  Columns not listed for a section are errors.
//
//   [addresses]        one row per delivery point (address)
//     postcode         required; any spelling CheckPostcode accepts, with
//                      its inward code ('sw1a1aa' is 'SW1A 1AA')
//     locality         number of the location record within the postcode,
//                      1, 2, ...; empty = 1; the numbers of a postcode
//                      run from 1 without a gap
//     usertype         'L' for a large user (exactly one row), else empty
//   location columns: every row of one postcode and locality must give the
//   same cell text in each of them (a row that differs is an error):
//     depstreet street dbldeploc deploc town county countyabbr tradcounty
//     admincounty wardname nhsname nhsregion constituency tvregion laua
//     pctname eername urbanruralname leaname subcountryname dccname
//                      texts (see Texts), at most their record width
//     countysource     one capital or digit; empty = '0' (postal county)
//     mailsort         up to 5 digits; one value for the whole sector
//     stdcode          dialling code, up to 8 digits beginning with '0'
//     easting northing grid reference in whole metres (up to 6 and 7
//                      digits; below 1300000 for the northing); both or
//                      neither (no grid reference)
//     latitude longitude  the record's texts, up to 7 characters each:
//                      an optional '-', digits, '.', digits ('51.5012')
//     wardcode nhscode nhsregioncode censuscode pctcode eercode
//     urbanruralcode leacode lauacode soalower soamiddle wardcode9
//     pctcode9 constituencycode9 eercode9 authoritycode9 shacode dcccode
//                      codes: capitals and digits, at most their width
//     occupancytype addresstype  one digit; empty = 0
//     welshdepstreet welshstreet welshdbldeploc welshdeploc welshtown
//     welshcounty      the Welsh-language companion's texts; empty = the
//                      English text
//   address columns:
//     pobox            large users only: a number (no leading zero), or
//                      text (no ')'), up to 6 characters
//     organisation department subbuilding building  texts, up to 60
//     number households  0 to 9999; empty = 0; large users have no
//                      households
//     mailcode         digit 1-9 and a unit letter ('1A'); empty = '1A';
//                      large users have none
//     udprn            1 to 99999999, unique in the dataset; empty = none
//     justbuilt        build date, digits (yyyymmdd), up to 10
//     alias1 alias2 alias3  texts of names separated by '|' (no empty
//                      name; at most 256 names and 10239 characters)
//     welshorganisation welshdepartment welshsubbuilding welshbuilding
//                      the Welsh-language companion's texts
//
//   [aliaslocalities]  columns: sector, names
//     sector           outward code, one blank, sector digit ('CF10 1');
//                      a sector of [addresses]; each sector once
//     names            texts of up to 35 characters separated by ','; at
//                      most 256 names and 2047 characters
//
//   [census]           census classifications, one row each; columns:
//     code             required, capitals and digits, up to 4, unique
//     affluence lifestage additional label  free text (mixed case allowed,
//                      no '~' or '"'), up to 30, 100, 200 and 50
//
//   [changes]          replaced postcodes; columns: old, new (both full
//                      postcodes, not the same; old not in [addresses],
//                      listed once)
//
//   [grid1m]           one-metre grid references; columns: postcode (in
//                      [addresses], listed once), easting, northing (an
//                      optional '-' and digits, up to 7 characters),
//                      latitude, longitude (an optional '-', digits, '.',
//                      digits, up to 9 characters)
//
// Texts are the values the data files store: capitals, digits, the blank
// and , : ? ( ) + - @ . ' & / (and '|' in the alias texts), single words
// separated by one blank.
//
// Limits of the data files: at most 400 location records in a sector, 200
// addresses in a small user's location record and 32768 sectors.
//
// The model groups the rows: sectors in ascending sector key (the
// expanded outward code and the sector digit, byte order); in each sector
// its postcodes in ascending unit number; in each postcode its location
// records by locality number; in each location record its addresses in
// the order of their rows.  The location records of a sector, postcode
// after postcode, are the sector's records in the order the data files
// keep them.
//
// The Welsh-language companion (welshCompanion) is the whole dataset again
// with the Welsh texts in place of the English ones.  It keeps every
// sector, postcode, location record and address, because the companion
// shares the UDPRN and census-area files with the standard dataset, and
// both find their entries by sector number and position in the sector.
#ifndef TVXW_DATASET_SOURCE_H
#define TVXW_DATASET_SOURCE_H

#include <cstdint>
#include <string>
#include <vector>

namespace tvxw {

// One delivery point: one address record.
struct SourceAddress {
  int line = 0;                  // its row in the source
  std::string pobox;             // large users only
  std::string organisation, department, subbuilding, building;
  int number = 0;                // house number, 0 = none
  int households = 0;
  int mailcode = 0;              // mailcodeFromInt value: '1A' is 0, '2B' is 21
  uint32_t udprn = 0;            // 0 = none
  std::string justbuilt;
  std::string alias[3];          // alias1..alias3, names separated by '|'
  std::string welshOrganisation, welshDepartment, welshSubbuilding, welshBuilding;
};

// One location record (locality) of a postcode.  Field names are those of
// the location record; texts and codes as the data files store them.
struct SourceLocation {
  int line = 0;                  // its first row in the source
  int locality = 1;              // 1-based number within the postcode
  bool largeUser = false;        // stored delivery-point count 0
  std::string depstreet, street, dbldeploc, deploc, town;
  char countysource = '0';
  std::string county, countyabbr, tradcounty, admincounty;
  std::string mailsort, stdcode;
  bool hasGrid = false;
  int32_t easting = 0, northing = 0;  // metres
  std::string latitude, longitude;
  std::string wardcode, wardname, nhscode, nhsname, nhsregioncode, nhsregion;
  std::string constituency, tvregion, lauacode, laua, censuscode;
  int occupancytype = 0, addresstype = 0;
  std::string pctcode, pctname, eercode, eername, urbanruralcode, urbanruralname;
  std::string leacode, leaname, soalower, soamiddle;
  std::string wardcode9, pctcode9, constituencycode9, eercode9, authoritycode9;
  std::string subcountryname, shacode, dcccode, dccname;
  std::string welshDepstreet, welshStreet, welshDbldeploc, welshDeploc, welshTown, welshCounty;
  std::vector<SourceAddress> addresses;
};

struct SourcePostcode {
  std::string postcode;          // normal form, trimmed: 'SW1A 1AA'
  std::string inward;            // '1AA'
  std::string expanded;          // 'SW01A1AA'
  int unit = 0;                  // 0..399
  std::vector<SourceLocation> localities;
};

struct SourceSector {
  std::string key;               // 6-character sector key: 'SW01A1', 'E 01 6'
  std::string name;              // outward code, blank, sector digit: 'SW1A 1'
  std::string outward;           // 'SW1A'
  std::string mailsort;          // the one mailsort of the sector
  int aliasLine = 0;             // row of [aliaslocalities], 0 = none
  std::vector<std::string> aliasLocalities;
  std::vector<SourcePostcode> postcodes;
};

struct SourceChange {
  int line = 0;
  std::string from, to;          // normal forms, trimmed
};

struct SourceCensusClass {
  int line = 0;
  std::string code, affluence, lifestage, additional, label;
};

struct SourceGrid1m {
  int line = 0;
  std::string postcode;          // normal form, trimmed
  std::string expanded;          // 8 characters; its first 6 are the sector key
  std::string easting, northing, latitude, longitude;
};

struct SourceDataset {
  std::vector<SourceSector> sectors;        // ascending key
  std::vector<SourceChange> changes;        // in source order
  std::vector<SourceCensusClass> census;    // in source order
  std::vector<SourceGrid1m> grid1m;         // ascending expanded postcode
};

struct SourceError {
  int line = 0;                  // 1-based; 0 when no line is to blame
  int column = 0;                // 1-based character position; 0 = whole line
  std::string message;
  // "line L, column C: message" (parts that are 0 left out)
  std::string text() const;
};

// Parses source text into `out` (replaced whole).  False with `error` set
// at the first fault; `out` is then left empty.
bool parseSource(const std::string &text, SourceDataset *out, SourceError *error);
// The same for the file at `path`; an unreadable file is an error at line 0.
bool parseSourceFile(const std::string &path, SourceDataset *out, SourceError *error);

// The location records of a sector in the order the data files keep them.
std::vector<const SourceLocation *> sectorRecords(const SourceSector &sector);
// The postcode of a normal-form or any CheckPostcode spelling, or null.
const SourcePostcode *findPostcode(const SourceDataset &ds, const std::string &postcode);
// The census text of the index file: one line "code~affluence~lifestage~
// additional~label" per classification, ended by a line feed; the code is
// blank-padded to 4 characters (the engine looks a record's code up as its
// 4-character field followed by '~'); the label and its '~' are left out
// when the label is empty.
std::string censusText(const SourceDataset &ds);
// True when any location record or address carries a Welsh text.
bool hasWelshTexts(const SourceDataset &ds);
// The Welsh-language companion: the same dataset with every Welsh text in
// place of its English text (changes and one-metre grid references kept).
SourceDataset welshCompanion(const SourceDataset &ds);

}  // namespace tvxw

#endif
