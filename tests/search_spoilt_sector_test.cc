// Every kind of search over a copy of the sample dataset in which one
// sector cannot be read (the first length word of its first block set to
// FF FF FF FF, more than a block may hold; the file is otherwise whole),
// through the programs (dremmer, skivvet) and through the library
// (DoSearch, DoSearch3 or DoFastFind, then DoGetMatch and DoGetAddress).
//
// Each answer is compared with the whole sample's answer to the same
// search.  Programs: the spoilt copy's list is the whole list, or the whole
// list without the spoilt sector's items, in order, followed by the "File
// Read Error" item.  Library: the matches are the whole sample's, or the
// whole sample's without the spoilt sector's, in order, with -5 from
// DoGetMatch among them (or -5 from the set-up alone).  Whenever the
// whole answer holds addresses of the spoilt sector, the error must be
// there: a shorter list without a word is the fault this guards against.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oracle_library.h"
#include "process_io.h"
#include "records.h"
#include "run_program.h"
#include "sample_copy.h"
#include "search_dataset.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using oracle_test::OracleLibrary;

const std::string kWhole = TVX_BINARY_DIR "/data/sample/";

// The sector of a postcode's written form ("CF10 1AY" gives "CF10 1").
std::string sectorOf(const std::string &postcode) {
  return postcode.size() > 2 ? postcode.substr(0, postcode.size() - 2) : postcode;
}

// Copies the sample into dir and makes `sector` ("CF10 1") unreadable:
// the first length word of its block, found through the index file's
// sector index (10-byte records: 6-character key, u32 block offset), is
// set to FF FF FF FF.  False with a reason when it cannot.
bool spoilSector(const TempDir &dir, const std::string &sector, std::string *why) {
  if (copySampleDataset(dir.path(), why) < 10 || !why->empty()) return false;
  const std::string index = readFile(dir.file("tarvixi.kvo"));
  IndexLayout layout;
  if (!indexLayout(index, &layout)) {
    *why = "the index file's trailer cannot be read";
    return false;
  }
  for (size_t at = layout.offset[2]; at + 10 <= layout.offset[2] + layout.length[2]; at += 10) {
    if (index.compare(at, 6, sector) != 0) continue;
    uint32_t offset = 0;
    for (int i = 3; i >= 0; i--)
      offset = (offset << 8) | static_cast<unsigned char>(index[at + 6 + static_cast<size_t>(i)]);
    std::string main = readFile(dir.file("tarvix.kvo"));
    if (main.size() < offset + 4u) {
      *why = "the block of " + sector + " lies past the main file";
      return false;
    }
    main.replace(offset, 4, std::string(4, '\xff'));
    dir.write("tarvix.kvo", main);
    return true;
  }
  *why = "no sector " + sector + " in the sample";
  return false;
}

// A list as a program wrote it: its items ("POSTKEY ADDRESS") and its
// error message ("" for none).
struct List {
  std::vector<std::string> items;
  std::string error;
};

List listOf(const std::string &out) {
  List list;
  std::istringstream in(out);
  std::string line, address;
  while (std::getline(in, line)) {
    if (line.compare(0, 8, "Address=") == 0) address = line.substr(8);
    if (line.compare(0, 8, "PostKey=") == 0) list.items.push_back(line.substr(8) + " " + address);
    if (line.compare(0, 6, "Error=") == 0) list.error = line.substr(6);
  }
  return list;
}

// A PostKey begins with its postcode, blank-padded to 8.
bool inSector(const std::string &item, const std::string &sector) {
  std::string postcode = item.substr(0, 8);
  postcode.erase(postcode.find_last_not_of(' ') + 1);
  return sectorOf(postcode) == sector;
}

// The search texts of a row, by the names of the library's parameters.
using Fields = std::vector<std::pair<std::string, std::string>>;

const char *const kParameters[] = {"pcfrom",    "pcto",     "stdcode",   "org",
                                   "building",  "depstreet", "street",   "dbldeploc",
                                   "deploc",    "town",     "county",    "justbuilt",
                                   "gride",     "gridn",    "distance"};

