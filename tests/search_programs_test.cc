// The address-search program dremmer and the fast-find program skivvet as
// processes: usage texts and exit statuses, the argument loop's messages,
// field searches and fast finds over the search sample dataset
// (search_sample.h), the CGI builds with their XML lists, and both CGI
// builds under a real web server; and both programs on the bundled sample
// as the dataset builder writes it.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_builder.h"
#include "dataset_source.h"
#include "no_data_folder.h"
#include "run_program.h"
#include "search_sample.h"
#include "temp_dir.h"
#include "web_server.h"
#include "xml_check.h"

namespace {

// A folder that does not exist, so neither program can open its data files. It is used both as
// TARVIX_DATADIR and to build the expected missing-folder line on stderr.
const char kNoData[] = "/nonexistent/";
// The CGI builds begin every answer with this header. The tests check it as a prefix and strip it
// before reading the XML behind it.
const char kHeader[] = "Content-Type: text/xml\n\n";

// Builds a minimal environment of PATH and TARVIX_DATADIR, with any extra entries appended after
// them. For example, envFor("/d/", {"REQUEST_METHOD=PUT"}) gives three entries, with the CGI
// variable last.
std::vector<std::string> envFor(const std::string &folder, std::vector<std::string> extra = {}) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=" + folder};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Joins the arguments with single spaces, without a leading space, for failure messages. {"a",
// "b"} gives "a b" and an empty list gives "".
std::string joined(const std::vector<std::string> &args) {
  std::string s;
  for (const std::string &a : args) s += (s.empty() ? "" : " ") + a;
  return s;
}

// The PostKeys of a text answer, and its error message ("" for none).
std::vector<std::string> keysOf(const std::string &text, std::string *error) {
  // Lines are read in order, so keys keep the program's order. A later Error= line overwrites an
  // earlier one, so the last message is the one kept.
  std::vector<std::string> keys;
  error->clear();
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // compare with position 0 is valid on any line, and a line shorter than the prefix simply
    // fails to match. Short or empty lines are therefore skipped without throwing.
    if (line.compare(0, 8, "PostKey=") == 0) keys.push_back(line.substr(8));
    if (line.compare(0, 6, "Error=") == 0) *error = line.substr(6);
  }
  return keys;
}

// The PostKeys of an XML list.
std::vector<std::string> xmlKeysOf(const std::string &doc) {
  // Each search resumes just after the opening tag it consumed, so the next find lands on the
  // following PostKey. An empty element yields "", which is what the error rows expect as {""}. An
  // unclosed tag ends the scan.
  std::vector<std::string> keys;
  const std::string open = "<PostKey>", close = "</PostKey>";
  for (size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at)) {
    at += open.size();
    const size_t end = doc.find(close, at);
    if (end == std::string::npos) break;
    keys.push_back(doc.substr(at, end - at));
  }
  return keys;
}

// The eight keys, in listing order, that any Oxford search of the sample is expected to return.
// Each key is the postcode followed by four digits.
const std::vector<std::string> kOxford = {"OX1 1AA1001", "OX1 1AA1002", "OX1 1AA1003",
                                          "OX1 1AB1001", "OX1 1AB2001", "OX1 1AD1001",
                                          "OX1 2AA1001", "OX2 6AA1001"};

// --- Without a dataset -------------------------------------------------------

TEST(SearchPrograms, UsageAndExitStatus) {
  // Run with no arguments, each program prints its usage on stdout and exits with status 1. Stderr
  // stays empty, so the missing data folder is never reported on this path.
  const struct {
    const char *program, *usage;
  } rows[] = {
      {"dremmer",
       "Usage:\n\tdremmer [organisation=\"\"] [property=\"\"] [street=\"\"] [locality=\"\"] "
       "[town=\"\"] [county=\"\"] [postcodefrom=\"\"] [postcodeto=\"\"] [countytype=0] "
       "[skip=0] [maxquantity=100]\n"},
      {"skivvet",
       "Usage:\n\tskivvet fastfind=\"290,b111aa\" [countytype=0] [skip=0] [maxquantity=100]\n"},
  };
  for (const auto &r : rows) {
    ProgramResult res = runProgram(programPath(r.program), {}, envFor(kNoData));
    EXPECT_EQ(res.status, 1) << r.program;
    EXPECT_EQ(res.out, r.usage) << r.program;
    EXPECT_EQ(res.err, "") << r.program;
  }
}

