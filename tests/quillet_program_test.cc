// The address-lookup program as a process: command-line and CGI builds,
// the argument loop's messages, the PostKey, UDPRN and postcode roads over
// the standard lookup dataset (drawn in lookup_dataset.h) with a changes
// file, every error answer, and the CGI build under a real web server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "changes_writer.h"
#include "expected_text.h"
#include "lookup_dataset.h"
#include "no_data_folder.h"
#include "packed_text_writer.h"
#include "run_program.h"
#include "temp_dir.h"
#include "udprn_writer.h"
#include "web_server.h"
#include "xml_check.h"

namespace {

const char kUsage[] =
    "Usage:\n\tquillet postcode=\"b111aa\" [property=\"274\"] [countytype=0] [gridoption=1] "
    "[gridapprox=0]\n\t or\n\tquillet postkey=\"B1 1AA1001\" [countytype=0] [gridoption=1] "
    "[gridapprox=0]\n\t or\n\tquillet udprn=\"00379668\" [countytype=0] [gridoption=1] "
    "[gridapprox=0]\n";

const char kNotCgi[] =
    "This is a CGI executable.  It cannot be used on the command line.  Check the docs for your "
    "web server to see where it goes and how to call it.\n";

const char kHeader[] = "Content-Type: text/xml\n\n";

// The environment of a run: the data directory named by TARVIX_DATADIR.
std::vector<std::string> envFor(const std::string &folder, std::vector<std::string> extra = {}) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=" + folder};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

const char kNoData[] = "/nonexistent/";

ProgramResult quillet(const std::vector<std::string> &args, const std::string &folder) {
  return runProgram(programPath("quillet"), args, envFor(folder));
}

std::string joined(const std::vector<std::string> &args) {
  std::string s;
  for (const std::string &a : args) s += (s.empty() ? "" : " ") + a;
  return s;
}

// The Name=value lines of a text answer.
std::map<std::string, std::string> fieldsOf(const std::string &out, int *lines = nullptr) {
  std::map<std::string, std::string> fields;
  std::istringstream in(out);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    n++;
    size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  if (lines) *lines = n;
  return fields;
}

// The whole text answer of an address: its 43 lines in order.
void expectAddressLines(const std::string &out, const std::string &context) {
  std::istringstream in(out);
  std::string line;
  size_t i = 0;
  while (std::getline(in, line)) {
    ASSERT_LT(i, 43u) << context << ": more than 43 lines";
    EXPECT_EQ(line.substr(0, line.find('=') + 1), std::string(kAddressFieldNames[i]) + "=") << context;
    i++;
  }
  EXPECT_EQ(i, 43u) << context;
}

// --- Without a dataset ----------------------------------------------------

TEST(QuilletProgram, CommandLineUsageAndArgumentMessages) {
  // The data folder is looked for first, in main, before the usage text.
  const std::string noData = noDataFolderLine("quillet", kNoData);
  ProgramResult none = quillet({}, kNoData);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, kUsage);
  EXPECT_EQ(none.err, noData);

  struct Row {
    std::vector<std::string> args;
    std::string out, err;
  } rows[] = {
      {{"postcode="}, "Error=Invalid Postcode\n", ""},
      {{"udprn=00379668"}, "Error=Error Opening Files\n", ""},
      {{"postcode=AB1%202AB"}, "Error=Error Opening Files\n", ""},
      {{"postkey=AB1 2AB1001"}, "Error=Invalid PostKey\n", ""},
      {{"-x"}, "Error=Invalid Postcode\n", "Unknown option 'x'\n"},
      {{"justtext"}, "Error=Invalid Postcode\n", "Unknown argument: justtext\n"},
      {{"colour=red"}, "Error=Invalid Postcode\n", "Unknown parameter 'colour' has value 'red'\n"},
      {{"PassWord=x", "USERID=y", "countytype=3", "gridoption=2", "GridApprox=1", "property=1"},
       "Error=Invalid Postcode\n",
       ""},
      {{"postkey=AB12AB01"},
       "Error=Invalid Postcode\n",
       "Postkey parameter 'AB12AB01' is not a valid postkey\n"},
      {{"postkey="}, "Error=Invalid Postcode\n", "Postkey parameter '' is not a valid postkey\n"},
      // Control characters never reach the log.
      {{"postkey=a%0Ab"},
       "Error=Invalid Postcode\n",
       "Postkey parameter 'ab' is not a valid postkey\n"},
      // Complaints never stop the request; a refused PostKey hides nothing.
      {{"postkey=short", "-v", "postcode=AB1 2AB"},
       "Error=Error Opening Files\n",
       "Postkey parameter 'short' is not a valid postkey\nUnknown option 'v'\n"},
  };
  for (const Row &r : rows) {
    ProgramResult res = quillet(r.args, kNoData);
    EXPECT_EQ(res.status, 0) << joined(r.args);
    EXPECT_EQ(res.out, r.out) << joined(r.args);
    EXPECT_EQ(res.err, noData + r.err) << joined(r.args);
  }
}