struct Row {
  const char *what;
  const char *sector;              // the sector spoilt
  bool hits;                       // the whole answer holds that sector's addresses
  const char *program;             // "dremmer", "skivvet" or null: library only
  std::vector<std::string> args;   // the program's arguments
  const char *procedure;           // "DoSearch", "DoSearch3", "DoFastFind" or null
  Fields fields;                   // its texts; DoFastFind's one text is "text"
};

const Row kRows[] = {
    // Street and locality searches: the sector is read for its street
    // and locality lists before any postcode is tried.
    {"street and town", "CF10 1", true, "dremmer", {"street=High Street", "town=Cardiff"},
     "DoSearch", {{"street", "HIGH STREET"}, {"town", "CARDIFF"}}},
    {"street alone, in many sectors", "CF10 1", true, "dremmer", {"street=High Street"},
     "DoSearch", {{"street", "HIGH STREET"}}},
    {"street, wide mode", "CF10 1", true, "dremmer", {"street=High Street", "searchtype=1"},
     nullptr, {}},
    {"street and town, street-first mode", "CF10 1", true, "dremmer",
     {"street=High Street", "town=Cardiff", "searchtype=2"}, nullptr, {}},
    {"street, phonetic", "CF10 1", true, "dremmer", {"street=$Hygh Streat"}, "DoSearch",
     {{"street", "$HYGH STREAT"}}},
    {"street, in-string", "CF10 1", true, "dremmer", {"street=*IGH STRE*"}, "DoSearch",
     {{"street", "*IGH STRE*"}}},
    {"dependent street", "CF10 1", true, nullptr, {}, "DoSearch", {{"depstreet", "CHAPEL MEWS"}}},
    {"locality", "SY23 1", true, "dremmer", {"locality=Llanbadarn Fawr"}, "DoSearch",
     {{"deploc", "LLANBADARN FAWR"}}},
    {"locality, phonetic", "SY23 1", true, "dremmer", {"locality=$Penparkau"}, "DoSearch",
     {{"deploc", "$PENPARKAU"}}},
    {"double dependent locality", "SY23 1", true, nullptr, {}, "DoSearch",
     {{"dbldeploc", "PANT Y CELYN"}}},
    // Searches whose postcodes the match step reads from the sector.
    {"organisation", "CF10 1", true, "dremmer", {"organisation=Hargreaves & Daughters"},
     "DoSearch", {{"org", "HARGREAVES & DAUGHTERS"}}},
    {"premises", "CF10 1", true, "dremmer", {"property=Parkview House"}, "DoSearch",
     {{"building", "PARKVIEW HOUSE"}}},
    {"town", "CF10 1", true, "dremmer", {"town=Cardiff"}, "DoSearch", {{"town", "CARDIFF"}}},
    {"county", "SY23 1", true, "dremmer", {"county=Dyfed"}, "DoSearch", {{"county", "DYFED"}}},
    {"dialling code", "CF10 1", true, nullptr, {}, "DoSearch", {{"stdcode", "029"}}},
    {"postcode range", "CF10 1", true, "dremmer", {"postcodefrom=CF10 1AA", "postcodeto=CF10 3ZZ"},
     "DoSearch", {{"pcfrom", "CF10 1AA"}, {"pcto", "CF10 3ZZ"}}},
    {"grid distance", "CF10 1", true, nullptr, {}, "DoSearch3",
     {{"gride", "31857"}, {"gridn", "17638"}, {"distance", "30"}}},
    {"build date", "CF10 1", true, nullptr, {}, "DoSearch3", {{"justbuilt", "2016-2019"}}},
    // The fast find's forms.
    {"fast find: street and town", "CF10 1", true, "skivvet", {"fastfind=high street, cardiff"},
     "DoFastFind", {{"text", "high street, cardiff"}}},
    {"fast find: street and town words", "SY23 1", true, "skivvet",
     {"fastfind=ashgrove close, aberystwyth"}, "DoFastFind",
     {{"text", "ashgrove close, aberystwyth"}}},
    {"fast find: fixed fields", "SY23 1", true, "skivvet", {"fastfind=L=penparcau, S=farm lane"},
     "DoFastFind", {{"text", "L=penparcau, S=farm lane"}}},
    {"fast find: postcode", "CF10 1", true, "skivvet", {"fastfind=CF10 1AY"}, "DoFastFind",
     {{"text", "CF10 1AY"}}},
    {"fast find: postcode and premises", "CF10 1", true, "skivvet",
     {"fastfind=parkview house, CF10 1WW"}, "DoFastFind", {{"text", "parkview house, CF10 1WW"}}},
    {"fast find: UDPRN of the sector", "CF10 1", true, "skivvet", {"fastfind=11068587"},
     "DoFastFind", {{"text", "11068587"}}},
    {"fast find: UDPRN whose chain passes the sector first", "CF10 1", false, "skivvet",
     {"fastfind=11048596"}, "DoFastFind", {{"text", "11048596"}}},
    {"fast find: dialling code and street", "CF10 1", true, "skivvet",
     {"fastfind=high street, 029"}, "DoFastFind", {{"text", "high street, 029"}}},
    {"fast find: in-string", "CF10 1", true, "skivvet", {"fastfind=*ARKVIEW HOUS*"},
     "DoFastFind", {{"text", "*ARKVIEW HOUS*"}}},
    // Searches that never come near the spoilt sector answer as before.
    {"street and another town", "CF10 1", false, "dremmer",
     {"street=High Street", "town=Edinburgh"}, "DoSearch",
     {{"street", "HIGH STREET"}, {"town", "EDINBURGH"}}},
    {"fast find in another town", "SY23 1", false, "skivvet", {"fastfind=high street, cardiff"},
     "DoFastFind", {{"text", "high street, cardiff"}}},
};