TEST(SearchPrograms, ArgumentMessages) {
  // With the missing folder, every run answers this line with status 0. Stderr holds the argument
  // loop's messages, in argument order, followed by the missing-folder line.
  const std::string noFiles = "Error=Error Opening Files\n";
  const struct {
    const char *program;
    std::vector<std::string> args;
    std::string err;
  } rows[] = {
      {"dremmer", {"town=OXFORD"}, ""},
      {"dremmer", {"-v"}, "Unknown option 'v'\n"},
      {"dremmer", {"justtext"}, "Unknown argument: justtext\n"},
      {"dremmer", {"fastfind=x"}, "Unknown parameter 'fastfind' has value 'x'\n"},
      {"dremmer",
       {"Password=x", "USERID=y", "searchtype=1", "skip=0", "maxquantity=5", "countytype=2",
        "organisation=a", "property=b", "street=c", "locality=d", "town=e", "county=f",
        "postcodefrom=g", "postcodeto=h"},
       ""},
      {"skivvet", {"fastfind=OX1 1AA"}, ""},
      {"skivvet", {"-Help", "x"}, "Unknown option 'Help'\nUnknown argument: x\n"},
      {"skivvet", {"town=OXFORD"}, "Unknown parameter 'town' has value 'OXFORD'\n"},
      {"skivvet", {"searchtype=1"}, "Unknown parameter 'searchtype' has value '1'\n"},
      {"skivvet", {"PASSWORD=x", "userid=y", "skip=1", "maxquantity=", "countytype=3"}, ""},
  };
  for (const auto &r : rows) {
    ProgramResult res = runProgram(programPath(r.program), r.args, envFor(kNoData));
    const std::string context = std::string(r.program) + " " + joined(r.args);
    // Parameter names match regardless of case (TOWN, PASSWORD, userid). An option is reported
    // without its dash, and text without '=' counts as an unknown argument. Each program rejects
    // the parameters that only the other one takes.
    EXPECT_EQ(res.status, 0) << context;
    EXPECT_EQ(res.out, noFiles) << context;
    // The search driver looks for the data folder after the arguments are read.
    EXPECT_EQ(res.err, r.err + noDataFolderLine(r.program, kNoData)) << context;
  }
}

// --- On the search sample ------------------------------------------------------

class SearchProgramsOnDataset : public ::testing::Test {
 protected:
  // useSearchSample answers "" on success. The ASSERT in SetUp keeps the test body from running on
  // a missing sample.
  void SetUp() override { ASSERT_EQ("", useSearchSample()); }
  ProgramResult run(const char *program, const std::vector<std::string> &args) {
    return runProgram(programPath(program), args, envFor(searchSampleFolder()));
  }
};

// One search: the arguments, the PostKeys expected in order, and the expected Error text ("" when
// none is expected).
struct SearchRow {
  std::vector<std::string> args;
  std::vector<std::string> keys;
  std::string error;
};

// Every row must exit with status 0 and write nothing to stderr, even when the search fails. A
// failure shows only as the Error= line on stdout.
void expectRows(const char *program, const std::vector<SearchRow> &rows,
                const std::vector<std::string> &env) {
  for (const SearchRow &r : rows) {
    ProgramResult res = runProgram(programPath(program), r.args, env);
    const std::string context = std::string(program) + " " + joined(r.args);
    EXPECT_EQ(res.status, 0) << context;
    EXPECT_EQ(res.err, "") << context;
    std::string error;
    // The raw output is appended so that a mismatch shows the whole answer.
    EXPECT_EQ(keysOf(res.out, &error), r.keys) << context << "\n" << res.out;
    EXPECT_EQ(error, r.error) << context;
  }
}

