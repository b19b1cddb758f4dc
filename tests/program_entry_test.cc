// The entry of the four programs as processes: a CGI body longer than the
// program reads, or one that ends before its declared length, is refused
// whole (never run on what arrived), after the program has taken in all of
// it; and a program that finds no data folder says on standard error where
// it looked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

std::vector<std::string> postEnv(const std::string &contentLength) {
  return {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=" + sampleFolder(), "REQUEST_METHOD=POST",
          "CONTENT_LENGTH=" + contentLength};
}

// A body of `length` bytes: the request at the end, led by "&" padding
// (empty pieces, dropped without a word).
std::string paddedBody(const std::string &request, size_t length) {
  return std::string(length - request.size(), '&') + request;
}

// A POST of a padded body of `length` bytes.
ProgramResult post(const std::string &program, const std::string &request, size_t length,
                   const std::string &declared = "") {
  const std::string contentLength = declared.empty() ? std::to_string(length) : declared;
  return runProgram(programPath(program), {}, postEnv(contentLength),
                    paddedBody(request, length));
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
                             " is over the 65536 bytes a request may hold\n")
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

// A body that ends before CONTENT_LENGTH bytes have arrived (the client
// went away mid-request) is not run on what came.
TEST(ProgramEntry, ShortBodyIsRefused) {
  for (const Program &p : kPrograms) {
    const std::string request = p.request;
    struct Row {
      const char *name;
      std::string body;
      size_t declared;
    } rows[] = {
        {"declared 60000", request, 60000},
        {"one byte short", request, request.size() + 1},
        {"short after a line feed", request + "\n", request.size() + 100},
        {"nothing sent", "", 100},
    };
    for (const Row &r : rows) {
      const std::string context = std::string(p.name) + ", " + r.name;
      ProgramResult res = runProgram(programPath(p.name), {},
                                     postEnv(std::to_string(r.declared)), r.body);
      EXPECT_EQ(res.status, 0) << context;
      EXPECT_EQ(cgiDocument(res.out), p.refusal) << context << "\n" << res.out;
      EXPECT_EQ(res.err, "Request refused: the body ended after " + std::to_string(r.body.size()) +
                             " of the " + std::to_string(r.declared) +
                             " bytes of CONTENT_LENGTH\n")
          << context;
    }
  }
}

// A CGI build run as a web server that streams the body runs it (Apache's
// mod_cgid): the body of `length` bytes goes into the program's standard
// input through a pipe, written by a process of its own while the program
// runs.  *writerFinished tells whether that process got every byte into the
// pipe (no EPIPE: the program did not close its input early).
ProgramResult postThroughPipe(const std::string &program, const std::string &request,
                              size_t length, bool *writerFinished) {
  ProgramResult result;
  *writerFinished = false;
  TempDir dir;
  const std::string body = paddedBody(request, length);
  const std::string path = programPath(program);
  std::vector<std::string> argStore;
  if (inBuildTree(path)) argStore = emulatorWords();
  argStore.push_back(path);
  std::vector<std::string> envStore = postEnv(std::to_string(length));
  std::vector<char *> argv, envp;
  for (std::string &a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string &e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string outPath = dir.file("out"), errPath = dir.file("err");

  int fds[2];
  if (pipe(fds) != 0) return result;
  const pid_t writer = fork();
  if (writer == 0) {
    signal(SIGPIPE, SIG_IGN);  // a closed pipe then shows as EPIPE
    close(fds[0]);
    for (size_t done = 0; done < body.size();) {
      const ssize_t n = write(fds[1], body.data() + done, body.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) _exit(1);
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fds[0], 0);
    dup2(out, 1);
    dup2(err, 2);
    close(fds[0]);
    close(fds[1]);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // Only the two children hold the pipe now: the writer meets EPIPE as soon
  // as the program is gone.
  close(fds[0]);
  close(fds[1]);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  if (writer > 0 && waitpid(writer, &status, 0) == writer)
    *writerFinished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::FILE *f = std::fopen(outPath.c_str(), "rb");
  for (int c; f && (c = std::getc(f)) != EOF;) result.out.push_back(static_cast<char>(c));
  if (f) std::fclose(f);
  f = std::fopen(errPath.c_str(), "rb");
  for (int c; f && (c = std::getc(f)) != EOF;) result.err.push_back(static_cast<char>(c));
  if (f) std::fclose(f);
  return result;
}

TEST(ProgramEntry, OverLongBodyThroughAPipeIsTakenInWhole) {
  const size_t length = 10 * 1024 * 1024;
  for (const Program &p : kPrograms) {
    bool writerFinished = false;
    ProgramResult res = postThroughPipe(p.name, p.request, length, &writerFinished);
    EXPECT_TRUE(writerFinished) << p.name << ": the program closed its input under the writer";
    EXPECT_EQ(res.status, 0) << p.name;
    EXPECT_EQ(cgiDocument(res.out), p.refusal) << p.name << "\n" << res.out;
    EXPECT_EQ(res.err, "Request refused: CONTENT_LENGTH " + std::to_string(length) +
                           " is over the 65536 bytes a request may hold\n")
        << p.name;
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
  // where the engine looks: not the no-data-folder line then, but the one
  // that names the file missing there.
  for (const char *name : {"tarvix.kvo", "TARVIX.KVO"}) {
    root.write(std::string("work/") + name, "x");
    for (size_t i = 0; i < 4; i++) {  // the command-line builds
      const auto &p = programs[i];
      ProgramResult res = runProgram(programPath(p.program), p.args,
                                     {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=/nonexistent/"});
      EXPECT_EQ(res.status, 0) << p.program << ", " << name;
      EXPECT_EQ(res.out, p.out) << p.program << ", " << name;
      EXPECT_EQ(res.err, std::string(p.program) +
                             ": dataset files missing or unreadable in the working directory: "
                             "tarvixi.kvo (missing)\n")
          << p.program << ", " << name;
    }
    std::remove(root.file(std::string("work/") + name).c_str());
  }
}

}  // namespace