// The library's answer to a row: the matches in order, each
// "POSTCODE/n:a,b" (its location record number, then the addresses
// DoGetAddress answers 1 for), and "-5" where DoGetMatch answered it; a
// failed set-up is "set-up r" alone.
std::vector<std::string> libraryAnswer(const OracleLibrary &lib, const Row &row) {
  std::map<std::string, std::string> given(row.fields.begin(), row.fields.end());
  lib.counter() = 0;
  int r;
  if (std::string(row.procedure) == "DoFastFind") {
    int changed = 0;
    char oldPostcode[16], newPostcode[16];
    r = lib.fn<oracle_test::DoFastFindFn>("DoFastFind")(given["text"].c_str(), &changed,
                                                         oldPostcode, newPostcode);
  } else {
    const size_t count = std::string(row.procedure) == "DoSearch3" ? 15 : 11;
    std::vector<const char *> texts;
    for (size_t i = 0; i < count; i++) texts.push_back(given[kParameters[i]].c_str());
    r = lib.search(row.procedure, texts);
  }
  if (r < 0) return {"set-up " + std::to_string(r)};
  std::vector<std::string> answer;
  for (int step = 0; step < 20000; step++) {
    int points = 0;
    const int m = lib.fn<oracle_test::DoGetMatchFn>("DoGetMatch")(&points);
    if (m == -6) return answer;
    if (m == 0) continue;
    if (m < 0) {
      answer.push_back(std::to_string(m));
      continue;
    }
    std::string item = oracle_test::trimmedField(lib.locRec(), LOC_POSTCODE_OFF, LOC_POSTCODE_W) +
                       "/" + std::to_string(m) + ":";
    for (int j = 1; j <= points; j++)
      if (lib.fn<oracle_test::DoGetAddressFn>("DoGetAddress")(j) == 1) item += std::to_string(j) + ",";
    answer.push_back(item);
  }
  answer.push_back("...");  // a walk that does not end
  return answer;
}