TEST(QuilletProgram, CgiBuildWithoutDataset) {
  ProgramResult refused =
      runProgram(programPath("quillet.wdl"), {"postcode=AB12AB"}, envFor(kNoData));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, kNotCgi);

  struct Row {
    std::vector<std::string> env;
    std::string input, message;
  } rows[] = {
      {{"REQUEST_METHOD=GET", "QUERY_STRING="}, "", "Invalid Postcode"},
      {{"REQUEST_METHOD="}, "", "Invalid Postcode"},
      {{"REQUEST_METHOD=GET", "QUERY_STRING=postkey=AB1+2AB1001"}, "", "Invalid PostKey"},
      {{"REQUEST_METHOD=GET", "QUERY_STRING=udprn=00379668"}, "", "Error Opening Files"},
      {{"REQUEST_METHOD=POST", "CONTENT_LENGTH=15"}, "postcode=AB12AB&more", "Error Opening Files"},
      {{"REQUEST_METHOD=PUT"}, "", "Invalid Postcode"},
  };
  for (const Row &r : rows) {
    ProgramResult res = runProgram(programPath("quillet.wdl"), {}, envFor(kNoData, r.env), r.input);
    EXPECT_EQ(res.status, 0) << r.env[0];
    ASSERT_EQ(res.out.compare(0, sizeof kHeader - 1, kHeader), 0) << res.out;
    std::string doc = res.out.substr(sizeof kHeader - 1);
    EXPECT_TRUE(xmlWellFormed(doc)) << doc;
    EXPECT_NE(doc.find("<Postcode>Error: " + r.message + "</Postcode>"), std::string::npos)
        << r.env.back() << "\n"
        << doc;
  }
}

// --- Over the standard lookup dataset --------------------------------------
//
// AB1 2AB has two localities: 1 Old Town, High Street (addresses 1; 3 Rose
// Cottage, Flat 2, McDonald and Sons; The Old Mill), 2 Little Newton,
// Newton, Mill Lane, Station Road (addresses 10 and 12).  AB1 2AD is a
// large user.  AB1 2ZZ was replaced by AB1 2AB.  Address 12 has the UDPRN
// 00379668; addresses 1 and 2 of CD2 1AB have 00210171 and 02101718.

class QuilletData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new TempDir;
    std::string why;
    ASSERT_TRUE(standardLookupDataset(false).writeTo(data_->path(), "", &why)) << why;
    ASSERT_TRUE(tvxw::writeChangesFile(data_->file("changes.kvo"),
                                       {{"AB1 2ZZ", "AB1 2AB"}, {"AB1 3ZZ", "AB1 3AA"}},
                                       tvxw::ChangesLayout(), &why))
        << why;
    // UDPRNs of each sector's addresses in address order: AB1 2AB
    // locality 1 (3), locality 2 (2), AB1 2AD, AB1 2BA; AB1 3AA, AB1 3AB (2).
    ASSERT_TRUE(
        tvxw::writeUdprnFile(data_->file("tvxudprn.kvo"),
                             {{10000001, 10000002, 10000003, 10000004, 379668, 10000006, 10000007},
                              {20000001, 20000002, 20000003},
                              {210171, 2101718}},
                             tvxw::UdprnLayout(), &why))
        << why;
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  static std::string folder() { return data_->path() + "/"; }
  static TempDir *data_;
};

