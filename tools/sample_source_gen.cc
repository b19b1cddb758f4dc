// Generator of the bundled sample dataset's source text
// (data/sample/dataset_source.txt; the format is drawn in
// tools/writer/dataset_source.h).  The addresses are invented: street,
// building and organisation names are made up from word lists, set on
// real-looking postcodes of real towns.  The output depends on nothing but
// this file (its own pseudo-random numbers), so it is the same on every run.
//
// Build and run (standard library only):
//   g++ -std=c++17 -O2 -o /tmp/sample_source_gen tools/sample_source_gen.cc
//   /tmp/sample_source_gen > data/sample/dataset_source.txt
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// A small linear congruential generator: the same numbers everywhere.
uint32_t gSeed = 20240601u;
// Advances the shared state with a 32-bit multiply and add that wrap modulo 2^32, then keeps bits
// 8 to 31, so every result lies in 0..16777215. Every pick, chance, oneOf, date and nextUdprn call
// draws from this one sequence. Adding, removing or reordering any draw therefore shifts every
// value generated after it, so the output file changes as a whole.
uint32_t next() {
  gSeed = gSeed * 1103515245u + 12345u;
  return (gSeed >> 8) & 0xFFFFFF;
}
// Returns 0..n-1 as the draw modulo n. Example: a draw of 1234 with n = 900 gives 334. For n of
// zero or less it returns 0 without drawing, so such a call leaves the sequence untouched.
int pick(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint32_t>(n)); }
// True when a draw in 0..99 falls below percent: chance(15) holds for 15 of the 100 values. It
// draws even when the answer is fixed, such as chance(0), so it always moves the sequence on.
bool chance(int percent) { return pick(100) < percent; }
// Picks an element at a drawn index; the vector must not be empty.
template <typename T> const T &oneOf(const std::vector<T> &v) { return v[static_cast<size_t>(pick(static_cast<int>(v.size())))]; }

// Twenty letters for postcode unit letters and mail codes. Index 0 is 'A' and index 19 is 'Z', so
// a value in 0..399 maps to two letters in unitLettersOf, and 0..59 to a digit and a letter in
// mailcodeOf.
const char kUnitLetters[] = "ABDEFGHJLNPQRSTUWXYZ";

// Formats one double with a printf pattern into a 64-byte buffer. The pattern must take exactly
// one double, as "%.4f" and "%.6f" do here; longer text is cut off by snprintf.
std::string fmt(const char *f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}
std::string num(long v) { return std::to_string(v); }
// Zero-pads to at least six digits: 1011 becomes "001011". It gives the numeric tail of each
// nine-character code that locationData builds.
std::string pad6(long v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06ld", v);
  return buf;
}

// A street and, where it has one, its Welsh name.
struct StreetName {
  // welsh stays empty for a street with no Welsh form. emit writes it only for Welsh sectors.
  std::string english, welsh;
};

// England, Wales, Scotland and Northern Ireland map to a letter in countryLetter. The three island
// values get none, and that turns off the nine-character, health-area and district codes for their
// sectors.
enum class Country { England, Wales, Scotland, NorthernIreland, Guernsey, Jersey, IsleOfMan };

// Everything that is the same for the postcodes of one sector.
struct SectorSpec {
  // Joined to digit with a space to form the sector: "SW1A" and '2' make "SW1A 2".
  std::string outward;
  char digit;
  Country country;
  std::string town, welshTown;
  std::string county, welshCounty, countyabbr;
  // Written as the countysource cell. The Scotland helper sets '1' when a county is named and '0'
  // when it is empty; the other helpers set '0' or take it as an argument.
  char countysource;
  std::string tradcounty, admincounty;
  std::string stdcode, mailsort;
  bool grid;                 // has a grid reference
  long east, north;          // centre, metres
  double lat, lon;           // centre
  std::string wardPrefix;    // first 4 characters of its ward codes
  // Cycled by locationData. The ward's index also chooses the letter after wardPrefix in the ward
  // code.
  std::vector<std::string> wards;
  std::string nhscode, nhsname, nhsregioncode, nhsregion;
  std::string constituency, tvregion;
  std::string lauacode, laua;  // empty: the engine's table by ward code
  std::string pctcode, pctname, eercode, eername, leacode, leaname;
  std::string urbanruralcode, urbanruralname;
  std::string subcountryname, shacode, dcccode, dccname;
  std::vector<std::string> deplocs;  // dependent localities, "" = none
  // Also the number of streets made for the sector in sectors(), so postcode i of the sector lies
  // on street i.
  int postcodes;             // how many postcodes
  // Steers generation. LargeUsers makes each postcode one large-user address. Rural adds postcodes
  // shared by several localities. City and Town choose among houses, flats and shops. The kind
  // also chooses the census codes and whether a high street is forced in.
  enum Kind { Town, City, Rural, LargeUsers } kind;
  // One street per postcode, indexed by the postcode's position in the sector.
  std::vector<StreetName> streets;
  // Cycled by postcode position: the third postcode of a City sector (index 2) gets "3A".
  std::vector<std::string> censusCodes;
};

// Fields common to every address at one postcode and locality. generate and locationData fill
// them, and emit copies them into each address row.
struct Location {
  std::string postcode;
  // Starts at 1. emit writes locality 1 as an empty cell and 2 or 3 as digits.
  int locality = 1;
  bool largeUser = false;
  std::string depstreet, street, dbldeploc, deploc, welshStreet, welshDepstreet, welshDeploc;
  // east and north stay 0, and lat and lon stay empty, when the sector has no grid reference.
  long east = 0, north = 0;
  std::string lat, lon;
  std::string ward, wardname;
  std::string census;
  // Zero means not set: emit writes it as an empty cell.
  int occupancy = 0, addresstype = 0;
  std::string soalower, soamiddle, wardcode9, constituency9, authority9, pct9, eer9;
};

// One delivery point. Every field left empty or zero becomes an empty cell in emit.
struct Address {
  std::string pobox, organisation, department, subbuilding, building;
  // number 0 means the address is unnumbered. households 0, as for most shops, is written as an
  // empty cell.
  int number = 0, households = 0;
  std::string mailcode, udprn, justbuilt, alias1, alias2, alias3;
  std::string welshOrganisation, welshBuilding, welshSubbuilding, welshDepartment;
};

// Forty first halves for invented street names and for alias names. Together with a type list they
// bound how many distinct streets inventStreets can make.
const std::vector<std::string> kFirstWords = {
    "ASH",      "BEECH",    "ALDER",    "MEADOW",   "ORCHARD",  "BROOK",    "HAWTHORN", "ELM",
    "LARCH",    "ROWAN",    "WILLOW",   "HOLLY",    "CHESTNUT", "SYCAMORE", "FERN",     "HEATHER",
    "CEDAR",    "MAPLE",    "LINDEN",   "POPLAR",   "JUNIPER",  "BRACKEN",  "THISTLE",  "CLOVER",
    "FOXGLOVE", "LAVENDER", "PRIMROSE", "BLUEBELL", "SORREL",   "TANSY",    "YARROW",   "MALLOW",
    "TEASEL",   "CAMPION",  "KESTREL",  "HERON",    "PLOVER",   "LAPWING",  "OTTER",    "BADGER"};
// Joined to a first word: 40 first words times these 24 types allow 960 distinct English street
// names.
const std::vector<std::string> kStreetTypes = {
    "ROAD",  "STREET", "LANE",  "AVENUE", "CLOSE", "DRIVE", "COURT", "CRESCENT", "WAY",
    "PLACE", "TERRACE", "GARDENS", "GROVE", "HILL", "WALK", "PARK", "GREEN", "VIEW",
    "SQUARE", "RISE", "ROW", "MEWS", "CROFT", "FOLD"};
// House names in England and the islands. Alias names in every country also draw from this list.
const std::vector<std::string> kHouseNames = {
    "ROSE COTTAGE", "THE OLD MILL", "HILLCREST", "WILLOW BANK", "THE LINDENS", "STONEYCROFT",
    "MEADOWSIDE", "THE GABLES", "FERNLEIGH", "HOLLY LODGE", "ORCHARD HOUSE", "BROOKSIDE",
    "THE BARN", "KESTREL HOUSE", "SUNNYMEAD", "LARKRISE", "THE OLD FORGE", "GREYSTONES"};
// House names in Wales: some English ones carry a Welsh name as well.
const std::vector<StreetName> kWelshHouseNames = {
    {"BRYN HYFRYD", ""},  {"TY GWYN", ""},         {"SCHOOL HOUSE", "TY'R YSGOL"},
    {"HAFOD", ""},        {"THE OLD MILL", "YR HEN FELIN"}, {"CHAPEL HOUSE", "TY CAPEL"},
    {"RIVERSIDE", "GLAN YR AFON"}, {"THE ORCHARD", "Y BERLLAN"}, {"MAES Y COED", ""}};
// Used for Scottish house names. Country houses take them by position, so the six names repeat
// after six addresses.
const std::vector<std::string> kScottishHouseNames = {"GLENVIEW", "BRAEHEAD", "LOCHSIDE",
                                                      "CRAIGMORE", "BURNSIDE", "HILLHEAD"};
// Shop and office names. smallUserAddresses takes them by a rotating index, not at random, so
// neighbouring shops and sectors get different names.
const std::vector<std::string> kShops = {
    "HARGREAVES & DAUGHTERS", "PENNINGTON BAKERY", "CASTLEGATE DENTAL PRACTICE",
    "BLUE HERON BOOKS", "NORTHFIELD ACCOUNTANCY", "THE COPPER KETTLE CAFE", "ASHDOWN OPTICIANS",
    "KESTREL INSURANCE SERVICES", "MARLOW & FINCH SOLICITORS", "GREENLEAF PHARMACY",
    "BRIGHTWATER FLORISTS", "OAKAPPLE TOYS", "TWO RIVERS HARDWARE", "LANTERN HOUSE GALLERY",
    "SILVERDALE TRAVEL", "MORTIMER & VANE ESTATE AGENTS", "FIRTH CYCLES", "QUILL STATIONERS"};
