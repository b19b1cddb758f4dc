// The CGI builds under a real web server (lighttpd on 127.0.0.1), fetched
// with curl; every answer must be a well-formed XML document.
#include <gtest/gtest.h>

#include "run_program.h"
#include "web_server.h"
#include "xml_check.h"

namespace {

bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

TEST(CgiServer, ParvelAnswersWithoutADataset) {
  if (!WebServer::available()) GTEST_SKIP() << "lighttpd or curl is not installed";
  WebServer server({programPath("parvel.wdl")}, {"TARVIX_DATADIR=/nonexistent/"});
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

TEST(CgiServer, ParvelOnTheSampleDataset) {
  if (!WebServer::available()) GTEST_SKIP() << "lighttpd or curl is not installed";
  WebServer server({programPath("parvel.wdl")},
                   {std::string("TARVIX_DATADIR=") + TVX_BINARY_DIR + "/data/sample/"});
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
    int status = 0;
    std::string body = r.post ? server.post("/parvel.wdl", r.request, &status)
                              : server.get("/parvel.wdl?" + r.request, &status);
    EXPECT_EQ(status, 200) << r.request;
    EXPECT_TRUE(xmlWellFormed(body)) << body;
    EXPECT_TRUE(contains(body, r.expected)) << r.request << "\n" << body;
    EXPECT_EQ(body.rfind("<?xml version=\"1.0\"?><KVOWandrel>", 0), 0u) << body;
  }
}

}  // namespace
