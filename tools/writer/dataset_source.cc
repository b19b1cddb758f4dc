// Parser of the dataset source text and the helpers over its model; the
// format is drawn in dataset_source.h.
#include "dataset_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <system_error>

#include "postcode_syntax.h"

namespace tvxw {

namespace {

// Limits the data files and the engine set on a dataset.
constexpr int kMaxRecordsPerSector = 400;     // columns of a decoded sector
// Caps the addresses of one location record that is not a large user; addresses() refuses the
// 201st row of the same postcode and locality.
constexpr int kMaxSmallUserAddresses = 200;   // the engine's address table
// finishAddresses compares the number of distinct sector keys with this before it builds any
// sector.
constexpr int kMaxSectors = 32768;            // sector numbers 0..32767
// Used as the width of each alias column, so checkText refuses an alias cell from its 10240th
// character on.
constexpr size_t kMaxAliasText = 10239;       // alias value: 10240 with terminator
// checkText counts the names as one more than the '|' separators and refuses more than this.
constexpr size_t kMaxAliasNames = 256;        // entries of an alias list
// Width of a whole names cell in [aliaslocalities], commas included.
constexpr size_t kMaxAliasLocalityText = 2047;
// Caps the comma-separated names of one [aliaslocalities] row, counted after splitting.
constexpr size_t kMaxAliasLocalities = 256;
// Twenty unit letters; a mailcode's second character must be one of them, and its position here
// feeds the mailcode number built in applyAddress.
constexpr const char kUnitLetters[] = "ABDEFGHJLNPQRSTUWXYZ";

// Besides capitals, digits and single blanks, a text cell may hold only these characters, and '|'
// in alias texts.
const char kTextPunctuation[] = ",:?()+-@.'&/";

// One TAB-separated field of a source line.
struct Cell {
  std::string text;
  int column = 0;  // 1-based position of its first character
};

// A data line of a section, padded by readRow so it has exactly as many cells as the header.
struct Row {
  int line = 0;
  std::vector<Cell> cells;  // one per header column (missing cells empty)
};

// What readLines gathers for one section; headerLine stays 0 until the first non-comment line
// after [name] is read as the header.
struct Section {
  bool present = false;
  int line = 0;                     // of "[name]"
  int headerLine = 0;
  std::vector<std::string> header;  // column names
  std::vector<Row> rows;
};

// How a cell is checked.
enum class Kind {
  // Each value selects one branch of checkCell; several columns share a kind and differ only by
  // width.
  Postcode, Locality, UserType, Text, Alias, Code, CountySource, Mailsort, StdCode,
  Easting, Northing, LatLong, Digit, Pobox, Count, Mailcode, Udprn, Date
};

// Location columns are copied once per postcode-and-locality record by applyLocation; Address
// columns go into every row's SourceAddress through applyAddress.
enum class Level { Location, Address };

// One known [addresses] column: at most one of the two member pointers is set, and a column with
// neither is filled by name in applyLocation or applyAddress.
struct ColumnDef {
  const char *name;
  Kind kind;
  Level level;
  // Upper limit in characters; Digit columns are checked against 1 instead.
  size_t width;
  std::string SourceLocation::*locText;  // text and code columns of a location
  std::string SourceAddress::*addrText;  // text columns of an address
};

using L = SourceLocation;
using A = SourceAddress;

// The stringized column name is the member name, so the header spells the model field; LOC_WELSH
// and ADDR_TEXT take the member separately because the Welsh members are spelled in camel case.
#define LOC_TEXT(n, w) {#n, Kind::Text, Level::Location, w, &L::n, nullptr}
#define LOC_CODE(n, w) {#n, Kind::Code, Level::Location, w, &L::n, nullptr}
#define LOC_WELSH(n, m, w) {#n, Kind::Text, Level::Location, w, &L::m, nullptr}
#define ADDR_TEXT(n, m, w) {#n, Kind::Text, Level::Address, w, nullptr, &A::m}

// This order only sets the list of names sectionDef allows for [addresses]; the source header may
// list any subset in any order as long as postcode is present.
const ColumnDef kAddressColumns[] = {
    {"postcode", Kind::Postcode, Level::Location, 8, nullptr, nullptr},
    {"locality", Kind::Locality, Level::Location, 3, nullptr, nullptr},
    {"usertype", Kind::UserType, Level::Location, 1, nullptr, nullptr},
    LOC_TEXT(depstreet, 60),
    LOC_TEXT(street, 60),
    LOC_TEXT(dbldeploc, 35),
    LOC_TEXT(deploc, 35),
    LOC_TEXT(town, 30),
    {"countysource", Kind::CountySource, Level::Location, 1, nullptr, nullptr},
    LOC_TEXT(county, 30),
    LOC_TEXT(countyabbr, 20),
    LOC_TEXT(tradcounty, 30),
    LOC_TEXT(admincounty, 30),
    {"mailsort", Kind::Mailsort, Level::Location, 5, &L::mailsort, nullptr},
    {"stdcode", Kind::StdCode, Level::Location, 8, &L::stdcode, nullptr},
    {"easting", Kind::Easting, Level::Location, 6, nullptr, nullptr},
    {"northing", Kind::Northing, Level::Location, 7, nullptr, nullptr},
    {"latitude", Kind::LatLong, Level::Location, 7, &L::latitude, nullptr},
    {"longitude", Kind::LatLong, Level::Location, 7, &L::longitude, nullptr},
    LOC_CODE(wardcode, 6),
    LOC_TEXT(wardname, 50),
    LOC_CODE(nhscode, 3),
    LOC_TEXT(nhsname, 50),
    LOC_CODE(nhsregioncode, 3),
    LOC_TEXT(nhsregion, 40),
    LOC_TEXT(constituency, 50),
    LOC_TEXT(tvregion, 30),
    LOC_CODE(lauacode, 4),
    LOC_TEXT(laua, 50),
    LOC_CODE(censuscode, 4),
    {"occupancytype", Kind::Digit, Level::Location, 1, nullptr, nullptr},
    {"addresstype", Kind::Digit, Level::Location, 1, nullptr, nullptr},
    LOC_CODE(pctcode, 3),
    LOC_TEXT(pctname, 50),
    LOC_CODE(eercode, 2),
    LOC_TEXT(eername, 40),
    LOC_CODE(urbanruralcode, 2),
    LOC_TEXT(urbanruralname, 60),
    LOC_CODE(leacode, 3),
    LOC_TEXT(leaname, 50),
    LOC_CODE(soalower, 9),
    LOC_CODE(soamiddle, 9),
    LOC_CODE(wardcode9, 9),
    LOC_CODE(pctcode9, 9),
    LOC_CODE(constituencycode9, 9),
    LOC_CODE(eercode9, 9),
    LOC_CODE(authoritycode9, 9),
    LOC_TEXT(subcountryname, 20),
    LOC_CODE(shacode, 9),
    LOC_CODE(dcccode, 9),
    LOC_TEXT(dccname, 50),
    LOC_WELSH(welshdepstreet, welshDepstreet, 60),
    LOC_WELSH(welshstreet, welshStreet, 60),
    LOC_WELSH(welshdbldeploc, welshDbldeploc, 35),
    LOC_WELSH(welshdeploc, welshDeploc, 35),
    LOC_WELSH(welshtown, welshTown, 30),
    LOC_WELSH(welshcounty, welshCounty, 30),
    {"pobox", Kind::Pobox, Level::Address, 6, nullptr, &A::pobox},
    ADDR_TEXT(organisation, organisation, 60),
    ADDR_TEXT(department, department, 60),
    {"number", Kind::Count, Level::Address, 4, nullptr, nullptr},
    ADDR_TEXT(subbuilding, subbuilding, 60),
    ADDR_TEXT(building, building, 60),
    {"mailcode", Kind::Mailcode, Level::Address, 2, nullptr, nullptr},
    {"households", Kind::Count, Level::Address, 4, nullptr, nullptr},
    {"udprn", Kind::Udprn, Level::Address, 8, nullptr, nullptr},
    {"justbuilt", Kind::Date, Level::Address, 10, nullptr, &A::justbuilt},
    {"alias1", Kind::Alias, Level::Address, kMaxAliasText, nullptr, nullptr},
    {"alias2", Kind::Alias, Level::Address, kMaxAliasText, nullptr, nullptr},
    {"alias3", Kind::Alias, Level::Address, kMaxAliasText, nullptr, nullptr},
    ADDR_TEXT(welshorganisation, welshOrganisation, 60),
    ADDR_TEXT(welshdepartment, welshDepartment, 60),
    ADDR_TEXT(welshsubbuilding, welshSubbuilding, 60),
    ADDR_TEXT(welshbuilding, welshBuilding, 60),
};

#undef LOC_TEXT
#undef LOC_CODE
#undef LOC_WELSH
#undef ADDR_TEXT

// Linear search by exact name; null for a name not in the table, which readHeader has already
// refused for every [addresses] header.
const ColumnDef *findAddressColumn(const std::string &name) {
  for (const ColumnDef &c : kAddressColumns)
    if (name == c.name) return &c;
  return nullptr;
}

// columns lists every name a section's header may use; required lists those it must use.
struct SectionDef {
  const char *name;
  std::vector<std::string> columns;
  std::vector<std::string> required;
};

// Indexes both sectionDef and Parser::sections_; kSectionCount must stay last.
enum SectionId { kAddresses, kAliasLocalities, kCensus, kChanges, kGrid1m, kSectionCount };

const SectionDef &sectionDef(int i) {
  // Built once on first use; the [addresses] column list is taken from kAddressColumns, so the two
  // cannot drift apart.
  static const std::vector<SectionDef> defs = [] {
    std::vector<SectionDef> d(kSectionCount);
    std::vector<std::string> addressColumns;
    for (const ColumnDef &c : kAddressColumns) addressColumns.push_back(c.name);
    d[kAddresses] = {"addresses", addressColumns, {"postcode"}};
    d[kAliasLocalities] = {"aliaslocalities", {"sector", "names"}, {"sector", "names"}};
    d[kCensus] = {"census", {"code", "affluence", "lifestage", "additional", "label"}, {"code"}};
    d[kChanges] = {"changes", {"old", "new"}, {"old", "new"}};
    d[kGrid1m] = {"grid1m",
                  {"postcode", "easting", "northing", "latitude", "longitude"},
                  {"postcode", "easting", "northing", "latitude", "longitude"}};
    return d;
  }();
  // The index must lie in 0..kSectionCount-1.
  return defs[static_cast<size_t>(i)];
}

// ASCII-only tests that do not depend on the locale, unlike the <cctype> functions.
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True for the empty string, so the PO box check tests t.empty() on its own.
bool allDigits(const std::string &s) {
  for (char c : s)
    if (!isDigit(c)) return false;
  return true;
}

// A checked postcode.
struct Postcode {
  std::string normal;    // trimmed normal form
  std::string outward;   // trimmed
  std::string inward;
  // Empty, like expanded, and unit stays -1 when the postcode has no three-character inward code.
  std::string sectorKey;
  std::string expanded;
  int unit = -1;
};

// CheckPostcode on at most 8 characters; false when invalid.
bool checkPostcode(const std::string &text, Postcode *pc) {
  if (text.size() > 8) return false;
  // Zero-filled so the copied text is terminated and the unused bytes of the 8-character window
  // read back as zeros.
  char buf[16] = {};
  std::memcpy(buf, text.data(), text.size());
  char outward[8] = {};
  char inward[8] = {};
  if (!CheckPostcode(buf, outward, inward)) return false;
  // The normal form is read back from buf after CheckPostcode, taking its first 8 characters and
  // dropping trailing blanks.
  std::string normal(buf, 8);
  while (!normal.empty() && normal.back() == ' ') normal.pop_back();
  std::string out(outward);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  pc->normal = normal;
  pc->outward = out;
  pc->inward = inward;
  // Cleared so a reused Postcode never keeps sector data from an earlier call.
  pc->sectorKey.clear();
  pc->expanded.clear();
  pc->unit = -1;
  // Sector key, expanded form and unit number exist only for a full postcode.
  if (pc->inward.size() == 3) {
    char key[8] = {};
    GetSectorCode(key, outward, inward);
    pc->sectorKey = key;
    char expanded[9] = {};
    ExpandPostcode(buf, expanded);
    pc->expanded = expanded;
    pc->unit = GetUnitInt(inward);
  }
  return true;
}

// sections_, addressDefs_, sectors_ and udprns_ fill during run, nothing resets them, and
// finishAddresses moves the locations out of sectors_, so a Parser runs once.
class Parser {
 public:
  explicit Parser(SourceError *error) : error_(error) {}