TEST_F(SearchProgramsOnDataset, AddressSearchByFields) {
  // "ox%66ord" decodes to "oxford" and matches in any case. A malformed postcode gives "Invalid
  // Postcode", while a well-formed one that is absent gives "Postcode Not Found". In the range
  // row, postcodeto is given first and both ends are listed, so argument order does not matter and
  // the range is inclusive.
  const std::vector<SearchRow> rows = {
      {{"town=OXFORD"}, kOxford, ""},
      {{"TOWN=ox%66ord"}, kOxford, ""},
      {{"county=OXON"}, kOxford, ""},
      {{"street=MILL"}, {"OX1 1AB1001", "OX1 1AB2001"}, ""},
      {{"locality=CARFAX"}, {"OX1 1AB2001"}, ""},
      {{"organisation=ACME"}, {"OX1 1AA1001"}, ""},
      {{"property=ROSE COTTAGE"}, {"OX1 1AA1002"}, ""},
      {{"street=HIGH ST", "town=CAMBRIDGE"}, {"CB1 1AA1001"}, ""},
      {{"postcodefrom=AB1 1AB", "postcodeto=AB1 2BA"},
       {"AB1 1AB1001", "AB1 1AD1001", "AB1 2BA1001"}, ""},
      {{"postcodefrom=HELLO", "postcodeto=OX1 1AA"}, {}, "Invalid Postcode"},
      {{"postcodefrom=ZE1 1AA", "postcodeto=ZE2 1AA"}, {}, "Postcode Not Found"},
      {{"town=NOWHERE"}, {}, "Postcode Not Found"},
      // A value is cut at its field's width and never runs into the next
      // field: the town's 60 characters end before "NOWHERE", and the
      // range's start before its own tail.
      {{"town=OXFORD" + std::string(54, ' ') + "NOWHERE"}, kOxford, ""},
      {{"postcodeto=AB1 2BA", "postcodefrom=AB1 1AB ZE9 9ZZ"},
       {"AB1 1AB1001", "AB1 1AD1001", "AB1 2BA1001"}, ""},
      // A field given again replaces the earlier value whole.
      {{"town=BIRMINGHAM", "town=OXFORD"}, kOxford, ""},
      {{"town=NOWHERE", "town=", "street=MILL"}, {"OX1 1AB1001", "OX1 1AB2001"}, ""},
  };
  expectRows("dremmer", rows, envFor(searchSampleFolder()));
}

TEST_F(SearchProgramsOnDataset, AddressSearchOptions) {
  // searchtype=2nd reads as 2, from its leading digits. maxquantity=0 and maxquantity=many each
  // give one key. An empty maxquantity keeps the earlier value, or the default when there is none,
  // unlike an empty field, which clears it. With -1, "Postcode Not Found" wins when nothing
  // matches, and otherwise the answer is "Unknown Error".
  const std::vector<SearchRow> rows = {
      // CARFAX is a dependent locality: the town field finds it in the wide
      // and street-first modes only.  Any other type searches in mode 0.
      {{"town=CARFAX", "searchtype=0"}, {}, "Postcode Not Found"},
      {{"town=CARFAX", "searchtype=1"}, {"OX1 1AB2001"}, ""},
      {{"town=CARFAX", "searchtype=2"}, {"OX1 1AB2001"}, ""},
      {{"town=CARFAX", "searchtype=3"}, {}, "Postcode Not Found"},
      {{"town=CARFAX", "searchtype=7"}, {}, "Postcode Not Found"},
      {{"town=CARFAX", "searchtype=-1"}, {}, "Postcode Not Found"},
      {{"town=CARFAX", "searchtype=2nd"}, {"OX1 1AB2001"}, ""},
      // skip 1: the first address of each match, the rest of its sector
      // passed over.
      {{"town=OXFORD", "skip=1"}, {"OX1 1AA1001", "OX1 2AA1001", "OX2 6AA1001"}, ""},
      {{"town=OXFORD", "maxquantity=2"}, {"OX1 1AA1001", "OX1 1AA1002"}, ""},
      {{"town=OXFORD", "maxquantity=0"}, {"OX1 1AA1001"}, ""},
      {{"town=OXFORD", "maxquantity=many"}, {"OX1 1AA1001"}, ""},
      {{"town=OXFORD", "maxquantity=2", "maxquantity="}, {"OX1 1AA1001", "OX1 1AA1002"}, ""},
      {{"town=OXFORD", "maxquantity="}, kOxford, ""},
      {{"town=OXFORD", "maxquantity=-1"}, {}, "Unknown Error"},
      {{"town=NOWHERE", "maxquantity=-1"}, {}, "Postcode Not Found"},
  };
  expectRows("dremmer", rows, envFor(searchSampleFolder()));

  // The one-line address with the county form asked for.
  ProgramResult res = run("dremmer", {"town=OXFORD", "maxquantity=1", "countytype=3"});
  // An Address line comes before its PostKey line. Its postcode is blank-padded, then a tab, then
  // the comma-joined address. Countytype 3 ends it with "Oxfordshire" and 4 with "Oxon".
  EXPECT_EQ(res.out,
            "Address=OX1 1AA    \tAcme Ltd, Sales, 12 High Street, Oxford, Oxfordshire\n"
            "PostKey=OX1 1AA1001\n");
  res = run("dremmer", {"town=OXFORD", "maxquantity=1", "countytype=4"});
  EXPECT_EQ(res.out,
            "Address=OX1 1AA    \tAcme Ltd, Sales, 12 High Street, Oxford, Oxon\n"
            "PostKey=OX1 1AA1001\n");
}

