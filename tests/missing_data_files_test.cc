// The line a program writes on standard error when it answers "Error
// Opening Files" although a data folder was found: the folder and the
// dataset files missing or unreadable there.  First on folders laid out by
// hand (only which names are there, and whether they read as files,
// matters), then through the programs on copies of the sample dataset.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data_directory.h"
#include "no_data_folder.h"
#include "process_io.h"
#include "run_program.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Every file the sample dataset has.
const char *const kSampleFiles[] = {"tarvix.kvo",  "tarvixi.kvo",  "tarvixo.kvo",  "tvxudprn.kvo",
                                    "grids1m.kvo", "soa.kvo",      "changes.kvo",  "wtarvix.kvo",
                                    "wtarvixi.kvo", "wtarvixo.kvo"};

// What a test does to one name of a folder.
enum class Change { kRemove, kFolder, kWrite };
struct Step {
  Change change;
  const char *name;
};

// Removes name, puts a folder in its place, or writes it as a file.
void alter(const std::string &folder, const Step &step) {
  const std::string path = folder + "/" + step.name;
  std::error_code ec;
  fs::remove(path, ec);
  if (step.change == Change::kFolder) {
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
  } else if (step.change == Change::kWrite) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fputs("x", file);
    std::fclose(file);
  }
}

// What ReportMissingDataFiles(dir) writes, without the leading
// "<program>: ", which is the test binary's name here.
std::string reported(const char *dir) {
  CapturedFd err(2);
  ReportMissingDataFiles(dir);
  const std::string line = err.finish();
  const size_t colon = line.find(": ");
  return colon == std::string::npos ? line : line.substr(colon + 2);
}

struct LayoutCase {
  const char *name;
  std::vector<Step> steps;  // applied to a folder holding every sample file
  std::string expected;     // after "in <folder>: "; "" for no line at all
};

TEST(MissingDataFiles, NamesWhatKeepsTheDatasetFromOpening) {
  const Step noTrigram{Change::kRemove, "tarvixo.kvo"}, noUdprn{Change::kRemove, "tvxudprn.kvo"},
      noCensus{Change::kRemove, "soa.kvo"}, noGrid{Change::kRemove, "grids1m.kvo"},
      noWelsh{Change::kRemove, "wtarvix.kvo"}, noWelshIndex{Change::kRemove, "wtarvixi.kvo"},
      noWelshTrigram{Change::kRemove, "wtarvixo.kvo"}, noIndex{Change::kRemove, "tarvixi.kvo"},
      noChanges{Change::kRemove, "changes.kvo"};
  const LayoutCase cases[] = {
      {"every file reads", {}, ""},
      {"index missing", {noIndex}, "tarvixi.kvo (missing)"},
      {"main and index missing", {{Change::kRemove, "tarvix.kvo"}, noIndex},
       "tarvix.kvo (missing), tarvixi.kvo (missing)"},
      {"index a folder", {{Change::kFolder, "tarvixi.kvo"}}, "tarvixi.kvo (unreadable)"},
      // The engine lists the folder and matches names without regard to case.
      {"index named in capitals", {noIndex, {Change::kWrite, "TARVIXI.KVO"}}, ""},
      {"index in capitals a folder", {noIndex, {Change::kFolder, "TarvixI.kvo"}},
       "TarvixI.kvo (unreadable)"},
      // Files the engine only opens when it finds them, and those it can do
      // without whatever state they are in.
      {"every optional file absent",
       {noTrigram, noUdprn, noCensus, noGrid, noWelsh, noWelshIndex, noWelshTrigram}, ""},
      {"census-area file a folder", {{Change::kFolder, "soa.kvo"}}, "soa.kvo (unreadable)"},
      {"trigram file a folder", {{Change::kFolder, "tarvixo.kvo"}}, "tarvixo.kvo (unreadable)"},
      {"grid and Welsh files folders",
       {{Change::kFolder, "grids1m.kvo"}, {Change::kFolder, "wtarvix.kvo"},
        {Change::kFolder, "wtarvixi.kvo"}, {Change::kFolder, "wtarvixo.kvo"}},
       ""},
      // Of the two UDPRN files, tvxudprn.kvo is opened when listed.
      {"tvxudprn.kvo a folder beside udprn.kvo",
       {{Change::kFolder, "tvxudprn.kvo"}, {Change::kWrite, "udprn.kvo"}},
       "tvxudprn.kvo (unreadable)"},
      {"udprn.kvo a folder beside tvxudprn.kvo", {{Change::kFolder, "udprn.kvo"}}, ""},
      {"udprn.kvo alone, a folder", {noUdprn, {Change::kFolder, "udprn.kvo"}},
       "udprn.kvo (unreadable)"},
      {"two files, in the engine's order", {{Change::kFolder, "soa.kvo"}, noIndex},
       "tarvixi.kvo (missing), soa.kvo (unreadable)"},
      // The changes file, opened by its exact name, is named only when the
      // dataset itself opens.
      {"changes file missing", {noChanges}, "changes.kvo (missing)"},
      {"changes file in capitals", {noChanges, {Change::kWrite, "CHANGES.KVO"}},
       "changes.kvo (missing)"},
      {"changes file a folder", {{Change::kFolder, "changes.kvo"}}, "changes.kvo (unreadable)"},
      {"changes and index files missing", {noChanges, noIndex}, "tarvixi.kvo (missing)"},
  };
  for (const LayoutCase &c : cases) {
    TempDir dir;
    for (const char *name : kSampleFiles) dir.write(name, "x");
    for (const Step &step : c.steps) alter(dir.path(), step);
    const std::string folder = dir.path() + "/";
    EXPECT_EQ(reported(folder.c_str()),
              c.expected.empty() ? "" : "dataset files missing or unreadable in " + folder + ": " +
                                            c.expected + "\n")
        << c.name;
  }
}