  bool run(const std::string &text, SourceDataset *out);

 private:
  // The grouping of [addresses] rows before they become the model.
  struct LocBuild {
    SourceLocation loc;
    const Row *first = nullptr;  // the row that opened the location record
  };
  struct PcBuild {
    Postcode pc;
    // Keyed by locality number, so finishAddresses visits localities 1, 2, 3 and so on in order.
    std::map<int, LocBuild> locs;
  };
  struct SecBuild {
    std::string key, name, outward;
    // Keyed by postcode unit, which orders the postcodes of a sector.
    std::map<int, PcBuild> pcs;
  };

  // Always returns false, so checks can end with return fail(...); the first failure ends the
  // parse, so error_ holds that one. Line or column 0 means no particular position.
  bool fail(int line, int column, const std::string &message) {
    if (error_) {
      error_->line = line;
      error_->column = column;
      error_->message = message;
    }
    return false;
  }

  bool readLines(const std::string &text);
  bool readHeader(Section &s, int line, const std::string &text);
  bool readRow(Section &s, int line, const std::string &text);

  bool checkCell(const ColumnDef &col, const Cell &cell, int line);
  bool checkText(const Cell &cell, int line, size_t width, bool alias);
  bool checkFreeText(const Cell &cell, int line, size_t width);
  bool checkCode(const Cell &cell, int line, size_t width);
  bool checkNumberText(const Cell &cell, int line, size_t width, bool sign, const char *what);
  bool checkLatLong(const Cell &cell, int line, size_t width);