TempDir *QuilletData::data_ = nullptr;

struct Expected {
  Expected(std::vector<std::string> a, std::map<std::string, std::string> f, std::string e = "")
      : args(std::move(a)), fields(std::move(f)), err(std::move(e)) {}
  std::vector<std::string> args;
  std::map<std::string, std::string> fields;
  std::string err;  // standard error
};

void expectAnswers(const std::vector<Expected> &rows, const std::string &folder) {
  for (const Expected &r : rows) {
    ProgramResult res = quillet(r.args, folder);
    EXPECT_EQ(res.status, 0) << joined(r.args);
    EXPECT_EQ(res.err, r.err) << joined(r.args);
    std::map<std::string, std::string> got = fieldsOf(res.out);
    for (const auto &f : r.fields)
      EXPECT_EQ(got[f.first], f.second) << joined(r.args) << ": field " << f.first << "\n"
                                        << res.out;
  }
}

TEST_F(QuilletData, PostcodeWithProperty) {
  const std::string pc = "postcode=AB1 2AB";
  expectAnswers(
      {
          // Exactly one match: that address.
          {{pc, "property=rose cottage"},
           {{"Property", "Flat 2, Rose Cottage"},
            {"Street", "3 High Street"},
            {"Locality", "Old Town"},
            {"Postcode", "AB1 2AB"},
            {"Changed", "False"}}},
          {{pc, "property=12"},
           {{"Property", ""},
            {"Street", "12 Mill Lane, Station Road"},
            {"Locality", "Little Newton, Newton"},
            {"Town", "Aberdeen"}}},
          {{pc, "property=mill"},
           {{"Property", "The Old Mill"}, {"Street", "High Street"}, {"Locality", "Old Town"}}},
          // Two matches, both in locality 2: its data, no premises, no
          // street lines (the postcode has two localities).
          {{pc, "property=newton"},
           {{"Organisation", ""},
            {"Property", ""},
            {"Street", ""},
            {"Locality", "Little Newton, Newton"},
            {"Town", "Aberdeen"},
            {"Postcode", "AB1 2AB"}}},
          // Every address matches: the first match's locality is 1.
          {{pc, "property=Aberdeen"},
           {{"Property", ""}, {"Street", ""}, {"Locality", "Old Town"}, {"Town", "Aberdeen"}}},
          // No match, and no property at all: locality 1, no premises.
          {{pc, "property=nowhere"},
           {{"Property", ""}, {"Street", ""}, {"Locality", "Old Town"}, {"Postcode", "AB1 2AB"}}},
          {{pc}, {{"Property", ""}, {"Street", ""}, {"Locality", "Old Town"}}},
          // A postcode with one locality keeps its street lines.
          {{"postcode=ab13aa"},
           {{"Property", ""},
            {"Street", "Chorley New Road"},
            {"Town", "Bolton"},
            {"Postcode", "AB1 3AA"}}},
          {{"postcode=AB1 3AA", "property=7"},
           {{"Street", "7 Chorley New Road"}, {"Postcode", "AB1 3AA"}}},
          // A large user answers with its address whatever the property.
          {{"postcode=AB1 2AD", "property=nowhere"},
           {{"Organisation", "Acme Trading PLC, Accounts"},
            {"Property", "Acme House"},
            {"Street", "5 PO Box 12"},
            {"PostcodeType", "Large User"}}},
          {{"postcode=AB1 2AD"}, {{"PostcodeType", "Large User"}, {"Street", "5 PO Box 12"}}},
          // A changed postcode answers with its replacement, marked changed.
          {{"postcode=AB1 2ZZ", "property=12"},
           {{"Street", "12 Mill Lane, Station Road"},
            {"Postcode", "AB1 2AB"},
            {"Changed", "True"}}},
          {{"postcode=AB1 3ZZ"},
           {{"Street", "Chorley New Road"}, {"Postcode", "AB1 3AA"}, {"Changed", "True"}}},
          // The walk reaches the last of a locality's 255 addresses.
          {{"postcode=CD2 1AB", "property=flat 255"},
           {{"Property", "Flat 255"}, {"Street", "255 Queen Street"}}},
          // Only the first 8 characters of a postcode count.
          {{"postcode=AB1 3AA XYZ"}, {{"Postcode", "AB1 3AA"}}},
      },
      folder());
}

