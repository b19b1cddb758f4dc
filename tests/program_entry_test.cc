// The entry of the four programs as processes: a CGI body longer than the
// program reads is refused whole (never run on what survived the cut), and a
// program that finds no data folder says on standard error where it looked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "expected_text.h"
#include "no_data_folder.h"
#include "process_io.h"
#include "run_program.h"
#include "temp_dir.h"
#include "xml_check.h"

namespace {

const char kHeader[] = "Content-Type: text/xml\n\n";
const size_t kCap = 65536;  // the longest body a program reads

std::string sampleFolder() { return std::string(TVX_BINARY_DIR) + "/data/sample/"; }

// A POST of `length` bytes: the request at the end, led by "&" padding
// (empty pieces, dropped without a word).
ProgramResult post(const std::string &program, const std::string &request, size_t length,
                   const std::string &declared = "") {
  const std::string body = std::string(length - request.size(), '&') + request;
  const std::string contentLength = declared.empty() ? std::to_string(length) : declared;
  return runProgram(programPath(program), {},
                    {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=" + sampleFolder(),
                     "REQUEST_METHOD=POST", "CONTENT_LENGTH=" + contentLength},
                    body);
}

struct Program {
  const char *name;
  const char *request;  // answered with at least one address on the sample
  std::string refusal;  // the whole refused document
};

// A list document holding only the error item.
std::string listError(const std::string &message) {
  return "<?xml version=\"1.0\"?><KVOWandrel>\t<ParvelItem value=\"1\"><Address>Error: " +
         message + "</Address><PostKey></PostKey></ParvelItem>\n</KVOWandrel>";
}

std::string listRefusal() { return listError("Unknown Error"); }

// The address document of an error: every field empty but Postcode.
std::string lookupRefusal() {
  std::string doc = "<?xml version=\"1.0\"?><KVOWandrel><Address>";
  for (const std::string field : kAddressFieldNames) {
    const std::string value = field == "Postcode" ? "Error: Unknown Error" : "";
    doc += "<" + field + ">" + value + "</" + field + ">";
  }
  return doc + "</Address></KVOWandrel>";
}

const Program kPrograms[] = {
    {"dremmer.wdl", "town=york&maxquantity=1", listRefusal()},
    {"parvel.wdl", "postcode=YO1+7DP", listRefusal()},
    {"quillet.wdl", "postcode=YO1+7DP", lookupRefusal()},
    {"skivvet.wdl", "fastfind=YO1+7DP&maxquantity=2", listRefusal()},
};

TEST(ProgramEntry, BodyOverTheCapIsRefusedWhole) {
  struct Row {
    const char *name;
    size_t length;         // bytes of the body sent
    std::string declared;  // CONTENT_LENGTH, "" for the body's length
  } rows[] = {
      {"just over the cap", kCap + 1, ""},
      {"far over the cap", 16 * kCap, ""},
      {"declared over the cap, body short", 200, std::to_string(kCap + 1)},
  };
  for (const Program &p : kPrograms) {
    for (const Row &r : rows) {
      const std::string context = std::string(p.name) + ", " + r.name;
      ProgramResult res = post(p.name, p.request, r.length, r.declared);
      const std::string declared = r.declared.empty() ? std::to_string(r.length) : r.declared;
      EXPECT_EQ(res.status, 0) << context;
      const std::string doc = cgiDocument(res.out);
      EXPECT_TRUE(xmlWellFormed(doc)) << context << "\n" << res.out;
      // The whole document: the error alone, not one address.
      EXPECT_EQ(doc, p.refusal) << context;
      EXPECT_EQ(res.err, "Request refused: CONTENT_LENGTH " + declared +
                             " is over the 65536 bytes read\n")
          << context;
    }
  }
}

TEST(ProgramEntry, BodyUpToTheCapIsAnswered) {
  for (const Program &p : kPrograms) {
    // The request alone, unpadded: a real answer, not an error.
    const ProgramResult bare = post(p.name, p.request, std::string(p.request).size());
    const std::string expected = cgiDocument(bare.out);
    ASSERT_TRUE(xmlWellFormed(expected)) << p.name << "\n" << bare.out;
    ASSERT_EQ(expected.find("Error:"), std::string::npos) << p.name << "\n" << expected;
    for (size_t length : {kCap - 1, kCap}) {
      const std::string context = std::string(p.name) + ", " + std::to_string(length) + " bytes";
      ProgramResult res = post(p.name, p.request, length);
      EXPECT_EQ(res.status, 0) << context;
      EXPECT_EQ(cgiDocument(res.out), expected) << context;
      EXPECT_EQ(res.err, "") << context;
    }
  }
}

// Where no folder holds tarvix.kvo and the working directory (where the
// engine then looks) holds none either, one line on standard error names
// the variable and every folder tried; the answer itself is unchanged.
TEST(ProgramEntry, NoDataFolderLine) {
  TempDir root;
  mkdir(root.file("work").c_str(), 0755);  // "../data/" from here does not exist
  ScopedCwd here(root.file("work"));
  const std::string tooLong = "/" + std::string(2100, 'x');
  struct Row {
    const char *name;
    std::vector<std::string> env;  // besides PATH
    std::string tried;             // the variable's folder as the line names it, "" for none
  } rows[] = {
      {"variable set", {"TARVIX_DATADIR=/nonexistent"}, "/nonexistent/"},
      {"variable ending in a slash", {"TARVIX_DATADIR=/nonexistent/"}, "/nonexistent/"},
      {"variable unset", {}, ""},
      {"variable empty", {"TARVIX_DATADIR="}, ""},
      {"no control characters in the line", {"TARVIX_DATADIR=/no\nwhere\r"}, "/nowhere/"},
      {"value too long to be tried", {"TARVIX_DATADIR=" + tooLong}, ""},
  };
  const struct {
    const char *program;
    std::vector<std::string> args, cgiEnv;
    std::string out;
  } programs[] = {
      {"parvel", {"postcode=AB10 1AA"}, {}, "Error=Error Opening Files\n"},
      {"quillet", {"postcode=AB1 2AB"}, {}, "Error=Error Opening Files\n"},
      {"dremmer", {"town=OXFORD"}, {}, "Error=Error Opening Files\n"},
      {"skivvet", {"fastfind=OX1 1AA"}, {}, "Error=Error Opening Files\n"},
      {"parvel.wdl",
       {},
       {"REQUEST_METHOD=GET", "QUERY_STRING=postcode=AB10+1AA"},
       kHeader + listError("Error Opening Files")},
      {"skivvet.wdl",
       {},
       {"REQUEST_METHOD=GET", "QUERY_STRING=fastfind=OX1+1AA"},
       kHeader + listError("Error Opening Files")},
  };
  for (const auto &p : programs) {
    for (const Row &r : rows) {
      const std::string context = std::string(p.program) + ", " + r.name;
      std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
      env.insert(env.end(), r.env.begin(), r.env.end());
      env.insert(env.end(), p.cgiEnv.begin(), p.cgiEnv.end());
      ProgramResult res = runProgram(programPath(p.program), p.args, env);
      EXPECT_EQ(res.status, 0) << context;
      EXPECT_EQ(res.out, p.out) << context;
      EXPECT_EQ(res.err, noDataFolderLine(p.program, r.tried)) << context;
    }
  }

  // A main data file in the working directory, its name in any case, is
  // where the engine looks: no line then.
  for (const char *name : {"tarvix.kvo", "TARVIX.KVO"}) {
    root.write(std::string("work/") + name, "x");
    for (size_t i = 0; i < 4; i++) {  // the command-line builds
      const auto &p = programs[i];
      ProgramResult res = runProgram(programPath(p.program), p.args,
                                     {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=/nonexistent/"});
      EXPECT_EQ(res.status, 0) << p.program << ", " << name;
      EXPECT_NE(res.out, "") << p.program << ", " << name;
      EXPECT_EQ(res.err, "") << p.program << ", " << name;
    }
    std::remove(root.file(std::string("work/") + name).c_str());
  }
}

}  // namespace
