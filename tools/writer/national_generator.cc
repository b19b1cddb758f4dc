// Synthetic national dataset: the plan of areas, districts and sectors,
// each sector's source model, and the parallel build (national_generator.h).
#include "national_generator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "postcode_syntax.h"

namespace tvxw {

namespace {

// splitmix64: small, fast and the same on every platform.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  // Each call advances the state by a fixed step and mixes it, so a given seed yields the same
  // sequence of 64-bit values everywhere.
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // lo..hi, both included.
  int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
  // Keeps the top 53 bits and divides by 2^53, so the result lies in [0, 1) and every value is
  // exact in a double.
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  // Because unit() is below 1, p >= 1 is always true and p <= 0 never is.
  bool chance(double p) { return unit() < p; }
  template <typename T, size_t N>
  const T &pick(const T (&items)[N]) {
    // Each pick consumes one value of the stream, so adding or removing a pick shifts every later
    // draw of the same stream.
    return items[next() % N];
  }

 private:
  uint64_t state_;
};

// Gives each numbered stream its own seed: the plan uses one stream, and each sector uses 1000
// plus its national index. The first output is dropped and the second returned.
uint64_t streamSeed(uint64_t seed, uint64_t stream) {
  Rng r(seed * 0x2545F4914F6CDD1Dull + stream);
  r.next();
  return r.next();
}

// Every postcode area, in alphabetical order: code, weight (a share of
// the districts), country (E England, W Wales, S Scotland, N Northern
// Ireland, L Channel Islands, M Isle of Man).
const struct {
  const char *code;
  // Only ratios matter, because the constructor divides by the sum of all weights.
  double weight;
  char country;
} kAreas[] = {
    {"AB", 1.2, 'S'}, {"AL", 0.5, 'E'}, {"B", 2.8, 'E'},  {"BA", 0.9, 'E'}, {"BB", 0.8, 'E'},
    {"BD", 1.0, 'E'}, {"BH", 1.0, 'E'}, {"BL", 0.5, 'E'}, {"BN", 1.4, 'E'}, {"BR", 0.5, 'E'},
    {"BS", 1.6, 'E'}, {"BT", 3.0, 'N'}, {"CA", 1.0, 'E'}, {"CB", 0.9, 'E'}, {"CF", 1.6, 'W'},
    {"CH", 1.4, 'E'}, {"CM", 1.4, 'E'}, {"CO", 0.7, 'E'}, {"CR", 0.4, 'E'}, {"CT", 1.0, 'E'},
    {"CV", 1.3, 'E'}, {"CW", 0.6, 'E'}, {"DA", 0.9, 'E'}, {"DD", 0.6, 'S'}, {"DE", 1.3, 'E'},
    {"DG", 0.6, 'S'}, {"DH", 0.6, 'E'}, {"DL", 1.0, 'E'}, {"DN", 1.3, 'E'}, {"DT", 0.6, 'E'},
    {"DY", 0.5, 'E'}, {"E", 0.9, 'E'},  {"EC", 0.3, 'E'}, {"EH", 1.9, 'S'}, {"EN", 0.6, 'E'},
    {"EX", 1.3, 'E'}, {"FK", 0.9, 'S'}, {"FY", 0.4, 'E'}, {"G", 2.6, 'S'},  {"GL", 1.4, 'E'},
    {"GU", 1.5, 'E'}, {"GY", 0.4, 'L'}, {"HA", 0.4, 'E'}, {"HD", 0.4, 'E'}, {"HG", 0.3, 'E'},
    {"HP", 1.0, 'E'}, {"HR", 0.4, 'E'}, {"HS", 0.3, 'S'}, {"HU", 0.9, 'E'}, {"HX", 0.3, 'E'},
    {"IG", 0.5, 'E'}, {"IM", 0.4, 'M'}, {"IP", 1.4, 'E'}, {"IV", 1.3, 'S'}, {"JE", 0.2, 'L'},
    {"KA", 1.0, 'S'}, {"KT", 0.9, 'E'}, {"KW", 0.6, 'S'}, {"KY", 0.9, 'S'}, {"L", 1.7, 'E'},
    {"LA", 0.9, 'E'}, {"LD", 0.3, 'W'}, {"LE", 1.3, 'E'}, {"LL", 2.4, 'W'}, {"LN", 0.6, 'E'},
    {"LS", 1.2, 'E'}, {"LU", 0.3, 'E'}, {"M", 1.9, 'E'},  {"ME", 0.8, 'E'}, {"MK", 1.2, 'E'},
    {"ML", 0.6, 'S'}, {"N", 0.9, 'E'},  {"NE", 2.1, 'E'}, {"NG", 1.3, 'E'}, {"NN", 0.9, 'E'},
    {"NP", 1.1, 'W'}, {"NR", 1.1, 'E'}, {"NW", 0.5, 'E'}, {"OL", 0.6, 'E'}, {"OX", 1.1, 'E'},
    {"PA", 1.8, 'S'}, {"PE", 1.4, 'E'}, {"PH", 1.2, 'S'}, {"PL", 1.2, 'E'}, {"PO", 1.0, 'E'},
    {"PR", 0.9, 'E'}, {"RG", 1.1, 'E'}, {"RH", 0.8, 'E'}, {"RM", 0.6, 'E'}, {"S", 2.2, 'E'},
    {"SA", 2.0, 'W'}, {"SE", 0.8, 'E'}, {"SG", 0.6, 'E'}, {"SK", 0.9, 'E'}, {"SL", 0.4, 'E'},
    {"SM", 0.3, 'E'}, {"SN", 0.8, 'E'}, {"SO", 1.3, 'E'}, {"SP", 0.7, 'E'}, {"SR", 0.3, 'E'},
    {"SS", 0.6, 'E'}, {"ST", 0.9, 'E'}, {"SW", 0.7, 'E'}, {"SY", 0.9, 'E'}, {"TA", 0.8, 'E'},
    {"TD", 0.5, 'S'}, {"TF", 0.6, 'E'}, {"TN", 1.4, 'E'}, {"TQ", 0.5, 'E'}, {"TR", 1.0, 'E'},
    {"TS", 0.9, 'E'}, {"TW", 0.7, 'E'}, {"UB", 0.4, 'E'}, {"W", 0.6, 'E'},  {"WA", 0.6, 'E'},
    {"WC", 0.2, 'E'}, {"WD", 0.9, 'E'}, {"WF", 0.6, 'E'}, {"WN", 0.3, 'E'}, {"WR", 0.6, 'E'},
    {"WS", 0.5, 'E'}, {"WV", 0.5, 'E'}, {"YO", 1.3, 'E'}, {"ZE", 0.3, 'S'},
};

// Lettered districts of central London, in place of their plain ones.
const struct {
  const char *area;
  int number;
  // Each letter makes one district in place of the plain number, e.g. EC 1 with "AMNRVY" gives
  // EC1A, EC1M, EC1N, EC1R, EC1V and EC1Y, and no EC1.
  const char *letters;
} kLettered[] = {{"EC", 1, "AMNRVY"}, {"EC", 2, "AMNRVY"}, {"EC", 3, "AMNPRV"}, {"EC", 4, "AMNRVY"},
                 {"WC", 1, "ABEHNRVX"}, {"WC", 2, "ABEHNR"}, {"W", 1, "ABCDFGHJKSTUW"},
                 {"SW", 1, "AEHPVWXY"}, {"E", 1, "W"}, {"N", 1, "CP"}, {"NW", 1, "W"}, {"SE", 1, "P"}};

// Welsh post towns and their Welsh names.
const struct {
  const char *english, *welsh;
} kWelshTowns[] = {
    {"CARDIFF", "CAERDYDD"},         {"SWANSEA", "ABERTAWE"},         {"NEWPORT", "CASNEWYDD"},
    {"BARRY", "Y BARRI"},            {"CARMARTHEN", "CAERFYRDDIN"},   {"BRECON", "ABERHONDDU"},
    {"HOLYHEAD", "CAERGYBI"},        {"WREXHAM", "WRECSAM"},          {"MOLD", "YR WYDDGRUG"},
    {"ABERGAVENNY", "Y FENNI"},      {"MONMOUTH", "TREFYNWY"},        {"CHEPSTOW", "CASGWENT"},
    {"NEATH", "CASTELL-NEDD"},       {"TENBY", "DINBYCH-Y-PYSGOD"},   {"CARDIGAN", "ABERTEIFI"},
    {"BUILTH WELLS", "LLANFAIR-YM-MUALLT"}, {"KNIGHTON", "TREF-Y-CLAWDD"}, {"PRESTEIGNE", "LLANANDRAS"},
    {"MERTHYR TYDFIL", "MERTHYR TUDFUL"}, {"HAVERFORDWEST", "HWLFFORDD"}, {"PEMBROKE", "PENFRO"},
    {"RHYL", "Y RHYL"},              {"DENBIGH", "DINBYCH"},          {"RUTHIN", "RHUTHUN"},
    {"BALA", "Y BALA"},              {"BANGOR", "BANGOR"},            {"PWLLHELI", "PWLLHELI"},
    {"LLANELLI", "LLANELLI"},        {"PONTYPRIDD", "PONTYPRIDD"},    {"BRIDGEND", "PEN-Y-BONT AR OGWR"},
};

// Areas whose county takes these fixed English and Welsh names instead of a generated "...SHIRE"
// name.
const struct {
  const char *area, *english, *welsh;
} kWelshCounties[] = {{"CF", "SOUTH GLAMORGAN", "DE MORGANNWG"},
                      {"LD", "POWYS", "POWYS"},
                      {"LL", "GWYNEDD", "GWYNEDD"},
                      {"NP", "GWENT", "GWENT"},
                      {"SA", "WEST GLAMORGAN", "GORLLEWIN MORGANNWG"}};

// stemName joins one stem and one ending into an invented place name, e.g. "OAK" and "FIELD" give
// "OAKFIELD".
const char *const kStems[] = {
    "ASH",   "OAK",    "ELM",   "BIRCH", "MAPLE", "CEDAR", "HAZEL", "ROWAN", "WILLOW", "HOLLY",
    "BEECH", "ALDER",  "BRAM",  "CLOVER", "HEATH", "LARCH", "THORN", "BROOK", "STAN",  "KING",
    "QUEEN", "MILL",   "CHURCH", "CASTLE", "BRIDGE", "FAIR", "GREEN", "RED",   "WHITE", "BLACK",
    "NOR",   "SOUTH",  "WEST",  "EAST",  "HIGH",  "LONG",  "MARSH", "RAVEN", "FOX",   "HART",
    "LARK",  "SWAN",   "WREN",  "ORCH",  "ABBEY", "PRIOR", "DEAN",  "GLEN",  "HOLM",  "KIRK",
};
const char *const kEndings[] = {"FIELD", "WOOD", "BROOK", "LEIGH", "HURST", "DALE",  "MOOR",
                                "BANK",  "GATE", "LEA",   "TON",   "WELL",  "CROFT", "MEAD",
                                "SIDE",  "HILL", "FORD",  "LAND",  "WAY",   "COTE",  "STONE",
                                "WICK",  "BY",   "HAM",   "BURY",  "LEY",   "MOUTH", "STEAD"};
const char *const kStreetTypes[] = {"ROAD",   "STREET",  "AVENUE", "CLOSE",  "DRIVE",   "LANE",
                                    "WAY",    "GARDENS", "COURT",  "CRESCENT", "PLACE", "GROVE",
                                    "TERRACE", "HILL",   "PARK",   "VIEW",   "WALK",    "SQUARE",
                                    "RISE",   "MEWS",    "ROW",    "GREEN"};
const char *const kWelshStreetWords[] = {"HEOL", "STRYD", "LON", "FFORDD", "RHODFA", "CILGANT"};
const char *const kBuildingWords[] = {"HOUSE", "COURT", "LODGE", "COTTAGE", "FARM", "MILL", "HALL",
                                      "BARN", "VILLA", "CHAMBERS", "BUILDINGS", "TOWER"};
const char *const kBusinessWords[] = {"MOTORS", "DENTAL PRACTICE", "SOLICITORS", "BAKERY",
                                      "PHARMACY", "ESTATE AGENTS", "HAIR STUDIO", "INSURANCE",
                                      "ACCOUNTANTS", "VETERINARY CENTRE", "GARAGE", "BUTCHERS",
                                      "OPTICIANS", "NEWSAGENTS", "CAFE", "BUILDERS",
                                      "PLUMBING & HEATING", "PRINTERS", "FLORIST", "TAILORS"};
// The two empty entries make "no suffix" twice as likely as any other ending; an empty pick adds
// nothing to the organisation.
const char *const kCompanyEnds[] = {"", "", "LTD", "PLC", "& SONS", "(UK) LTD", "GROUP", "& CO"};
const char *const kLargeUsers[] = {"COUNCIL OFFICES", "GENERAL HOSPITAL", "UNIVERSITY", "COLLEGE",
                                   "DISTRIBUTION CENTRE", "BUILDING SOCIETY", "WATER BOARD",
                                   "DIRECT", "MAIL ORDER", "INSURANCE GROUP", "BANK PLC",
                                   "TELEVISION", "PUBLISHING", "TAX OFFICE", "AIRPORT"};
const char *const kDepartments[] = {"ACCOUNTS DEPARTMENT", "SALES OFFICE", "CUSTOMER SERVICES",
                                    "HUMAN RESOURCES", "FREEPOST", "ADMISSIONS", "PAYROLL"};
// FLAT is listed three times, so it is drawn half the time.
const char *const kSubPrefixes[] = {"FLAT", "FLAT", "FLAT", "APARTMENT", "UNIT", "SUITE"};
// Indexed by the sector's urban value 0..4, which also gives the code letter A..E.
const char *const kUrbanRural[] = {"URBAN MAJOR CONURBATION", "URBAN CITY AND TOWN",
                                   "RURAL TOWN AND FRINGE", "RURAL VILLAGE",
                                   "RURAL HAMLET AND ISOLATED DWELLINGS"};

// Uses two draws from the stream.
std::string stemName(Rng &r) { return std::string(r.pick(kStems)) + r.pick(kEndings); }

std::string twoDigits(int v) {
  char b[8];
  // Keeps only the last two digits, zero-padded: 7 gives "07" and 112 gives "12".
  std::snprintf(b, sizeof b, "%02d", v % 100);
  return b;
}

std::string numbered(const char *prefix, int width, uint64_t v) {
  char b[32];
  // Zero-pads v to at least `width` digits after the prefix. Wider values are not cut, which is
  // why code9 reduces its number modulo 1000000 first.
  std::snprintf(b, sizeof b, "%s%0*llu", prefix, width, static_cast<unsigned long long>(v));
  return b;
}

// Rough latitude and longitude of a grid reference (a plain linear
// approximation: the values only need to look right and stay in range).
void latLong(int32_t easting, int32_t northing, int decimals, std::string *lat, std::string *lon) {
  // A northing of 111200 adds one degree to 49.9. For longitude, the easting is divided by the
  // east-west length of a degree at that latitude.
  const double la = 49.9 + northing / 111200.0;
  const double lo = -7.55 + easting / (111200.0 * std::cos(la * 3.14159265 / 180.0));
  char b[32];
  // The decimals argument sets the precision: location records use 4 and grid references use 6.
  std::snprintf(b, sizeof b, "%.*f", decimals, la);
  *lat = b;
  std::snprintf(b, sizeof b, "%.*f", decimals, lo);
  *lon = b;
}

bool normalPostcode(const std::string &text, SourcePostcode *pc, std::string *sectorKey) {
  char buf[16] = {};
  // The text is copied into a zeroed buffer of twice its length so that the C-style helpers always
  // see a terminating NUL.
  std::memcpy(buf, text.data(), std::min<size_t>(text.size(), 8));
  char outward[8] = {}, inward[8] = {};
  // An inward part of exactly three characters is required, so only full postcodes pass, not
  // sectors or districts.
  if (!CheckPostcode(buf, outward, inward) || std::strlen(inward) != 3) return false;
  std::string normal(buf, 8);
  while (!normal.empty() && normal.back() == ' ') normal.pop_back();
  pc->postcode = normal;
  pc->inward = inward;
  char expanded[9] = {};
  ExpandPostcode(buf, expanded);
  pc->expanded = expanded;
  pc->unit = GetUnitInt(inward);
  // The sector key is filled only when asked for. The constructor asks for it to key each planned
  // sector by a sample postcode.
  if (sectorKey) {
    char key[8] = {};
    GetSectorCode(key, outward, inward);
    *sectorKey = key;
  }
  return true;
}

// Any other code, including E, gives ENGLAND.
std::string countryName(char c) {
  switch (c) {
    case 'W': return "WALES";
    case 'S': return "SCOTLAND";
    case 'N': return "NORTHERN IRELAND";
    case 'L': return "CHANNEL ISLANDS";
    case 'M': return "ISLE OF MAN";
    default: return "ENGLAND";
  }
}

// A nine-character statistical code: country letter, two digits, six digits.
std::string code9(char country, int kind, uint64_t v) {
  // The Channel Islands and the Isle of Man share letter L, so code9('M', 5, 1234567) gives
  // "L05234567".
  const char letter = country == 'L' || country == 'M' ? 'L' : country == 'N' ? 'N' : country;
  return std::string(1, letter) + twoDigits(kind) + numbered("", 6, v % 1000000);
}

}  // namespace

