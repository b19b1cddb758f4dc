// The address-list program as a process: command-line and CGI builds, the
// argument loop's messages, exit statuses.  These cases need no dataset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "no_data_folder.h"
#include "run_program.h"
#include "xml_check.h"

namespace {

// An environment in which no data directory is found.
std::vector<std::string> noDataEnv(std::vector<std::string> extra = {}) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=/nonexistent/"};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// With no arguments the program prints its usage line and exits 1; every argument list below, even
// one it rejects, exits 0 and answers with an Error= line on stdout.
TEST(ParvelProgram, CommandLineUsageAndExitStatus) {
  ProgramResult none = runProgram(programPath("parvel"), {}, noDataEnv());
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out,
            "Usage:\n\tparvel postcode=\"b111aa\" [property=\"274\"] [countytype=0] "
            "[maxquantity=100]\n");

  // Each row pairs an argument list with its expected stdout and the stderr text that follows the
  // no-data-folder line. Password, USERID and maxquantity pass without a word, a well-formed
  // postcode only fails when files are opened, and the %0A row shows a decoded newline dropped
  // from the value, so 'a%0Ab' is reported as 'ab'.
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
    // The first argument labels a failing row in the test's message.
    EXPECT_EQ(res.status, 0) << r.args[0];
    EXPECT_EQ(res.out, r.out) << r.args[0];
    // The data folder is looked for first, in main.
    EXPECT_EQ(res.err, noDataFolderLine("parvel", "/nonexistent/") + r.err) << r.args[0];
  }
}

TEST(ParvelProgram, CgiBuild) {
  // parvel.wdl is the CGI build: given a command-line argument it prints a notice and exits 1
  // instead of answering.
  ProgramResult refused = runProgram(programPath("parvel.wdl"), {"postcode=AB101AA"}, noDataEnv());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out,
            "This is a CGI executable.  It cannot be used on the command line.  Check the docs "
            "for your web server to see where it goes and how to call it.\n");

  const std::string header = "Content-Type: text/xml\n\n";
  // Each row gives the CGI environment, the request body and the message expected inside the
  // Address element. CONTENT_LENGTH=16 covers exactly "postcode=AB101AA", so the text after the
  // newline is not taken; a negative length and the PUT method end the same way as an empty query.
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
    // ASSERT leaves the test at the first row without the header, before substr could throw on an
    // output shorter than the header.
    ASSERT_EQ(res.out.compare(0, header.size(), header), 0) << res.out;
    std::string doc = res.out.substr(header.size());
    EXPECT_TRUE(xmlWellFormed(doc)) << doc;
    EXPECT_NE(doc.find("<Address>Error: " + r.message + "</Address>"), std::string::npos) << doc;
  }
}

}  // namespace

