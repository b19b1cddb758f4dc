// The address-list program as a process: command-line and CGI builds, the
// argument loop's messages, exit statuses.  These cases need no dataset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"
#include "xml_check.h"

namespace {

// An environment in which no data directory is found.
std::vector<std::string> noDataEnv(std::vector<std::string> extra = {}) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=/nonexistent/"};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

TEST(ParvelProgram, CommandLineUsageAndExitStatus) {
  ProgramResult none = runProgram(programPath("parvel"), {}, noDataEnv());
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out,
            "Usage:\n\tparvel postcode=\"b111aa\" [property=\"274\"] [countytype=0] "
            "[maxquantity=100]\n");

  struct Row {
    std::vector<std::string> args;
    std::string out, err;
  } rows[] = {
      {{"postcode="}, "Error=Invalid Postcode\n", ""},
      {{"-verbose"}, "Error=Invalid Postcode\n", "Unknown option 'verbose'\n"},
      {{"justtext"}, "Error=Invalid Postcode\n", "Unknown argument: justtext\n"},
      {{"colour=red"}, "Error=Invalid Postcode\n", "Unknown parameter 'colour' has value 'red'\n"},
      {{"Password=x", "USERID=y", "maxquantity=1"}, "Error=Invalid Postcode\n", ""},
      {{"postcode=AB10%201AA"}, "Error=Error Opening Files\n", ""},
      {{"colour=a%0Ab"}, "Error=Invalid Postcode\n", "Unknown parameter 'colour' has value 'ab'\n"},
  };
  for (const Row &r : rows) {
    ProgramResult res = runProgram(programPath("parvel"), r.args, noDataEnv());
    EXPECT_EQ(res.status, 0) << r.args[0];
    EXPECT_EQ(res.out, r.out) << r.args[0];
    EXPECT_EQ(res.err, r.err) << r.args[0];
  }
}

TEST(ParvelProgram, CgiBuild) {
  ProgramResult refused = runProgram(programPath("parvel.wdl"), {"postcode=AB101AA"}, noDataEnv());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out,
            "This is a CGI executable.  It cannot be used on the command line.  Check the docs "
            "for your web server to see where it goes and how to call it.\n");

  const std::string header = "Content-Type: text/xml\n\n";
  struct Row {
    std::vector<std::string> env;
    std::string input;
    std::string message;
  } rows[] = {
      {{"REQUEST_METHOD=GET", "QUERY_STRING="}, "", "Invalid Postcode"},
      {{"REQUEST_METHOD=GET", "QUERY_STRING=postcode=AB10+1AA"}, "", "Error Opening Files"},
      {{"REQUEST_METHOD=POST", "CONTENT_LENGTH=16"}, "postcode=AB101AA\nignored", "Error Opening Files"},
      {{"REQUEST_METHOD=POST", "CONTENT_LENGTH=-5"}, "postcode=AB101AA", "Invalid Postcode"},
      {{"REQUEST_METHOD=PUT"}, "", "Invalid Postcode"},
  };
  for (const Row &r : rows) {
    ProgramResult res = runProgram(programPath("parvel.wdl"), {}, noDataEnv(r.env), r.input);
    EXPECT_EQ(res.status, 0) << r.env[0];
    ASSERT_EQ(res.out.compare(0, header.size(), header), 0) << res.out;
    std::string doc = res.out.substr(header.size());
    EXPECT_TRUE(xmlWellFormed(doc)) << doc;
    EXPECT_NE(doc.find("<Address>Error: " + r.message + "</Address>"), std::string::npos) << doc;
  }
}

}  // namespace