class SearchOverASpoiltSector : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char *sector : {"CF10 1", "SY23 1"}) {
      auto dir = std::make_unique<TempDir>();
      std::string why;
      if (!spoilSector(*dir, sector, &why)) {
        ADD_FAILURE() << sector << ": " << why;
        continue;
      }
      folders_[sector] = std::move(dir);
    }
  }
  static void TearDownTestSuite() { folders_.clear(); }

  static std::string folderOf(const Row &row) { return folders_.at(row.sector)->path() + "/"; }

  static List run(const Row &row, const std::string &folder) {
    TempDir work;
    std::vector<std::string> args = row.args;
    args.push_back("maxquantity=100000");
    const ProgramResult res = runProgram(programPath(row.program), args,
                                         {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=" + folder}, "",
                                         work.path());
    EXPECT_EQ(res.status, 0) << row.what << ": " << res.startError << res.err;
    return listOf(res.out);
  }

  // A fresh copy of the library on the folder: one per folder, kept for
  // the suite (a copy stays loaded until the program ends in any case).
  static const OracleLibrary &library(const std::string &folder) {
    std::unique_ptr<OracleLibrary> &lib = libraries_[folder];
    if (!lib) {
      ScopedEnv env("TARVIX_DATADIR", folder.c_str());
      lib = std::make_unique<OracleLibrary>();
      lib->fn<oracle_test::InitOracleFn>("initOracle")();
    }
    return *lib;
  }

  static std::map<std::string, std::unique_ptr<TempDir>> folders_;
  static std::map<std::string, std::unique_ptr<OracleLibrary>> libraries_;
};

std::map<std::string, std::unique_ptr<TempDir>> SearchOverASpoiltSector::folders_;
std::map<std::string, std::unique_ptr<OracleLibrary>> SearchOverASpoiltSector::libraries_;

TEST_F(SearchOverASpoiltSector, ProgramsListTheWholeAnswerOrEndWithTheError) {
  for (const Row &row : kRows) {
    if (!row.program || !folders_.count(row.sector)) continue;
    SCOPED_TRACE(std::string(row.what) + " (" + row.program + ", " + row.sector + " spoilt)");
    const List whole = run(row, kWhole);
    const List spoilt = run(row, folderOf(row));
    if (!whole.error.empty() || whole.items.empty()) {
      ADD_FAILURE() << "the whole sample answers " << whole.error;
      continue;
    }

    std::vector<std::string> others;
    for (const std::string &item : whole.items)
      if (!inSector(item, row.sector)) others.push_back(item);
    EXPECT_EQ(others.size() < whole.items.size(), row.hits)
        << "the whole answer " << (row.hits ? "misses" : "holds") << " the spoilt sector";
    if (spoilt.error.empty()) {
      EXPECT_EQ(spoilt.items, whole.items);
    } else {
      EXPECT_EQ(spoilt.error, "File Read Error");
      EXPECT_EQ(spoilt.items, others);
    }
    if (others.size() < whole.items.size()) {
      EXPECT_EQ(spoilt.error, "File Read Error") << "the list is shorter without a word";
    }
  }
}

TEST_F(SearchOverASpoiltSector, LibraryMatchesAreTheWholeAnswerWithMinusFiveForTheSector) {
  for (const Row &row : kRows) {
    if (!row.procedure || !folders_.count(row.sector)) continue;
    SCOPED_TRACE(std::string(row.what) + " (" + row.procedure + ", " + row.sector + " spoilt)");
    const std::vector<std::string> whole = libraryAnswer(library(kWhole), row);
    const std::vector<std::string> spoilt = libraryAnswer(library(folderOf(row)), row);
    if (whole.empty() || whole[0].compare(0, 6, "set-up") == 0) {
      ADD_FAILURE() << "the whole sample answers " << (whole.empty() ? "nothing" : whole[0]);
      continue;
    }

    std::vector<std::string> others, found;
    for (const std::string &m : whole) {
      EXPECT_NE(m.find('/'), std::string::npos) << "the whole sample answers " << m;
      if (sectorOf(m.substr(0, m.find('/'))) != row.sector) others.push_back(m);
    }
    EXPECT_EQ(others.size() < whole.size(), row.hits)
        << "the whole answer " << (row.hits ? "misses" : "holds") << " the spoilt sector";
    bool failed = false;
    for (const std::string &m : spoilt) {
      if (m == "-5" || m == "set-up -5")
        failed = true;
      else
        found.push_back(m);
    }
    if (failed) {
      EXPECT_EQ(found, others);
    } else {
      EXPECT_EQ(spoilt, whole);
    }
    if (others.size() < whole.size()) {
      EXPECT_TRUE(failed) << "the matches are fewer without a -5";
    }
  }
}

}  // namespace
