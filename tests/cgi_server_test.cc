// The CGI builds under real web servers on 127.0.0.1, fetched with curl:
// lighttpd, which reads a request's whole body before it starts the
// program, and Apache, under the event MPM with mod_cgid and under the
// prefork MPM with mod_cgi, which stream the body into the program while
// it runs.  Every answer must be a well-formed XML document that reaches
// the client whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "sample_copy.h"
#include "temp_dir.h"
#include "web_server.h"
#include "xml_check.h"

namespace {

using Kind = WebServer::Kind;

bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

// The sample dataset copied where any user can read it: Apache's children
// run as www-data when the tests run as root, and the build tree may be out
// of their reach.
class ReadableSample {
 public:
  ReadableSample() {
    chmod(dir_.path().c_str(), 0755);
    std::string error;
    copySampleDataset(dir_.path(), &error);
    EXPECT_EQ(error, "");
  }
  std::string folder() const { return dir_.path() + "/"; }

 private:
  TempDir dir_;
};

class CgiServer : public testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (!WebServer::available(GetParam()))
      GTEST_SKIP() << WebServer::name(GetParam()) << " or curl is not installed";
  }
};

TEST_P(CgiServer, ParvelAnswersWithoutADataset) {
  WebServer server({programPath("parvel.wdl")}, {"TARVIX_DATADIR=/nonexistent/"}, GetParam());
  ASSERT_TRUE(server.running()) << server.errorLog();
  int status = 0;
  std::string body = server.get("/parvel.wdl?postcode=AB10%201AA", &status);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(xmlWellFormed(body)) << body;
  EXPECT_TRUE(contains(body, "<Address>Error: Error Opening Files</Address>")) << body;
  body = server.post("/parvel.wdl", "postcode=", &status);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(xmlWellFormed(body)) << body;
  EXPECT_TRUE(contains(body, "<Address>Error: Invalid Postcode</Address>")) << body;
}

TEST_P(CgiServer, ParvelOnTheSampleDataset) {
  ReadableSample sample;
  WebServer server({programPath("parvel.wdl")}, {"TARVIX_DATADIR=" + sample.folder()},
                   GetParam());
  ASSERT_TRUE(server.running()) << server.errorLog();
  struct Row {
    bool post;
    std::string request, expected;
  } rows[] = {
      {false, "postcode=CF10%201AY",
       "<ParvelItem value=\"1\"><Address>CF10 1AY   \tHargreaves &amp; Daughters, 17 High Street, "
       "Cardiff</Address><PostKey>CF10 1AY1001</PostKey></ParvelItem>"},
      {true, "postcode=CF10+1AY&property=Blue%20Heron%20Books",
       "<ParvelItem value=\"1\"><Address>CF10 1AY   \tBlue Heron Books, 20 High Street, "
       "Cardiff</Address><PostKey>CF10 1AY1004</PostKey></ParvelItem>"},
      {false, "postcode=ZZ99%209ZZ", "<Address>Error: Postcode Not Found</Address><PostKey></PostKey>"},
      {false, "postcode=%3Cscript%3E", "<Address>Error: Invalid Postcode</Address>"},
  };
  for (const Row &r : rows) {
    int status = 0, curlExit = -1;
    std::string body = r.post ? server.post("/parvel.wdl", r.request, &status, &curlExit)
                              : server.get("/parvel.wdl?" + r.request, &status, &curlExit);
    EXPECT_EQ(status, 200) << r.request;
    EXPECT_EQ(curlExit, 0) << r.request;
    EXPECT_TRUE(xmlWellFormed(body)) << body;
    EXPECT_TRUE(contains(body, r.expected)) << r.request << "\n" << body;
    EXPECT_EQ(body.rfind("<?xml version=\"1.0\"?><KVOWandrel>", 0), 0u) << body;
  }
}