  bool addresses();
  bool applyLocation(const Row &row, LocBuild &b);
  bool applyAddress(const Row &row, const LocBuild &b, SourceAddress *a);
  bool finishAddresses(SourceDataset *out);
  bool aliasLocalities(SourceDataset *out);
  bool census(SourceDataset *out);
  bool changes(SourceDataset *out);
  bool grid1m(SourceDataset *out);

  // Position of the column in this section's header, or -1 when the header does not name it.
  int columnIndex(SectionId id, const char *name) const {
    const std::vector<std::string> &h = sections_[id].header;
    for (size_t i = 0; i < h.size(); i++)
      if (h[i] == name) return static_cast<int>(i);
    return -1;
  }
  // The cell of `name` in `row`, or an empty cell placed after the row.
  Cell cellOf(SectionId id, const Row &row, const char *name) const {
    int i = columnIndex(id, name);
    // An absent column reads as an empty cell at column 1, so optional columns behave like empty
    // ones.
    if (i < 0) return Cell{"", 1};
    return row.cells[static_cast<size_t>(i)];
  }

  SourceError *error_;
  Section sections_[kSectionCount];
  // Parallel to sections_[kAddresses].header and to each row's cells; entries are never null
  // because readHeader refused unknown names.
  std::vector<const ColumnDef *> addressDefs_;  // per header column of [addresses]
  // Keyed by sector key, so out->sectors come out sorted by that key.
  std::map<std::string, SecBuild> sectors_;
  // Spans all sectors: a UDPRN may appear only once in the whole dataset.
  std::map<uint32_t, int> udprns_;              // UDPRN -> line
};

// Splits the text into lines numbered from 1, counting skipped blank and '#' lines so messages
// point at the right line, and hands each line to the header or row reader of the section opened
// last.
bool Parser::readLines(const std::string &text) {
  int current = -1;
  size_t pos = 0;
  int line = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string s = text.substr(pos, end - pos);
    // Past the final newline pos exceeds text.size(), which ends the loop without an extra empty
    // line.
    pos = end + 1;
    line++;
    // Strips one CR, so CRLF files read like LF files.
    if (!s.empty() && s.back() == '\r') s.pop_back();
    // Only a '#' in the first character starts a comment; empty lines are skipped before the
    // character check.
    if (s.empty() || s[0] == '#') continue;
    for (size_t i = 0; i < s.size(); i++) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      // Refuses control characters other than TAB and every byte from 127 up; the reported column
      // is 1-based.
      if ((c < 0x20 && c != '\t') || c >= 0x7F)
        return fail(line, static_cast<int>(i) + 1,
                    "character not allowed (code " + std::to_string(c) +
                        "): the source is ASCII text, printable characters (codes 32 to 126) "
                        "and TABs");
    }
    if (s[0] == '[') {
      // A lone '[' fails here too, since its last character is not ']'.
      if (s.back() != ']')
        return fail(line, static_cast<int>(s.size()), "section line does not end with ']'");
      std::string name = s.substr(1, s.size() - 2);
      int id = -1;
      // Compares with every section name; the names are distinct, so at most one matches.
      for (int i = 0; i < kSectionCount; i++)
        if (name == sectionDef(i).name) id = i;
      if (id < 0) return fail(line, 2, "unknown section [" + name + "]");
      // Each section may appear once, so all its rows follow a single header.
      if (sections_[id].present)
        return fail(line, 1, "section [" + name + "] appears twice (first at line " +
                                 std::to_string(sections_[id].line) + ")");
      sections_[id].present = true;
      sections_[id].line = line;
      current = id;
      continue;
    }
    // Data before the first [name] line belongs to no section.
    if (current < 0) return fail(line, 1, "line outside a section (a section starts with [name])");
    Section &sec = sections_[current];
    // The first line after [name] is the header; every later line of that section is a row.
    bool ok = sec.headerLine == 0 ? readHeader(sec, line, s) : readRow(sec, line, s);
    if (!ok) return false;
  }
  // Checked only after every line has passed, so line-level errors are reported first.
  if (!sections_[kAddresses].present) return fail(0, 0, "no [addresses] section");
  // A section with a [name] line but no header has no known columns, so it is refused at the line
  // of its [name].
  for (int i = 0; i < kSectionCount; i++)
    if (sections_[i].present && sections_[i].headerLine == 0)
      return fail(sections_[i].line, 0,
                  "section [" + std::string(sectionDef(i).name) + "] has no header line");
  return true;
}