TEST(MissingDataFiles, WorkingDirectoryAndFolderText) {
  TempDir dir;
  const std::string folder = dir.path() + "/";
  // With no data directory, the working directory when it holds a main
  // data file (in any case); none at all when it does not, since the
  // no-data-folder line has said so.
  dir.write("TARVIX.KVO", "x");
  {
    ScopedCwd cwd(dir.path());
    EXPECT_EQ(reported(""),
              "dataset files missing or unreadable in the working directory: tarvixi.kvo "
              "(missing)\n");
  }
  std::remove(dir.file("TARVIX.KVO").c_str());
  {
    ScopedCwd cwd(dir.path());
    EXPECT_EQ(reported(""), "");
  }
  // The folder's control characters are left out of the line.
  const std::string odd = dir.path() + "/a\nb\tc\x7f";
  ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
  EXPECT_EQ(reported((odd + "/").c_str()), "dataset files missing or unreadable in " +
                                              dir.path() + "/abc/: tarvix.kvo (missing), " +
                                              "tarvixi.kvo (missing)\n");
}

// Permissions hold only for a user other than root.
TEST(MissingDataFiles, FilesAndFoldersWithoutReadPermission) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  for (const char *name : kSampleFiles) dir.write(name, "x");
  const std::string folder = dir.path() + "/";
  ASSERT_EQ(chmod(dir.file("tarvixi.kvo").c_str(), 0), 0);
  EXPECT_EQ(reported(folder.c_str()),
            "dataset files missing or unreadable in " + folder + ": tarvixi.kvo (unreadable)\n");
  ASSERT_EQ(chmod(dir.file("tarvixi.kvo").c_str(), 0644), 0);
  // A folder whose files open but which cannot be listed: the engine finds
  // no file in it.
  ASSERT_EQ(chmod(dir.path().c_str(), 0311), 0);
  const std::string unlisted = reported(folder.c_str());
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  EXPECT_EQ(unlisted, "dataset files missing or unreadable in " + folder +
                          ": the folder cannot be listed\n");
}

// --- Through the programs, on copies of the sample dataset -----------------

const std::string kSample = std::string(TVX_BINARY_DIR) + "/data/sample";
const char kOpeningError[] = "Error Opening Files";

struct Request {
  const char *program;
  std::vector<std::string> args;  // command-line builds
  std::string query;              // the CGI build's QUERY_STRING
};

// One request of each program on an address of the sample, and the CGI
// build of one of them.
const Request kRequests[] = {
    {"parvel", {"postcode=CF10 1AY"}, ""},
    {"quillet", {"postcode=CF10 1AY", "property=17"}, ""},
    {"dremmer", {"street=HIGH STREET", "town=CARDIFF"}, ""},
    {"skivvet", {"fastfind=17 HIGH STREET, CARDIFF"}, ""},
    {"parvel.wdl", {}, "postcode=CF10+1AY"},
};