// A body over the 64 KB the program reads is refused, and the refusal must
// reach the client whole: the program takes in the rest of the body first,
// so a server that is still writing it into the program meets no closed
// pipe and does not cut the connection under the answer.
TEST_P(CgiServer, LongBodiesGetAWholeAnswer) {
  ReadableSample sample;
  WebServer server({programPath("parvel.wdl")}, {"TARVIX_DATADIR=" + sample.folder()},
                   GetParam());
  ASSERT_TRUE(server.running()) << server.errorLog();
  const std::string request = "postcode=CF10+1AY";
  const std::string answer =
      "<ParvelItem value=\"1\"><Address>CF10 1AY   \tHargreaves &amp; Daughters, 17 High Street, "
      "Cardiff</Address><PostKey>CF10 1AY1001</PostKey></ParvelItem>";
  const std::string refusal =
      "<?xml version=\"1.0\"?><KVOWandrel>\t<ParvelItem value=\"1\"><Address>Error: Unknown "
      "Error</Address><PostKey></PostKey></ParvelItem>\n</KVOWandrel>";
  struct Row {
    size_t length;  // of the whole body: the request led by "&" padding
    bool refused;
  } rows[] = {{60 * 1024, false}, {100 * 1024, true}, {10 * 1024 * 1024, true}};
  for (const Row &r : rows) {
    const std::string context = std::to_string(r.length) + " bytes";
    const std::string body = std::string(r.length - request.size(), '&') + request;
    int status = 0, curlExit = -1;
    const std::string doc = server.post("/parvel.wdl", body, &status, &curlExit);
    EXPECT_EQ(curlExit, 0) << context << "\n" << server.errorLog();
    EXPECT_EQ(status, 200) << context;
    EXPECT_TRUE(xmlWellFormed(doc)) << context << "\n" << doc;
    if (r.refused)
      EXPECT_EQ(doc, refusal) << context;
    else
      EXPECT_TRUE(contains(doc, answer)) << context << "\n" << doc;
  }
  // The program's line on standard error reaches the server's log.
  const std::string log = server.errorLog();
  EXPECT_TRUE(
      contains(log, "Request refused: CONTENT_LENGTH 10485760 is over the 65536 bytes a "
                    "request may hold"))
      << log;
  EXPECT_FALSE(contains(log, "Broken pipe")) << log;
}

INSTANTIATE_TEST_SUITE_P(Servers, CgiServer,
                         testing::Values(Kind::lighttpd, Kind::apache, Kind::apachePrefork),
                         [](const testing::TestParamInfo<Kind> &info) {
                           return std::string(WebServer::name(info.param));
                         });

// The texts of the entries in which mod_cgi logged the programs' standard
// error ("[date] [cgi:error] [pid ...] [client ...] AH01215: stderr from
// <program>: <text>"), but for the first `skip` of them.
std::vector<std::string> stderrEntries(const std::string &log, size_t skip) {
  static const std::string kLead = "AH01215: stderr from ";
  std::vector<std::string> texts;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const size_t lead = line.find(kLead);
    if (lead == std::string::npos) continue;
    const size_t program = line.find(".wdl:", lead + kLead.size());
    if (program == std::string::npos) continue;
    size_t text = program + 5;
    if (text < line.size() && line[text] == ' ') text++;
    texts.push_back(line.substr(text));
  }
  if (skip >= texts.size()) return {};
  return std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(skip), texts.end());
}

// mod_cgi logs whatever one read of a program's standard error brings as
// an entry of the error log: a line the program wrote in pieces would be
// logged over several entries, as many as reads found it unfinished.  The
// server runs on one CPU, where the first piece wakes it while the program
// is still writing (more often than not), and the request is sent several
// times: the complaint must be one entry, whole, for each.
TEST(CgiServerPrefork, AComplaintIsOneLogEntry) {
  if (!WebServer::available(Kind::apachePrefork))
    GTEST_SKIP() << "apache2 (with its prefork MPM and mod_cgi) or curl is not installed";
  ReadableSample sample;
  WebServer server({programPath("parvel.wdl")}, {"TARVIX_DATADIR=" + sample.folder()},
                   Kind::apachePrefork, true);
  ASSERT_TRUE(server.running()) << server.errorLog();
  const std::string complaint = "Unknown parameter 'colour' has value 'blue'";
  for (int request = 1; request <= 10; request++) {
    const size_t before = stderrEntries(server.errorLog(), 0).size();
    int status = 0;
    const std::string body = server.get("/parvel.wdl?postcode=CF10%201AY&colour=blue", &status);
    EXPECT_EQ(status, 200) << request;
    EXPECT_TRUE(contains(body, "<PostKey>CF10 1AY1001</PostKey>")) << request << "\n" << body;
    // The log may be written after the answer has gone: wait (a bounded
    // time) for this request's entries to hold the whole complaint, in
    // however many pieces it came.
    std::vector<std::string> entries;
    for (int wait = 0; wait < 200; wait++) {
      entries = stderrEntries(server.errorLog(), before);
      size_t logged = 0;
      for (const std::string &e : entries) logged += e.size();
      if (logged >= complaint.size()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(entries, std::vector<std::string>{complaint})
        << "request " << request << "\n" << server.errorLog();
  }
}

}  // namespace