// Office buildings for some shop and office addresses and for some large users.
const std::vector<std::string> kOfficeBuildings = {
    "MERIDIAN HOUSE", "CORN EXCHANGE CHAMBERS", "CANAL WHARF", "ALBION BUILDINGS",
    "TELFORD HOUSE", "LOCKSIDE STUDIOS", "BRUNEL POINT", "FOUNDRY YARD"};
// Flat buildings. The postcode's position in the sector chooses one, so all flats at a postcode
// share it.
const std::vector<std::string> kFlatBuildings = {
    "ASH COURT", "RIVERSIDE HOUSE", "CEDAR LODGE", "THE MALTINGS", "WHARF APARTMENTS",
    "VICTORIA MANSIONS", "HERON QUAY", "PARKVIEW HOUSE", "SANDSTONE COURT"};
// Large-user organisations, handed out in turn by a counter that runs across all sectors.
const std::vector<std::string> kLargeUsers = {
    "NORTHERN MUTUAL ASSURANCE", "PENNINE WATER SERVICES", "CALDER VALLEY BUILDING SOCIETY",
    "TYNESIDE TELECOM", "HOLLINGWORTH CATALOGUES", "GRANITE CITY ENERGY",
    "IRWELL HOUSING TRUST", "SEVERN LOTTERY OFFICE", "BRIGANTIA PENSIONS",
    "HADRIAN CREDIT CARDS"};
// Departments for large users, drawn at random.
const std::vector<std::string> kDepartments = {
    "CUSTOMER SERVICES", "ACCOUNTS PAYABLE", "CLAIMS DEPARTMENT", "MEMBERSHIP OFFICE",
    "RETURNS CENTRE", "PAYROLL", "CORRESPONDENCE UNIT"};

// Welsh streets: English name and Welsh name.
const std::vector<StreetName> kWelshStreets = {
    {"CHURCH ROAD", "HEOL YR EGLWYS"}, {"STATION ROAD", "HEOL YR ORSAF"},
    {"MILL LANE", "LON Y FELIN"},      {"BRIDGE STREET", "STRYD Y BONT"},
    {"CHAPEL STREET", "STRYD Y CAPEL"}, {"HIGH STREET", "STRYD FAWR"},
    {"CASTLE STREET", "STRYD Y CASTELL"}, {"MARKET SQUARE", "SGWAR Y FARCHNAD"},
    {"SCHOOL LANE", "LON YR YSGOL"},   {"RIVER VIEW", "GOLWG YR AFON"},
    {"OAK CLOSE", "CLOS Y DERW"},      {"HILL STREET", "STRYD Y BRYN"},
    {"NEW ROAD", "HEOL NEWYDD"},       {"FIELD LANE", "LON Y CAE"},
    {"MOUNTAIN ROAD", "HEOL Y MYNYDD"}, {"WELL STREET", "STRYD Y FFYNNON"},
    {"SEA VIEW", "GOLWG Y MOR"},       {"GARDEN TERRACE", "TERAS YR ARDD"},
    {"ASHGROVE CLOSE", ""},            {"LANSDOWN PLACE", ""}};

// Draws a first word and a type until n distinct names exist, and drops any name already drawn. n
// must not exceed 40 times the number of types, or the loop never ends; the Scottish list of nine
// types allows 360 names.
std::vector<StreetName> inventStreets(int n, const std::vector<std::string> &types) {
  std::vector<StreetName> out;
  std::set<std::string> seen;
  while (static_cast<int>(out.size()) < n) {
    std::string s = oneOf(kFirstWords) + " " + oneOf(types);
    if (seen.insert(s).second) out.push_back({s, ""});
  }
  return out;
}

// Draws distinct entries of kWelshStreets by index until n are chosen, so n must be at most its 20
// entries. The Welsh sectors here ask for at most nine.
std::vector<StreetName> welshStreets(int n) {
  std::vector<StreetName> out;
  std::set<int> used;
  while (static_cast<int>(out.size()) < n) {
    int i = pick(static_cast<int>(kWelshStreets.size()));
    if (used.insert(i).second) out.push_back(kWelshStreets[static_cast<size_t>(i)]);
  }
  return out;
}

// Leading letter of the nine-character codes. The islands fall to the default and get "", and
// callers test for that to skip those codes.
std::string countryLetter(Country c) {
  switch (c) {
    case Country::England: return "E";
    case Country::Wales: return "W";
    case Country::Scotland: return "S";
    case Country::NorthernIreland: return "N";
    default: return "";
  }
}