// Splits a line at its TABs.
std::vector<Cell> splitCells(const std::string &s) {
  std::vector<Cell> cells;
  size_t start = 0;
  // Always yields at least one cell; n TABs give n+1 cells and adjacent TABs an empty cell. For
  // "AB\tCD" the cells are AB at column 1 and CD at column 4.
  for (;;) {
    size_t tab = s.find('\t', start);
    size_t end = tab == std::string::npos ? s.size() : tab;
    cells.push_back(Cell{s.substr(start, end - start), static_cast<int>(start) + 1});
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return cells;
}

bool Parser::readHeader(Section &s, int line, const std::string &text) {
  // The section's index is recovered from its address within sections_, which is also its index
  // into sectionDef.
  const SectionDef &def = sectionDef(static_cast<int>(&s - sections_));
  s.headerLine = line;
  std::vector<Cell> cells = splitCells(text);
  for (const Cell &c : cells) {
    bool known = false;
    for (const std::string &n : def.columns)
      if (n == c.text) known = true;
    if (!known) {
      // A name with a blank or a comma in it is most likely a whole header
      // written with the wrong separator.
      const bool wrongSeparator = c.text.find_first_of(" ,") != std::string::npos;
      return fail(line, c.column,
                  "unknown column '" + c.text + "' in [" + std::string(def.name) + "]" +
                      (wrongSeparator ? ": columns are separated by tabs" : ""));
    }
    // Duplicate names would let columnIndex see only the first, so they are refused.
    for (const std::string &h : s.header)
      if (h == c.text) return fail(line, c.column, "column '" + c.text + "' named twice");
    s.header.push_back(c.text);
  }
  // Required columns are checked once all names are known; the error has column 0 because it
  // concerns the header as a whole.
  for (const std::string &r : def.required) {
    bool found = false;
    for (const std::string &h : s.header)
      if (h == r) found = true;
    if (!found) return fail(line, 0, "required column '" + r + "' missing");
  }
  return true;
}

bool Parser::readRow(Section &s, int line, const std::string &text) {
  std::vector<Cell> cells = splitCells(text);
  // The error points at the first surplus cell: for a two-column header and the row "A\tB\tC" that
  // is C at column 5.
  if (cells.size() > s.header.size())
    return fail(line, cells[s.header.size()].column,
                "more cells than the header has columns (" + std::to_string(s.header.size()) +
                    ")");
  for (const Cell &c : cells) {
    // Both a leading and a trailing blank are refused; the reported column is the first character
    // when that is the blank, else the last.
    if (!c.text.empty() && (c.text.front() == ' ' || c.text.back() == ' ')) {
      int col = c.text.front() == ' ' ? c.column : c.column + static_cast<int>(c.text.size()) - 1;
      return fail(line, col, "blank at the end of a cell");
    }
  }
  // Cells missing from the end of a short row become empty cells one column past the line's end,
  // e.g. column 8 for a 7-character line.
  int after = static_cast<int>(text.size()) + 1;
  while (cells.size() < s.header.size()) cells.push_back(Cell{"", after});
  // Rows keep their source line for later messages; from here on cells has exactly header.size()
  // entries.
  s.rows.push_back(Row{line, cells});
  return true;
}

// Checks capitals-only address text; for a text that is too long the error column is the first
// character past the width, e.g. column 35 for a width of 30 starting at column 5.
bool Parser::checkText(const Cell &cell, int line, size_t width, bool alias) {
  const std::string &t = cell.text;
  if (t.size() > width)
    return fail(line, cell.column + static_cast<int>(width),
                "text longer than " + std::to_string(width) + " characters");
  for (size_t i = 0; i < t.size(); i++) {
    char c = t[i];
    int col = cell.column + static_cast<int>(i);
    // Lower case gets its own message before the general character test.
    if (c >= 'a' && c <= 'z')
      return fail(line, col, "lower-case letter: texts are stored in capitals");
    bool ok = isUpper(c) || isDigit(c) || c == ' ' || std::strchr(kTextPunctuation, c) ||
              (alias && c == '|');
    if (!ok) return fail(line, col, std::string("character '") + c + "' not allowed in a text");
    // Only single blanks are allowed; a leading blank was already refused by readRow, and alias
    // locality names are tested for it before this call.
    if (c == ' ' && i > 0 && t[i - 1] == ' ') return fail(line, col, "two blanks in a row");
    // In an alias text '|' separates names, so it may not start or end the text or follow another
    // '|'.
    if (alias && c == '|' && (i == 0 || i + 1 == t.size() || t[i + 1] == '|'))
      return fail(line, col, "empty name in an alias text");
  }
  if (alias) {
    // "A|B|C" holds two bars and so three names.
    size_t names = 1;
    for (char c : t)
      if (c == '|') names++;
    if (names > kMaxAliasNames)
      return fail(line, cell.column,
                  "more than " + std::to_string(kMaxAliasNames) + " names in an alias text");
  }
  return true;
}

// Census texts may hold any printable character except '~', which censusText uses as its field
// separator, and '"'.
bool Parser::checkFreeText(const Cell &cell, int line, size_t width) {
  const std::string &t = cell.text;
  if (t.size() > width)
    return fail(line, cell.column + static_cast<int>(width),
                "text longer than " + std::to_string(width) + " characters");
  for (size_t i = 0; i < t.size(); i++)
    if (t[i] == '~' || t[i] == '"')
      return fail(line, cell.column + static_cast<int>(i),
                  std::string("character '") + t[i] + "' not allowed in census text");
  return true;
}

// A code is capitals and digits, no blanks, at most width characters; an empty code passes.
bool Parser::checkCode(const Cell &cell, int line, size_t width) {
  const std::string &t = cell.text;
  if (t.size() > width)
    return fail(line, cell.column + static_cast<int>(width),
                "code longer than " + std::to_string(width) + " characters");
  for (size_t i = 0; i < t.size(); i++)
    if (!isUpper(t[i]) && !isDigit(t[i]))
      return fail(line, cell.column + static_cast<int>(i),
                  "a code holds capitals and digits only");
  return true;
}

// Empty text passes, so the caller decides whether a value is required. A '-' is accepted only
// with sign set, and "-" alone has no digits.
bool Parser::checkNumberText(const Cell &cell, int line, size_t width, bool sign,
                             const char *what) {
  const std::string &t = cell.text;
  size_t start = sign && !t.empty() && t[0] == '-' ? 1 : 0;
  if (start == t.size() && !t.empty())
    return fail(line, cell.column, std::string(what) + " has no digits");
  for (size_t i = start; i < t.size(); i++)
    if (!isDigit(t[i]))
      return fail(line, cell.column + static_cast<int>(i), std::string(what) + ": digits only");
  // Width counts the sign: "-123456" fits a width of 7 but "-1234567" does not.
  if (t.size() > width)
    return fail(line, cell.column,
                std::string(what) + " longer than " + std::to_string(width) + " characters");
  return true;
}

// Requires an optional '-', at least one digit, a point and at least one more digit: "-3.18"
// passes, while "3", "3." and ".5" fail. Empty text passes.
bool Parser::checkLatLong(const Cell &cell, int line, size_t width) {
  const std::string &t = cell.text;
  if (t.empty()) return true;
  size_t i = t[0] == '-' ? 1 : 0;
  size_t intDigits = 0, fracDigits = 0;
  while (i < t.size() && isDigit(t[i])) i++, intDigits++;
  bool point = i < t.size() && t[i] == '.';
  if (point) i++;
  while (i < t.size() && isDigit(t[i])) i++, fracDigits++;
  if (i < t.size() || !point || intDigits == 0 || fracDigits == 0)
    return fail(line, cell.column + static_cast<int>(i < t.size() ? i : 0),
                "latitude or longitude: an optional '-', digits, '.', digits");
  // Width includes the sign and the point, so "-51.4816" (8 characters) fails the 7 of [addresses]
  // but fits the 9 of [grid1m].
  if (t.size() > width)
    return fail(line, cell.column,
                "latitude or longitude longer than " + std::to_string(width) + " characters");
  return true;
}

// Checks one [addresses] cell by its column's kind; an empty cell passes for every kind except
// Postcode.
bool Parser::checkCell(const ColumnDef &col, const Cell &cell, int line) {
  const std::string &t = cell.text;
  switch (col.kind) {
    case Kind::Postcode: {
      if (t.empty()) return fail(line, cell.column, "postcode missing");
      Postcode pc;
      // CheckPostcode also accepts text with no inward code, so that case is refused separately
      // below.
      if (!checkPostcode(t, &pc)) return fail(line, cell.column, "invalid postcode '" + t + "'");
      if (pc.inward.empty())
        return fail(line, cell.column, "postcode '" + t + "' has no inward code");
      return true;
    }
    case Kind::Locality:
      // Digits only and at most 3 characters are checked first, so stoi never meets a sign or an
      // out-of-range value.
      if (!checkNumberText(cell, line, col.width, false, "locality")) return false;
      if (!t.empty() && std::stoi(t) < 1)
        return fail(line, cell.column, "locality numbers start at 1");
      if (!t.empty() && std::stoi(t) > kMaxRecordsPerSector)
        return fail(line, cell.column, "locality number above 400");
      return true;
    case Kind::UserType:
      if (!t.empty() && t != "L")
        return fail(line, cell.column, "usertype is 'L' (large user) or empty");
      return true;
    case Kind::Text:
      return checkText(cell, line, col.width, false);
    case Kind::Alias:
      return checkText(cell, line, col.width, true);
    case Kind::Code:
      return checkCode(cell, line, col.width);
    case Kind::CountySource:
      if (t.size() > 1) return fail(line, cell.column + 1, "countysource is one character");
      if (!t.empty() && !isUpper(t[0]) && !isDigit(t[0]))
        return fail(line, cell.column, "countysource is a capital or a digit");
      return true;
    case Kind::Mailsort:
      return checkNumberText(cell, line, col.width, false, "mailsort");
    case Kind::StdCode:
      if (!checkNumberText(cell, line, col.width, false, "dialling code")) return false;
      if (!t.empty() && t[0] != '0')
        return fail(line, cell.column, "a dialling code begins with 0");
      return true;
    case Kind::Easting:
      return checkNumberText(cell, line, col.width, false, "easting in metres");
    case Kind::Northing:
      if (!checkNumberText(cell, line, col.width, false, "northing in metres")) return false;
      // The width of 7 is checked first, so stol sees at most 7 digits.
      if (!t.empty() && std::stol(t) >= 1300000)
        return fail(line, cell.column, "northing of 1300000 metres or more");
      return true;
    case Kind::LatLong:
      return checkLatLong(cell, line, col.width);
    case Kind::Digit:
      // Width 1 whatever the table says; the column name serves as the subject of the message.
      return checkNumberText(cell, line, 1, false, col.name);
    case Kind::Pobox:
      // The error column is the seventh character, the first past the 6 allowed.
      if (t.size() > col.width)
        return fail(line, cell.column + static_cast<int>(col.width),
                    "PO box longer than 6 characters");
      // An all-digit box is a number without a leading zero; any other box is checked as a text
      // without ')'. An empty cell leaves through this branch.
      if (allDigits(t)) {
        if (!t.empty() && t[0] == '0')
          return fail(line, cell.column, "a PO box number has no leading zero");
        return true;
      }
      for (size_t i = 0; i < t.size(); i++)
        if (t[i] == ')')
          return fail(line, cell.column + static_cast<int>(i), "')' not allowed in a PO box");
      return checkText(cell, line, col.width, false);
    case Kind::Count:
      return checkNumberText(cell, line, col.width, false, col.name);
    case Kind::Mailcode:
      if (t.empty()) return true;
      // A mailcode is a digit 1-9 followed by one of kUnitLetters, e.g. "3B".
      if (t.size() != 2 || t[0] < '1' || t[0] > '9')
        return fail(line, cell.column, "a mailcode is a digit 1-9 and a unit letter");
      if (!std::strchr(kUnitLetters, t[1]) || t[1] == '\0')
        return fail(line, cell.column + 1, "not a unit letter");
      return true;
    case Kind::Udprn:
      if (!checkNumberText(cell, line, col.width, false, "udprn")) return false;
      // Width 8 keeps the digits within stoul's range; zero is refused because applyAddress uses 0
      // for no UDPRN.
      if (!t.empty() && std::stoul(t) == 0) return fail(line, cell.column, "udprn 0");
      return true;
    case Kind::Date:
      return checkNumberText(cell, line, col.width, false, "build date");
  }
  return true;
}

// Empty counts as 0; callers pass only text that checkNumberText has accepted.
int numberOf(const std::string &t) { return t.empty() ? 0 : std::stoi(t); }

// Fills the location fields from the row that opens a postcode-and-locality record; later rows of
// that record are only compared with it in addresses().
bool Parser::applyLocation(const Row &row, LocBuild &b) {
  SourceLocation &loc = b.loc;
  loc.line = row.line;
  const Cell *east = nullptr;
  const Cell *north = nullptr;
  for (size_t i = 0; i < addressDefs_.size(); i++) {
    const ColumnDef &col = *addressDefs_[i];
    if (col.level != Level::Location) continue;
    const Cell &cell = row.cells[i];
    if (col.locText) {
      // Text and code columns go straight into their member through the column's pointer.
      loc.*col.locText = cell.text;
      continue;
    }
    std::string name = col.name;
    // Columns without a member pointer are matched by name; an empty locality means 1 and an empty
    // countysource is stored as '0'.
    if (name == "locality") loc.locality = cell.text.empty() ? 1 : numberOf(cell.text);
    else if (name == "usertype") loc.largeUser = cell.text == "L";
    else if (name == "countysource") loc.countysource = cell.text.empty() ? '0' : cell.text[0];
    else if (name == "easting") east = &cell;
    else if (name == "northing") north = &cell;
    else if (name == "occupancytype") loc.occupancytype = numberOf(cell.text);
    else if (name == "addresstype") loc.addresstype = numberOf(cell.text);
  }
  bool hasEast = east && !east->text.empty();
  bool hasNorth = north && !north->text.empty();
  // A grid reference needs both values; the error points at the empty one, or at column 0 when its
  // column is absent from the header.
  if (hasEast != hasNorth) {
    const Cell *empty = hasEast ? north : east;
    int col = empty ? empty->column : 0;
    return fail(row.line, col, "easting and northing come together");
  }
  // With hasGrid false, easting and northing keep their model defaults.
  loc.hasGrid = hasEast;
  if (hasEast) {
    // Both texts passed checkNumberText with widths 6 and 7, so stol gets at most 7 digits.
    loc.easting = static_cast<int32_t>(std::stol(east->text));
    loc.northing = static_cast<int32_t>(std::stol(north->text));
  }
  return true;
}

// Copies the address columns of one row, applies the large-user rules of its location record b,
// and registers the UDPRN.
bool Parser::applyAddress(const Row &row, const LocBuild &b, SourceAddress *a) {
  a->line = row.line;
  for (size_t i = 0; i < addressDefs_.size(); i++) {
    const ColumnDef &col = *addressDefs_[i];
    if (col.level != Level::Address) continue;
    const Cell &cell = row.cells[i];
    if (col.addrText) {
      a->*col.addrText = cell.text;
    } else {
      std::string name = col.name;
      // For the mailcode, digit d and the unit letter at index k give (d-1)*20+k: "3B" gives
      // 2*20+1 = 41 and "9Z" gives 179, the largest; an empty cell gives 0.
      if (name == "number") a->number = numberOf(cell.text);
      else if (name == "households") a->households = numberOf(cell.text);
      else if (name == "mailcode")
        a->mailcode = cell.text.empty()
                          ? 0
                          : (cell.text[0] - '1') * 20 +
                                static_cast<int>(std::strchr(kUnitLetters, cell.text[1]) -
                                                 kUnitLetters);
      else if (name == "udprn") a->udprn = cell.text.empty() ? 0 : static_cast<uint32_t>(std::stoul(cell.text));
      else if (name == "alias1") a->alias[0] = cell.text;
      else if (name == "alias2") a->alias[1] = cell.text;
      else if (name == "alias3") a->alias[2] = cell.text;
    }
    // Empty cells are allowed for any user type; only a filled PO box, mailcode or households cell
    // is tested.
    if (!cell.text.empty()) {
      std::string name = col.name;
      // A PO box belongs only to a large user, and a large user has neither mailcode nor
      // households.
      if (!b.loc.largeUser && name == "pobox")
        return fail(row.line, cell.column, "only large users have a PO box");
      if (b.loc.largeUser && (name == "mailcode" || name == "households"))
        return fail(row.line, cell.column, "a large user has no " + name);
    }
  }
  // 0 means no UDPRN and is never registered, so any number of rows may leave it empty.
  if (a->udprn) {
    auto it = udprns_.find(a->udprn);
    if (it != udprns_.end())
      return fail(row.line, cellOf(kAddresses, row, "udprn").column,
                  "udprn " + std::to_string(a->udprn) + " already at line " +
                      std::to_string(it->second));
    udprns_[a->udprn] = row.line;
  }
  return true;
}

// Checks every [addresses] row and groups rows by sector key, postcode unit and locality; each
// group becomes one location record with one address per row.
bool Parser::addresses() {
  const Section &s = sections_[kAddresses];
  // Never null here: readHeader accepted only names found in kAddressColumns.
  for (const std::string &h : s.header) addressDefs_.push_back(findAddressColumn(h));
  int pcCol = columnIndex(kAddresses, "postcode");
  int locCol = columnIndex(kAddresses, "locality");
  for (const Row &row : s.rows) {
    for (size_t i = 0; i < addressDefs_.size(); i++)
      if (!checkCell(*addressDefs_[i], row.cells[i], row.line)) return false;
    Postcode pc;
    // The postcode column is required and its cell was accepted by checkCell as a full postcode,
    // so the result needs no test.
    checkPostcode(row.cells[static_cast<size_t>(pcCol)].text, &pc);
    int locality = 1;
    if (locCol >= 0 && !row.cells[static_cast<size_t>(locCol)].text.empty())
      locality = numberOf(row.cells[static_cast<size_t>(locCol)].text);

    // A new map entry has an empty key, which marks it as just created; the name joins the outward
    // code, a blank and the first inward character, e.g. "CF10 1".
    SecBuild &sec = sectors_[pc.sectorKey];
    if (sec.key.empty()) {
      sec.key = pc.sectorKey;
      sec.outward = pc.outward;
      sec.name = pc.outward + " " + pc.inward.substr(0, 1);
    }
    PcBuild &pcb = sec.pcs[pc.unit];
    // The first row seen for a unit sets the stored Postcode.
    if (pcb.pc.normal.empty()) pcb.pc = pc;
    auto found = pcb.locs.find(locality);
    if (found == pcb.locs.end()) {
      LocBuild &b = pcb.locs[locality];
      // b.first points into sections_[kAddresses].rows, which no longer change after readLines, so
      // the pointer stays valid.
      b.first = &row;
      if (!applyLocation(row, b)) return false;
      // Looked up again so found points at the record just made, for the common code below.
      found = pcb.locs.find(locality);
    } else {
      // Every row of a location record repeats its location columns.
      const Row &first = *found->second.first;
      for (size_t i = 0; i < addressDefs_.size(); i++) {
        if (addressDefs_[i]->level != Level::Location) continue;
        // Postcode and locality are the keys of the record, so they are skipped; a second row with
        // a different mailsort, for example, is refused at that cell.
        if (static_cast<int>(i) == pcCol || static_cast<int>(i) == locCol) continue;
        if (row.cells[i].text != first.cells[i].text)
          return fail(row.line, row.cells[i].column,
                      std::string(addressDefs_[i]->name) + " differs from line " +
                          std::to_string(first.line) + " of the same postcode and locality");
      }
    }
    LocBuild &b = found->second;
    // A large user record keeps its first row's address and refuses any second one.
    if (b.loc.largeUser && !b.loc.addresses.empty())
      return fail(row.line, 1,
                  "a large user has one address (" + pc.normal + " already at line " +
                      std::to_string(b.loc.line) + ")");
    // The limit is checked before adding, so the 201st address fails.
    if (!b.loc.largeUser && static_cast<int>(b.loc.addresses.size()) >= kMaxSmallUserAddresses)
      return fail(row.line, 1,
                  "more than " + std::to_string(kMaxSmallUserAddresses) +
                      " addresses in one location record");
    SourceAddress a;
    if (!applyAddress(row, b, &a)) return false;
    b.loc.addresses.push_back(a);
  }
  return true;
}

// Turns the grouped rows into out->sectors in key order; the location data is moved out of
// sectors_, so this can run only once.
bool Parser::finishAddresses(SourceDataset *out) {
  if (sectors_.size() > static_cast<size_t>(kMaxSectors))
    return fail(0, 0, "more than " + std::to_string(kMaxSectors) + " sectors");
  int mailsortCol = columnIndex(kAddresses, "mailsort");
  int locCol = columnIndex(kAddresses, "locality");
  for (auto &se : sectors_) {
    SecBuild &sb = se.second;
    SourceSector sector;
    sector.key = sb.key;
    sector.name = sb.name;
    sector.outward = sb.outward;
    int records = 0;
    const LocBuild *mailsortFrom = nullptr;
    for (auto &pe : sb.pcs) {
      PcBuild &pb = pe.second;
      SourcePostcode pc;
      pc.postcode = pb.pc.normal;
      pc.inward = pb.pc.inward;
      pc.expanded = pb.pc.expanded;
      pc.unit = pb.pc.unit;
      // Locality numbers arrive sorted and must run 1, 2, 3 and so on without a gap: localities
      // {1, 3} fail at 3 because 2 is expected.
      int expected = 1;
      for (auto &le : pb.locs) {
        LocBuild &lb = le.second;
        if (le.first != expected) {
          int col = locCol >= 0 ? lb.first->cells[static_cast<size_t>(locCol)].column : 1;
          return fail(lb.loc.line, col,
                      "locality " + std::to_string(le.first) + " of " + pc.postcode +
                          " without locality " + std::to_string(expected));
        }
        expected++;
        // Counted across all postcodes of the sector, so a sector holds at most 400 location
        // records in total.
        if (++records > kMaxRecordsPerSector)
          return fail(lb.loc.line, 1,
                      "sector " + sector.name + " has more than " +
                          std::to_string(kMaxRecordsPerSector) + " location records");
        // The sector's first location record sets its mailsort; every other record must match it.
        if (!mailsortFrom) {
          mailsortFrom = &lb;
          sector.mailsort = lb.loc.mailsort;
        } else if (lb.loc.mailsort != sector.mailsort) {
          // Blame the later of the two rows.
          const LocBuild *later = lb.loc.line > mailsortFrom->loc.line ? &lb : mailsortFrom;
          const LocBuild *earlier = later == &lb ? mailsortFrom : &lb;
          int col = mailsortCol >= 0
                        ? later->first->cells[static_cast<size_t>(mailsortCol)].column
                        : 1;
          return fail(later->loc.line, col,
                      "mailsort differs from line " + std::to_string(earlier->loc.line) +
                          " of the same sector " + sector.name);
        }
        // Moved, so the LocBuild is left with an empty location.
        pc.localities.push_back(std::move(lb.loc));
      }
      sector.postcodes.push_back(std::move(pc));
    }
    out->sectors.push_back(std::move(sector));
  }
  return true;
}

// Linear search by sector key; null when absent.
SourceSector *findSector(SourceDataset *ds, const std::string &key) {
  for (SourceSector &s : ds->sectors)
    if (s.key == key) return &s;
  return nullptr;
}

// Attaches comma-separated alias locality names to sectors that [addresses] built, so it runs
// after finishAddresses.
bool Parser::aliasLocalities(SourceDataset *out) {
  const Section &s = sections_[kAliasLocalities];
  for (const Row &row : s.rows) {
    Cell sc = cellOf(kAliasLocalities, row, "sector");
    Cell nc = cellOf(kAliasLocalities, row, "names");
    // 'CF10 1': the outward code and the sector digit.
    size_t blank = sc.text.rfind(' ');
    Postcode pc;
    if (blank == std::string::npos || blank + 2 != sc.text.size() ||
        !isDigit(sc.text[blank + 1]) || !checkPostcode(sc.text.substr(0, blank), &pc) ||
        !pc.inward.empty())
      return fail(row.line, sc.column, "a sector is an outward code, a blank and a digit");
    char key[8] = {};
    // A three-character inward code is formed from the sector digit so GetSectorCode, which takes
    // an inward code, yields a key to look up among the built sectors.
    char inward[4] = {sc.text[blank + 1], 'A', 'A', '\0'};
    char outward[8] = {};
    std::memcpy(outward, pc.outward.data(), pc.outward.size());
    GetSectorCode(key, outward, inward);
    SourceSector *sector = findSector(out, key);
    if (!sector) return fail(row.line, sc.column, "sector " + sc.text + " has no addresses");
    // aliasLine 0 means the sector has no names yet; a second row for the same sector is refused.
    if (sector->aliasLine)
      return fail(row.line, sc.column,
                  "sector " + sc.text + " already at line " + std::to_string(sector->aliasLine));
    if (nc.text.empty()) return fail(row.line, nc.column, "no names");
    // The error column is the first character past the 2047 allowed.
    if (nc.text.size() > kMaxAliasLocalityText)
      return fail(row.line, nc.column + static_cast<int>(kMaxAliasLocalityText),
                  "alias localities longer than " + std::to_string(kMaxAliasLocalityText) +
                      " characters");
    std::vector<std::string> names;
    size_t start = 0;
    // Splits at commas: "A,B" gives two names, while "A,,B" or a trailing comma give an empty name
    // and fail. Each name follows the address text rules with width 35.
    for (;;) {
      size_t comma = nc.text.find(',', start);
      size_t end = comma == std::string::npos ? nc.text.size() : comma;
      Cell name{nc.text.substr(start, end - start), nc.column + static_cast<int>(start)};
      if (name.text.empty()) return fail(row.line, name.column, "empty alias locality");
      if (name.text.front() == ' ' || name.text.back() == ' ')
        return fail(row.line, name.column, "blank at the end of an alias locality");
      if (!checkText(name, row.line, 35, false)) return false;
      names.push_back(name.text);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (names.size() > kMaxAliasLocalities)
      return fail(row.line, nc.column,
                  "more than " + std::to_string(kMaxAliasLocalities) + " alias localities");
    sector->aliasLine = row.line;
    sector->aliasLocalities = names;
  }
  return true;
}

// Each row gives one census class, in source order; the code is required, at most 4 capitals and
// digits, and unique within the section.
bool Parser::census(SourceDataset *out) {
  const Section &s = sections_[kCensus];
  std::map<std::string, int> seen;
  for (const Row &row : s.rows) {
    SourceCensusClass c;
    c.line = row.line;
    Cell code = cellOf(kCensus, row, "code");
    if (code.text.empty()) return fail(row.line, code.column, "census code missing");
    if (!checkCode(code, row.line, 4)) return false;
    auto it = seen.find(code.text);
    if (it != seen.end())
      return fail(row.line, code.column,
                  "census code " + code.text + " already at line " + std::to_string(it->second));
    seen[code.text] = row.line;
    c.code = code.text;
    // Widths and target members of the four optional text columns; an absent column stores empty
    // text.
    struct {
      const char *name;
      size_t width;
      std::string SourceCensusClass::*field;
    } texts[] = {{"affluence", 30, &SourceCensusClass::affluence},
                 {"lifestage", 100, &SourceCensusClass::lifestage},
                 {"additional", 200, &SourceCensusClass::additional},
                 {"label", 50, &SourceCensusClass::label}};
    for (auto &t : texts) {
      Cell cell = cellOf(kCensus, row, t.name);
      if (!checkFreeText(cell, row.line, t.width)) return false;
      c.*t.field = cell.text;
    }
    out->census.push_back(c);
  }
  return true;
}

// Records postcode replacements; it runs after finishAddresses because an old postcode must not be
// present in the built sectors.
bool Parser::changes(SourceDataset *out) {
  const Section &s = sections_[kChanges];
  std::map<std::string, int> seen;
  for (const Row &row : s.rows) {
    Cell oldCell = cellOf(kChanges, row, "old");
    Cell newCell = cellOf(kChanges, row, "new");
    Postcode from, to;
    // The old and the new cell go through the same full-postcode check; the error names whichever
    // fails first.
    for (auto p : {std::make_pair(&oldCell, &from), std::make_pair(&newCell, &to)}) {
      if (!checkPostcode(p.first->text, p.second) || p.second->inward.empty())
        return fail(row.line, p.first->column,
                    "'" + p.first->text + "' is not a full postcode");
    }
    // Compared by the normal forms CheckPostcode left.
    if (from.normal == to.normal)
      return fail(row.line, newCell.column, "a postcode replaced by itself");
    if (findPostcode(*out, from.normal))
      return fail(row.line, oldCell.column,
                  "old postcode " + from.normal + " is still in [addresses]");
    // An old postcode may be replaced only once; new postcodes are not checked for repeats.
    auto it = seen.find(from.normal);
    if (it != seen.end())
      return fail(row.line, oldCell.column,
                  from.normal + " already replaced at line " + std::to_string(it->second));
    seen[from.normal] = row.line;
    out->changes.push_back(SourceChange{row.line, from.normal, to.normal});
  }
  return true;
}

// Collects one grid entry per postcode present in [addresses], keyed by expanded form, so a repeat
// is caught and the output is sorted by that form.
bool Parser::grid1m(SourceDataset *out) {
  const Section &s = sections_[kGrid1m];
  std::map<std::string, SourceGrid1m> byExpanded;
  for (const Row &row : s.rows) {
    Cell pcCell = cellOf(kGrid1m, row, "postcode");
    Postcode pc;
    if (!checkPostcode(pcCell.text, &pc) || pc.inward.empty())
      return fail(row.line, pcCell.column, "'" + pcCell.text + "' is not a full postcode");
    if (!findPostcode(*out, pc.normal))
      return fail(row.line, pcCell.column, pc.normal + " is not in [addresses]");
    auto it = byExpanded.find(pc.expanded);
    if (it != byExpanded.end())
      return fail(row.line, pcCell.column,
                  pc.normal + " already at line " + std::to_string(it->second.line));
    SourceGrid1m g;
    g.line = row.line;
    g.postcode = pc.normal;
    g.expanded = pc.expanded;
    Cell e = cellOf(kGrid1m, row, "easting");
    Cell n = cellOf(kGrid1m, row, "northing");
    Cell la = cellOf(kGrid1m, row, "latitude");
    Cell lo = cellOf(kGrid1m, row, "longitude");
    // All four values are required here, unlike the optional grid columns of [addresses].
    for (const Cell *c : {&e, &n, &la, &lo})
      if (c->text.empty()) return fail(row.line, c->column, "value missing");
    // Signed easting and northing of up to 7 characters and coordinates of up to 9 are accepted;
    // the texts are stored as written.
    if (!checkNumberText(e, row.line, 7, true, "easting") ||
        !checkNumberText(n, row.line, 7, true, "northing") ||
        !checkLatLong(la, row.line, 9) || !checkLatLong(lo, row.line, 9))
      return false;
    g.easting = e.text;
    g.northing = n.text;
    g.latitude = la.text;
    g.longitude = lo.text;
    byExpanded[pc.expanded] = g;
  }
  // Map order puts out->grid1m in expanded-postcode order rather than source order.
  for (auto &e : byExpanded) out->grid1m.push_back(e.second);
  return true;
}

// Order matters: the address sectors must be in out before the alias, change and grid sections
// look sectors and postcodes up there.
bool Parser::run(const std::string &text, SourceDataset *out) {
  if (!readLines(text)) return false;
  if (!addresses()) return false;
  if (!finishAddresses(out)) return false;
  if (!aliasLocalities(out)) return false;
  if (!census(out)) return false;
  if (!changes(out)) return false;
  if (!grid1m(out)) return false;
  return true;
}

}  // namespace

std::string SourceError::text() const {
  std::string s;
  if (line > 0) s += "line " + std::to_string(line);
  if (line > 0 && column > 0) s += ", ";
  if (column > 0) s += "column " + std::to_string(column);
  if (!s.empty()) s += ": ";
  return s + message;
}

// Builds into a local dataset, so out receives either the whole result or an empty dataset, never
// a partial one; error, when given, is cleared first so a success leaves it empty.
bool parseSource(const std::string &text, SourceDataset *out, SourceError *error) {
  SourceDataset ds;
  if (error) *error = SourceError();
  Parser parser(error);
  if (!parser.run(text, &ds)) {
    *out = SourceDataset();
    return false;
  }
  *out = std::move(ds);
  return true;
}

bool parseSourceFile(const std::string &path, SourceDataset *out, SourceError *error) {
  // Read whole or not at all: a source that fails to open, or whose read
  // fails at any point (a folder, an I/O error partway), is refused with
  // the system's reason rather than built from the part read.
  std::string text;
  // 0 means the read succeeded; otherwise it holds the errno value to report.
  int reason = 0;
  // Cleared so a stale errno from an earlier call is not taken as this read's reason; EIO is used
  // when the library set none.
  errno = 0;
  if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    if (std::ferror(f)) reason = errno ? errno : EIO;
    std::fclose(f);
  } else {
    reason = errno ? errno : EIO;
  }
  if (reason) {
    *out = SourceDataset();
    if (error)
      *error = SourceError{0, 0,
                           "cannot read the source: " + std::generic_category().message(reason)};
    return false;
  }
  return parseSource(text, out, error);
}