// The error message an answer carries, "" when it carries none: a text
// line "Error=...", or in a CGI document an element that starts "Error: "
// (a list item's Address, an address document's Postcode).
std::string answerError(const Request &r, const ProgramResult &res) {
  const std::string text = r.query.empty() ? "\n" + res.out : cgiDocument(res.out);
  const std::string lead = r.query.empty() ? "\nError=" : ">Error: ";
  const std::string end = r.query.empty() ? "\n" : "</";
  const size_t at = text.find(lead);
  if (at == std::string::npos) return "";
  const size_t from = at + lead.size();
  return text.substr(from, text.find(end, from) - from);
}

class MissingDataFilesInPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!installedDataFolder().empty())
      GTEST_SKIP() << "a dataset is installed in " << installedDataFolder();
    // The programs run in <temp>/work, so "../data/" does not exist.
    ASSERT_EQ(mkdir(work().c_str(), 0755), 0);
    ASSERT_EQ(mkdir(data().c_str(), 0755), 0);
    std::error_code ec;
    for (const char *name : kSampleFiles) {
      fs::copy_file(kSample + "/" + name, data() + "/" + name, ec);
      ASSERT_FALSE(ec) << kSample << "/" << name << ": " << ec.message()
                       << " (the sample dataset is built by the sample_dataset target)";
    }
  }

  std::string work() const { return root_.file("work"); }
  std::string data() const { return root_.file("dataset"); }

  ProgramResult run(const Request &r) const {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=" + data() + "/"};
    if (!r.query.empty()) {
      env.push_back("REQUEST_METHOD=GET");
      env.push_back("QUERY_STRING=" + r.query);
    }
    return runProgram(programPath(r.program), r.args, env, "", work());
  }

  // The line of a program that named `files` missing or unreadable.
  std::string line(const std::string &program, const std::string &files) const {
    return program + ": dataset files missing or unreadable in " + data() + "/: " + files + "\n";
  }

  TempDir root_;
};

TEST_F(MissingDataFilesInPrograms, OneLineWithTheAnswerUnchanged) {
  for (const Request &r : kRequests) {
    const ProgramResult res = run(r);
    EXPECT_EQ(res.status, 0) << r.program;
    EXPECT_EQ(answerError(r, res), "") << r.program << "\n" << res.out;
    EXPECT_EQ(res.err, "") << r.program;
  }
  const struct {
    Step step;
    std::string files;  // "" when every request is answered from the data
  } rows[] = {
      {{Change::kRemove, "tarvixi.kvo"}, "tarvixi.kvo (missing)"},
      {{Change::kFolder, "tarvixi.kvo"}, "tarvixi.kvo (unreadable)"},
      {{Change::kFolder, "soa.kvo"}, "soa.kvo (unreadable)"},
      {{Change::kRemove, "tarvixo.kvo"}, ""},
      {{Change::kRemove, "tvxudprn.kvo"}, ""},
      {{Change::kRemove, "grids1m.kvo"}, ""},
      {{Change::kRemove, "soa.kvo"}, ""},
      {{Change::kRemove, "changes.kvo"}, ""},  // every postcode asked for is there
      {{Change::kRemove, "wtarvix.kvo"}, ""},
      {{Change::kRemove, "wtarvixi.kvo"}, ""},
      {{Change::kRemove, "wtarvixo.kvo"}, ""},
  };
  const std::string listed =
      "<?xml version=\"1.0\"?><KVOWandrel>\t<ParvelItem value=\"1\"><Address>Error: Error "
      "Opening Files</Address><PostKey></PostKey></ParvelItem>\n</KVOWandrel>";
  for (const auto &row : rows) {
    alter(data(), row.step);
    for (const Request &r : kRequests) {
      const std::string context =
          std::string(r.program) + ", " + row.step.name +
          (row.step.change == Change::kFolder ? " a folder" : " removed");
      const ProgramResult res = run(r);
      EXPECT_EQ(res.status, 0) << context;
      if (row.files.empty()) {
        EXPECT_EQ(answerError(r, res), "") << context << "\n" << res.out;
        EXPECT_EQ(res.err, "") << context;
      } else {
        EXPECT_EQ(r.query.empty() ? res.out : cgiDocument(res.out),
                  r.query.empty() ? std::string("Error=") + kOpeningError + "\n" : listed)
            << context;
        EXPECT_EQ(res.err, line(r.program, row.files)) << context;
      }
    }
    // The next row starts from the whole copy again.
    std::error_code ec;
    fs::remove_all(data() + "/" + row.step.name, ec);
    fs::copy_file(kSample + "/" + row.step.name, data() + "/" + row.step.name, ec);
    ASSERT_FALSE(ec) << row.step.name << ": " << ec.message();
  }
}

