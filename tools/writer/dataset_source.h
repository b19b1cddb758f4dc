// Readable source of a dataset and its in-memory model.  Every data-file
// writer is fed from the model; the model is read from one text file,
// which `tvxbuild SOURCE FOLDER` turns into a dataset folder.
//
// A WORKED EXAMPLE
//
// Two addresses of one postcode.  <TAB> stands for one TAB character
// (code 9): cells are separated by TABs, never by blanks or commas.
//
//   # my first dataset
//   [addresses]
//   postcode<TAB>street<TAB>town<TAB>number<TAB>building<TAB>easting<TAB>northing
//   AB10 1AA<TAB>HIGH STREET<TAB>ABERDEEN<TAB>12<TAB><TAB>394200<TAB>806300
//   AB10 1AA<TAB>HIGH STREET<TAB>ABERDEEN<TAB><TAB>ASH HOUSE<TAB>394200<TAB>806300
//
// `tvxbuild my.txt data/mine` answers
//   tvxbuild: built 1 postcode, 2 addresses, 0 changes in data/mine: tarvix.kvo ...
// and `TARVIX_DATADIR=data/mine quillet postcode="AB10 1AA" property=12`
// shows Street=12 High Street, Town=Aberdeen, GridEast=39420,
// GridNorth=80630, Latitude=57.1475 and Longitude=-2.0975 (worked out from
// the grid reference; see WHAT THE PROGRAMS SHOW).  The second row has no
// number, so its address is "Ash House, High Street, Aberdeen".
//
// THE TEXT
//
// Lines of printable ASCII (codes 32 to 126) and TABs ended by LF (a CR
// before the LF is dropped).  Blank lines and lines whose first character
// is '#' (comments, which may hold any bytes) are skipped.  The file is
// split into sections; a section starts with a line "[name]" and its first
// other line is a header that names its columns, separated by TABs.  Each
// later line is one row: cells separated by TABs in the header's order.  A
// row may stop early (the missing cells are empty); a row with more cells
// than the header is an error.  Cells are taken as written: no blank at
// either end.  Each section may appear once, in any order; only
// [addresses] must be there.  A header names any of its section's columns
// below, in any order; a column it leaves out is empty on every row, and
// a column not listed for the section is an error.  "Required" marks the
// columns a header must name.  Section and column names are written in
// lower case, as below: '[Addresses]' and 'Postcode' are errors.
//
// Texts are the values the data files store: capitals, digits, the blank
// and , : ? ( ) + - @ . ' & / (and '|' in the alias texts), single words
// separated by one blank.  The programs show them in mixed case ('HIGH
// STREET' is 'High Street').  Codes are capitals and digits, shown as
// written.  A number after a text or code column is its greatest length.
// A lower-case letter is an error, never made a capital: write 'HIGH
// STREET', not 'High Street'.  That holds for every text and code column
// and for the letters of usertype, countysource and mailcode.  Only
// postcodes may be written in lower case (in [addresses], [changes] and
// [grid1m], and the sectors of [aliaslocalities]: 'ab1 2ab' is 'AB1
// 2AB'), and the descriptions of [census] are free text.
//
// Limits of the data files: at most 400 location records in a sector, 200
// addresses in a small user's location record and 32768 sectors.
//
// [addresses]: one row per delivery point (address)
//
// The location columns describe the postcode's location record: every row
// of one postcode and locality must give the same cell text in each of
// them (a row that differs is an error).  The address columns belong to
// the row's own address.
//
//   Which location record
//     postcode         required; the full postcode, in any spelling
//                      CheckPostcode accepts, with its inward code
//                      ('sw1a1aa' is 'SW1A 1AA')
//     locality         number of the location record within the postcode,
//                      1, 2, ...; empty = 1; the numbers of a postcode
//                      run from 1 without a gap (a postcode whose
//                      addresses lie in several streets or localities has
//                      one record for each)
//     usertype         'L' for a large user, an organisation with a
//                      postcode of its own (exactly one row), else empty
//
//   Location texts
//     depstreet 60     dependent street: a street within the street
//                      ('MILL YARD' off 'HIGH STREET')
//     street 60        street (thoroughfare)
//     dbldeploc 35     double dependent locality: a small locality within
//                      the dependent locality
//     deploc 35        dependent locality: a village or district of the
//                      post town
//     town 30          post town
//     county 30        county
//     countyabbr 20    county abbreviation
//     tradcounty 30    traditional county
//     admincounty 30   administrative county
//     countysource     one capital or digit; empty = '0'.  '0': `county`
//                      is the postal county; any other: a county that
//                      countytype 1 and 2 leave out
//
//   Postal codes
//     mailsort         the sector's mailsort (bulk-mail sorting) code, up
//                      to 5 digits; one value for the whole sector
//     stdcode          telephone dialling code, up to 8 digits beginning
//                      with '0'
//
//   Position
//     easting northing grid reference in whole metres (up to 6 and 7
//                      digits; below 1300000 for the northing); both or
//                      neither (no grid reference).  On the Ordnance
//                      Survey National Grid, except for 'BT' postcodes
//                      (Northern Ireland), whose reference is on the
//                      Irish Grid
//     latitude longitude  texts kept as written, up to 7 characters each:
//                      an optional '-', digits, '.', digits ('51.5012');
//                      the programs do not show them (WHAT THE PROGRAMS
//                      SHOW)
//
//   Areas: codes (capitals and digits) and names (texts)
//     wardcode 6, wardname 50          electoral ward
//     nhscode 3, nhsname 50            NHS health authority
//     nhsregioncode 3, nhsregion 40    NHS region
//     constituency 50                  parliamentary constituency (name)
//     tvregion 30                      television region (name)
//     lauacode 4, laua 50              local authority (council)
//     pctcode 3, pctname 50            primary care trust
//     eercode 2, eername 40            European electoral region
//     urbanruralcode 2, urbanruralname 60  urban/rural classification
//     leacode 3, leaname 50            local education authority
//     soalower 9, soamiddle 9          census super output areas of the
//                                      lower and the middle layer (codes);
//                                      these two alone make soa.kvo, the
//                                      census-area file, written only when
//                                      some row gives one of them
//     wardcode9, pctcode9, constituencycode9, eercode9, authoritycode9 9
//                                      the nine-character codes of the
//                                      ward, primary care trust,
//                                      constituency, European electoral
//                                      region and local authority
//     shacode 9                        strategic health authority (code)
//     subcountryname 20                country of the United Kingdom
//                                      ('ENGLAND', 'WALES', ...)
//     dcccode 9, dccname 50            the DCC area's code and name, kept
//                                      and shown as given
//
//   Census and classification
//     censuscode 4     the location's census classification, a code of
//                      [census], which gives its descriptions
//     occupancytype    one digit; empty = 0 (none): 1 large user
//                      organisation, 2 small user organisations, 3 mostly
//                      organisations, 4 mixed, 5 mostly residential, 6
//                      residential
//     addresstype      one digit; empty = 0 (none): 1 numbered, 2 numbered
//                      and named, 3 numbered and named with likely multiple
//                      occupancy, 4 named, 5 non-standard format, 6 PO
//                      box, 7 no property information
//
//   Welsh-language texts, for the Welsh companion: the dataset the engine
//   answers from when a call carries its Welsh flag
//     welshdepstreet welshstreet welshdbldeploc welshdeploc welshtown
//     welshcounty      the Welsh texts of the columns without 'welsh',
//                      same lengths; empty = the English text
//   The Welsh columns (these six and the four Welsh address columns
//   below) may be left out: when no row gives a Welsh text, no Welsh files
//   (wtarvix.kvo, wtarvixi.kvo, wtarvixo.kvo) are written, and a Welsh
//   request (quillet udprn=W...) answers in English.
//
//   Address columns
//     pobox            PO box, large users only: a number (no leading
//                      zero), or text (no ')'), up to 6 characters
//     organisation 60  organisation name
//     department 60    department of the organisation
//     subbuilding 60   sub-building name ('FLAT 1')
//     building 60      building name ('ASH HOUSE')
//     number           house number: digits only, 0 to 9999; empty or 0
//                      = none.  A number with a letter ('12A') is not a
//                      number: write it in building, which the programs
//                      show in front of the street ('12a High Street')
//     households       number of households at the address, 0 to 9999;
//                      empty = 0; large users have none
//     mailcode         delivery point suffix: a digit 1-9 and a unit
//                      letter ('1A'); empty = '1A'; large users have none
//     udprn            unique delivery point reference number, 1 to
//                      99999999, unique in the dataset; empty = none
//     justbuilt        build date of the address, digits (yyyymmdd), up
//                      to 10
//     alias1 alias2 alias3  other names of the address: texts of names
//                      separated by '|' (no empty name; at most 256 names
//                      and 10239 characters)
//     welshorganisation welshdepartment welshsubbuilding welshbuilding
//                      the Welsh texts of the columns without 'welsh';
//                      empty = the English text
//
// [aliaslocalities]: other names of a sector's localities, which the
// searches also find
//     sector           required; outward code, one blank, sector digit
//                      ('CF10 1'); a sector of [addresses]; each sector
//                      once
//     names            required; texts of up to 35 characters separated by
//                      ','; at most 256 names and 2047 characters
//
// [census]: the census classifications that censuscode names, one row each
//     code             required, capitals and digits, up to 4, unique
//     affluence 30, lifestage 100, additional 200, label 50
//                      their descriptions: free text (mixed case allowed,
//                      no '~' or '"')
//
// [changes]: postcodes that were replaced; a lookup of the old postcode
// answers with the new one's data, marked Changed=True
//     old              required; the replaced postcode: a full postcode,
//                      not in [addresses], listed once
//     new              required; its replacement, a full postcode, not
//                      the same.  It need not be in [addresses]: such a
//                      change is accepted, and quillet and parvel then
//                      answer "Postcode Not Found" for the old postcode
//
// [grid1m]: one-metre grid references, all five columns required
//     postcode         in [addresses], listed once
//     easting northing an optional '-' and digits, up to 7 characters
//     latitude longitude  an optional '-', digits, '.', digits, up to 9
//                      characters
//
// WHAT THE PROGRAMS SHOW
//
// An address answer of quillet is made of the fields below; the one-line
// addresses of parvel, dremmer and skivvet are its non-empty lines
// Organisation to County joined by ', '.
//   Organisation       organisation, department
//   Property, Street   the street line is 'depstreet, street' ('PO Box'
//                      and pobox for a large user's PO box); number goes
//                      in front of it (in front of Locality when there is
//                      no street); Property holds subbuilding and building
//                      (the exact rules, for names that read as numbers
//                      too, are drawn in frontend/address_format.h)
//   Locality           dbldeploc, deploc
//   Town               town
//   County             by the request's countytype: 0 (default) none; 1
//                      county and 2 countyabbr (or county when it is
//                      empty), both only when countysource is '0'; 3
//                      county; 4 countyabbr or county; 5 tradcounty; 6
//                      admincounty
//   DPS                mailcode
//   PostcodeType       'Large User' (usertype L), 'Small User (Non Res)'
//                      (an organisation), else 'Small User'
//   HouseholdCount     households, at least 1
//   Authority          laua
//   Affluence, LifeStage, AdditionalCensusInfo  the [census] row of
//                      censuscode
//   OccupancyDescription, AddressTypeDescription  the words of the digits
//   the other fields   the column of the same name (Occupancy:
//                      occupancytype)
// The columns not named here (lauacode, soalower, soamiddle, the
// nine-character codes, shacode, subcountryname, dcccode, dccname,
// latitude, longitude, justbuilt, the aliases, the census label) reach
// only the engine's records (pclocrec, pcaddrrec, GetAliasData) and the
// external-procedure library's read-outs.
// The programs work the position out from easting and northing:
//   GridEast, GridNorth  in units of 10 metres (the last digit dropped),
//                      on the National Grid: a 'BT' postcode's Irish Grid
//                      reference is converted (gridoption=0 keeps every
//                      postcode on its own grid, gridoption=2 puts the
//                      others on the Irish Grid)
//   Latitude, Longitude  WGS84 degrees to four decimals, converted from
//                      the postcode's own grid (the Irish Grid for 'BT',
//                      the National Grid otherwise) whatever gridoption
//                      says; the latitude and longitude columns are not
//                      used for them: those texts are what the location
//                      record, and so the external-procedure library,
//                      returns
// Without a grid reference all four are empty.  A [grid1m] row of the
// postcode replaces all four with its values as written (whole metres,
// not converted), whatever the options; with gridapprox=1, postcodes of
// the areas GY, JE and IM and of the town LONDON get a fixed approximate
// grid reference in place of their own.
// The searches find addresses by the names of organisation, building,
// subbuilding, street, depstreet, deploc, dbldeploc, town, county,
// countyabbr and [aliaslocalities]; the engine's search record also
// selects by stdcode, justbuilt and distance from a grid reference.
//
// THE MODEL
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
// The same for the file at `path`, read whole first.  A file that cannot
// be opened or read to its end (a folder, no read permission, an I/O
// error partway) is an error at line 0, "cannot read the source: " and
// the system's reason ("Is a directory"), and nothing is parsed.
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
