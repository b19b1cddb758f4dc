// No data directory found: the data directory is the empty text and every
// data file is opened relative to the working directory.  The external-
// procedure library and the request programs are started in a folder that
// holds the sample dataset, with TARVIX_DATADIR unset or naming a folder
// that does not exist; each file of the dataset must be reached.
//
// The folder is <temp>/work, so "../data/" (the programs' last standard
// place) is <temp>/data, which does not exist.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "no_data_folder.h"
#include "oracle_library.h"
#include "records.h"
#include "run_program.h"
#include "sample_copy.h"
#include "process_io.h"
#include "temp_dir.h"

using namespace oracle_test;

namespace {

const std::string kSample = std::string(TVX_BINARY_DIR) + "/data/sample";

// How no data directory is found: the variable unset, or naming a folder
// that does not exist.
const struct {
  const char *what;
  const char *value;  // null: unset
} kNoDataDirectory[] = {
    {"TARVIX_DATADIR unset", nullptr},
    {"TARVIX_DATADIR names a missing folder", "/nonexistent/tarvix/data"},
};

class DataInWorkingDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!installedDataFolder().empty())
      GTEST_SKIP() << "a dataset is installed in " << installedDataFolder();
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directory(work(), ec);
    ASSERT_FALSE(ec) << work() << ": " << ec.message();
    std::string error;
    const size_t copied = copySampleDataset(work(), &error);
    ASSERT_EQ(error, "");
    ASSERT_TRUE(fs::exists(work() + "/tarvix.kvo"))
        << "the sample dataset is not built in " << kSample;
    ASSERT_GE(copied, 10u) << "every file of the sample: main, index, trigram, UDPRN, grid, "
                              "census-area, changes and the three Welsh files";
    ASSERT_FALSE(fs::exists(root_.path() + "/data"));
  }

  std::string work() const { return root_.path() + "/work"; }

  TempDir root_;
};

// CF10 1ZZ was replaced by CF10 1AY, whose record carries census areas, a
// Welsh-language town and a UDPRN.
TEST_F(DataInWorkingDirectory, LibraryOpensEveryFileThere) {
  for (const auto &c : kNoDataDirectory) {
    SCOPED_TRACE(c.what);
    ScopedEnv env("TARVIX_DATADIR", c.value);
    ScopedCwd cwd(work());
    OracleLibrary lib;
    ASSERT_TRUE(lib.loaded());
    auto getPostcode = lib.fn<DoGetPostcodeFn>("DoGetPostcode");
    int dp = -99, changed = -99;

    // Main, index and changes files.
    EXPECT_EQ(getPostcode("CF10 1ZZ", 1, &dp, &changed), 1);
    EXPECT_EQ(std::string(lib.tvxDir()), "");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(trimmedField(lib.locRec(), LOC_POSTCODE_OFF, LOC_POSTCODE_W), "CF10 1AY");
    EXPECT_EQ(trimmedField(lib.locRec(), LOC_TOWN_OFF, LOC_TOWN_W), "Cardiff");
    // Census-area file.
    EXPECT_EQ(trimmedField(lib.locRec(), LOC_SOALOWER_OFF, LOC_SOALOWER_W), "W01004360");
    // Welsh-language main and index files.
    EXPECT_EQ(getPostcode("CF10 1AY", 1 | 0x10000000, &dp, &changed), 1);
    EXPECT_EQ(trimmedField(lib.locRec(), LOC_TOWN_OFF, LOC_TOWN_W), "Caerdydd");
    // UDPRN file.
    EXPECT_EQ(lib.fn<DoLookupUdprnFn>("DoLookupUdprn")("11068587"), 1 * 256 + 1);
    EXPECT_EQ(trimmedField(lib.locRec(), LOC_POSTCODE_OFF, LOC_POSTCODE_W), "CF10 1AY");
  }
}

TEST_F(DataInWorkingDirectory, ProgramsAnswerFromIt) {
  const struct {
    const char *program;
    std::vector<std::string> args;
    const char *expected;  // a line of the output
  } rows[] = {
      {"parvel", {"postcode=CF10 1AY"}, "PostKey=CF10 1AY1001"},
      {"parvel", {"postcode=CF10 1ZZ"}, "PostKey=CF10 1AY1001"},  // changes file
      {"quillet", {"postcode=CF10 1AY", "property=17"}, "Street=17 High Street"},
      // The one-metre grid file's easting, not the location record's 318574.
      {"quillet", {"postcode=CF10 1AY", "property=17"}, "GridEast=318577    "},
      {"quillet", {"udprn=11068587"}, "Organisation=Hargreaves & Daughters"},  // UDPRN file
      {"dremmer", {"street=HIGH STREET", "town=CARDIFF"}, "PostKey=CF10 1AY1001"},
      {"skivvet", {"fastfind=17 HIGH STREET, CARDIFF"}, "PostKey=CF10 1AY1001"},
  };
  for (const auto &c : kNoDataDirectory) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
    if (c.value) env.push_back(std::string("TARVIX_DATADIR=") + c.value);
    for (const auto &r : rows) {
      ProgramResult res = runProgram(programPath(r.program), r.args, env, "", work());
      EXPECT_EQ(res.status, 0) << c.what << ", " << r.program << " " << r.args[0];
      EXPECT_NE(("\n" + res.out).find(std::string("\n") + r.expected + "\n"), std::string::npos)
          << c.what << ", " << r.program << " " << r.args[0] << ":\n"
          << res.out;
    }
  }
}

}  // namespace