// Builds the fixed list of sectors in output order, then adds each sector's streets, mail sort
// code, census codes and district codes. The position in the list sets gSectorNumber and which
// draws each sector uses, so inserting a sector changes the data of every sector after it.
std::vector<SectorSpec> sectors() {
  std::vector<SectorSpec> v;
  // Each country helper appends one SectorSpec and returns a pointer to it, so the caller can set
  // the remaining fields. The pointer is good only until the next helper call, because a later
  // push_back may move the vector's storage.
  auto england = [&](std::string out, char d, std::string town, std::string county,
                     std::string abbr, char src, std::string trad, std::string admin,
                     std::string dial, long e, long n, double lat, double lon, std::string ward,
                     std::vector<std::string> wards, std::string constituency, std::string tv,
                     std::string lauacode, std::string laua, std::string eercode,
                     std::string eername, std::string urc, std::string urn, int pcs,
                     SectorSpec::Kind kind) {
    SectorSpec s;
    s.outward = out; s.digit = d; s.country = Country::England;
    s.town = town; s.county = county; s.countyabbr = abbr; s.countysource = src;
    s.tradcounty = trad; s.admincounty = admin; s.stdcode = dial;
    s.grid = true; s.east = e; s.north = n; s.lat = lat; s.lon = lon;
    s.wardPrefix = ward; s.wards = wards; s.constituency = constituency; s.tvregion = tv;
    s.lauacode = lauacode; s.laua = laua; s.eercode = eercode; s.eername = eername;
    s.urbanruralcode = urc; s.urbanruralname = urn; s.postcodes = pcs; s.kind = kind;
    s.subcountryname = "ENGLAND";
    v.push_back(s);
    return &v.back();
  };
  // Reassigned after each helper call and used only before the next one.
  SectorSpec *s;
  // A City sector with eight postcodes. Its empty lauacode and laua make dccname fall back to the
  // town, giving "LONDON DISTRICT".
  s = england("SW1A", '2', "LONDON", "GREATER LONDON", "", '2', "MIDDLESEX", "GREATER LONDON",
              "020", 530040, 179960, 51.5034, -0.1270, "00BK", {"ABBEY", "PARLIAMENT"},
              "CITIES OF LONDON AND WESTMINSTER", "LONDON", "", "", "07", "LONDON", "A1",
              "URBAN MAJOR CONURBATION", 8, SectorSpec::City);
  s->nhscode = "Q36"; s->nhsname = "LONDON CENTRAL"; s->nhsregioncode = "Y56"; s->nhsregion = "LONDON";
  s->pctcode = "5LC"; s->pctname = "WESTMINSTER PCT"; s->leacode = "213"; s->leaname = "WESTMINSTER";
  s = england("EC1A", '7', "LONDON", "GREATER LONDON", "", '2', "MIDDLESEX", "GREATER LONDON",
              "020", 532010, 181620, 51.5184, -0.0990, "00AA", {"FARRINGDON", "ALDERSGATE"},
              "CITIES OF LONDON AND WESTMINSTER", "LONDON", "00AA", "CITY OF LONDON", "07",
              "LONDON", "A1", "URBAN MAJOR CONURBATION", 7, SectorSpec::City);
  s->nhscode = "Q36"; s->nhsname = "LONDON CENTRAL"; s->nhsregioncode = "Y56"; s->nhsregion = "LONDON";
  s->pctcode = "5C5"; s->pctname = "CITY AND HACKNEY PCT"; s->leacode = "201"; s->leaname = "CITY OF LONDON";
  s = england("E1", '6', "LONDON", "GREATER LONDON", "", '2', "MIDDLESEX", "GREATER LONDON",
              "020", 533810, 181730, 51.5190, -0.0720, "00BG", {"SPITALFIELDS", "WHITECHAPEL"},
              "BETHNAL GREEN AND BOW", "LONDON", "", "", "07", "LONDON", "A1",
              "URBAN MAJOR CONURBATION", 9, SectorSpec::City);
  s->nhscode = "Q36"; s->nhsname = "LONDON EAST"; s->nhsregioncode = "Y56"; s->nhsregion = "LONDON";
  s->pctcode = "5C4"; s->pctname = "TOWER HAMLETS PCT"; s->leacode = "211"; s->leaname = "TOWER HAMLETS";
  s = england("W1D", '3', "LONDON", "GREATER LONDON", "", '2', "MIDDLESEX", "GREATER LONDON",
              "020", 529710, 181020, 51.5131, -0.1320, "00BK", {"WEST END", "SOHO"},
              "CITIES OF LONDON AND WESTMINSTER", "LONDON", "00BK", "WESTMINSTER", "07",
              "LONDON", "A1", "URBAN MAJOR CONURBATION", 8, SectorSpec::City);
  s->nhscode = "Q36"; s->nhsname = "LONDON CENTRAL"; s->nhsregioncode = "Y56"; s->nhsregion = "LONDON";
  s->pctcode = "5LC"; s->pctname = "WESTMINSTER PCT"; s->leacode = "213"; s->leaname = "WESTMINSTER";
  s = england("N1", '9', "LONDON", "GREATER LONDON", "", '2', "MIDDLESEX", "GREATER LONDON",
              "020", 530290, 183480, 51.5350, -0.1230, "00AU", {"CALEDONIAN", "BARNSBURY"},
              "ISLINGTON SOUTH AND FINSBURY", "LONDON", "", "", "07", "LONDON", "A1",
              "URBAN MAJOR CONURBATION", 8, SectorSpec::Town);
  s->nhscode = "Q36"; s->nhsname = "LONDON NORTH"; s->nhsregioncode = "Y56"; s->nhsregion = "LONDON";
  s->pctcode = "5K7"; s->pctname = "ISLINGTON PCT"; s->leacode = "206"; s->leaname = "ISLINGTON";
  s = england("M1", '4', "MANCHESTER", "LANCASHIRE", "LANCS", '0', "LANCASHIRE",
              "GREATER MANCHESTER", "0161", 384310, 397870, 53.4794, -2.2360, "00BN",
              {"CITY CENTRE", "PICCADILLY"}, "MANCHESTER CENTRAL", "GRANADA", "", "", "02",
              "NORTH WEST", "A1", "URBAN MAJOR CONURBATION", 9, SectorSpec::City);
  s->nhscode = "Q31"; s->nhsname = "GREATER MANCHESTER"; s->nhsregioncode = "Y54"; s->nhsregion = "NORTH OF ENGLAND";
  s->pctcode = "5NT"; s->pctname = "MANCHESTER PCT"; s->leacode = "352"; s->leaname = "MANCHESTER";
  // A LargeUsers sector: each of its six postcodes becomes one large-user address with occupancy 1
  // and address type 6.
  s = england("M60", '2', "MANCHESTER", "LANCASHIRE", "LANCS", '0', "LANCASHIRE",
              "GREATER MANCHESTER", "0161", 384900, 398300, 53.4833, -2.2271, "00BN",
              {"CITY CENTRE"}, "MANCHESTER CENTRAL", "GRANADA", "", "", "02", "NORTH WEST",
              "A1", "URBAN MAJOR CONURBATION", 6, SectorSpec::LargeUsers);
  s->nhscode = "Q31"; s->nhsname = "GREATER MANCHESTER"; s->nhsregioncode = "Y54"; s->nhsregion = "NORTH OF ENGLAND";
  s->pctcode = "5NT"; s->pctname = "MANCHESTER PCT"; s->leacode = "352"; s->leaname = "MANCHESTER";
  s = england("B15", '2', "BIRMINGHAM", "WEST MIDLANDS", "W MIDLANDS", '0', "WARWICKSHIRE",
              "WEST MIDLANDS", "0121", 405890, 285720, 52.4660, -1.9140, "00CN",
              {"EDGBASTON", "LADYWOOD"}, "BIRMINGHAM EDGBASTON", "CENTRAL", "", "", "05",
              "WEST MIDLANDS", "A1", "URBAN MAJOR CONURBATION", 10, SectorSpec::Town);
  s->nhscode = "Q27"; s->nhsname = "BIRMINGHAM AND BLACK COUNTRY"; s->nhsregioncode = "Y55"; s->nhsregion = "MIDLANDS AND EAST OF ENGLAND";
  s->pctcode = "5PG"; s->pctname = "BIRMINGHAM EAST AND NORTH PCT"; s->leacode = "330"; s->leaname = "BIRMINGHAM";
  s = england("LS1", '4', "LEEDS", "WEST YORKSHIRE", "W YORKSHIRE", '0', "YORKSHIRE",
              "WEST YORKSHIRE", "0113", 430020, 433710, 53.7970, -1.5470, "00DA",
              {"CITY AND HUNSLET", "HYDE PARK"}, "LEEDS CENTRAL", "YORKSHIRE", "00DA", "LEEDS",
              "03", "YORKSHIRE AND THE HUMBER", "A1", "URBAN MAJOR CONURBATION", 8,
              SectorSpec::City);
  s->nhscode = "Q32"; s->nhsname = "WEST YORKSHIRE"; s->nhsregioncode = "Y54"; s->nhsregion = "NORTH OF ENGLAND";
  s->pctcode = "5N1"; s->pctname = "LEEDS PCT"; s->leacode = "383"; s->leaname = "LEEDS";
  s = england("BS1", '5', "BRISTOL", "AVON", "", '0', "GLOUCESTERSHIRE", "CITY OF BRISTOL",
              "0117", 358910, 172830, 51.4530, -2.5920, "00HB", {"CABOT", "LAWRENCE HILL"},
              "BRISTOL WEST", "WEST", "", "", "09", "SOUTH WEST", "C1", "URBAN CITY AND TOWN",
              9, SectorSpec::Town);
  s->nhscode = "Q38"; s->nhsname = "AVON GLOUCESTERSHIRE AND WILTSHIRE"; s->nhsregioncode = "Y58"; s->nhsregion = "SOUTH OF ENGLAND";
  s->pctcode = "5QJ"; s->pctname = "BRISTOL PCT"; s->leacode = "801"; s->leaname = "BRISTOL";
  s = england("YO1", '7', "YORK", "NORTH YORKSHIRE", "N YORKSHIRE", '0', "YORKSHIRE",
              "CITY OF YORK", "01904", 460310, 451920, 53.9590, -1.0810, "00FF",
              {"GUILDHALL", "MICKLEGATE"}, "YORK CENTRAL", "YORKSHIRE", "00FF", "YORK", "03",
              "YORKSHIRE AND THE HUMBER", "C1", "URBAN CITY AND TOWN", 8, SectorSpec::Town);
  s->nhscode = "Q50"; s->nhsname = "NORTH YORKSHIRE AND HUMBER"; s->nhsregioncode = "Y54"; s->nhsregion = "NORTH OF ENGLAND";
  s->pctcode = "5NV"; s->pctname = "NORTH YORKSHIRE AND YORK PCT"; s->leacode = "816"; s->leaname = "YORK";
  // A Rural sector. Its second, fifth and every third postcode after that are shared by two or
  // three localities.
  s = england("YO62", '5', "YORK", "NORTH YORKSHIRE", "N YORKSHIRE", '0', "YORKSHIRE",
              "NORTH YORKSHIRE", "01439", 461200, 483700, 54.2440, -1.0610, "36UF",
              {"HELMSLEY", "KIRKBYMOORSIDE"}, "THIRSK AND MALTON", "YORKSHIRE", "", "", "03",
              "YORKSHIRE AND THE HUMBER", "E1", "RURAL VILLAGE", 7, SectorSpec::Rural);
  // Four named places. The dependent locality of postcode i at locality li is deplocs[(i + li - 1)
  // % 4], unless the postcode is shared by several localities.
  s->deplocs = {"HAROME", "NUNNINGTON", "SPROXTON", "BECKSIDE"};
  s->nhscode = "Q50"; s->nhsname = "NORTH YORKSHIRE AND HUMBER"; s->nhsregioncode = "Y54"; s->nhsregion = "NORTH OF ENGLAND";
  s->pctcode = "5NV"; s->pctname = "NORTH YORKSHIRE AND YORK PCT"; s->leacode = "815"; s->leaname = "NORTH YORKSHIRE";
  s = england("OX1", '2', "OXFORD", "OXFORDSHIRE", "OXON", '0', "OXFORDSHIRE", "OXFORDSHIRE",
              "01865", 451290, 206180, 51.7520, -1.2590, "38UC", {"CARFAX", "HOLYWELL"},
              "OXFORD EAST", "CENTRAL", "", "", "08", "SOUTH EAST", "C1",
              "URBAN CITY AND TOWN", 7, SectorSpec::Town);
  s->nhscode = "Q39"; s->nhsname = "THAMES VALLEY"; s->nhsregioncode = "Y58"; s->nhsregion = "SOUTH OF ENGLAND";
  s->pctcode = "5QC"; s->pctname = "OXFORDSHIRE PCT"; s->leacode = "931"; s->leaname = "OXFORDSHIRE";
  s = england("CB2", '1', "CAMBRIDGE", "CAMBRIDGESHIRE", "CAMBS", '0', "CAMBRIDGESHIRE",
              "CAMBRIDGESHIRE", "01223", 545010, 258190, 52.2030, 0.1190, "12UB",
              {"MARKET", "NEWNHAM"}, "CAMBRIDGE", "ANGLIA", "12UB", "CAMBRIDGE", "06", "EASTERN",
              "C1", "URBAN CITY AND TOWN", 7, SectorSpec::Town);
  s->nhscode = "Q35"; s->nhsname = "EAST ANGLIA"; s->nhsregioncode = "Y55"; s->nhsregion = "MIDLANDS AND EAST OF ENGLAND";
  s->pctcode = "5PP"; s->pctname = "CAMBRIDGESHIRE PCT"; s->leacode = "873"; s->leaname = "CAMBRIDGESHIRE";
  s = england("DH1", '3', "DURHAM", "COUNTY DURHAM", "CO DURHAM", '0', "DURHAM", "COUNTY DURHAM",
              "0191", 427310, 542280, 54.7750, -1.5760, "20UE", {"ELVET", "NEVILLE'S CROSS"},
              "CITY OF DURHAM", "TYNE TEES", "", "", "01", "NORTH EAST", "C1",
              "URBAN CITY AND TOWN", 7, SectorSpec::Town);
  s->nhscode = "Q49"; s->nhsname = "CUMBRIA NORTHUMBERLAND TYNE AND WEAR"; s->nhsregioncode = "Y54"; s->nhsregion = "NORTH OF ENGLAND";
  s->pctcode = "5ND"; s->pctname = "COUNTY DURHAM PCT"; s->leacode = "840"; s->leaname = "DURHAM";
  s = england("TR18", '4', "PENZANCE", "CORNWALL", "", '0', "CORNWALL", "CORNWALL", "01736",
              147610, 30240, 50.1180, -5.5370, "15UF", {"PENZANCE CENTRAL", "NEWLYN"},
              "ST IVES", "WESTCOUNTRY", "", "", "09", "SOUTH WEST", "D1",
              "RURAL TOWN AND FRINGE", 7, SectorSpec::Rural);
  // The empty first entry gives some postcodes no dependent locality. Shared postcodes skip it and
  // use HEAMOOR and GULVAL in turn.
  s->deplocs = {"", "HEAMOOR", "GULVAL"};
  s->nhscode = "Q59"; s->nhsname = "DEVON CORNWALL AND ISLES OF SCILLY"; s->nhsregioncode = "Y58"; s->nhsregion = "SOUTH OF ENGLAND";
  s->pctcode = "5QT"; s->pctname = "CORNWALL AND ISLES OF SCILLY PCT"; s->leacode = "908"; s->leaname = "CORNWALL";
  // A second LargeUsers sector; the counter of large users carries on from M60.
  s = england("NE98", '1', "NEWCASTLE UPON TYNE", "TYNE AND WEAR", "TYNE & WEAR", '0',
              "NORTHUMBERLAND", "TYNE AND WEAR", "0191", 424800, 564300, 54.9730, -1.6140,
              "00CJ", {"WESTGATE"}, "NEWCASTLE UPON TYNE CENTRAL", "TYNE TEES", "", "", "01",
              "NORTH EAST", "A1", "URBAN MAJOR CONURBATION", 7, SectorSpec::LargeUsers);
  s->nhscode = "Q49"; s->nhsname = "CUMBRIA NORTHUMBERLAND TYNE AND WEAR"; s->nhsregioncode = "Y54"; s->nhsregion = "NORTH OF ENGLAND";
  s->pctcode = "5D7"; s->pctname = "NEWCASTLE PCT"; s->leacode = "391"; s->leaname = "NEWCASTLE UPON TYNE";

  // Welsh sectors take tradcounty from the county and admincounty from laua, with fixed TV,
  // electoral and health regions. Their Welsh town and county names reach the output only through
  // the Welsh columns of emit.
  auto wales = [&](std::string out, char d, std::string town, std::string wtown,
                   std::string county, std::string wcounty, std::string dial, long e, long n,
                   double lat, double lon, std::string ward, std::vector<std::string> wards,
                   std::string constituency, std::string lauacode, std::string laua,
                   std::string urc, std::string urn, int pcs, SectorSpec::Kind kind) {
    SectorSpec s;
    s.outward = out; s.digit = d; s.country = Country::Wales;
    s.town = town; s.welshTown = wtown; s.county = county; s.welshCounty = wcounty;
    s.countysource = '0'; s.tradcounty = county; s.admincounty = laua; s.stdcode = dial;
    s.grid = true; s.east = e; s.north = n; s.lat = lat; s.lon = lon;
    s.wardPrefix = ward; s.wards = wards; s.constituency = constituency; s.tvregion = "WALES";
    s.lauacode = lauacode; s.laua = laua; s.eercode = "10"; s.eername = "WALES";
    s.urbanruralcode = urc; s.urbanruralname = urn; s.postcodes = pcs; s.kind = kind;
    s.subcountryname = "WALES"; s.nhsregioncode = "Y60"; s.nhsregion = "WALES";
    v.push_back(s);
    return &v.back();
  };
  s = wales("CF10", '1', "CARDIFF", "CAERDYDD", "SOUTH GLAMORGAN", "DE MORGANNWG", "029", 318290,
            176400, 51.4810, -3.1790, "00PT", {"CATHAYS", "CASTLE"}, "CARDIFF CENTRAL", "00PT",
            "CARDIFF", "C1", "URBAN CITY AND TOWN", 9, SectorSpec::City);
  s->nhscode = "7A4"; s->nhsname = "CARDIFF AND VALE"; s->pctcode = "6A8"; s->pctname = "CARDIFF LHB";
  s->leacode = "681"; s->leaname = "CARDIFF";
  // A second sector in the same outward code. In generate its sixth postcode (index 5) becomes a
  // large user with Welsh names.
  s = wales("CF10", '3', "CARDIFF", "CAERDYDD", "SOUTH GLAMORGAN", "DE MORGANNWG", "029", 318700,
            175600, 51.4739, -3.1730, "00PT", {"BUTETOWN", "GRANGETOWN"}, "CARDIFF SOUTH AND PENARTH",
            "00PT", "CARDIFF", "C1", "URBAN CITY AND TOWN", 8, SectorSpec::Town);
  s->nhscode = "7A4"; s->nhsname = "CARDIFF AND VALE"; s->pctcode = "6A8"; s->pctname = "CARDIFF LHB";
  s->leacode = "681"; s->leaname = "CARDIFF";
  s = wales("SA1", '1', "SWANSEA", "ABERTAWE", "WEST GLAMORGAN", "GORLLEWIN MORGANNWG", "01792",
            265710, 192920, 51.6190, -3.9430, "00NX", {"CASTLE", "ST THOMAS"}, "SWANSEA EAST",
            "00NX", "SWANSEA", "C1", "URBAN CITY AND TOWN", 8, SectorSpec::Town);
  s->nhscode = "7A3"; s->nhsname = "SWANSEA BAY"; s->pctcode = "6A6"; s->pctname = "SWANSEA LHB";
  s->leacode = "670"; s->leaname = "SWANSEA";
  // No Welsh town or county name, so those cells stay empty for this sector.
  s = wales("SY23", '1', "ABERYSTWYTH", "", "DYFED", "", "01970", 258600, 281700, 52.4150,
            -4.0830, "00NQ", {"ABERYSTWYTH CENTRAL", "LLANBADARN FAWR"}, "CEREDIGION", "00NQ",
            "CEREDIGION", "D1", "RURAL TOWN AND FRINGE", 8, SectorSpec::Rural);
  s->deplocs = {"", "LLANBADARN FAWR", "PENPARCAU"};
  s->nhscode = "7A2"; s->nhsname = "HYWEL DDA"; s->pctcode = "6A3"; s->pctname = "CEREDIGION LHB";
  s->leacode = "667"; s->leaname = "CEREDIGION";
  s = wales("LL57", '2', "BANGOR", "", "GWYNEDD", "", "01248", 258000, 372200, 53.2270, -4.1290,
            "00NC", {"MENAI", "GARTH"}, "ARFON", "00NC", "GWYNEDD", "C1", "URBAN CITY AND TOWN",
            7, SectorSpec::Town);
  s->nhscode = "7A1"; s->nhsname = "BETSI CADWALADR"; s->pctcode = "6A1"; s->pctname = "GWYNEDD LHB";
  s->leacode = "661"; s->leaname = "GWYNEDD";
  s = wales("NP20", '1', "NEWPORT", "CASNEWYDD", "GWENT", "GWENT", "01633", 331200, 188100,
            51.5880, -2.9970, "00PR", {"STOW HILL", "ALLT-YR-YN"}, "NEWPORT WEST", "00PR",
            "NEWPORT", "C1", "URBAN CITY AND TOWN", 7, SectorSpec::Town);
  s->nhscode = "7A6"; s->nhsname = "ANEURIN BEVAN"; s->pctcode = "6A9"; s->pctname = "NEWPORT LHB";
  s->leacode = "680"; s->leaname = "NEWPORT";

  // Scottish sectors get their own street types in the loop below. countysource shows whether a
  // county is given.
  auto scotland = [&](std::string out, char d, std::string town, std::string county,
                      std::string dial, long e, long n, double lat, double lon, std::string ward,
                      std::vector<std::string> wards, std::string constituency, std::string tv,
                      std::string lauacode, std::string laua, std::string urc, std::string urn,
                      int pcs, SectorSpec::Kind kind) {
    SectorSpec s;
    s.outward = out; s.digit = d; s.country = Country::Scotland;
    s.town = town; s.county = county; s.countysource = county.empty() ? '0' : '1';
    s.tradcounty = county; s.admincounty = laua; s.stdcode = dial;
    s.grid = true; s.east = e; s.north = n; s.lat = lat; s.lon = lon;
    s.wardPrefix = ward; s.wards = wards; s.constituency = constituency; s.tvregion = tv;
    s.lauacode = lauacode; s.laua = laua; s.eercode = "11"; s.eername = "SCOTLAND";
    s.urbanruralcode = urc; s.urbanruralname = urn; s.postcodes = pcs; s.kind = kind;
    s.subcountryname = "SCOTLAND"; s.nhsregioncode = "Y61"; s.nhsregion = "SCOTLAND";
    v.push_back(s);
    return &v.back();
  };
  s = scotland("EH1", '2', "EDINBURGH", "MIDLOTHIAN", "0131", 325710, 673580, 55.9490, -3.1930,
               "00QP", {"CITY CENTRE", "OLD TOWN"}, "EDINBURGH EAST", "STV CENTRAL", "00QP",
               "CITY OF EDINBURGH", "1", "LARGE URBAN AREAS", 9, SectorSpec::City);
  s->nhscode = "S08"; s->nhsname = "LOTHIAN"; s->pctcode = "S03"; s->pctname = "EDINBURGH CHP";
  s->leacode = "230"; s->leaname = "EDINBURGH";
  s = scotland("G2", '4', "GLASGOW", "LANARKSHIRE", "0141", 258810, 665420, 55.8610, -4.2550,
               "00QS", {"ANDERSTON", "CITY"}, "GLASGOW CENTRAL", "STV CENTRAL", "", "", "1",
               "LARGE URBAN AREAS", 8, SectorSpec::City);
  s->nhscode = "S07"; s->nhsname = "GREATER GLASGOW AND CLYDE"; s->pctcode = "S05"; s->pctname = "GLASGOW CITY CHP";
  s->leacode = "260"; s->leaname = "GLASGOW";
  s = scotland("AB10", '1', "ABERDEEN", "ABERDEENSHIRE", "01224", 393920, 806020, 57.1450,
               -2.0990, "00QA", {"MIDSTOCKET", "HAZLEHEAD"}, "ABERDEEN SOUTH", "STV NORTH",
               "00QA", "ABERDEEN CITY", "2", "OTHER URBAN AREAS", 7, SectorSpec::Town);
  s->nhscode = "S02"; s->nhsname = "GRAMPIAN"; s->pctcode = "S01"; s->pctname = "ABERDEEN CITY CHP";
  s->leacode = "100"; s->leaname = "ABERDEEN CITY";
  s = scotland("IV2", '3', "INVERNESS", "INVERNESS-SHIRE", "01463", 266810, 844910, 57.4770,
               -4.2240, "00QT", {"CROWN", "MILLBURN"}, "INVERNESS NAIRN BADENOCH AND STRATHSPEY",
               "STV NORTH", "", "", "3", "ACCESSIBLE SMALL TOWNS", 7, SectorSpec::Town);
  s->nhscode = "S04"; s->nhsname = "HIGHLAND"; s->pctcode = "S04"; s->pctname = "HIGHLAND CHP";
  s->leacode = "270"; s->leaname = "HIGHLAND";
  // Empty county, so countysource becomes '0' and the county cells stay empty.
  s = scotland("ZE1", '0', "SHETLAND", "", "01595", 447710, 1141320, 60.1550, -1.1450, "00RD",
               {"LERWICK NORTH", "LERWICK SOUTH"}, "ORKNEY AND SHETLAND", "STV NORTH", "00RD",
               "SHETLAND ISLANDS", "6", "REMOTE RURAL", 6, SectorSpec::Rural);
  // LERWICK appears twice, so a postcode whose index sum gives 0 or 1 gets LERWICK and one that
  // gives 2 gets BRESSAY. A shared postcode drops the repeat and alternates LERWICK and BRESSAY.
  s->deplocs = {"LERWICK", "LERWICK", "BRESSAY"};
  s->nhscode = "S11"; s->nhsname = "SHETLAND"; s->pctcode = "S11"; s->pctname = "SHETLAND CHP";
  s->leacode = "330"; s->leaname = "SHETLAND ISLANDS";

  // Northern Irish sectors share the dialling code, regions and urban-rural fields. The health,
  // primary-care and education names follow the ward prefix: "95ZA" gives the Belfast set and any
  // other prefix the western set. Each one starts as a Town.
  auto ulster = [&](std::string out, char d, std::string town, std::string county,
                    std::string abbr, long e, long n, double lat, double lon, std::string ward,
                    std::vector<std::string> wards, std::string constituency,
                    std::string lauacode, std::string laua, int pcs) {
    SectorSpec s;
    s.outward = out; s.digit = d; s.country = Country::NorthernIreland;
    s.town = town; s.county = county; s.countyabbr = abbr; s.countysource = '0';
    s.tradcounty = county; s.admincounty = laua; s.stdcode = "028";
    s.grid = true; s.east = e; s.north = n; s.lat = lat; s.lon = lon;
    s.wardPrefix = ward; s.wards = wards; s.constituency = constituency; s.tvregion = "UTV";
    s.lauacode = lauacode; s.laua = laua; s.eercode = "12"; s.eername = "NORTHERN IRELAND";
    s.urbanruralcode = "A"; s.urbanruralname = "URBAN"; s.postcodes = pcs; s.kind = SectorSpec::Town;
    s.subcountryname = "NORTHERN IRELAND"; s.nhsregioncode = "Y62"; s.nhsregion = "NORTHERN IRELAND";
    s.nhscode = "ZB1"; s.nhsname = ward == "95ZA" ? "BELFAST HSC TRUST" : "WESTERN HSC TRUST";
    s.pctcode = "ZC1"; s.pctname = ward == "95ZA" ? "BELFAST LCG" : "WESTERN LCG";
    s.leacode = ward == "95ZA" ? "951" : "955";
    s.leaname = ward == "95ZA" ? "BELFAST EDUCATION AND LIBRARY BOARD" : "WESTERN EDUCATION AND LIBRARY BOARD";
    v.push_back(s);
    return &v.back();
  };
  // The returned pointer is kept only to make BT1 a City. In generate, its seventh postcode (index
  // 6) becomes a large user.
  s = ulster("BT1", '5', "BELFAST", "COUNTY ANTRIM", "CO ANTRIM", 333910, 374210, 54.5970,
             -5.9300, "95ZA", {"DUNCAIRN", "SHANKILL"}, "BELFAST NORTH", "", "", 8);
  s->kind = SectorSpec::City;
  // The pointers from these two calls are not kept, so both sectors stay Town.
  ulster("BT7", '1', "BELFAST", "COUNTY ANTRIM", "CO ANTRIM", 334020, 372480, 54.5810, -5.9290,
         "95ZA", {"BOTANIC", "STRANMILLIS"}, "BELFAST SOUTH", "95Z", "BELFAST", 8);
  ulster("BT48", '6', "LONDONDERRY", "COUNTY LONDONDERRY", "CO LONDONDERRY", 243010, 416520,
         54.9970, -7.3090, "95AB", {"ROSEMOUNT", "CREGGAN"}, "FOYLE", "95A", "LONDONDERRY", 8);

  // Island sectors have no grid reference, wards, county or area codes. Each gets seven postcodes
  // and one dependent locality on all of them. The Isle of Man gets a different TV region from the
  // Channel Islands.
  auto island = [&](std::string out, char d, Country c, std::string town,
                    std::vector<std::string> deplocs, std::string dial, std::string sub) {
    SectorSpec s;
    s.outward = out; s.digit = d; s.country = c;
    s.town = town; s.countysource = '0'; s.stdcode = dial;
    s.grid = false; s.east = 0; s.north = 0; s.lat = 0; s.lon = 0;
    s.deplocs = deplocs; s.tvregion = c == Country::IsleOfMan ? "BORDER" : "CHANNEL";
    s.postcodes = 7; s.kind = SectorSpec::Town; s.subcountryname = sub;
    v.push_back(s);
    return &v.back();
  };
  island("GY1", '1', Country::Guernsey, "GUERNSEY", {"ST PETER PORT"}, "01481", "CHANNEL ISLANDS");
  island("JE2", '3', Country::Jersey, "JERSEY", {"ST HELIER"}, "01534", "CHANNEL ISLANDS");
  // The Isle of Man gets a grid reference afterwards, so its postcodes get coordinates and are
  // added to the one-metre list.
  s = island("IM1", '2', Country::IsleOfMan, "ISLE OF MAN", {"DOUGLAS"}, "01624", "ISLE OF MAN");
  s->grid = true; s->east = 237920; s->north = 475780; s->lat = 54.1500; s->lon = -4.4820;

  // Streets, census codes and the other per-sector data.
  int mailsortBase = 10000;
  for (SectorSpec &sp : v) {
    // Each sector's mail sort code steps by 1377 from 10000, taken modulo 100000: the first sector
    // gets 11377 and the second 12754.
    mailsortBase += 1377;
    sp.mailsort = num(mailsortBase % 100000);
    // One street per postcode, so generate can index streets by the postcode's position.
    int streets = sp.postcodes;
    if (sp.country == Country::Wales) {
      sp.streets = welshStreets(streets);
    } else if (sp.country == Country::Scotland) {
      sp.streets = inventStreets(streets, {"STREET", "ROAD", "WYND", "BRAE", "LOAN", "TERRACE",
                                           "PLACE", "GARDENS", "CRESCENT"});
    } else {
      sp.streets = inventStreets(streets, kStreetTypes);
    }
    if (sp.kind == SectorSpec::City || sp.kind == SectorSpec::Town) {
      // Every town has a high street among its streets.
      bool high = false;
      for (const StreetName &st : sp.streets) high = high || st.english == "HIGH STREET";
      // Outside Wales, invented names never start with HIGH, so overwriting street 0 leaves
      // exactly one HIGH STREET. Welsh sectors keep their draw, which may include HIGH STREET or
      // MARKET SQUARE; both make shop postcodes in generate.
      if (!high && sp.country != Country::Wales) sp.streets[0] = {"HIGH STREET", ""};
    }
    // Each code here has a row in the [census] table that main prints.
    if (sp.kind == SectorSpec::City) sp.censusCodes = {"2A", "2B", "3A", "4B"};
    else if (sp.kind == SectorSpec::Rural) sp.censusCodes = {"1A", "1B", "5A"};
    else if (sp.kind == SectorSpec::LargeUsers) sp.censusCodes = {"3B"};
    else sp.censusCodes = {"1B", "2A", "3A", "4A", "5B"};
    // Only sectors with a country letter get the health code, the district code and the district
    // name. Because pick runs only for them, the island sectors draw nothing at this step.
    std::string cl = countryLetter(sp.country);
    if (!cl.empty()) {
      // England gets its own fixed code; the other letters get the letter plus "19000001".
      sp.shacode = cl == "E" ? "E18000007" : cl + "19000001";
      // The letter, "10000" and a drawn 100..899: England with 437 gives "E10000437".
      sp.dcccode = cl + "10000" + num(100 + pick(800));
      sp.dccname = sp.laua.empty() ? sp.town + " DISTRICT" : sp.laua;
    }
  }
  return v;
}