TEST_F(QuilletData, AnswerIsAWholeAddressDocument) {
  ProgramResult res = quillet({"postcode=AB1 2AB", "property=rose"}, folder());
  expectAddressLines(res.out, "text answer");

  // The county and grid options reach the formatting.
  std::map<std::string, std::string> plain = fieldsOf(res.out);
  std::map<std::string, std::string> county =
      fieldsOf(quillet({"postcode=AB1 2AB", "property=rose", "countytype=3"}, folder()).out);
  EXPECT_EQ(plain["County"], "");
  EXPECT_EQ(county["County"], "Aberdeenshire");
  std::map<std::string, std::string> irish =
      fieldsOf(quillet({"postcode=AB1 2AB", "property=rose", "gridoption=2"}, folder()).out);
  EXPECT_FALSE(plain["GridEast"].empty());
  EXPECT_NE(irish["GridEast"], plain["GridEast"]);
  EXPECT_EQ(irish["Latitude"], plain["Latitude"]);
}

TEST_F(QuilletData, Postkey) {
  expectAnswers(
      {
          {{"postkey=AB1 2AB1002"},
           {{"Property", "Flat 2, Rose Cottage"},
            {"Street", "3 High Street"},
            {"Postcode", "AB1 2AB"},
            {"Changed", "False"}}},
          {{"postkey=AB1 2AB2002"},
           {{"Street", "12 Mill Lane, Station Road"}, {"Locality", "Little Newton, Newton"}}},
          {{"postkey=ab12ab2001"}, {{"Street", "10 Mill Lane, Station Road"}}},
          // An index of 0: the first locality, no premises, street lines kept.
          {{"postkey=AB1 2AB2000"},
           {{"Property", ""}, {"Street", "High Street"}, {"Locality", "Old Town"}}},
          {{"postkey=AB1 2AB0003"},
           {{"Property", ""}, {"Street", "High Street"}, {"Locality", "Old Town"}}},
          // A replaced postcode: the replacement's address, marked changed.
          {{"postkey=AB1 2ZZ2001"},
           {{"Street", "10 Mill Lane, Station Road"},
            {"Postcode", "AB1 2AB"},
            {"Changed", "True"}}},
          // The property plays no part on this road.
          {{"postkey=AB1 2AB1001", "property=mill"},
           {{"Street", "1 High Street"}, {"Property", ""}}},
          // A PostKey names its address whole: a postcode given with it,
          // after or before, changes nothing, even one with fewer
          // localities or addresses than the PostKey's numbers.
          {{"postkey=AB1 3AA1001", "postcode=AB1 2AB"},
           {{"Street", "7 Chorley New Road"}, {"Postcode", "AB1 3AA"}}},
          {{"postcode=AB1 2AB", "postkey=AB1 3AA1001"},
           {{"Street", "7 Chorley New Road"}, {"Postcode", "AB1 3AA"}}},
          {{"postkey=AB1 2AB2002", "postcode=AB1 3AA"},
           {{"Street", "12 Mill Lane, Station Road"}, {"Postcode", "AB1 2AB"}}},
          {{"postcode=AB1 3AA", "postkey=AB1 2AB2002"},
           {{"Street", "12 Mill Lane, Station Road"}, {"Postcode", "AB1 2AB"}}},
          {{"postkey=AB1 2AB1003", "postcode=AB1 3AA", "property=7"},
           {{"Property", "The Old Mill"}, {"Postcode", "AB1 2AB"}}},
          // A postcode given with a PostKey that fails answers nothing either.
          {{"postkey=AB1 2AB1009", "postcode=AB1 3AA"}, {{"Error", "Invalid PostKey"}}},
          // A refused PostKey leaves the postcode to answer.
          {{"postkey=AB12AB01", "postcode=AB1 3AA", "property=7"},
           {{"Street", "7 Chorley New Road"}, {"Postcode", "AB1 3AA"}},
           "Postkey parameter 'AB12AB01' is not a valid postkey\n"},
          {{"postcode=AB1 3AA", "postkey=AB1", "property=7"},
           {{"Street", "7 Chorley New Road"}, {"Postcode", "AB1 3AA"}},
           "Postkey parameter 'AB1' is not a valid postkey\n"},
      },
      folder());
}

