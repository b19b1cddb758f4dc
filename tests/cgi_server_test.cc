// The CGI builds under a real web server (lighttpd on 127.0.0.1), fetched
// with curl; every answer must be a well-formed XML document.
#include <gtest/gtest.h>

#include "run_program.h"
#include "web_server.h"
#include "xml_check.h"

namespace {

TEST(CgiServer, ParvelAnswersWithoutADataset) {
  if (!WebServer::available()) GTEST_SKIP() << "lighttpd or curl is not installed";
  WebServer server({programPath("parvel.wdl")}, {"TARVIX_DATADIR=/nonexistent/"});
  ASSERT_TRUE(server.running()) << server.errorLog();
  int status = 0;
  std::string body = server.get("/parvel.wdl?postcode=AB10%201AA", &status);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(xmlWellFormed(body)) << body;
  EXPECT_NE(body.find("<Address>Error: Error Opening Files</Address>"), std::string::npos) << body;
  body = server.post("/parvel.wdl", "postcode=", &status);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(xmlWellFormed(body)) << body;
  EXPECT_NE(body.find("<Address>Error: Invalid Postcode</Address>"), std::string::npos) << body;
}

}  // namespace