// Builds the whole national plan up front from one stream: areas with their centres, districts
// with towns and codes, sectors sorted by key, the evenly spread chosen subset, and the census
// classes. sector() and header() only read these vectors afterwards.
NationalGenerator::NationalGenerator(const NationalOptions &options) : options_(options) {
  Rng r(streamSeed(options.seed, 0xA12EA5));
  double total = 0;
  for (const auto &a : kAreas) total += a.weight;
  // About this many districts in all are shared out among the areas by weight.
  const double kDistricts = 3000;

  for (size_t ai = 0; ai < sizeof kAreas / sizeof kAreas[0]; ai++) {
    const auto &spec = kAreas[ai];
    Area area;
    area.code = spec.code;
    area.country = spec.country;
    area.welsh = spec.country == 'W';
    area.subcountry = countryName(spec.country);
    // Centres are drawn within per-country boxes of grid metres. The Isle of Man gets a fixed
    // point, and the Channel Islands get 0, which later means "no grid reference".
    switch (spec.country) {
      case 'W': area.easting = r.range(200000, 340000); area.northing = r.range(180000, 380000); break;
      case 'S': area.easting = r.range(200000, 420000); area.northing = r.range(560000, 960000); break;
      case 'N': area.easting = r.range(150000, 330000); area.northing = r.range(320000, 440000); break;
      case 'M': area.easting = 230000; area.northing = 480000; break;
      case 'L': area.easting = 0; area.northing = 0; break;
      default: area.easting = r.range(360000, 640000); area.northing = r.range(60000, 560000); break;
    }
    if (area.code == "ZE") area.easting = 445000, area.northing = 1140000;  // northing past 1000 km
    if (area.code == "KW") area.northing = 990000;
    area.county = stemName(r) + "SHIRE";
    for (const auto &w : kWelshCounties)
      if (area.code == w.area) {
        area.county = w.english;
        area.welshCounty = w.welsh;
      }
    // Roughly half of the areas get a four-character county abbreviation; the rest get an empty
    // one.
    area.countyabbr = r.chance(0.5) ? area.county.substr(0, 4) : "";
    area.tvregion = stemName(r) + " TELEVISION";
    // The region codes cycle "01".."12" by area index, so area 12 gets "01" again.
    area.eercode = twoDigits(static_cast<int>(ai % 12) + 1);
    area.eername = stemName(r) + " REGION";
    const int areaIndex = static_cast<int>(areas_.size());
    areas_.push_back(area);

    // If the weights summed to 120, a weight of 1.2 would give lround(3000*1.2/120) = 30
    // districts. The count is kept between 1 and 99 so that the district number stays at most two
    // digits.
    int count = std::max(1, static_cast<int>(std::lround(kDistricts * spec.weight / total)));
    count = std::min(count, 99);
    std::vector<std::string> towns;
    std::vector<std::string> welshTowns;
    // Each area gets one town per six districts, with at least one. Welsh areas draw real town
    // pairs, and repeats are possible. Other areas get invented names with an empty Welsh name, so
    // both vectors stay aligned by index.
    const int townCount = std::max(1, count / 6);
    for (int t = 0; t < townCount; t++) {
      if (area.welsh) {
        const auto &w = r.pick(kWelshTowns);
        towns.push_back(w.english);
        welshTowns.push_back(w.welsh);
      } else {
        towns.push_back(stemName(r));
        welshTowns.push_back("");
      }
    }
    for (int n = 1; n <= count; n++) {
      std::vector<std::string> outwards;
      const char *letters = nullptr;
      for (const auto &l : kLettered)
        if (area.code == l.area && n == l.number) letters = l.letters;
      if (letters) {
        for (const char *c = letters; *c; c++) outwards.push_back(area.code + std::to_string(n) + *c);
      } else {
        outwards.push_back(area.code + std::to_string(n));
      }
      for (const std::string &outward : outwards) {
        SourcePostcode probe;
        // Outward codes that the checker rejects are skipped, so not every number from 1 to count
        // becomes a district.
        if (!normalPostcode(outward + " 1AA", &probe, nullptr)) continue;
        District d;
        d.outward = outward;
        d.area = areaIndex;
        d.welsh = area.welsh;
        const int t = r.range(0, townCount - 1);
        d.town = towns[t];
        d.welshTown = welshTowns[t];
        // Channel Islands districts stay at 0. Other districts scatter within 30 km of the area
        // centre, but never below 1000, so a real location never lands on the 0 marker.
        d.easting = area.country == 'L' ? 0 : std::max(1000, area.easting + r.range(-30000, 30000));
        d.northing = area.country == 'L' ? 0 : std::max(1000, area.northing + r.range(-30000, 30000));
        d.stdcode = "01" + std::to_string(r.range(100, 999));
        // All London areas share "020" in place of the random "01xxx" code.
        if (area.code == "E" || area.code == "EC" || area.code == "WC" || area.code == "W" ||
            area.code == "N" || area.code == "SE" || area.code == "SW" || area.code == "NW")
          d.stdcode = "020";
        d.laua = d.town + " DISTRICT";
        // The first two characters are the district count so far divided by 100: districts 0..99
        // give "00" and districts 100..199 give "01".
        d.lauacode = twoDigits(static_cast<int>(districts_.size() / 100)) + std::string(1, 'A' + r.range(0, 25)) +
                     std::string(1, 'A' + r.range(0, 25));
        d.constituency = (r.chance(0.5) ? "NORTH " : "SOUTH ") + d.town;
        d.pct = d.town + " PCT";
        d.pctcode = std::to_string(r.range(1, 9)) + std::string(1, 'A' + r.range(0, 25)) +
                    std::string(1, 'A' + r.range(0, 25));
        d.lea = d.town;
        d.leacode = std::to_string(r.range(100, 999));
        d.nhs = d.town + " HEALTH AUTHORITY";
        d.nhscode = "Q" + twoDigits(r.range(1, 99));
        d.nhsregion = area.eername;
        d.nhsregioncode = "Y" + twoDigits(r.range(1, 99));
        d.dccname = d.town + " COUNCIL";
        districts_.push_back(d);
      }
    }
  }

  // Sectors: 1 to 9 a district; sizes from four classes.
  for (size_t di = 0; di < districts_.size(); di++) {
    const District &d = districts_[di];
    // Repeats in the table set the odds: the more often a count appears, the more likely one pick
    // returns it.
    static const int kCounts[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                  2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4,
                                  4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5,
                                  5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 9, 9};
    const int count = r.pick(kCounts);
    bool digits[10] = {};
    // Draws digits until `count` distinct ones are set. This always ends because count is at most
    // 9 of the 10 digits.
    for (int k = 0; k < count;) {
      const int g = r.range(0, 9);
      if (!digits[g]) digits[g] = true, k++;
    }
    for (int g = 0; g <= 9; g++) {
      if (!digits[g]) continue;
      PlannedSector p;
      p.outward = d.outward;
      p.digit = g;
      p.area = d.area;
      p.district = static_cast<int>(di);
      SourcePostcode probe;
      // Keys each sector by the sample unit "<digit>AA" of its district.
      normalPostcode(d.outward + " " + std::to_string(g) + "AA", &probe, &p.key);
      const double c = r.unit();
      // About 12 % of sectors get 1..50 postcodes, 64 % get 80..200, 22 % get 200..360, and 2 %
      // get 360..400 and are marked full, which later fills them to 400 location records.
      if (c < 0.12) {
        p.postcodes = r.range(1, 50);
      } else if (c < 0.76) {
        p.postcodes = r.range(80, 200);
      } else if (c < 0.98) {
        p.postcodes = r.range(200, 360);
      } else {
        p.postcodes = r.range(360, 400);
        p.full = true;
      }
      plan_.push_back(p);
    }
  }
  // Sorting by key fixes the national order. National indexes, UDPRN blocks, mailsort numbers and
  // per-sector streams all follow from a sector's place in it.
  std::sort(plan_.begin(), plan_.end(),
            [](const PlannedSector &a, const PlannedSector &b) { return a.key < b.key; });
  for (size_t i = 0; i < plan_.size(); i++) plan_[i].national = static_cast<uint32_t>(i);
  // Each sector owns an equal slice of UDPRNs. With 9900 sectors the slice is 10000, and sector 3
  // starts at 30001.
  udprnBlock_ = static_cast<uint32_t>(99000000 / std::max<size_t>(1, plan_.size()));

  // The chosen sectors: evenly spread over the national plan.
  double share = options.scale / 100.0;
  // Scale is a percentage. NaN or a non-positive value gives 0, which still yields one sector
  // below, and values above 100 are capped.
  if (!(share > 0)) share = 0;
  if (share > 1) share = 1;
  const size_t n = plan_.size();
  size_t want = static_cast<size_t>(std::llround(static_cast<double>(n) * share));
  want = std::max<size_t>(1, std::min(want, n));
  // Takes the midpoint of each of `want` equal slices; n=10 and want=2 give indexes 2 and 7. Since
  // want <= n, the midpoints are at least one apart, so the indexes are distinct and increasing.
  for (size_t k = 0; k < want; k++) chosen_.push_back((2 * k + 1) * n / (2 * want));

  // Census classifications.
  static const char *const kAffluence[] = {"Affluent", "Comfortable", "Moderate", "Hard-pressed"};
  static const char *const kLifestage[] = {"Established couples", "Young families", "Older people",
                                           "Students and young singles", "Mixed households"};
  static const char *const kAdditional[] = {"Large detached homes", "Semi-detached houses",
                                            "Terraced streets", "Flats and maisonettes",
                                            "Rural cottages"};
  // Builds 45 classes, coded "1A" to "9E". The expression (g-1)*4/9 maps groups 1-3 to the first
  // affluence, 4-5 to the second, 6-7 to the third and 8-9 to the fourth.
  for (int g = 1; g <= 9; g++)
    for (int k = 0; k < 5; k++) {
      SourceCensusClass c;
      c.code = std::to_string(g) + std::string(1, static_cast<char>('A' + k));
      c.affluence = kAffluence[(g - 1) * 4 / 9];
      c.lifestage = kLifestage[k];
      c.additional = kAdditional[(g + k) % 5];
      // The label is empty whenever g+k is a multiple of 3.
      c.label = (g + k) % 3 ? std::string("Group ") + c.code : "";
      census_.push_back(c);
    }
}