// Maps 0..399 to two letters, the /20 letter first: 45 gives index 2 and then index 5, "DG".
// Callers keep to 0..399, because 400 or more would read past the 20 letters.
std::string unitLettersOf(int unit) {
  std::string s;
  s += kUnitLetters[unit / 20];
  s += kUnitLetters[unit % 20];
  return s;
}

// Maps 0..59 to a digit '1' to '3' and a letter: 27 gives '1' + 1 = '2' and letter index 7 'J', so
// "2J".
std::string mailcodeOf(int v) {
  std::string s;
  s += static_cast<char>('1' + v / 20);
  s += kUnitLetters[v % 20];
  return s;
}

// Header of the [addresses] section. emit fills its cells in the same order, and a static_assert
// there keeps the counts equal, so a new column needs a matching cell at the same place in emit.
const char *kColumns[] = {
    "postcode", "locality", "usertype", "depstreet", "street", "dbldeploc", "deploc", "town",
    "countysource", "county", "countyabbr", "tradcounty", "admincounty", "mailsort", "stdcode",
    "easting", "northing", "latitude", "longitude", "wardcode", "wardname", "nhscode", "nhsname",
    "nhsregioncode", "nhsregion", "constituency", "tvregion", "lauacode", "laua", "censuscode",
    "occupancytype", "addresstype", "pctcode", "pctname", "eercode", "eername",
    "urbanruralcode", "urbanruralname", "leacode", "leaname", "soalower", "soamiddle",
    "wardcode9", "pctcode9", "constituencycode9", "eercode9", "authoritycode9",
    "subcountryname", "shacode", "dcccode", "dccname", "welshdepstreet", "welshstreet",
    "welshdbldeploc", "welshdeploc", "welshtown", "welshcounty", "pobox", "organisation",
    "department", "number", "subbuilding", "building", "mailcode", "households", "udprn",
    "justbuilt", "alias1", "alias2", "alias3", "welshorganisation", "welshdepartment",
    "welshsubbuilding", "welshbuilding"};