TEST_F(QuilletData, ErrorAnswers) {
  struct Row {
    std::vector<std::string> args;
    std::string out;
  } rows[] = {
      {{"property=rose"}, "Error=Invalid Postcode\n"},
      {{"postcode=", "countytype=3"}, "Error=Invalid Postcode\n"},
      {{"postcode=XYZ"}, "Error=Invalid Postcode\n"},
      {{"postcode=AB1 9ZZ"}, "Error=Postcode Not Found\n"},
      {{"postcode=ZZ9 9ZZ", "property=rose"}, "Error=Postcode Not Found\n"},
      // The PostKey road reports every failure as an invalid PostKey.
      {{"postkey=AB1 2AB1004"}, "Error=Invalid PostKey\n"},
      {{"postkey=AB1 2AB3001"}, "Error=Invalid PostKey\n"},
      {{"postkey=AB1 2AD1002"}, "Error=Invalid PostKey\n"},
      {{"postkey=AB1 9ZZ1001"}, "Error=Invalid PostKey\n"},
      {{"postkey=ZZZZZ1001"}, "Error=Invalid PostKey\n"},
  };
  for (const Row &r : rows) {
    ProgramResult res = quillet(r.args, folder());
    EXPECT_EQ(res.status, 0) << joined(r.args);
    EXPECT_EQ(res.out, r.out) << joined(r.args);
  }
}

TEST_F(QuilletData, Udprn) {
  const std::map<std::string, std::string> address12 = {{"Street", "12 Mill Lane, Station Road"},
                                                        {"Locality", "Little Newton, Newton"},
                                                        {"Postcode", "AB1 2AB"},
                                                        {"UDPRN", "00379668"},
                                                        {"Changed", "False"}};
  expectAnswers(
      {
          {{"udprn=00379668"}, address12},
          {{"udprn=10000002"},
           {{"Property", "Flat 2, Rose Cottage"},
            {"Street", "3 High Street"},
            {"UDPRN", "10000002"}}},
          {{"udprn=10000006"}, {{"PostcodeType", "Large User"}, {"Postcode", "AB1 2AD"}}},
          {{"udprn=20000003"}, {{"Postcode", "AB1 3AB"}, {"UDPRN", "20000003"}}},
          // 8 digits and what follows them: those 8.
          {{"udprn=00379668 "}, address12},
          {{"udprn=00379668X"}, address12},
          // More digits are one value, never cut to their first 8.
          {{"udprn=002101718"}, {{"Street", "2 Queen Street"}, {"UDPRN", "02101718"}}},
          {{"udprn=W002101718"}, {{"Street", "2 Queen Street"}, {"UDPRN", "02101718"}}},
          {{"udprn=0000000000379668"}, address12},
          {{"udprn=00210171"}, {{"Street", "1 Queen Street"}, {"UDPRN", "00210171"}}},
          // Fewer digits are read as their value, without the leading zeros.
          {{"udprn=379668"}, address12},
          {{"udprn=0379668"}, address12},
          {{"udprn=W379668"}, address12},
          // 'W' asks for the Welsh-language data (here there is none, so
          // the standard data answers); the 8 digits stay whole.
          {{"udprn=W00379668"}, address12},
          {{"udprn=w00379668"}, address12},
          // A UDPRN goes before a postcode, wherever each stands; a refused
          // PostKey hides nothing.
          {{"udprn=00379668", "postcode=AB1 3AA"}, address12},
          {{"postcode=AB1 3AA", "property=7", "udprn=00379668"}, address12},
          {{"postkey=bad", "udprn=00379668"},
           address12,
           "Postkey parameter 'bad' is not a valid postkey\n"},
          // A PostKey goes before a UDPRN.
          {{"udprn=00379668", "postkey=AB1 2AB1001"},
           {{"Street", "1 High Street"}, {"UDPRN", "10000001"}}},
          // A replaced postcode is never involved: the answer is not changed.
          {{"udprn=20000001"}, {{"Postcode", "AB1 3AA"}, {"Changed", "False"}}},
      },
      folder());
  // The UDPRN road reports the engine's failures as they are.
  struct Row {
    std::vector<std::string> args;
    std::string out;
  } rows[] = {
      {{"udprn=12345678"}, "Error=Postcode Not Found\n"},
      // An empty udprn parameter is still given, and still goes first.
      {{"udprn=", "postcode=AB1 2AB"}, "Error=Postcode Not Found\n"},
      {{"udprn=W0037966", "postcode=AB1 2AB"}, "Error=Postcode Not Found\n"},
      // Only digits make a UDPRN; none is 0.
      {{"udprn= 379668"}, "Error=Postcode Not Found\n"},
      {{"udprn=379668 "}, "Error=Postcode Not Found\n"},
      {{"udprn=+379668"}, "Error=Postcode Not Found\n"},
      {{"udprn=0"}, "Error=Postcode Not Found\n"},
      // A value of more than 8 digits is no UDPRN.
      {{"udprn=003796681234"}, "Error=Postcode Not Found\n"},
      {{"udprn=210171800"}, "Error=Postcode Not Found\n"},
  };
  for (const Row &r : rows) EXPECT_EQ(quillet(r.args, folder()).out, r.out) << joined(r.args);
}