TEST_F(SearchProgramsOnDataset, FastFind) {
  // '+' decodes to a space and lower case is accepted. A text of digits finds a single address,
  // and "street,town" finds the addresses on that street. In the last two rows, "OX2 6AA" plus 248
  // blanks is 255 characters, so ",MILL LANE" starts at character 256 and is dropped. With 238
  // blanks the comma is character 246, so the street is read and rules the postcode out.
  const std::vector<SearchRow> rows = {
      {{"fastfind=OX1 1AA"}, {"OX1 1AA1001", "OX1 1AA1002", "OX1 1AA1003"}, ""},
      {{"fastfind=ox1+1aa", "maxquantity=1"}, {"OX1 1AA1001"}, ""},
      {{"fastfind=OX1 1AA", "skip=1"}, {"OX1 1AA1001"}, ""},
      // A postcode no longer in use finds its replacement.
      {{"fastfind=OX1 9ZZ"}, {"OX1 1AB1001", "OX1 1AB2001"}, ""},
      {{"fastfind=MILL LANE,OXFORD"}, {"OX1 1AB1001", "OX1 1AB2001"}, ""},
      {{"fastfind=20000005"}, {"OX1 1AB2001"}, ""},
      {{"fastfind=ZZ9 9ZZ"}, {}, "Postcode Not Found"},
      // Only the first 255 characters count: the street behind them, which
      // would rule the postcode out, is not read.
      {{"fastfind=OX2 6AA" + std::string(248, ' ') + ",MILL LANE"}, {"OX2 6AA1001"}, ""},
      {{"fastfind=OX2 6AA" + std::string(238, ' ') + ",MILL LANE"}, {}, "Postcode Not Found"},
  };
  expectRows("skivvet", rows, envFor(searchSampleFolder()));

  // Without a fastfind parameter the search is for an empty text.
  ProgramResult none = run("skivvet", {"maxquantity=3"});
  ProgramResult empty = run("skivvet", {"fastfind=", "maxquantity=3"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, empty.out);
  EXPECT_NE(none.out, "");
}

TEST_F(SearchProgramsOnDataset, CgiBuilds) {
  // Run without REQUEST_METHOD, both CGI builds refuse with this text and status 1.
  const std::string notCgi =
      "This is a CGI executable.  It cannot be used on the command line.  Check the docs for "
      "your web server to see where it goes and how to call it.\n";
  for (const char *program : {"dremmer.wdl", "skivvet.wdl"}) {
    ProgramResult refused = runProgram(programPath(program), {"town=OXFORD"},
                                       envFor(searchSampleFolder()));
    EXPECT_EQ(refused.status, 1) << program;
    EXPECT_EQ(refused.out, notCgi) << program;
  }

  // The env field holds the CGI variables and input is fed to stdin. CONTENT_LENGTH 26 counts
  // "street=MILL&maxquantity=1\n" including the newline, and 20 counts "fastfind=ZZ9+9ZZ&x=1". An
  // unknown x does not stop the CGI build. Failures, including the missing folder, come back as
  // one item with an empty PostKey and the message as its Address.
  const struct {
    const char *program;
    std::vector<std::string> env;
    std::string input;
    std::string folder;
    std::vector<std::string> keys;
    std::string error;  // the Address of the error item, "" for none
  } rows[] = {
      {"dremmer.wdl", {"REQUEST_METHOD=GET", "QUERY_STRING=town=OXFORD&skip=1"}, "",
       searchSampleFolder(), {"OX1 1AA1001", "OX1 2AA1001", "OX2 6AA1001"}, ""},
      {"dremmer.wdl", {"REQUEST_METHOD=POST", "CONTENT_LENGTH=26"}, "street=MILL&maxquantity=1\n",
       searchSampleFolder(), {"OX1 1AB1001"}, ""},
      {"dremmer.wdl", {"REQUEST_METHOD=GET", "QUERY_STRING=town=NOWHERE"}, "",
       searchSampleFolder(), {""}, "Error: Postcode Not Found"},
      {"dremmer.wdl", {"REQUEST_METHOD=GET", "QUERY_STRING=town=OXFORD"}, "", kNoData, {""},
       "Error: Error Opening Files"},
      {"skivvet.wdl", {"REQUEST_METHOD=GET", "QUERY_STRING=fastfind=OX1%209ZZ"}, "",
       searchSampleFolder(), {"OX1 1AB1001", "OX1 1AB2001"}, ""},
      {"skivvet.wdl", {"REQUEST_METHOD=POST", "CONTENT_LENGTH=20"}, "fastfind=ZZ9+9ZZ&x=1",
       searchSampleFolder(), {""}, "Error: Postcode Not Found"},
      {"skivvet.wdl", {"REQUEST_METHOD=GET", "QUERY_STRING=fastfind=OX1+1AA"}, "", kNoData, {""},
       "Error: Error Opening Files"},
  };
  for (const auto &r : rows) {
    ProgramResult res = runProgram(programPath(r.program), {}, envFor(r.folder, r.env), r.input);
    const std::string context = std::string(r.program) + " " + joined(r.env);
    EXPECT_EQ(res.status, 0) << context;
    // The test stops here if the header is missing, since cutting it off would otherwise drop the
    // wrong bytes.
    ASSERT_EQ(res.out.compare(0, std::string(kHeader).size(), kHeader), 0) << res.out;
    const std::string doc = res.out.substr(std::string(kHeader).size());
    EXPECT_TRUE(xmlWellFormed(doc)) << doc;
    EXPECT_EQ(xmlKeysOf(doc), r.keys) << context << "\n" << doc;
    if (!r.error.empty()) {
      EXPECT_NE(doc.find("<Address>" + r.error + "</Address>"), std::string::npos) << doc;
    }
  }

  // A request the entry cannot split runs with no parameters and still
  // answers with a whole list.
  for (const char *program : {"dremmer.wdl", "skivvet.wdl"}) {
    // A PUT request gives the entry nothing to split, yet the answer must still be a header and a
    // well-formed list with status 0.
    ProgramResult res = runProgram(programPath(program), {},
                                   envFor(searchSampleFolder(), {"REQUEST_METHOD=PUT"}));
    EXPECT_EQ(res.status, 0) << program;
    ASSERT_EQ(res.out.compare(0, std::string(kHeader).size(), kHeader), 0) << res.out;
    EXPECT_TRUE(xmlWellFormed(res.out.substr(std::string(kHeader).size()))) << res.out;
  }
}

TEST_F(SearchProgramsOnDataset, UnderWebServer) {
  // The test is skipped rather than failed when the server or client is not installed. The data
  // folder reaches the CGI builds only through the server's environment.
  if (!WebServer::available()) GTEST_SKIP() << "lighttpd or curl is not installed";
  WebServer server({programPath("dremmer.wdl"), programPath("skivvet.wdl")},
                   {"TARVIX_DATADIR=" + searchSampleFolder()});
  ASSERT_TRUE(server.running()) << server.errorLog();
  int status = 0;
  std::string body = server.get("/skivvet.wdl?fastfind=OX1%209ZZ", &status);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(xmlWellFormed(body)) << body;
  EXPECT_EQ(xmlKeysOf(body), (std::vector<std::string>{"OX1 1AB1001", "OX1 1AB2001"})) << body;
  // Item 1 carries the padded postcode, a tab, and the address without a county, since no
  // countytype is given.
  EXPECT_NE(body.find("<ParvelItem value=\"1\"><Address>OX1 1AB    \tThe Grange, 2 Mill Lane, "
                      "St Aldates, Oxford</Address>"),
            std::string::npos)
      << body;
  // The POSTed "oxford" matches in any case, and maxquantity=2 keeps the first two Oxford keys.
  body = server.post("/dremmer.wdl", "town=oxford&countytype=3&maxquantity=2", &status);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(xmlWellFormed(body)) << body;
  EXPECT_EQ(xmlKeysOf(body), (std::vector<std::string>{"OX1 1AA1001", "OX1 1AA1002"})) << body;
  // An invalid range still gets HTTP status 200. The error is carried as an item in the body.
  body = server.get("/dremmer.wdl?postcodefrom=HELLO&postcodeto=OX1+1AA", &status);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(xmlWellFormed(body)) << body;
  EXPECT_NE(body.find("<Address>Error: Invalid Postcode</Address><PostKey></PostKey>"),
            std::string::npos)
      << body;
}

// --- On the bundled sample ------------------------------------------------------

// The bundled sample built by the dataset builder: an address search by
// street and town and a fast find of "street,town" list the addresses of
// exactly the postcodes whose records carry both.
TEST(SearchProgramsOnBuiltSample, StreetAndTown) {
  tvxw::SourceDataset ds;
  tvxw::SourceError sourceError;
  // The sample source is parsed and built into a fresh folder with default options. Both programs
  // then read only that folder.
  ASSERT_TRUE(tvxw::parseSourceFile(TVX_SOURCE_DIR "/data/sample/dataset_source.txt", &ds,
                                    &sourceError))
      << sourceError.text();
  TempDir dir;
  std::string error;
  ASSERT_TRUE(tvxw::buildDataset(ds, dir.path(), tvxw::BuildOptions(), &error)) << error;
  const std::string street = "MAPLE LANE", town = "YORK";
  std::set<std::string> expected;
  size_t addresses = 0;
  // Expected holds each postcode that has a locality with both the street and the town. Addresses
  // counts the addresses of those localities, since one PostKey per address is expected.
  for (const tvxw::SourceSector &s : ds.sectors)
    for (const tvxw::SourcePostcode &pc : s.postcodes)
      for (const tvxw::SourceLocation &l : pc.localities)
        if (l.street == street && l.town == town) {
          expected.insert(pc.postcode);
          addresses += l.addresses.size();
        }
  // The check stops if the sample has no such postcode, so the comparisons below cannot pass on
  // two empty sets.
  ASSERT_FALSE(expected.empty());
  const struct {
    const char *program;
    std::vector<std::string> args;
  } runs[] = {
      {"dremmer", {"street=" + street, "town=" + town, "maxquantity=1000"}},
      {"skivvet", {"fastfind=" + street + "," + town, "maxquantity=1000"}},
  };
  for (const auto &r : runs) {
    const std::string context = std::string(r.program) + " " + joined(r.args);
    ProgramResult res = runProgram(programPath(r.program), r.args, envFor(dir.path()));
    EXPECT_EQ(res.status, 0) << context;
    EXPECT_EQ(res.err, "") << context;
    std::string message;
    const std::vector<std::string> keys = keysOf(res.out, &message);
    EXPECT_EQ(message, "") << context;
    // The count must equal the address total, so each address appears exactly once.
    EXPECT_EQ(keys.size(), addresses) << context << "\n" << res.out;
    // A PostKey is the postcode followed by four digits.
    std::set<std::string> postcodes;
    for (const std::string &key : keys) {
      // Keys shorter than four characters give an empty postcode. Trailing blanks are then
      // removed, so the result compares with the source's postcodes. A key of only blanks becomes
      // "".
      std::string postcode = key.substr(0, key.size() >= 4 ? key.size() - 4 : 0);
      postcode.erase(postcode.find_last_not_of(' ') + 1);
      postcodes.insert(postcode);
    }
    EXPECT_EQ(postcodes, expected) << context << "\n" << res.out;
  }
}

}  // namespace
