// A dataset built by tvxbuild from the smallest source (one address, no
// postcode changes, no one-metre grid references, UDPRNs, census areas or
// Welsh texts) answers every request the way a full dataset does: a
// postcode it does not hold is "not found", never "cannot open the files".
// A change whose replacement the dataset does not hold is accepted, and
// leaves its old postcode "not found" in quillet, parvel and the fast find
// (whose search of the old postcode once lost its clauses when the
// replacement's sector was missing, and listed that whole sector).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine_state.h"
#include "records.h"
#include "run_program.h"
#include "tarvix.h"
#include "temp_dir.h"

namespace {

const std::string kAddresses =
    "[addresses]\n"
    "postcode\tstreet\ttown\tnumber\n"
    "AB1 2AB\tHIGH STREET\tABERDEEN\t12\n";

// The sources: without a [changes] section, and with one that lists none.
const struct {
  const char *what;
  std::string text;
} kSources[] = {
    {"no changes section", kAddresses},
    {"empty changes section", "[changes]\nold\tnew\n\n" + kAddresses},
};

// Builds `source` with tvxbuild into dir/data; returns that folder, or ""
// after failing the test.
std::string buildWithTvxbuild(const TempDir &dir, const std::string &source) {
  dir.write("source.txt", source);
  ProgramResult res = runProgram(std::string(TVX_BINARY_DIR) + "/tools/tvxbuild",
                                 {dir.file("source.txt"), dir.file("data")}, {});
  EXPECT_EQ(res.status, 0) << res.err;
  return res.status == 0 ? dir.file("data") : "";
}

TEST(SmallestDataset, HoldsTheFilesTheEngineNeeds) {
  for (const auto &s : kSources) {
    TempDir dir;
    const std::string folder = buildWithTvxbuild(dir, s.text);
    ASSERT_FALSE(folder.empty()) << s.what;
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    // No census-area, UDPRN or Welsh file: the engine reads a dataset
    // without them as one without those data.
    EXPECT_EQ(names, (std::set<std::string>{"tarvix.kvo", "tarvixi.kvo", "tarvixo.kvo",
                                            "changes.kvo", "grids1m.kvo"}))
        << s.what;
  }
}

TEST(SmallestDataset, ProgramsAnswerAsOnAFullDataset) {
  const std::string notFound = "Error=Postcode Not Found\n";
  const struct {
    const char *program;
    std::vector<std::string> args;
    std::string out;  // the whole output, or with `part` a line of it
    bool part;
  } rows[] = {
      {"parvel",
       {"postcode=AB1 2AB"},
       "Address=AB1 2AB    \t12 High Street, Aberdeen\nPostKey=AB1 2AB1001\n",
       false},
      {"parvel", {"postcode=AB1 2ZZ"}, notFound, false},
      {"parvel", {"postcode=ZZ9 9ZZ"}, notFound, false},
      {"quillet", {"postcode=AB1 2AB", "property=12"}, "Street=12 High Street", true},
      {"quillet", {"postcode=AB1 2AB", "property=12"}, "Changed=False", true},
      {"quillet", {"postkey=AB1 2AB1001"}, "Street=12 High Street", true},
      {"quillet", {"postcode=AB1 2ZZ"}, notFound, false},
      {"quillet", {"udprn=00000001"}, notFound, false},
      {"dremmer", {"street=HIGH STREET", "town=ABERDEEN"}, "PostKey=AB1 2AB1001", true},
      {"dremmer", {"street=LOW STREET"}, notFound, false},
      {"skivvet", {"fastfind=12 HIGH STREET, ABERDEEN"}, "PostKey=AB1 2AB1001", true},
      {"skivvet", {"fastfind=AB1 2ZZ"}, notFound, false},
  };
  for (const auto &s : kSources) {
    TempDir dir;
    const std::string folder = buildWithTvxbuild(dir, s.text);
    ASSERT_FALSE(folder.empty()) << s.what;
    const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=" + folder};
    for (const auto &r : rows) {
      ProgramResult res = runProgram(programPath(r.program), r.args, env);
      const std::string where = std::string(s.what) + ", " + r.program + " " + r.args[0];
      EXPECT_EQ(res.status, 0) << where;
      if (r.part)
        EXPECT_NE(("\n" + res.out).find("\n" + r.out + "\n"), std::string::npos)
            << where << ":\n" << res.out;
      else
        EXPECT_EQ(res.out, r.out) << where;
    }
  }
}

// The engine's own answers for what the dataset does not carry: not found,
// not "data files unavailable".
TEST(SmallestDataset, UnlistedGridReferenceAndUdprnAreNotFound) {
  TempDir dir;
  const std::string folder = buildWithTvxbuild(dir, kSources[0].text);
  ASSERT_FALSE(folder.empty());
  resetEngine(folder);
  ASSERT_EQ(Startup(), 0);
  std::string grid = "AB1 2AB" + std::string(41, ' ');
  EXPECT_EQ(LookupGrid1m(&grid[0]), -2);
  std::string loc = "1419" + std::string(PCLOCREC_LEN - 4, ' ');
  std::string addr = "0662" + std::string(PCADDRREC_LEN - 4, ' ');
  EXPECT_EQ(LookupUdprn(&loc[0], &addr[0], "00000001"), -2);
  resetEngine("");
}

// The replacements: a postcode of a sector the dataset holds, and one of
// a sector it does not.
TEST(SmallestDataset, ChangeToAPostcodeNotInTheDataset) {
  TempDir dir;
  const std::string folder = buildWithTvxbuild(
      dir, "[changes]\nold\tnew\nAB1 2ZY\tAB1 2ZX\nAB1 2ZZ\tAB9 9ZZ\n" + kAddresses);
  ASSERT_FALSE(folder.empty());
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=" + folder};
  // The replacement AB1 2ZX is in a sector the dataset has, AB9 9ZZ in one
  // it lacks.
  const struct {
    const char *program, *argument;
  } rows[] = {
      {"quillet", "postcode=AB1 2ZY"},       {"quillet", "postcode=AB1 2ZZ"},
      {"parvel", "postcode=AB1 2ZY"},        {"parvel", "postcode=AB1 2ZZ"},
      {"skivvet", "fastfind=AB1 2ZY"},       {"skivvet", "fastfind=AB1 2ZZ"},
      {"skivvet", "fastfind=12, AB1 2ZZ"},   {"skivvet", "fastfind=high street, AB1 2ZZ"},
  };
  for (const auto &row : rows) {
    const ProgramResult res = runProgram(programPath(row.program), {row.argument}, env);
    EXPECT_EQ(res.status, 0) << row.program << " " << row.argument;
    EXPECT_EQ(res.out, "Error=Postcode Not Found\n") << row.program << " " << row.argument;
  }
  // The postcode the dataset holds is still found by the same search.
  const ProgramResult found = runProgram(programPath("skivvet"), {"fastfind=AB1 2AB"}, env);
  EXPECT_EQ(found.out, "Address=AB1 2AB    \t12 High Street, Aberdeen\nPostKey=AB1 2AB1001\n");
}

}  // namespace
