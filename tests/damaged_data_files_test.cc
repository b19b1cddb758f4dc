// Data files cut short, as an interrupted copy or a full disk leaves them:
// each file of the sample dataset cut at several points (1, 64, 65 and
// 1000 bytes short, and to half), and a set of requests run through the
// programs on it.  Every answer is the whole dataset's, or an error:
// "Error Opening Files" with the line that names the file as damaged, or
// "File Read Error".  A file the programs can do without when it is
// unreadable (the changes, one-metre grid and Welsh files) may instead
// give the answer they give without it.  Never a "not found", an empty
// list or a shorter list for what the whole file holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "no_data_folder.h"
#include "run_program.h"
#include "sample_copy.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Request {
  const char *program;
  std::vector<std::string> args;
};

// Postcodes of the first, a middle and the last sector of the main file,
// a replaced postcode, full records (UDPRN, census, one-metre grid, the
// extra address block), UDPRN lookups in English and Welsh, and searches.
const Request kRequests[] = {
    {"parvel", {"postcode=AB10 1BF"}},
    {"parvel", {"postcode=CF10 1AY"}},
    {"parvel", {"postcode=ZE1 0BJ"}},
    {"parvel", {"postcode=CF10 1ZZ"}},
    {"quillet", {"postcode=SW1A 2BF"}},
    {"quillet", {"postcode=ZE1 0BJ", "property=3"}},
    {"quillet", {"udprn=11068641"}},
    {"quillet", {"udprn=11723956"}},
    {"quillet", {"udprn=W11068641"}},
    {"dremmer", {"street=HIGH STREET", "town=CARDIFF"}},
    {"skivvet", {"fastfind=cedar crescent, lerwick"}},
    {"skivvet", {"fastfind=11723956"}},
};

struct Answer {
  std::string out, err;
  bool operator==(const Answer &o) const { return out == o.out && err == o.err; }
};

std::string describe(const Request &r) {
  std::string text = r.program;
  for (const std::string &a : r.args) text += " " + a;
  return text;
}

// Each file, and for one that the programs do without when it cannot be
// read, the file whose absence gives that answer: a missing changes or
// grid file; for any Welsh file, a missing Welsh main file (English
// answers).
struct FileCase {
  const char *name;
  const char *fallback;  // null: no answer without it
};

const FileCase kFiles[] = {
    {"tarvix.kvo", nullptr},   {"tarvixi.kvo", nullptr},         {"tarvixo.kvo", nullptr},
    {"tvxudprn.kvo", nullptr}, {"soa.kvo", nullptr},             {"grids1m.kvo", "grids1m.kvo"},
    {"changes.kvo", "changes.kvo"}, {"wtarvix.kvo", "wtarvix.kvo"}, {"wtarvixi.kvo", "wtarvix.kvo"},
    {"wtarvixo.kvo", "wtarvix.kvo"},
};

class DamagedDataFiles : public ::testing::TestWithParam<FileCase> {
 protected:
  static void SetUpTestSuite() {
    whole_ = new std::vector<Answer>;
    TempDir dir;
    if (!copySampleToDataFolder(dir)) return;
    *whole_ = answers(dir);
  }
  static void TearDownTestSuite() {
    delete whole_;
    whole_ = nullptr;
  }

  static std::vector<Answer> answers(const TempDir &dir) {
    std::vector<Answer> list;
    const std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                          "TARVIX_DATADIR=" + dir.file("data") + "/"};
    for (const Request &r : kRequests) {
      const ProgramResult res = runProgram(programPath(r.program), r.args, env, "", dir.file("work"));
      EXPECT_EQ(res.status, 0) << describe(r) << ": " << res.startError;
      list.push_back({res.out, res.err});
    }
    return list;
  }

  static std::vector<Answer> *whole_;
};

std::vector<Answer> *DamagedDataFiles::whole_ = nullptr;

TEST_P(DamagedDataFiles, EveryAnswerWholeOrAnError) {
  if (!installedDataFolder().empty())
    GTEST_SKIP() << "a dataset is installed in " << installedDataFolder();
  ASSERT_EQ(whole_->size(), std::size(kRequests));
  const FileCase &file = GetParam();
  // The whole dataset answers every request from its data.
  for (size_t i = 0; i < whole_->size(); i++)
    ASSERT_EQ((*whole_)[i].out.find("Error="), std::string::npos)
        << describe(kRequests[i]) << "\n" << (*whole_)[i].out;

  std::vector<Answer> without;
  if (file.fallback) {
    TempDir dir;
    ASSERT_TRUE(copySampleToDataFolder(dir));
    fs::remove(dir.file("data/") + file.fallback);
    without = answers(dir);
  }

  const uintmax_t size = fs::file_size(std::string(TVX_BINARY_DIR) + "/data/sample/" + file.name);
  const struct {
    const char *what;
    uintmax_t keep;
  } cuts[] = {{"1 byte short", size - 1},
              {"64 bytes short", size - 64},
              {"65 bytes short", size - 65},
              {"1000 bytes short", size > 2000 ? size - 1000 : 0},  // larger files only
              {"cut to half", size / 2}};
  for (const auto &cut : cuts) {
    if (cut.keep == 0) continue;
    TempDir dir;
    ASSERT_TRUE(copySampleToDataFolder(dir));
    const std::string folder = dir.file("data") + "/";
    fs::resize_file(folder + file.name, cut.keep);
    const std::vector<Answer> got = answers(dir);
    for (size_t i = 0; i < got.size(); i++) {
      const Request &r = kRequests[i];
      const Answer &a = got[i];
      const std::string context = std::string(file.name) + " " + cut.what + ", " + describe(r);
      const Answer opening{"Error=Error Opening Files\n", std::string(r.program) +
                                                              ": dataset files missing or unreadable in " +
                                                              folder + ": " + file.name + " (damaged)\n"};
      const Answer reading{"Error=File Read Error\n", ""};
      const bool allowed = a == (*whole_)[i] || a == opening || a == reading ||
                           (file.fallback && a == without[i]);
      EXPECT_TRUE(allowed) << context << "\nanswer:\n"
                           << a.out << a.err << "whole dataset's:\n"
                           << (*whole_)[i].out;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachFile, DamagedDataFiles, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<FileCase> &info) {
                           std::string name = info.param.name;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