TEST_F(QuilletData, CgiBuildAnswersWithXml) {
  struct Row {
    std::vector<std::string> env;
    std::string input;
    std::string expected;  // a piece of the document
  } rows[] = {
      {{"REQUEST_METHOD=GET", "QUERY_STRING=postcode=AB1+2AB&property=rose+cottage"},
       "",
       "<Property>Flat 2, Rose Cottage</Property><Street>3 High Street</Street>"},
      {{"REQUEST_METHOD=GET", "QUERY_STRING=postkey=AB1%202AB2002"},
       "",
       "<Street>12 Mill Lane, Station Road</Street>"},
      {{"REQUEST_METHOD=POST", "CONTENT_LENGTH=19"},
       "postkey=AB1+2ZZ2001&x=1",
       "<Changed>True</Changed>"},
      {{"REQUEST_METHOD=POST", "CONTENT_LENGTH=16"},
       "postcode=AB1 2AD",
       "<PostcodeType>Large User</PostcodeType>"},
      {{"REQUEST_METHOD=GET", "QUERY_STRING=postkey=AB1+2AB1009"},
       "",
       "<Postcode>Error: Invalid PostKey</Postcode>"},
      // A postcode given with a PostKey, after or before it, changes nothing.
      {{"REQUEST_METHOD=GET", "QUERY_STRING=postkey=AB1+3AA1001&postcode=AB1+2AB"},
       "",
       "<Street>7 Chorley New Road</Street><Locality></Locality><Town>Bolton</Town><County>"
       "</County><Postcode>AB1 3AA</Postcode>"},
      {{"REQUEST_METHOD=GET", "QUERY_STRING=postcode=AB1+3AA&postkey=AB1+2AB2002"},
       "",
       "<Street>12 Mill Lane, Station Road</Street>"},
      {{"REQUEST_METHOD=POST", "CONTENT_LENGTH=47"},
       "postcode=AB1+3AA&postkey=AB1+2AB2002&property=7",
       "<Street>12 Mill Lane, Station Road</Street>"},
      // A refused PostKey leaves the postcode to answer.
      {{"REQUEST_METHOD=GET", "QUERY_STRING=postkey=AB1+2AB&postcode=AB1+3AA&property=7"},
       "",
       "<Street>7 Chorley New Road</Street>"},
  };
  for (const Row &r : rows) {
    ProgramResult res =
        runProgram(programPath("quillet.wdl"), {}, envFor(folder(), r.env), r.input);
    EXPECT_EQ(res.status, 0) << r.env.back();
    ASSERT_EQ(res.out.compare(0, sizeof kHeader - 1, kHeader), 0) << res.out;
    std::string doc = res.out.substr(sizeof kHeader - 1);
    std::string why;
    EXPECT_TRUE(xmlWellFormed(doc, &why)) << why << "\n" << doc;
    EXPECT_NE(doc.find(r.expected), std::string::npos) << r.env.back() << "\n" << doc;
    EXPECT_EQ(doc.find('\n'), std::string::npos) << "an address document is one line";
  }
}