namespace {

// The bundled sample dataset, built into the build tree with the programs.
std::vector<std::string> sampleEnv(std::vector<std::string> extra = {}) {
  // TVX_BINARY_DIR is a compile-time definition naming the build tree, so the sample data is found
  // wherever the build is placed.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                  std::string("TARVIX_DATADIR=") + TVX_BINARY_DIR + "/data/sample/"};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Every "Address=" line of a text answer, in order.
std::vector<std::string> addressLines(const std::string &out) {
  std::vector<std::string> lines;
  size_t pos = 0;
  // The value starts 8 characters on, the length of "Address=". If the last match has no newline,
  // end is npos: substr keeps the rest of the output and pos becomes npos, so the next find ends
  // the loop.
  while ((pos = out.find("Address=", pos)) != std::string::npos) {
    size_t end = out.find('\n', pos);
    lines.push_back(out.substr(pos + 8, end - pos - 8));
    pos = end;
  }
  return lines;
}

TEST(ParvelProgramOnSample, CommandLineAnswers) {
  // The lowercase, unspaced "cf101ay" row shows the postcode written back in its spaced capital
  // form, padded to eleven characters before the tab.
  struct Row {
    std::vector<std::string> args;
    size_t items;                 // Address lines expected
    std::string first, firstKey;  // the first item's line and PostKey
  } rows[] = {
      {{"postcode=CF10 1AY"}, 9, "CF10 1AY   \tHargreaves & Daughters, 17 High Street, Cardiff",
       "CF10 1AY1001"},
      {{"postcode=cf101ay", "property=Blue Heron Books"}, 1,
       "CF10 1AY   \tBlue Heron Books, 20 High Street, Cardiff", "CF10 1AY1004"},
      // A changed postcode is followed to its replacement without a word.
      {{"postcode=CF10 1ZZ"}, 9, "CF10 1AY   \tHargreaves & Daughters, 17 High Street, Cardiff",
       "CF10 1AY1001"},
      // Three localities, numbered on across them; the keys carry both indexes.
      {{"postcode=SY23 1ZH", "maxquantity=1"}, 8,
       "SY23 1ZH   \tThe Orchard, Station Road, Llanbadarn Fawr, Aberystwyth", "SY23 1ZH1001"},
  };
  for (const Row &r : rows) {
    ProgramResult res = runProgram(programPath("parvel"), r.args, sampleEnv());
    EXPECT_EQ(res.status, 0) << r.args[0];
    EXPECT_EQ(res.err, "") << r.args[0];
    std::vector<std::string> lines = addressLines(res.out);
    ASSERT_EQ(lines.size(), r.items) << r.args[0] << "\n" << res.out;
    EXPECT_EQ(lines[0], r.first) << r.args[0];
    EXPECT_NE(res.out.find("PostKey=" + r.firstKey + "\n"), std::string::npos) << res.out;
  }
  // Without maxquantity=1 the same postcode also yields keys from the second and third localities,
  // checked here by their PostKey lines.
  ProgramResult several = runProgram(programPath("parvel"), {"postcode=SY23 1ZH"}, sampleEnv());
  EXPECT_NE(several.out.find("PostKey=SY23 1ZH2002\n"), std::string::npos) << several.out;
  EXPECT_NE(several.out.find("PostKey=SY23 1ZH3002\n"), std::string::npos) << several.out;

  struct Error {
    const char *postcode, *message;
  } errors[] = {{"postcode=ZZ99 9ZZ", "Postcode Not Found"},
                {"postcode=12345", "Invalid Postcode"},
                {"postcode=CF10 1AY", nullptr}};
  // The row with a null message is passed over by the continue, so CF10 1AY is never run in this
  // loop.
  for (const Error &e : errors) {
    if (!e.message) continue;
    ProgramResult res = runProgram(programPath("parvel"), {e.postcode}, sampleEnv());
    EXPECT_EQ(res.out, std::string("Error=") + e.message + "\n") << e.postcode;
  }
  // A property that matches nothing at a known postcode gives the same Postcode Not Found error as
  // an unknown postcode.
  ProgramResult nothing = runProgram(programPath("parvel"),
                                     {"postcode=CF10 1AY", "property=No Such Place"}, sampleEnv());
  EXPECT_EQ(nothing.out, "Error=Postcode Not Found\n");
}

TEST(ParvelProgramOnSample, CgiAnswerIsOneXmlList) {
  // The '+' in the query string stands for a space; the '&' in the ninth address must come out as
  // &amp; for the document to stay well-formed.
  ProgramResult res = runProgram(programPath("parvel.wdl"), {},
                                 sampleEnv({"REQUEST_METHOD=GET", "QUERY_STRING=postcode=CF10+1AY"}));
  ASSERT_EQ(res.status, 0);
  const std::string header = "Content-Type: text/xml\n\n";
  ASSERT_EQ(res.out.compare(0, header.size(), header), 0);
  std::string doc = res.out.substr(header.size());
  EXPECT_TRUE(xmlWellFormed(doc)) << doc;
  EXPECT_NE(doc.find("<ParvelItem value=\"9\"><Address>CF10 1AY   \tMarlow &amp; Finch Solicitors, "
                     "25 High Street, Cardiff</Address><PostKey>CF10 1AY1009</PostKey></ParvelItem>"),
            std::string::npos)
      << doc;
}

}  // namespace