// Flattens a sector's location records in postcode-unit and locality order; the pointers stay
// valid only while the sector is not changed.
std::vector<const SourceLocation *> sectorRecords(const SourceSector &sector) {
  std::vector<const SourceLocation *> records;
  for (const SourcePostcode &pc : sector.postcodes)
    for (const SourceLocation &loc : pc.localities) records.push_back(&loc);
  return records;
}

// Parses its argument first, so any text CheckPostcode accepts as a full postcode finds the record
// by sector key and unit; returns null for outward-only or invalid text.
const SourcePostcode *findPostcode(const SourceDataset &ds, const std::string &postcode) {
  Postcode pc;
  if (!checkPostcode(postcode, &pc) || pc.inward.empty()) return nullptr;
  for (const SourceSector &s : ds.sectors) {
    if (s.key != pc.sectorKey) continue;
    for (const SourcePostcode &p : s.postcodes)
      if (p.unit == pc.unit) return &p;
  }
  return nullptr;
}

// One line per census class: the code padded to 4, then affluence, lifestage and additional joined
// by '~', and the label only when non-empty; e.g. code "A1" starts its line with "A1  ~".
std::string censusText(const SourceDataset &ds) {
  std::string text;
  for (const SourceCensusClass &c : ds.census) {
    std::string code = c.code;
    code.resize(4, ' ');  // the engine looks codes up as their 4-character field + '~'
    text += code + "~" + c.affluence + "~" + c.lifestage + "~" + c.additional;
    if (!c.label.empty()) text += "~" + c.label;
    text += "\n";
  }
  return text;
}