TEST_F(QuilletData, UnderWebServer) {
  if (!WebServer::available()) GTEST_SKIP() << "lighttpd or curl is not installed";
  WebServer server({programPath("quillet.wdl")}, {"TARVIX_DATADIR=" + folder()});
  ASSERT_TRUE(server.running()) << server.errorLog();
  int status = 0;
  std::string body = server.get("/quillet.wdl?postcode=AB1%202AB&property=12", &status);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(xmlWellFormed(body)) << body;
  const std::string start = "<?xml version=\"1.0\"?><KVOWandrel><Address>";
  EXPECT_EQ(body.compare(0, start.size(), start), 0) << body;
  EXPECT_NE(body.find("<Street>12 Mill Lane, Station Road</Street>"), std::string::npos) << body;
  EXPECT_NE(body.find("<Postcode>AB1 2AB</Postcode>"), std::string::npos) << body;
  body = server.post("/quillet.wdl", "postkey=AB1+2AB1004", &status);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(xmlWellFormed(body)) << body;
  EXPECT_NE(body.find("<Postcode>Error: Invalid PostKey</Postcode>"), std::string::npos) << body;
}

// --- Datasets that cannot be read or are incomplete -------------------------

TEST(QuilletFaults, UnreadableSectorAndMissingChanges) {
  TempDir dir;
  // Sector AB1 3 cannot be read; the file is whole.
  const UnreadableSectorDataset spoilt = writeUnreadableSectorDataset(dir);
  const std::vector<uint32_t> &offsets = spoilt.offsets;
  const std::string &whole = spoilt.whole;
  const LookupDataset &data = spoilt.data;
  struct Row {
    std::vector<std::string> args;
    std::string out;
  } rows[] = {
      {{"postcode=AB1 3AA"}, "Error=File Read Error\n"},
      {{"postkey=AB1 3AA1001"}, "Error=Invalid PostKey\n"},
      // No changes file: an unknown postcode cannot be followed.
      {{"postcode=AB1 2ZZ"}, "Error=Error Opening Files\n"},
      {{"postkey=AB1 2ZZ1001"}, "Error=Invalid PostKey\n"},
  };
  for (const Row &r : rows) {
    ProgramResult res = quillet(r.args, dir.path() + "/");
    EXPECT_EQ(res.status, 0) << joined(r.args);
    EXPECT_EQ(res.out, r.out) << joined(r.args);
  }
  // The sectors before and after it still answer.
  ProgramResult first = quillet({"postcode=AB1 2AB", "property=rose"}, dir.path() + "/");
  EXPECT_EQ(fieldsOf(first.out)["Street"], "3 High Street") << first.out;
  ProgramResult last = quillet({"postcode=CD2 1AB"}, dir.path() + "/");
  EXPECT_EQ(fieldsOf(last.out)["Postcode"], "CD2 1AB") << last.out;

  // The file cut short inside sector AB1 3, the alphabet that ended it put
  // back: the last sector's blocks run past the end, so the dataset does
  // not open, and the line names the file as damaged.
  dir.write("tarvix.kvo", whole.substr(0, offsets[1] + 10));
  ASSERT_TRUE(tvxw::appendAlphabetToFile(dir.file("tarvix.kvo"), data.alphabet));
  const std::string line = "quillet: dataset files missing or unreadable in " + dir.path() +
                           "/: tarvix.kvo (damaged)\n";
  for (const char *postcode : {"AB1 2AB", "AB1 3AA", "CD2 1AB"}) {
    ProgramResult res = quillet({std::string("postcode=") + postcode}, dir.path() + "/");
    EXPECT_EQ(res.out, "Error=Error Opening Files\n") << postcode;
    EXPECT_EQ(res.err, line) << postcode;
  }
}

}  // namespace
