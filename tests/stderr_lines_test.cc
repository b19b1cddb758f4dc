// Each line the request programs write on standard error leaves them in
// one write(2), whole and ended by a line feed: a web server that logs
// every read of a CGI program's standard error as an entry of its own
// (Apache's mod_cgi) then logs each line as one entry.  The programs run
// with standard error on a SOCK_SEQPACKET socket, which keeps every write a
// message of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "no_data_folder.h"
#include "run_program.h"
#include "sample_copy.h"
#include "temp_dir.h"

namespace {

const std::string kSample = std::string(TVX_BINARY_DIR) + "/data/sample/";

// One request of each program, on an address of the sample; its CGI build
// gets the same request as a query.
struct Request {
  const char *program;
  std::vector<std::string> args;
  std::string query;
};
const Request kRequests[] = {
    {"parvel", {"postcode=CF10 1AY"}, "postcode=CF10+1AY"},
    {"quillet", {"postcode=CF10 1AY", "property=17"}, "postcode=CF10+1AY&property=17"},
    {"dremmer", {"street=HIGH STREET", "town=CARDIFF"}, "street=HIGH+STREET&town=CARDIFF"},
    {"skivvet", {"fastfind=17 HIGH STREET, CARDIFF"}, "fastfind=17+HIGH+STREET%2C+CARDIFF"},
};

// Checks that every write is one whole line, and that the writes are the
// expected lines, in order.
void expectLines(const ProgramResult &res, const std::vector<std::string> &lines,
                 const std::string &context) {
  std::string broken;
  for (const std::string &w : res.errWrites)
    if (w.empty() || w.find('\n') != w.size() - 1) broken += "\n  \"" + w + "\"";
  EXPECT_TRUE(broken.empty()) << context << ": of " << res.errWrites.size()
                              << " writes, these are not one whole line each:" << broken;
  EXPECT_EQ(res.errWrites, lines) << context << "\nall of standard error:\n" << res.err;
}

std::vector<std::string> sampleEnv(std::vector<std::string> extra = {}) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=" + kSample};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The runner itself: two writes of a line's halves stay two messages, so
// that the tests below see a line written in pieces.
TEST(StderrLines, EachWriteIsAMessage) {
  const ProgramResult res = runProgramErrorWrites(
      "/bin/sh", {"-c", "printf 'one ' >&2; printf 'line\\n' >&2; printf 'next\\n' >&2"},
      {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(res.status, 0);
  EXPECT_EQ(res.errWrites, (std::vector<std::string>{"one ", "line\n", "next\n"}));
  EXPECT_EQ(res.err, "one line\nnext\n");
}

// The argument loop's complaints and quillet's about its PostKey, on the
// sample dataset, so that they are all a program writes.
TEST(StderrLines, CommandLineComplaints) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  } rows[] = {
      {{"colour=blue"}, {"Unknown parameter 'colour' has value 'blue'\n"}},
      {{"-x"}, {"Unknown option 'x'\n"}},
      {{"justtext"}, {"Unknown argument: justtext\n"}},
      // A line break in the request stays out of the line.
      {{"colour=a%0Ab"}, {"Unknown parameter 'colour' has value 'ab'\n"}},
      // Several complaints: one write each, in the order of the arguments.
      {{"-x", "colour=blue", "justtext"},
       {"Unknown option 'x'\n", "Unknown parameter 'colour' has value 'blue'\n",
        "Unknown argument: justtext\n"}},
  };
  for (const Request &request : kRequests)
    for (const auto &r : rows) {
      const ProgramResult res =
          runProgramErrorWrites(programPath(request.program), r.args, sampleEnv());
      const std::string context = std::string(request.program) + " " + r.args[0];
      EXPECT_EQ(res.status, 0) << context;
      expectLines(res, r.lines, context);
    }
  const ProgramResult res =
      runProgramErrorWrites(programPath("quillet"), {"postkey=abc"}, sampleEnv());
  EXPECT_EQ(res.status, 0);
  expectLines(res, {"Postkey parameter 'abc' is not a valid postkey\n"}, "quillet postkey=abc");
}

// What the CGI builds write about a request they cannot read, and the
// argument loop's complaint about one they can.
TEST(StderrLines, CgiRequests) {
  const std::string overCap(70000, '&');
  for (const Request &request : kRequests) {
    const struct {
      const char *name;
      std::vector<std::string> env;
      std::string input;
      std::string line;
    } rows[] = {
        {"GET without QUERY_STRING", {"REQUEST_METHOD=GET"}, "", "Query string env var is null\n"},
        {"POST without CONTENT_LENGTH",
         {"REQUEST_METHOD=POST"},
         request.query,
         "Content length env var is null\n"},
        {"unknown method", {"REQUEST_METHOD=HEAD"}, "", "Unknown request method: HEAD\n"},
        {"body over the cap",
         {"REQUEST_METHOD=POST", "CONTENT_LENGTH=70000"},
         overCap,
         "Request refused: CONTENT_LENGTH 70000 is over the 65536 bytes a request may hold\n"},
        {"short body",
         {"REQUEST_METHOD=POST", "CONTENT_LENGTH=100"},
         "postcode=CF10+1AY",
         "Request refused: the body ended after 17 of the 100 bytes of CONTENT_LENGTH\n"},
        {"unknown parameter",
         {"REQUEST_METHOD=GET", "QUERY_STRING=" + request.query + "&colour=blue"},
         "",
         "Unknown parameter 'colour' has value 'blue'\n"},
    };
    const std::string cgi = std::string(request.program) + ".wdl";
    for (const auto &r : rows) {
      const ProgramResult res =
          runProgramErrorWrites(programPath(cgi), {}, sampleEnv(r.env), r.input);
      const std::string context = cgi + ", " + r.name;
      EXPECT_EQ(res.status, 0) << context;
      EXPECT_NE(cgiDocument(res.out), "") << context << "\n" << res.out;
      expectLines(res, {r.line}, context);
    }
  }
}

// The lines about the dataset: no data folder at all, and a data folder
// without its index.  Each program runs in an empty folder of its own, so
// that neither "../data/" nor the working directory holds a dataset.
TEST(StderrLines, DatasetLines) {
  if (!installedDataFolder().empty())
    GTEST_SKIP() << "a dataset is installed in " << installedDataFolder();
  TempDir root;
  const std::string work = root.file("work"), empty = root.file("empty") + "/",
                    partial = root.file("partial") + "/";
  for (const std::string &folder : {work, empty, partial})
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
  std::string error;
  copySampleDataset(partial, &error);
  ASSERT_EQ(error, "") << "(the sample dataset is built by the sample_dataset target)";
  ASSERT_EQ(std::remove((partial + "tarvixi.kvo").c_str()), 0);

  for (const Request &r : kRequests)
    for (const bool cgi : {false, true}) {
      const std::string program = std::string(r.program) + (cgi ? ".wdl" : "");
      const std::vector<std::string> args = cgi ? std::vector<std::string>() : r.args;
      std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
      if (cgi) {
        env.push_back("REQUEST_METHOD=GET");
        env.push_back("QUERY_STRING=" + r.query);
      }
      const struct {
        std::string datadir, line;
      } rows[] = {
          {empty, noDataFolderLine(program, empty)},
          {partial, program + ": dataset files missing or unreadable in " + partial +
                        ": tarvixi.kvo (missing)\n"},
      };
      for (const auto &row : rows) {
        std::vector<std::string> rowEnv = env;
        rowEnv.push_back("TARVIX_DATADIR=" + row.datadir);
        const ProgramResult res =
            runProgramErrorWrites(programPath(program), args, rowEnv, "", work);
        const std::string context = program + ", TARVIX_DATADIR=" + row.datadir;
        EXPECT_EQ(res.status, 0) << context;
        expectLines(res, {row.line}, context);
      }
    }
}

}  // namespace