// True as soon as any location or address has one of its ten Welsh texts filled.
bool hasWelshTexts(const SourceDataset &ds) {
  for (const SourceSector &s : ds.sectors)
    for (const SourcePostcode &p : s.postcodes)
      for (const SourceLocation &l : p.localities) {
        if (!l.welshDepstreet.empty() || !l.welshStreet.empty() || !l.welshDbldeploc.empty() ||
            !l.welshDeploc.empty() || !l.welshTown.empty() || !l.welshCounty.empty())
          return true;
        for (const SourceAddress &a : l.addresses)
          if (!a.welshOrganisation.empty() || !a.welshDepartment.empty() ||
              !a.welshSubbuilding.empty() || !a.welshBuilding.empty())
            return true;
      }
  return false;
}

// Returns a copy in which each English text with a filled Welsh counterpart is replaced by it; an
// empty Welsh text leaves the English one, so no field of the copy is emptied.
SourceDataset welshCompanion(const SourceDataset &ds) {
  SourceDataset w = ds;
  auto use = [](std::string &english, const std::string &welsh) {
    if (!welsh.empty()) english = welsh;
  };
  for (SourceSector &s : w.sectors)
    for (SourcePostcode &p : s.postcodes)
      for (SourceLocation &l : p.localities) {
        use(l.depstreet, l.welshDepstreet);
        use(l.street, l.welshStreet);
        use(l.dbldeploc, l.welshDbldeploc);
        use(l.deploc, l.welshDeploc);
        use(l.town, l.welshTown);
        use(l.county, l.welshCounty);
        for (SourceAddress &a : l.addresses) {
          use(a.organisation, a.welshOrganisation);
          use(a.department, a.welshDepartment);
          use(a.subbuilding, a.welshSubbuilding);
          use(a.building, a.welshBuilding);
        }
      }
  return w;
}

}  // namespace tvxw