// The census text uses only the classes. The Welsh companion flag is set when any chosen sector
// lies in a Welsh area.
DatasetHeader NationalGenerator::header() const {
  SourceDataset classes;
  classes.census = census_;
  DatasetHeader h;
  h.censusText = censusText(classes);
  for (size_t i = 0; i < chosen_.size(); i++)
    if (areas_[plan_[chosen_[i]].area].welsh) h.welshCompanion = true;
  return h;
}

namespace {

struct Street {
  std::string name, welsh, depstreet, welshDep;
};

// Address counts of a small user's location record.
int addressCount(Rng &r) {
  // About 46 % of records get 1..10 addresses, 35 % get 11..26, 16 % get 27..46 and 3 % get
  // 47..130.
  const double c = r.unit();
  if (c < 0.46) return r.range(1, 10);
  if (c < 0.81) return r.range(11, 26);
  if (c < 0.97) return r.range(27, 46);
  return r.range(47, 130);
}

}  // namespace

// Rebuilds one sector from a stream seeded by its national index, so the result does not depend on
// which thread builds it or when. Every draw is made whether or not changes or grid references are
// wanted, so the sector comes out the same either way.
void NationalGenerator::sector(size_t i, SourceSector *out, std::vector<SourceChange> *changes,
                               std::vector<SourceGrid1m> *grid1m) const {
  const PlannedSector &p = planned(i);
  const District &d = districts_[p.district];
  const Area &a = areas_[p.area];
  Rng r(streamSeed(options_.seed, 1000 + p.national));
  SourceSector s;
  s.key = p.key;
  s.outward = p.outward;
  s.name = p.outward + " " + std::to_string(p.digit);
  // Keeps the number at five digits: national index 20000 gives 10000 + 140000 % 90000 = 60000.
  s.mailsort = std::to_string(10000 + (p.national * 7) % 90000);
  if (r.chance(0.1)) {
    const int n = r.range(1, 3);
    for (int k = 0; k < n; k++) s.aliasLocalities.push_back(stemName(r));
    std::sort(s.aliasLocalities.begin(), s.aliasLocalities.end());
    // Duplicate draws are removed, so a sector can end up with fewer aliases than were drawn.
    s.aliasLocalities.erase(std::unique(s.aliasLocalities.begin(), s.aliasLocalities.end()),
                            s.aliasLocalities.end());
  }

  // Units in use, ascending.
  std::vector<int> units(400);
  for (int u = 0; u < 400; u++) units[u] = u;
  // A Fisher-Yates shuffle of 0..399. The first p.postcodes units become used, and the rest stay
  // free for change records.
  for (int u = 0; u < 400; u++) std::swap(units[u], units[r.range(u, 399)]);
  std::vector<int> used(units.begin(), units.begin() + p.postcodes);
  std::vector<int> unused(units.begin() + p.postcodes, units.end());
  // Sorting the used units makes postcodes come out in ascending unit order.
  std::sort(used.begin(), used.end());

  // Location records a postcode: mostly one; some two or three (a corner
  // of two streets, a dependent locality); a full sector up to 400.
  std::vector<int> recordsOf(used.size(), 1);
  int records = static_cast<int>(used.size());
  const int target = 400;
  // Each postcode has a 20 % chance in full sectors, and a 4 % chance otherwise, of one or two
  // extra records, and the total never passes 400.
  for (size_t k = 0; k < used.size() && records < target; k++)
    if (r.chance(p.full ? 0.2 : 0.04)) {
      const int extra = r.chance(0.8) ? 1 : 2;
      const int room = std::min(extra, target - records);
      recordsOf[k] += room;
      records += room;
    }
  // Full sectors are then topped up round-robin to exactly 400 records, with at most 3 per
  // postcode. At least 360 postcodes times 3 records always covers 400.
  for (size_t k = 0; p.full && records < 400 && !used.empty(); k = (k + 1) % used.size())
    if (recordsOf[k] < 3) recordsOf[k]++, records++;

  // Streets, dependent localities, wards and census areas of the sector.
  std::vector<Street> streets;
  // The sector gets one street per five postcodes plus 0..3 more, and always at least one.
  const int streetCount = std::max(1, static_cast<int>(used.size()) / 5 + r.range(0, 3));
  for (int k = 0; k < streetCount; k++) {
    Street st;
    const std::string stem = stemName(r);
    const std::string type = r.pick(kStreetTypes);
    st.name = (r.chance(0.1) ? std::string(r.chance(0.5) ? "OLD " : "NEW ") : std::string()) + stem + " " + type;
    if (a.welsh && r.chance(0.5)) st.welsh = std::string(r.pick(kWelshStreetWords)) + " " + stem;
    if (r.chance(0.06)) {
      st.depstreet = stemName(r) + " " + r.pick(kStreetTypes);
      if (a.welsh && r.chance(0.5)) st.welshDep = std::string(r.pick(kWelshStreetWords)) + " " + stemName(r);
    }
    streets.push_back(st);
  }
  struct Locality {
    std::string deploc, dbldeploc, welshDeploc;
  };
  // Slot 0 is the empty locality, which about 85 % of postcodes use.
  std::vector<Locality> localities(1);
  if (r.chance(0.3)) {
    const int n = r.range(1, 3);
    for (int k = 0; k < n; k++) {
      Locality l;
      l.deploc = stemName(r);
      if (a.welsh && r.chance(0.5)) l.welshDeploc = "LLAN" + stemName(r);
      if (r.chance(0.1)) l.dbldeploc = stemName(r) + " " + (r.chance(0.5) ? "GREEN" : "END");
      localities.push_back(l);
    }
  }
  const char country = a.country;
  // Crown dependencies get no administrative county, no nine-character codes and county source
  // '0'.
  const bool crown = country == 'L' || country == 'M';
  const int wardCount = r.range(1, 3);
  const int middleCount = r.range(1, 2);
  // The lower-layer and ward codes below add small offsets to this base, which steps by 10 per
  // sector.
  const uint64_t areaCode = p.national * 10ull;
  // A district centre of 0 stays 0, so Channel Islands postcodes never get a grid reference.
  const int32_t centreE = d.easting == 0 ? 0 : d.easting + r.range(-4000, 4000);
  const int32_t centreN = d.northing == 0 ? 0 : d.northing + r.range(-4000, 4000);
  const int urban = r.range(0, 4);
  const char countySource = crown ? '0' : r.chance(0.9) ? '2' : '0';

  // UDPRNs: this sector's own block of the national range, in address
  // order with an occasional gap.
  const uint32_t udprnBase = 1 + p.national * udprnBlock_;
  uint32_t udprnNext = udprnBase;
  // Addresses take at most 95 % of the block; the rest leaves room for gaps.
  int addressBudget = static_cast<int>(udprnBlock_ / 20 * 19);
  // Counts the records still to come, so each small user leaves at least one unit of budget for
  // every remaining record.
  int recordsLeft = records;
  int streetAt = 0, numberAt = 1;

  for (size_t k = 0; k < used.size(); k++) {
    SourcePostcode pc;
    char inward[4] = {static_cast<char>('0' + p.digit), 'A', 'A', '\0'};
    // Puts the two unit letters for used[k] after the sector digit.
    GetUnitFromInt(inward, used[k]);
    normalPostcode(p.outward + " " + inward, &pc, nullptr);
    const bool large = r.chance(0.09);
    // The first postcode and about a quarter of the rest jump to another street and starting
    // number. The others carry on the numbering where the previous postcode stopped.
    if (r.chance(0.25) || k == 0) {
      streetAt = r.range(0, streetCount - 1);
      numberAt = r.chance(0.8) ? r.range(1, 40) : r.range(40, 400);
    }
    const int32_t pe = centreE == 0 ? 0 : centreE + r.range(-800, 800);
    const int32_t pn = centreN == 0 ? 0 : centreN + r.range(-800, 800);
    const int ward = r.range(0, wardCount - 1);
    const int locality = r.chance(0.85) ? 0 : r.range(0, static_cast<int>(localities.size()) - 1);
    for (int rec = 1; rec <= recordsOf[k]; rec++) {
      recordsLeft--;
      SourceLocation l;
      l.locality = rec;
      l.largeUser = large && rec == 1;
      // Extra records of a postcode rotate through the other streets and localities. For example,
      // streetAt 2 of 5 streets gives street 4 for record 2 and street 0 for record 3.
      const Street &st = streets[rec == 1 ? streetAt : (streetAt + rec) % streetCount];
      const Locality &loc = localities[rec == 1 ? locality : (locality + rec) % localities.size()];
      // About 30 % of large users get no street at all.
      if (!(l.largeUser && r.chance(0.3))) {
        l.street = st.name;
        l.welshStreet = st.welsh;
        l.depstreet = st.depstreet;
        l.welshDepstreet = st.welshDep;
      }
      l.deploc = loc.deploc;
      l.dbldeploc = loc.dbldeploc;
      l.welshDeploc = loc.welshDeploc;
      l.town = d.town;
      l.welshTown = d.welshTown;
      l.countysource = countySource;
      l.county = a.county;
      l.welshCounty = a.welshCounty;
      l.countyabbr = a.countyabbr;
      l.tradcounty = a.county;
      l.admincounty = crown ? "" : a.county;
      l.mailsort = s.mailsort;
      l.stdcode = d.stdcode;
      if (pe != 0) {
        l.hasGrid = true;
        l.easting = pe;
        l.northing = pn;
      }
      // Channel Islands records get no latitude or longitude. Isle of Man records without a grid
      // reference fall back to the island's fixed point.
      if (!crown || country == 'M') latLong(pe ? pe : 230000, pn ? pn : 480000, 4, &l.latitude, &l.longitude);
      l.wardcode = d.lauacode + std::string(1, static_cast<char>('A' + ward)) + "A";
      l.wardname = d.town + " WARD " + std::to_string(ward + 1);
      l.nhscode = d.nhscode;
      l.nhsname = d.nhs;
      l.nhsregioncode = d.nhsregioncode;
      l.nhsregion = d.nhsregion;
      l.constituency = d.constituency;
      l.tvregion = a.tvregion;
      l.lauacode = d.lauacode;
      l.laua = d.laua;
      // The census class is chosen deterministically from the national index, the ward and k
      // modulo 3, not from the stream.
      l.censuscode = census_[(p.national + static_cast<uint32_t>(ward) * 7 + (k % 3)) % census_.size()].code;
      l.occupancytype = r.range(1, 5);
      l.addresstype = l.largeUser ? 2 : 1;
      l.pctcode = d.pctcode;
      l.pctname = d.pct;
      l.eercode = a.eercode;
      l.eername = a.eername;
      l.urbanruralcode = std::string(1, static_cast<char>('A' + urban)) + "1";
      l.urbanruralname = kUrbanRural[urban];
      l.leacode = d.leacode;
      l.leaname = d.lea;
      if (!crown) {
        // One lower-layer code serves each 12 postcodes: postcode 25 of sector 7 gives 70 + 2 =
        // 72.
        l.soalower = code9(country, 1, areaCode + k / 12);
        // The expression k*middleCount/used.size() is always 0, or 0 then 1 for the two halves, so
        // the sector has one or two middle-layer codes.
        l.soamiddle = code9(country, 2, p.national * 2ull + static_cast<uint64_t>(k) * middleCount / used.size());
        l.wardcode9 = code9(country, 5, areaCode + static_cast<uint64_t>(ward));
        l.pctcode9 = code9(country, 16, static_cast<uint64_t>(p.district));
        l.constituencycode9 = code9(country, 14, static_cast<uint64_t>(p.district));
        l.eercode9 = code9(country, 15, static_cast<uint64_t>(p.area));
        l.authoritycode9 = code9(country, 8, static_cast<uint64_t>(p.district));
        l.shacode = code9(country, 18, static_cast<uint64_t>(p.area));
        l.dcccode = code9(country, 10, static_cast<uint64_t>(p.district));
        l.dccname = d.dccname;
      }
      l.subcountryname = a.subcountry;

      // A large user has exactly one address. It has a PO box 30 % of the time; otherwise it takes
      // the next street number, but only when the record has a street.
      if (l.largeUser) {
        SourceAddress addr;
        addr.organisation = stemName(r) + " " + r.pick(kLargeUsers);
        if (r.chance(0.3)) addr.department = r.pick(kDepartments);
        if (r.chance(0.3)) {
          addr.pobox = r.chance(0.9) ? std::to_string(r.range(1, 9999))
                                     : std::string(1, static_cast<char>('A' + r.range(0, 25))) +
                                           std::to_string(r.range(1, 999));
        } else if (!l.street.empty()) {
          addr.number = numberAt++;
        }
        if (r.chance(0.3)) addr.building = stemName(r) + " " + r.pick(kBuildingWords);
        addr.udprn = udprnNext++;
        addressBudget--;
        l.addresses.push_back(addr);
      } else {
        int count = addressCount(r);
        // For example, a budget of 50 with 45 records left caps count at 5. The count is never
        // below 1.
        count = std::max(1, std::min(count, addressBudget - recordsLeft));
        const double kind = r.unit();
        // A step of 2 numbers one side of the street only.
        const int step = r.chance(0.6) ? 2 : 1;
        const int mailcode = r.chance(0.9) ? 0 : r.range(0, 179);
        const std::string building = stemName(r) + " " + r.pick(kBuildingWords);
        const std::string welshBuilding = a.welsh && r.chance(0.3) ? "TY " + stemName(r) : "";
        const std::string subPrefix = r.pick(kSubPrefixes);
        int number = numberAt;
        for (int n = 0; n < count; n++) {
          SourceAddress addr;
          addr.mailcode = mailcode;
          if (kind < 0.78) {              // numbered houses along the street
            // House numbers past 9999 wrap back to 1.
            if (number > 9999) number = 1;
            addr.number = number;
            number += step;
            if (r.chance(0.03)) addr.building = stemName(r) + " " + r.pick(kBuildingWords);
          } else if (kind < 0.87) {       // flats in one building
            addr.building = building;
            addr.welshBuilding = welshBuilding;
            addr.subbuilding = subPrefix + " " + std::to_string(n + 1);
            if (a.welsh && subPrefix == "FLAT" && r.chance(0.5)) addr.welshSubbuilding = "FFLAT " + std::to_string(n + 1);
            // All flats share the building's street number, and numberAt is not advanced for them.
            addr.number = numberAt;
          } else if (kind < 0.94) {       // named houses
            addr.building = stemName(r) + " " + r.pick(kBuildingWords);
            if (a.welsh && r.chance(0.3)) addr.welshBuilding = "TY " + stemName(r);
          } else {                        // shops and offices
            if (number > 9999) number = 1;
            addr.number = number++;
            addr.organisation = stemName(r) + " " + r.pick(kBusinessWords);
            const std::string end = r.pick(kCompanyEnds);
            if (!end.empty()) addr.organisation += " " + end;
            if (r.chance(0.1)) addr.department = r.pick(kDepartments);
            if (r.chance(0.2)) addr.subbuilding = "UNIT " + std::to_string(r.range(1, 40));
          }
          if (r.chance(0.02)) addr.households = r.range(2, 6);
          if (r.chance(0.005)) addr.justbuilt = "2024" + twoDigits(r.range(1, 12)) + twoDigits(r.range(1, 28));
          if (r.chance(0.002)) addr.alias[0] = "THE OLD " + std::string(r.pick(kBuildingWords));
          if (r.chance(0.001)) addr.alias[1] = stemName(r) + "|" + stemName(r);
          // About one address in a thousand has no UDPRN.
          if (!r.chance(0.001)) addr.udprn = udprnNext++;
          // An occasional UDPRN is skipped, but only while the numbers issued plus the remaining
          // budget stay below the block, so gaps come out of the 5 % reserve.
          if (r.chance(0.02) && udprnNext - udprnBase + static_cast<uint32_t>(addressBudget) + 1 < udprnBlock_)
            udprnNext++;
          l.addresses.push_back(addr);
        }
        // The budget is reduced by the whole count after the loop, and numbering resumes from here
        // for the next record.
        addressBudget -= count;
        numberAt = number;
      }
      pc.localities.push_back(std::move(l));
    }
    // (The random stream is the same whether or not the references are
    // wanted, so that the sector is too.)
    const int jitter = r.range(-4, 4);
    if (grid1m && pe != 0) {
      SourceGrid1m g;
      g.postcode = pc.postcode;
      g.expanded = pc.expanded;
      // Only the easting gets the jitter of up to 4 m, so it can differ from the location record's
      // easting.
      g.easting = std::to_string(pe + jitter);
      g.northing = std::to_string(pn);
      latLong(pe, pn, 6, &g.latitude, &g.longitude);
      grid1m->push_back(g);
    }
    s.postcodes.push_back(std::move(pc));
  }

  // Changes: unused units of the sector that now go to one of its postcodes.
  if (changes) {
    // About one change per 40 postcodes, plus one half of the time, limited by the free units: 120
    // postcodes give 3 or 4.
    const size_t n = std::min(unused.size(), used.size() / 40 + (r.chance(0.5) ? 1 : 0));
    std::vector<int> olds(unused.begin(), unused.begin() + n);
    std::sort(olds.begin(), olds.end());
    for (int u : olds) {
      SourcePostcode from;
      char inward[4] = {static_cast<char>('0' + p.digit), 'A', 'A', '\0'};
      GetUnitFromInt(inward, u);
      normalPostcode(p.outward + " " + inward, &from, nullptr);
      SourceChange c;
      c.from = from.postcode;
      // Each old unit is redirected to a random postcode that is in use in the same sector.
      c.to = s.postcodes[static_cast<size_t>(r.range(0, static_cast<int>(s.postcodes.size()) - 1))].postcode;
      changes->push_back(c);
    }
  }
  *out = std::move(s);
}