// Everything main prints after generate: address rows already joined with tabs, one-metre pairs
// for [grid1m], and the first postcode of each sector.
struct Output {
  std::vector<std::string> rows;
  std::vector<std::pair<std::string, std::string>> grid1m;  // postcode, rest of the row
  std::vector<std::string> postcodesBySector;                // first postcode of each sector
};

// Running delivery-point number. generate resets it at the start of each sector and nextUdprn
// raises it.
long gUdprn = 0;
// Number of the sector being generated, starting at 1. It feeds the nine-character codes, the ward
// codes and the shop rotation, so it must be raised before a sector's postcodes are built.
int gSectorNumber = 0;

// Adds 1 to 37 each time, so within a sector the numbers strictly increase and never repeat.
std::string nextUdprn() {
  gUdprn += 1 + pick(37);
  return num(gUdprn);
}

std::string date() {
  // Years 2015 to 2023, months 1 to 12 and days 1 to 28, so every date exists. Three numbers are
  // drawn, in year, month, day order.
  int y = 2015 + pick(9), m = 1 + pick(12), d = 1 + pick(28);
  char buf[40];
  // Eight digits: 2019, 3, 7 gives "20190307".
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

// Builds one tab-separated row per address: sector fields come from sp, postcode-locality fields
// from loc and the rest from a. Grid cells are empty when the sector has no grid, usertype is "L"
// only for large users, and Welsh street, locality, town and county cells are filled only in Welsh
// sectors. The welshdbldeploc cell is always empty.
void emit(Output &out, const SectorSpec &sp, const Location &loc, const Address &a) {
  const bool welsh = sp.country == Country::Wales;
  std::string e = sp.grid ? num(loc.east) : "";
  std::string n = sp.grid ? num(loc.north) : "";
  std::string cols[] = {
      loc.postcode, loc.locality == 1 ? "" : num(loc.locality), loc.largeUser ? "L" : "",
      loc.depstreet, loc.street, loc.dbldeploc, loc.deploc, sp.town,
      std::string(1, sp.countysource), sp.county, sp.countyabbr, sp.tradcounty, sp.admincounty,
      sp.mailsort, sp.stdcode, e, n, loc.lat, loc.lon, loc.ward, loc.wardname, sp.nhscode,
      sp.nhsname, sp.nhsregioncode, sp.nhsregion, sp.constituency, sp.tvregion, sp.lauacode,
      sp.laua, loc.census, loc.occupancy ? num(loc.occupancy) : "",
      loc.addresstype ? num(loc.addresstype) : "", sp.pctcode, sp.pctname, sp.eercode,
      sp.eername, sp.urbanruralcode, sp.urbanruralname, sp.leacode, sp.leaname, loc.soalower,
      loc.soamiddle, loc.wardcode9, loc.pct9, loc.constituency9, loc.eer9, loc.authority9,
      sp.subcountryname, sp.shacode, sp.dcccode, sp.dccname, welsh ? loc.welshDepstreet : "",
      welsh ? loc.welshStreet : "", "", welsh ? loc.welshDeploc : "", welsh ? sp.welshTown : "",
      welsh ? sp.welshCounty : "", a.pobox, a.organisation, a.department,
      a.number ? num(a.number) : "", a.subbuilding, a.building, a.mailcode,
      a.households ? num(a.households) : "", a.udprn, a.justbuilt, a.alias1, a.alias2, a.alias3,
      a.welshOrganisation, a.welshDepartment, a.welshSubbuilding, a.welshBuilding};
  // One cell per kColumns entry, in the same order. The check runs at compile time, so adding a
  // column without a cell, or a cell without a column, stops the build.
  static_assert(sizeof cols / sizeof cols[0] == sizeof kColumns / sizeof kColumns[0],
                "one cell per column");
  std::string row;
  // count starts at all cells and is cut back past the last non-empty one. A row whose last filled
  // cell is udprn therefore ends at udprn with no trailing tabs.
  size_t count = sizeof cols / sizeof cols[0];
  // Trailing empty cells are left out.
  while (count > 0 && cols[count - 1].empty()) count--;
  for (size_t i = 0; i < count; i++) {
    if (i) row += '\t';
    row += cols[i];
  }
  out.rows.push_back(row);
}

// Houses, flats, shops and offices along one street.
std::vector<Address> smallUserAddresses(const SectorSpec &sp, const Location &loc, int postcode,
                                        int kind, int count) {
  // Makes count addresses of one kind: 0 numbered houses, 1 flats, 2 shops and offices, 3 country
  // houses, 4 new builds, 5 houses in multiple occupation. generate chooses kind and count and
  // sets the locality's occupancy and address type from the same kind. postcode is the postcode's
  // position in its sector.
  std::vector<Address> v;
  // An odd house number from 1 to 39: a draw of 6 makes 13, and numbered houses then run 13, 15,
  // 17 along one side.
  int start = 1 + 2 * pick(20);
  for (int i = 0; i < count; i++) {
    Address a;
    // Keeps the argument within mailcodeOf's 0..59: postcode 3, address 2 gives 23, which is "2E".
    a.mailcode = mailcodeOf((postcode * 7 + i) % 60);
    // Drawn in creation order, so delivery numbers rise through the addresses of each postcode.
    a.udprn = nextUdprn();
    switch (kind) {
      case 0:  // numbered houses, some named too
        a.number = start + 2 * i;
        a.households = 1;
        // About one house in seven also gets a name from its country's list. Welsh names may add a
        // Welsh form.
        if (chance(15)) {
          if (sp.country == Country::Wales) {
            const StreetName &h = oneOf(kWelshHouseNames);
            a.building = h.english;
            a.welshBuilding = h.welsh;
          }
          else if (sp.country == Country::Scotland) a.building = oneOf(kScottishHouseNames);
          else a.building = oneOf(kHouseNames);
        }
        break;
      case 1:  // flats in one building
        // All flats share the street number and a building chosen by position modulo nine:
        // postcode 10 gives index 1. Sub-buildings run "FLAT 1", "FLAT 2" and so on.
        a.number = start;
        a.building = kFlatBuildings[static_cast<size_t>(postcode) % kFlatBuildings.size()];
        a.subbuilding = "FLAT " + num(i + 1);
        a.households = 1;
        break;
      case 2: {  // shops and offices
        // Shops are numbered one after another, not on one side only.
        a.number = start + i;
        // For sector 2, postcode 0, address 1 the index is (10 + 0 + 1) % 18 = 11.
        a.organisation = kShops[static_cast<size_t>(gSectorNumber * 5 + postcode * 3 + i) % kShops.size()];
        if (chance(30)) {
          a.building = oneOf(kOfficeBuildings);
          // The nested chance calls draw one or two more numbers depending on the first result,
          // and a unit draws another for its digit. This changes how many draws the address uses.
          a.subbuilding = chance(50) ? "UNIT " + num(1 + pick(9)) : (chance(50) ? "FIRST FLOOR" : "GROUND FLOOR");
        }
        if (chance(20)) a.department = chance(50) ? "ACCOUNTS" : "SALES OFFICE";
        // Most shops have no households; about one in five has one.
        a.households = chance(20) ? 1 : 0;
        break;
      }
      case 3:  // named houses in the country
        if (sp.country == Country::Wales) {
          // In Wales (i + postcode) picks the name, so up to nine houses at one postcode get
          // different names.
          const StreetName &h = kWelshHouseNames[static_cast<size_t>(i + postcode) % kWelshHouseNames.size()];
          a.building = h.english;
          a.welshBuilding = h.welsh;
        }
        else if (sp.country == Country::Scotland) a.building = kScottishHouseNames[static_cast<size_t>(i + postcode) % kScottishHouseNames.size()];
        else a.building = kHouseNames[static_cast<size_t>(i * 5 + postcode) % kHouseNames.size()];
        a.households = 1;
        // A quarter of country houses get an alias. Four in ten of those hold two names joined by
        // '|'.
        if (chance(25)) a.alias1 = oneOf(kHouseNames) + (chance(40) ? "|" + oneOf(kHouseNames) : "");
        break;
      case 4:  // new-build houses
        a.number = 1 + i;
        a.households = 1;
        a.justbuilt = date();
        break;
      case 5:  // houses in multiple occupation
        a.number = start + 2 * i;
        a.households = 2 + pick(3);
        break;
    }
    // New builds already have a date. Any other kind gets one 6 percent of the time.
    if (kind != 4 && chance(6)) a.justbuilt = date();
    // Only an address with no alias yet can get this one.
    if (a.alias1.empty() && chance(4)) a.alias1 = "OLD " + oneOf(kFirstWords) + " HOUSE";
    // alias2 always holds two names joined by '|'.
    if (chance(2)) a.alias2 = oneOf(kFirstWords) + " VILLA|" + oneOf(kFirstWords) + " LODGE";
    if (chance(1)) a.alias3 = "FORMERLY " + oneOf(kHouseNames);
    // Avoid two identical addresses: a building repeated without a number.
    if (a.number == 0 && a.subbuilding.empty() && a.organisation.empty())
      for (const Address &b : v)
        if (b.building == a.building && b.number == 0 && b.subbuilding.empty()) {
          // Only an unnumbered address with no sub-building and no organisation is checked. If an
          // earlier address in this call has the same building, also unnumbered and without a
          // sub-building, this one gets number i + 1: the third address with a repeated name
          // becomes 3.
          a.number = 1 + i;
          break;
        }
    // Welsh forms are set only for these fixed English values. Any other organisation,
    // sub-building or department keeps an empty Welsh cell.
    if (sp.country == Country::Wales) {
      if (a.organisation == "PENNINGTON BAKERY") a.welshOrganisation = "BECWS PENNINGTON";
      if (a.organisation == "GREENLEAF PHARMACY") a.welshOrganisation = "FFERYLLFA DEILEN WERDD";
      if (a.subbuilding == "FIRST FLOOR") a.welshSubbuilding = "LLAWR CYNTAF";
      if (a.subbuilding == "GROUND FLOOR") a.welshSubbuilding = "LLAWR GWAELOD";
      if (a.department == "ACCOUNTS") a.welshDepartment = "CYFRIFON";
    }
    (void)loc;
    v.push_back(a);
  }
  return v;
}

// Fills the coordinates, ward, census code and nine-character codes of one postcode locality.
// wardIndex chooses the ward; pcIndex chooses the census code and the small-area codes.
// gSectorNumber must already hold this sector's number.
void locationData(const SectorSpec &sp, Location &loc, int wardIndex, int pcIndex) {
  if (sp.grid) {
    // Scatters each locality within -450..449 metres of the sector centre, east and north drawn in
    // that order.
    loc.east = sp.east + pick(900) - 450;
    loc.north = sp.north + pick(900) - 450;
    // Converts the offset with 111200 metres per degree of latitude: 450 m north adds about 0.0040
    // degrees.
    double lat = sp.lat + static_cast<double>(loc.north - sp.north) / 111200.0;
    // A degree of longitude is shortened by the cosine of the centre latitude. At 51.5 degrees the
    // cosine is about 0.62, so 450 m east adds about 0.0065 degrees.
    double lon = sp.lon + static_cast<double>(loc.east - sp.east) /
                              (111200.0 * std::cos(sp.lat * 3.14159265358979 / 180.0));
    // Four decimals in the address rows. The [grid1m] list reuses these strings and adds
    // six-decimal detail.
    loc.lat = fmt("%.4f", lat);
    loc.lon = fmt("%.4f", lon);
  }
  std::string cl = countryLetter(sp.country);
  if (!sp.wards.empty()) {
    // Ward index modulo the ward count. Sectors with no wards, the islands here, keep every ward
    // field empty.
    size_t w = static_cast<size_t>(wardIndex) % sp.wards.size();
    // Prefix, 'F' plus the index, then 'A': "00BK" with index 1 gives "00BKGA".
    loc.ward = sp.wardPrefix + std::string(1, static_cast<char>('F' + w)) + "A";
    loc.wardname = sp.wards[w];
    // England, ward index 1 of sector 1: "E05" + pad6(1011) = "E05001011". Scotland uses "13" in
    // place of "05".
    loc.wardcode9 = cl + (cl == "S" ? "13" : "05") + pad6(1000 + gSectorNumber * 10 + static_cast<int>(w));
  }
  // Cycles through the sector's census codes by postcode position.
  loc.census = sp.censusCodes[static_cast<size_t>(pcIndex) % sp.censusCodes.size()];
  if (!cl.empty()) {
    // Lower areas repeat every five postcodes within a sector: sector 3, postcode 7 gives 4000 +
    // 60 + 2, "E01004062".
    loc.soalower = cl + "01" + pad6(4000 + gSectorNumber * 20 + pcIndex % 5);
    // Middle areas alternate by postcode: sector 3, postcode 7 gives 900 + 9 + 1, "E02000910".
    loc.soamiddle = cl + "02" + pad6(900 + gSectorNumber * 3 + pcIndex % 2);
    // The middle digits depend on the letter: S14, W07, N06, and 14 for England.
    loc.constituency9 = cl + (cl == "S" ? "14" : cl == "W" ? "07" : cl == "N" ? "06" : "14") + pad6(100 + gSectorNumber);
    loc.authority9 = cl + (cl == "S" ? "12" : cl == "W" ? "06" : cl == "N" ? "09" : "08") + pad6(10 + gSectorNumber);
    loc.pct9 = cl + "16" + pad6(50 + gSectorNumber);
    // The last digit cycles 1..9 with the sector number.
    loc.eer9 = cl + "15" + pad6(1 + gSectorNumber % 9);
  }
}

// Walks the sectors in order. For each it draws distinct unit numbers, turns them into postcodes
// in ascending order, gives each postcode one to three localities and emits one row per address.
// The large-user, rural, city and town branches decide the addresses and each locality's occupancy
// and address type.
void generate(Output &out) {
  std::vector<SectorSpec> specs = sectors();
  for (const SectorSpec &sp : specs) {
    // Raised first, so the first sector is 1 when locationData and smallUserAddresses read it.
    gSectorNumber++;
    // UDPRNs: pairs of sectors share a high part (UDPRN / 65536).
    gUdprn = 10000000L + ((gSectorNumber - 1) / 2) * 131071L + ((gSectorNumber - 1) % 2) * 20000L;
    // Draws 0..399 until there are sp.postcodes distinct values, ignoring repeats. The set yields
    // them in ascending order, so a sector's postcodes come out sorted by their letters.
    std::set<int> units;
    while (static_cast<int>(units.size()) < sp.postcodes) units.insert(pick(400));
    // Position of the postcode in its sector. It chooses the street, census code, address kind and
    // special cases below.
    int pcIndex = 0;
    for (int unit : units) {
      // "SW1A", '2' and unit 45 give "SW1A 2DG".
      std::string postcode = sp.outward + " " + std::string(1, sp.digit) + unitLettersOf(unit);
      if (pcIndex == 0) out.postcodesBySector.push_back(postcode);
      // One street per postcode, since each sector has as many streets as postcodes.
      const StreetName &street = sp.streets[static_cast<size_t>(pcIndex) % sp.streets.size()];
      int localities = 1;
      // In Rural sectors, positions 1, 4, 7 are shared: position 1 gets 3 localities, position 4
      // gets 2 and position 7 gets 3.
      if (sp.kind == SectorSpec::Rural && pcIndex % 3 == 1) localities = 2 + (pcIndex % 2);
      for (int li = 1; li <= localities; li++) {
        Location loc;
        loc.postcode = postcode;
        loc.locality = li;
        loc.street = street.english;
        loc.welshStreet = street.welsh;
        // Ward index is pcIndex / 3 + li: position 0 at locality 1 gives 1, the second ward of a
        // two-ward sector.
        locationData(sp, loc, pcIndex / 3 + li, pcIndex);
        if (!sp.deplocs.empty()) {
          // By position: postcode i at locality li takes deplocs[(i + li - 1) % size]. An empty
          // entry leaves the postcode without a dependent locality.
          loc.deploc = sp.deplocs[static_cast<size_t>(pcIndex + li - 1) % sp.deplocs.size()];
          if (localities > 1) {
            // The localities of a shared postcode: the sector's named places in turn.
            std::vector<std::string> places;
            for (const std::string &p : sp.deplocs)
              if (!p.empty() && (places.empty() || places.back() != p)) places.push_back(p);
            // Empty entries and repeats that follow each other are removed first:
            // {"LERWICK","LERWICK","BRESSAY"} becomes two places, taken in turn by locality.
            loc.deploc = places[static_cast<size_t>(li - 1) % places.size()];
          }
        }
        // Locality 2 of every shared rural postcode gets the same hamlet name and lane. The Welsh
        // lane name goes only to Welsh sectors.
        if (sp.kind == SectorSpec::Rural && li == 2) {
          // The second locality of a shared postcode: a hamlet down a lane.
          loc.dbldeploc = sp.country == Country::Wales ? "PANT Y CELYN" : "THORNBRIDGE";
          loc.street = sp.country == Country::Wales ? "FARM LANE" : "BECK LANE";
          loc.welshStreet = sp.country == Country::Wales ? "LON Y FFERM" : "";
        }
        // Locality 3 has no street, so its rows carry only the locality names.
        if (sp.kind == SectorSpec::Rural && li == 3) {
          loc.street = "";
          loc.welshStreet = "";
        }
        // Only the third postcode (index 2) of a City sector gets a dependent street. It is kept
        // for all its addresses.
        if (pcIndex == 2 && sp.kind == SectorSpec::City) {
          // A court off the street: a dependent thoroughfare.
          loc.depstreet = sp.country == Country::Wales ? "CHAPEL MEWS" : "FOUNDRY MEWS";
          loc.welshDepstreet = sp.country == Country::Wales ? "MEWS Y CAPEL" : "";
        }
        std::vector<Address> addrs;
        // Every postcode of a LargeUsers sector, plus the sixth postcode of CF10 3 and the seventh
        // of BT1.
        if (sp.kind == SectorSpec::LargeUsers || (pcIndex == 5 && (sp.outward == "CF10" && sp.digit == '3')) ||
            (pcIndex == 6 && sp.outward == "BT1")) {
          loc.largeUser = true;
          loc.occupancy = 1;
          loc.addresstype = 6;
          Address a;
          // Counts large users across all sectors. It is raised before the tests below, so the
          // first large user sees 1.
          static int large = 0;
          a.organisation = kLargeUsers[static_cast<size_t>(large++) % kLargeUsers.size()];
          a.department = chance(70) ? oneOf(kDepartments) : "";
          // Counting from 1: 4 gives a two-digit number plus "A", 8 gives "NE8", 2 and 6 get none,
          // and 1, 3, 5, 7 get a number 100..9099.
          if (large % 4 == 0)  // a PO box given as text
            a.pobox = large % 8 == 0 ? "NE" + num(large) : num(10 + pick(90)) + "A";
          else if (large % 4 != 2) a.pobox = num(100 + pick(9000));
          // Every third large user gets an office building, and large users 1, 6, 11 and so on get
          // a street number.
          if (large % 3 == 0) a.building = oneOf(kOfficeBuildings);
          if (large % 5 == 1) a.number = 1 + pick(300);
          a.udprn = nextUdprn();
          // Large users 1, 5, 9 and so on get the organisation name plus " LTD" as an alias; the
          // Welsh branch below does not change it.
          if (large % 4 == 1) a.alias1 = a.organisation + " LTD";
          // Only CF10 3 reaches here from Wales. The drawn organisation is replaced by a fixed
          // bilingual one, and any department becomes a fixed bilingual pair.
          if (sp.country == Country::Wales) {
            a.welshOrganisation = "SWYDDFA DOCYNNAU CAERDYDD";
            a.organisation = "CARDIFF TICKET OFFICE";
            a.welshDepartment = a.department.empty() ? "" : "GWASANAETHAU CWSMERIAID";
            if (!a.department.empty()) a.department = "CUSTOMER SERVICES";
          }
          addrs.push_back(a);
        } else {
          // Rural: first locality alternates houses (even position) and country houses (odd),
          // other localities are country houses. High street or market square gives shops. City
          // cycles shops, flats, houses by position modulo 3. Otherwise position 3, 7, 11 gives
          // flats, then 4, 9 new builds, then 6 multiple occupation, else houses.
          int kind;
          if (sp.kind == SectorSpec::Rural) kind = li == 1 ? (pcIndex % 2 ? 3 : 0) : 3;
          else if (street.english == "HIGH STREET" || street.english == "MARKET SQUARE") kind = 2;
          else if (sp.kind == SectorSpec::City) kind = pcIndex % 3 == 0 ? 2 : (pcIndex % 3 == 1 ? 1 : 0);
          else kind = pcIndex % 4 == 3 ? 1 : (pcIndex % 5 == 4 ? 4 : (pcIndex % 7 == 6 ? 5 : 0));
          // Country houses 2..5, other kinds 3..13. Shared postcodes are cut to 2..4 after the
          // first draw, so they use one more draw.
          int count = kind == 3 ? 2 + pick(4) : 3 + pick(11);
          if (localities > 1) count = 2 + pick(3);
          addrs = smallUserAddresses(sp, loc, pcIndex, kind, count);
          // Indexed by kind 0..5. The two tables give the locality's occupancy and address type.
          static const int occ[] = {6, 6, 2, 6, 6, 5};
          static const int typ[] = {1, 3, 1, 4, 1, 3};
          loc.occupancy = occ[kind];
          loc.addresstype = typ[kind];
          // Numbered houses where any address also has a name get address type 2.
          if (kind == 0) {
            bool named = false;
            for (const Address &a : addrs) named = named || !a.building.empty();
            if (named) loc.addresstype = 2;
          }
          // Shop postcodes get occupancy 3 or 4 at random, overriding the table.
          if (kind == 2) loc.occupancy = chance(50) ? 3 : 4;
        }
        // One row per address, each repeating the locality's fields.
        for (const Address &a : addrs) emit(out, sp, loc, a);
        // One-metre references only for locality 1 of these five gridded sectors.
        if (sp.grid && (sp.outward == "SW1A" || sp.outward == "CF10" || sp.outward == "EH1" ||
                        sp.outward == "BT1" || sp.outward == "IM1") && li == 1) {
          // Jitters the easting and northing by -3..3 metres.
          long e1 = loc.east + pick(7) - 3;
          long n1 = loc.north + pick(7) - 3;
          // sp.grid is true here, so lat and lon hold numbers for stod. The jitter is -45..44
          // millionths of a degree.
          double lat = std::stod(loc.lat) + (pick(90) - 45) / 1000000.0;
          double lon = std::stod(loc.lon) + (pick(90) - 45) / 1000000.0;
          out.grid1m.push_back({postcode, num(e1) + "\t" + num(n1) + "\t" + fmt("%.6f", lat) +
                                              "\t" + fmt("%.6f", lon)});
        }
      }
      // Counts postcodes, not localities, so every locality of a shared postcode has the same
      // position.
      pcIndex++;
    }
  }
}

}  // namespace