// Without the changes file a postcode that is not in the dataset cannot be
// followed: the address list and lookup answer "Error Opening Files" and
// name it; fast find answers "not found" and names nothing.  Without the
// main data file the folder is no data folder at all: its own line only.
TEST_F(MissingDataFilesInPrograms, ChangesFileAndMainFile) {
  std::remove((data() + "/changes.kvo").c_str());
  const struct {
    Request request;
    std::string error, err;
  } rows[] = {
      {{"parvel", {"postcode=CF10 1ZZ"}, ""}, kOpeningError, line("parvel", "changes.kvo (missing)")},
      {{"quillet", {"postcode=CF10 1ZZ"}, ""}, kOpeningError,
       line("quillet", "changes.kvo (missing)")},
      {{"quillet.wdl", {}, "postcode=CF10+1ZZ"}, kOpeningError,
       line("quillet.wdl", "changes.kvo (missing)")},
      // A PostKey answers every failure as itself, but names the file.
      {{"quillet", {"postkey=CF10 1ZZ1001"}, ""}, "Invalid PostKey",
       line("quillet", "changes.kvo (missing)")},
      {{"skivvet", {"fastfind=CF10 1ZZ"}, ""}, "Postcode Not Found", ""},
      {{"parvel", {"postcode=CF10 1AY"}, ""}, "", ""},
  };
  for (const auto &r : rows) {
    const ProgramResult res = run(r.request);
    const std::string context = std::string(r.request.program) + " " + r.request.query +
                                (r.request.args.empty() ? "" : r.request.args[0]);
    EXPECT_EQ(res.status, 0) << context;
    EXPECT_EQ(answerError(r.request, res), r.error) << context << "\n" << res.out;
    EXPECT_EQ(res.err, r.err) << context;
  }

  std::remove((data() + "/tarvix.kvo").c_str());
  for (const Request &r : kRequests) {
    const ProgramResult res = run(r);
    EXPECT_EQ(answerError(r, res), kOpeningError) << r.program;
    EXPECT_EQ(res.err, noDataFolderLine(r.program, data() + "/")) << r.program;
  }
}

// A PostKey request answers "Invalid PostKey" whatever the engine reported,
// and names the files only when the dataset could not be opened.
TEST_F(MissingDataFilesInPrograms, PostkeyRequests) {
  const Request postkey{"quillet", {"postkey=CF10 1AY1004"}, ""},
      postkeyCgi{"quillet.wdl", {}, "postkey=CF10+1AY1004"},
      pastTheLast{"quillet", {"postkey=CF10 1AY1999"}, ""};
  const std::string invalid = "Invalid PostKey";
  const struct {
    const char *removed;  // "" for the whole copy
    Request request;
    std::string error, err;
  } rows[] = {
      {"", postkey, "", ""},
      {"", postkeyCgi, "", ""},
      {"", pastTheLast, invalid, ""},
      {"tarvixi.kvo", postkey, invalid, line("quillet", "tarvixi.kvo (missing)")},
      {"tarvixi.kvo", postkeyCgi, invalid, line("quillet.wdl", "tarvixi.kvo (missing)")},
      {"tarvixi.kvo", pastTheLast, invalid, line("quillet", "tarvixi.kvo (missing)")},
  };
  for (const auto &r : rows) {
    if (r.removed[0]) std::remove((data() + "/" + r.removed).c_str());
    const ProgramResult res = run(r.request);
    const std::string context = std::string(r.request.program) + " " + r.request.query +
                                (r.request.args.empty() ? "" : r.request.args[0]) + ", " +
                                (r.removed[0] ? std::string(r.removed) + " removed" : "every file");
    EXPECT_EQ(res.status, 0) << context;
    EXPECT_EQ(answerError(r.request, res), r.error) << context << "\n" << res.out;
    EXPECT_EQ(res.err, r.err) << context;
  }
}

}  // namespace