namespace {

// A finished sector waiting in its ring slot. `done` tells the appending loop that the slot has
// been filled.
struct SectorResult {
  bool done = false, ok = false;
  std::string error;
  EncodedSector encoded;
  std::vector<SourceChange> changes;
  std::vector<SourceGrid1m> grid1m;
  size_t postcodes = 0, largeUsers = 0, poBoxes = 0, welshRecords = 0;
};

}  // namespace

// Workers build and encode sectors in any order, while this thread appends them strictly in index
// order through a ring of `window` slots. Statistics cover appended sectors only, and on failure
// the loop stops, the workers are released and joined, and finish is skipped.
bool buildNationalDataset(const NationalOptions &options, const std::string &folder,
                          NationalStats *stats, std::string *error,
                          const std::function<void(const NationalStats &)> &progress) {
  const NationalGenerator gen(options);
  DatasetWriter writer;
  if (!writer.begin(folder, gen.header(), BuildOptions(), error)) return false;
  NationalStats st;
  st.plannedSectors = gen.sectorCount();

  // Zero threads means one per hardware thread, falling back to 1 if that is unknown.
  unsigned threads = options.threads ? options.threads : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  const size_t count = gen.sectorCount();
  const size_t window = 4 * static_cast<size_t>(threads);  // sectors ahead of the writer
  std::vector<SectorResult> slots(window);
  std::mutex mutex;
  std::condition_variable ready, room;
  size_t next = 0, appended = 0;
  bool stop = false;

  auto work = [&]() {
    for (;;) {
      size_t i;
      {
        std::unique_lock<std::mutex> lock(mutex);
        // A worker may claim sector i only while i < appended + window, so slot i % window has
        // already been emptied by the appending loop.
        room.wait(lock, [&] { return stop || next >= count || next < appended + window; });
        if (stop || next >= count) return;
        i = next++;
      }
      SectorResult res;
      SourceSector sector;
      gen.sector(i, &sector, &res.changes, &res.grid1m);
      res.postcodes = sector.postcodes.size();
      for (const SourcePostcode &pc : sector.postcodes)
        for (const SourceLocation &l : pc.localities) {
          if (l.largeUser) res.largeUsers++;
          if (l.largeUser && !l.addresses.empty() && !l.addresses[0].pobox.empty()) res.poBoxes++;
          if (!l.welshTown.empty() || !l.welshStreet.empty()) res.welshRecords++;
        }
      res.ok = writer.encodeSector(sector, &res.encoded, &res.error);
      res.done = true;
      {
        std::lock_guard<std::mutex> lock(mutex);
        // The slot is written under the lock, and notify_all wakes the appending thread, which
        // waits for this particular index.
        slots[i % window] = std::move(res);
      }
      ready.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; t++) pool.emplace_back(work);

  std::string why;
  bool ok = true;
  for (size_t i = 0; i < count && ok; i++) {
    SectorResult res;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // Waits until this index's slot is filled; later sectors may already be waiting in other
      // slots.
      ready.wait(lock, [&] { return slots[i % window].done; });
      res = std::move(slots[i % window]);
      // Resetting the slot clears `done`, so sector i + window is not mistaken for this one.
      slots[i % window] = SectorResult();
    }
    if (!res.ok) {
      why = res.error;
      ok = false;
    } else {
      st.postcodes += res.postcodes;
      st.largeUsers += res.largeUsers;
      st.poBoxes += res.poBoxes;
      st.welshRecords += res.welshRecords;
      st.changes += res.changes.size();
      st.grid1m += res.grid1m.size();
      // Changes and grid references are handed over in sector order, together with the sector
      // itself.
      writer.addChanges(res.changes);
      writer.addGrid1m(res.grid1m);
      ok = writer.appendSector(std::move(res.encoded), &why);
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Advancing `appended` frees a slot for the workers. Setting `stop` on failure lets every
      // waiting worker return.
      appended = i + 1;
      if (!ok) stop = true;
    }
    room.notify_all();
    st.sectors = writer.sectors();
    st.records = writer.records();
    st.addresses = writer.addresses();
    if (ok && progress) progress(st);
  }
  // Every worker returns once all sectors are claimed or `stop` is set, so the join finishes.
  for (std::thread &t : pool) t.join();
  if (ok) ok = writer.finish(&why);
  if (stats) *stats = st;
  if (!ok && error) *error = why;
  return ok;
}

}  // namespace tvxw