// Prints the dataset source to standard output in sections: a comment header, [census],
// [aliaslocalities], [changes], [grid1m] and [addresses], each with a tab-separated header line.
// generate must run first, because [changes], [grid1m] and [addresses] read its output.
int main() {
  Output out;
  generate(out);

  std::printf(
      "# Sample dataset source of the Tarvix address lookup: invented addresses\n"
      "# (made-up streets, buildings and organisations) on real-looking postcodes\n"
      "# of real towns.  Generated by tools/sample_source_gen.cc; the format is\n"
      "# drawn in tools/writer/dataset_source.h.\n\n");

  std::printf("[census]\ncode\taffluence\tlifestage\tadditional\tlabel\n");
  // One row per census code. The codes match those that sectors() assigns, so each censuscode cell
  // has a label.
  const char *census[][5] = {
      {"1A", "Affluent", "Established couples and retired households",
       "Large detached homes with gardens, two or more cars", "Village Commuters"},
      {"1B", "Comfortable", "Families with school-age children",
       "Semi-detached homes near good schools", "Settled Suburbs"},
      {"2A", "Affluent", "Young professionals without children",
       "Rented and owned city flats close to work", "City Professionals"},
      {"2B", "Modest", "Students and young single adults",
       "Shared houses and purpose-built student rooms", "Student Quarters"},
      {"3A", "Comfortable", "Mixed ages",
       "Town-centre terraces above and around shops", "Market Town Families"},
      {"3B", "Not applicable", "Business addresses",
       "Offices and large organisations receiving bulk mail", "Business Districts"},
      {"4A", "Stretched", "Young families and single parents",
       "Older terraced housing, some in multiple occupation", "Terraced Communities"},
      {"4B", "Modest", "Single adults of working age",
       "Inner-city flats, many socially rented", "Inner City Flats"},
      {"5A", "Comfortable", "Older couples and farming families",
       "Farmsteads and isolated cottages", "Rural Farmsteads"},
      {"5B", "Comfortable", "First-time buyers and young families",
       "Estates built in the last ten years", "New Build Estates"}};
  for (auto &c : census) std::printf("%s\t%s\t%s\t%s\t%s\n", c[0], c[1], c[2], c[3], c[4]);

  // Fixed alias names for some sectors, written as the sector and a comma-separated list.
  std::printf("\n[aliaslocalities]\nsector\tnames\n");
  std::printf("SW1A 2\tWESTMINSTER,WHITEHALL\n");
  std::printf("E1 6\tSPITALFIELDS\n");
  std::printf("YO62 5\tRYEDALE,HOWARDIAN HILLS,LOW HAROME\n");
  std::printf("CF10 1\tCATHAYS,CANOLFAN Y DDINAS\n");
  std::printf("SY23 1\tPLASCRUG,TREFECHAN\n");
  std::printf("ZE1 0\tBRESSAY,SOUND\n");
  std::printf("BT48 6\tDERRY\n");
  std::printf("IM1 2\tDOUGLAS HEAD\n");

  // Replaced postcodes: the new ones are postcodes of the dataset, the old
  // ones are not.  One keeps its sector and changes its unit letters, one
  // changes its sector digit, two move to another area.
  std::printf("\n[changes]\nold\tnew\n");
  // Distinct postcodes of the dataset, taken from the first cell of each row.
  std::set<std::string> all;
  for (const std::string &r : out.rows) all.insert(r.substr(0, r.find('\t')));
  // The smallest postcode in sorted order that starts with prefix, or an empty string if none
  // does.
  auto firstIn = [&](const std::string &prefix) {
    for (const std::string &pc : all)
      if (pc.compare(0, prefix.size(), prefix) == 0) return pc;
    return std::string();
  };
  // Scans unit numbers down from 399 ("ZZ") and returns the first postcode under prefix that the
  // dataset does not have. "BT1 9" gives "BT1 9ZZ", since no BT1 9 sector exists.
  auto unused = [&](const std::string &prefix) {
    for (int u = 399; u >= 0; u--) {
      std::string pc = prefix + unitLettersOf(u);
      if (!all.count(pc)) return pc;
    }
    return std::string();
  };
  // Old and new share sector CF10 1; only the unit letters change.
  std::printf("%s\t%s\n", unused("CF10 1").c_str(), firstIn("CF10 1").c_str());
  // An unused CF10 2 postcode maps to the first CF10 3 postcode, so the sector digit changes.
  std::printf("%s\t%s\n", unused("CF10 2").c_str(), firstIn("CF10 3").c_str());
  // A postcode in NP10 8, which has no sector here, moves to the first postcode of NP20 1.
  std::printf("%s\t%s\n", unused("NP10 8").c_str(), firstIn("NP20 1").c_str());
  // An SW1A 9 postcode moves to another area, the first of W1D 3.
  std::printf("%s\t%s\n", unused("SW1A 9").c_str(), firstIn("W1D 3").c_str());
  // A BT1 9 postcode maps to the first of BT1 5, a digit change within the outward code.
  std::printf("%s\t%s\n", unused("BT1 9").c_str(), firstIn("BT1 5").c_str());
  // An EH1 3 postcode maps to the first of EH1 2.
  std::printf("%s\t%s\n", unused("EH1 3").c_str(), firstIn("EH1 2").c_str());

  std::printf("\n[grid1m]\npostcode\teasting\tnorthing\tlatitude\tlongitude\n");
  // Each pair prints the postcode, a tab and the four values already joined by tabs.
  for (auto &g : out.grid1m) std::printf("%s\t%s\n", g.first.c_str(), g.second.c_str());

  std::printf("\n[addresses]\n");
  // Column names from kColumns, in the order emit writes its cells.
  for (size_t i = 0; i < sizeof kColumns / sizeof kColumns[0]; i++)
    std::printf("%s%s", i ? "\t" : "", kColumns[i]);
  std::printf("\n");
  // Rows in generation order: sector by sector, postcodes ascending, localities, then addresses.
  for (const std::string &r : out.rows) std::printf("%s\n", r.c_str());
  return 0;
}
