// The changes file of the sample dataset (97 bytes: a 49-byte key area
// from byte 4, the unused word, then the change groups from byte 57) cut
// short at lengths from nothing to 1 byte short, and every replaced
// postcode of the sample asked through the four programs and the
// external-procedure library.  Each answer is the whole file's, or an
// error: "Error Opening Files" (-4) with the line that names the file as
// damaged, or "File Read Error" (-5).  Never "not found" for a postcode the
// whole file replaces.  Without the file, or with a folder in its place
// (which even root cannot read as a file), the answers stay those of a
// dataset without changes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "changes_writer.h"
#include "oracle_library.h"
#include "process_io.h"
#include "records.h"
#include "run_program.h"
#include "sample_copy.h"
#include "temp_dir.h"

using namespace oracle_test;

namespace {

namespace fs = std::filesystem;

// The postcodes the sample's changes file replaces, with their
// replacements: CF10 3DZ, NP20 1DS and EH1 2AP are not in the sample.
const char *const kReplaced[] = {"CF10 1ZZ", "CF10 2ZZ", "NP10 8ZZ",
                                 "SW1A 9ZZ", "BT1 9ZZ",  "EH1 3ZZ"};

// The programs' requests for one postcode.  dremmer does not follow
// replaced postcodes: its answer never depends on the changes file.
struct ProgramRequest {
  const char *program;
  std::vector<std::string> (*args)(const std::string &postcode);
};
const ProgramRequest kPrograms[] = {
    {"parvel", [](const std::string &pc) { return std::vector<std::string>{"postcode=" + pc}; }},
    {"quillet", [](const std::string &pc) { return std::vector<std::string>{"postcode=" + pc}; }},
    {"skivvet", [](const std::string &pc) { return std::vector<std::string>{"fastfind=" + pc}; }},
    {"dremmer",
     [](const std::string &pc) {
       return std::vector<std::string>{"postcodefrom=" + pc, "postcodeto=" + pc};
     }},
};

struct ProgramAnswer {
  std::string out, err;
  bool operator==(const ProgramAnswer &o) const { return out == o.out && err == o.err; }
};

// DoGetPostcode(postcode, 1, ...): its result, its outputs and the postcode
// field it leaves.
struct PostcodeAnswer {
  int r = 0, points = 0, changed = 0;
  std::string postcode;
  bool operator==(const PostcodeAnswer &o) const {
    return r == o.r && points == o.points && changed == o.changed && postcode == o.postcode;
  }
};

// DoFastFind(postcode): its result and outputs, then what DoGetMatch lists
// (postcode, locality, delivery points) up to its first negative result.
struct FastFindAnswer {
  int r = 0, changed = 0;
  std::string oldPostcode, newPostcode;
  std::vector<std::string> matches;
  int end = 0;
  bool operator==(const FastFindAnswer &o) const {
    return r == o.r && changed == o.changed && oldPostcode == o.oldPostcode &&
           newPostcode == o.newPostcode && matches == o.matches && end == o.end;
  }
};

std::string show(const PostcodeAnswer &a) {
  return "DoGetPostcode " + std::to_string(a.r) + ", changed " + std::to_string(a.changed) +
         ", points " + std::to_string(a.points) + ", postcode '" + a.postcode + "'";
}

std::string show(const FastFindAnswer &a) {
  std::string text = "DoFastFind " + std::to_string(a.r) + ", changed " +
                     std::to_string(a.changed) + " '" + a.oldPostcode + "' '" + a.newPostcode +
                     "', matches:";
  for (const std::string &m : a.matches) text += " " + m;
  return text + ", then " + std::to_string(a.end);
}

// Everything a data folder answers: the programs' answers (kPrograms by
// kReplaced, program by program) and the library's for each postcode.
struct FolderAnswers {
  std::vector<ProgramAnswer> programs;
  std::vector<PostcodeAnswer> postcodes;
  std::vector<FastFindAnswer> fastFinds;
};


ProgramAnswer runRequest(const TempDir &dir, const ProgramRequest &p, const std::string &pc) {
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                        "TARVIX_DATADIR=" + dir.file("data") + "/"};
  const ProgramResult res = runProgram(programPath(p.program), p.args(pc), env, "", dir.file("work"));
  EXPECT_EQ(res.status, 0) << p.program << " " << pc << ": " << res.startError;
  return {res.out, res.err};
}

PostcodeAnswer getPostcode(const OracleLibrary &lib, const char *pc) {
  PostcodeAnswer a;
  a.points = a.changed = -99;
  a.r = lib.fn<DoGetPostcodeFn>("DoGetPostcode")(pc, 1, &a.points, &a.changed);
  a.postcode = trimmedField(lib.locRec(), LOC_POSTCODE_OFF, LOC_POSTCODE_W);
  return a;
}

FastFindAnswer fastFind(const OracleLibrary &lib, const char *text) {
  FastFindAnswer a;
  char oldPc[9] = "junk", newPc[9] = "junk";
  a.changed = -99;
  a.r = lib.fn<DoFastFindFn>("DoFastFind")(text, &a.changed, oldPc, newPc);
  a.oldPostcode = oldPc;
  a.newPostcode = newPc;
  // A sample postcode has a few location records; the bound only keeps a
  // search that never ends from hanging the test.
  for (int calls = 0; calls < 1000; calls++) {
    int points = -99;
    const int m = lib.fn<DoGetMatchFn>("DoGetMatch")(&points);
    if (m < 0) {
      a.end = m;
      return a;
    }
    if (m > 0)
      a.matches.push_back(trimmedField(lib.locRec(), LOC_POSTCODE_OFF, LOC_POSTCODE_W) + "#" +
                          std::to_string(m) + "(" + std::to_string(points) + ")");
  }
  a.end = 1;  // never ended
  return a;
}

FolderAnswers answersOf(const TempDir &dir) {
  FolderAnswers all;
  for (const ProgramRequest &p : kPrograms)
    for (const char *pc : kReplaced) all.programs.push_back(runRequest(dir, p, pc));
  // A library loaded afresh, as in a new agent process: the changes file is
  // loaded once per process.
  const std::string folder = dir.file("data") + "/";
  ScopedEnv env("TARVIX_DATADIR", folder.c_str());
  OracleLibrary lib;
  EXPECT_TRUE(lib.loaded());
  if (!lib.loaded()) return all;
  for (const char *pc : kReplaced) {
    all.postcodes.push_back(getPostcode(lib, pc));
    all.fastFinds.push_back(fastFind(lib, pc));
  }
  return all;
}

const FolderAnswers &wholeAnswers() {
  static const FolderAnswers whole = [] {
    TempDir dir;
    return copySampleToDataFolder(dir) ? answersOf(dir) : FolderAnswers();
  }();
  return whole;
}

// What was done to changes.kvo in a copy of the sample.
enum class FileState { kCut, kMissing, kFolder };

struct ChangesCase {
  const char *what;
  FileState state;
  uintmax_t keep;  // kCut: the bytes kept
};

const ChangesCase kCases[] = {
    {"cut to nothing", FileState::kCut, 0},
    {"cut inside its length word", FileState::kCut, 2},
    {"cut inside the first key entry", FileState::kCut, 9},
    {"cut inside the key area", FileState::kCut, 30},
    {"cut before the key area's zero byte", FileState::kCut, 52},
    {"cut inside the unused word", FileState::kCut, 55},
    {"cut at the start of the groups", FileState::kCut, 57},
    {"cut inside the first group", FileState::kCut, 60},
    {"cut inside the groups", FileState::kCut, 67},
    {"cut inside a later group", FileState::kCut, 80},
    {"cut inside the last record", FileState::kCut, 93},
    {"1 byte short", FileState::kCut, 96},
    {"missing", FileState::kMissing, 0},
    {"a folder in its place", FileState::kFolder, 0},
};

TEST(DamagedChangesFile, EveryReplacedPostcodeWholeOrAnError) {
  const FolderAnswers &whole = wholeAnswers();
  ASSERT_EQ(whole.programs.size(), std::size(kPrograms) * std::size(kReplaced));
  ASSERT_EQ(whole.fastFinds.size(), std::size(kReplaced));
  ASSERT_EQ(fs::file_size(std::string(TVX_BINARY_DIR) + "/data/sample/changes.kvo"), 97u)
      << "the cuts below are placed for the sample's changes file";
  // The whole file replaces each postcode: the programs list the
  // replacement's addresses (dremmer excepted), and so does the library.
  for (size_t i = 0; i < whole.programs.size(); i++) {
    if (std::strcmp(kPrograms[i / std::size(kReplaced)].program, "dremmer") == 0) continue;
    ASSERT_EQ(whole.programs[i].out.find("Error="), std::string::npos) << whole.programs[i].out;
  }
  for (size_t i = 0; i < std::size(kReplaced); i++) {
    ASSERT_GT(whole.postcodes[i].r, 0) << kReplaced[i];
    ASSERT_EQ(whole.postcodes[i].changed, 1) << kReplaced[i];
    ASSERT_EQ(whole.fastFinds[i].changed, 1) << kReplaced[i];
    ASSERT_FALSE(whole.fastFinds[i].matches.empty()) << kReplaced[i];
  }

  for (const ChangesCase &c : kCases) {
    TempDir dir;
    ASSERT_TRUE(copySampleToDataFolder(dir));
    const std::string folder = dir.file("data") + "/";
    const std::string path = folder + "changes.kvo";
    if (c.state == FileState::kCut) fs::resize_file(path, c.keep);
    if (c.state != FileState::kCut) fs::remove(path);
    if (c.state == FileState::kFolder) fs::create_directory(path);
    const FolderAnswers got = answersOf(dir);
    ASSERT_EQ(got.programs.size(), whole.programs.size()) << c.what;
    ASSERT_EQ(got.fastFinds.size(), whole.fastFinds.size()) << c.what;

    for (size_t i = 0; i < got.programs.size(); i++) {
      const ProgramRequest &p = kPrograms[i / std::size(kReplaced)];
      const char *pc = kReplaced[i % std::size(kReplaced)];
      const ProgramAnswer &a = got.programs[i];
      const std::string line =
          std::string(p.program) + ": dataset files missing or unreadable in " + folder + ": ";
      const ProgramAnswer opening{"Error=Error Opening Files\n", line + "changes.kvo (damaged)\n"};
      const ProgramAnswer reading{"Error=File Read Error\n", ""};
      bool allowed;
      if (c.state == FileState::kCut) {
        allowed = a == whole.programs[i] || a == opening || a == reading;
      } else {
        // Without the file: the address list and lookup cannot follow the
        // postcode and name the file; the fast find finds nothing.
        const std::string problem =
            c.state == FileState::kMissing ? "changes.kvo (missing)" : "changes.kvo (unreadable)";
        const std::string name = p.program;
        const ProgramAnswer without =
            name == "skivvet"   ? ProgramAnswer{"Error=Postcode Not Found\n", ""}
            : name == "dremmer" ? whole.programs[i]
                                : ProgramAnswer{"Error=Error Opening Files\n", line + problem + "\n"};
        allowed = a == without;
      }
      EXPECT_TRUE(allowed) << "changes.kvo " << c.what << ", " << p.program << " " << pc
                           << "\nanswer:\n"
                           << a.out << a.err << "whole file's:\n"
                           << whole.programs[i].out;
    }

    for (size_t i = 0; i < std::size(kReplaced); i++) {
      const std::string context = std::string("changes.kvo ") + c.what + ", " + kReplaced[i];
      const PostcodeAnswer &p = got.postcodes[i];
      const FastFindAnswer &f = got.fastFinds[i];
      // An error leaves nothing changed, and a fast find that failed lists
      // nothing afterwards: its search is over.
      const bool postcodeError = (p.r == -4 || p.r == -5) && p.changed == 0;
      const bool fastFindError = (f.r == -4 || f.r == -5) && f.changed == 0 &&
                                 f.oldPostcode.empty() && f.newPostcode.empty() &&
                                 f.matches.empty() && f.end == -6;
      if (c.state == FileState::kCut) {
        EXPECT_TRUE(p == whole.postcodes[i] || postcodeError)
            << context << "\n" << show(p) << "\nwhole file's: " << show(whole.postcodes[i]);
        EXPECT_TRUE(f == whole.fastFinds[i] || fastFindError)
            << context << "\n" << show(f) << "\nwhole file's: " << show(whole.fastFinds[i]);
      } else {
        // Without the file a replaced postcode is not found.
        EXPECT_EQ(p.r, -2) << context << "\n" << show(p);
        EXPECT_EQ(p.changed, 0) << context;
        EXPECT_TRUE(f.r >= -2 && f.changed == 0 && f.matches.empty() && f.end == -6)
            << context << "\n" << show(f);
      }
    }
  }
}

// The README's statements on changes.kvo, request by request: without it,
// unreadable, cut inside its key area (to 30 bytes), cut inside the last
// change record (1 byte short: SW1A 9ZZ's), and, written for this test
// with CF10 1AZ replaced (a group shared with CF10 1AY, which the sample
// holds), cut inside that group.
enum class Folder { kMissing, kUnreadable, kKeyAreaCut, kRecordCut, kSharedGroupCut, kCount };

struct ReadmeRow {
  Folder folder;
  const char *who;  // a program, or the library's DoGetPostcode or DoFastFind
  std::vector<std::string> args;
  // A program: its answer's first line, or "whole" for the whole file's
  // answer; and what the line on standard error says of changes.kvo ("":
  // no line).  The library: DoGetPostcode's result, "found" for a
  // location record; DoFastFind's result and what DoGetMatch then gives
  // ("nothing then -6"; "found" when it lists a match).
  std::string answer, problem;
};

// What the library answers, in the form of ReadmeRow::answer.
std::string libraryAnswer(const OracleLibrary &lib, const ReadmeRow &row) {
  const char *text = row.args[0].c_str();
  if (std::strcmp(row.who, "DoGetPostcode") == 0) {
    const PostcodeAnswer a = getPostcode(lib, text);
    return a.r > 0 ? "found" : std::to_string(a.r);
  }
  const FastFindAnswer a = fastFind(lib, text);
  if (!a.matches.empty()) return "found";
  return (a.r < 0 ? std::to_string(a.r) : std::string("nothing")) + " then " +
         std::to_string(a.end);
}

TEST(DamagedChangesFile, ReadmeStatements) {
  using F = Folder;
  const std::vector<std::string> cf10ZZ = {"postcode=CF10 1ZZ"};
  const std::vector<std::string> dremmerCf10ZZ = {"postcodefrom=CF10 1ZZ", "postcodeto=CF10 1ZZ"};
  const ReadmeRow rows[] = {
      // Without it: the address list and lookup cannot follow a postcode
      // not in the dataset; the fast find and the library take it as one
      // never in the dataset.
      {F::kMissing, "parvel", cf10ZZ, "Error=Error Opening Files", "(missing)"},
      {F::kMissing, "quillet", cf10ZZ, "Error=Error Opening Files", "(missing)"},
      {F::kMissing, "skivvet", {"fastfind=CF10 1ZZ"}, "Error=Postcode Not Found", ""},
      {F::kMissing, "dremmer", dremmerCf10ZZ, "whole", ""},
      {F::kMissing, "DoGetPostcode", {"CF10 1ZZ"}, "-2", ""},
      {F::kMissing, "DoFastFind", {"CF10 1ZZ"}, "nothing then -6", ""},
      // Unreadable: as missing, and named so.
      {F::kUnreadable, "parvel", cf10ZZ, "Error=Error Opening Files", "(unreadable)"},
      {F::kUnreadable, "quillet", cf10ZZ, "Error=Error Opening Files", "(unreadable)"},
      {F::kUnreadable, "skivvet", {"fastfind=CF10 1ZZ"}, "Error=Postcode Not Found", ""},
      {F::kUnreadable, "dremmer", dremmerCf10ZZ, "whole", ""},
      {F::kUnreadable, "DoGetPostcode", {"CF10 1ZZ"}, "-2", ""},
      {F::kUnreadable, "DoFastFind", {"CF10 1ZZ"}, "nothing then -6", ""},
      // The key area cut: a full postcode not in the dataset, and in the
      // fast find any one full postcode, answer -4.
      {F::kKeyAreaCut, "parvel", cf10ZZ, "Error=Error Opening Files", "(damaged)"},
      {F::kKeyAreaCut, "quillet", cf10ZZ, "Error=Error Opening Files", "(damaged)"},
      {F::kKeyAreaCut, "parvel", {"postcode=CF10 1ZY"}, "Error=Error Opening Files", "(damaged)"},
      {F::kKeyAreaCut, "parvel", {"postcode=CF10 1AY"}, "whole", ""},
      {F::kKeyAreaCut, "skivvet", {"fastfind=CF10 1ZZ"}, "Error=Error Opening Files", "(damaged)"},
      {F::kKeyAreaCut, "skivvet", {"fastfind=CF10 1AY"}, "Error=Error Opening Files", "(damaged)"},
      {F::kKeyAreaCut, "skivvet", {"fastfind=17, CF10 1AY"}, "Error=Error Opening Files",
       "(damaged)"},
      {F::kKeyAreaCut, "skivvet", {"fastfind=CF10 1AY, high street"}, "Error=Error Opening Files",
       "(damaged)"},
      {F::kKeyAreaCut, "skivvet", {"fastfind=CF10"}, "whole", ""},
      {F::kKeyAreaCut, "skivvet", {"fastfind=CF10 1AY, CF10 1AZ"}, "whole", ""},
      {F::kKeyAreaCut, "skivvet", {"fastfind=high street, cardiff"}, "whole", ""},
      {F::kKeyAreaCut, "dremmer", dremmerCf10ZZ, "whole", ""},
      {F::kKeyAreaCut, "dremmer", {"street=HIGH STREET", "town=CARDIFF"}, "whole", ""},
      {F::kKeyAreaCut, "DoGetPostcode", {"CF10 1ZZ"}, "-4", ""},
      {F::kKeyAreaCut, "DoGetPostcode", {"CF10 1ZY"}, "-4", ""},  // listed nowhere
      {F::kKeyAreaCut, "DoGetPostcode", {"CF10 1AY"}, "found", ""},
      {F::kKeyAreaCut, "DoGetPostcode", {"CF10"}, "-2", ""},
      {F::kKeyAreaCut, "DoFastFind", {"CF10 1ZZ"}, "-4 then -6", ""},
      {F::kKeyAreaCut, "DoFastFind", {"CF10 1AY"}, "-4 then -6", ""},
      {F::kKeyAreaCut, "DoFastFind", {"High Street, Cardiff"}, "found", ""},
      // A change record cut off: "File Read Error" for its postcode only.
      {F::kRecordCut, "parvel", {"postcode=SW1A 9ZZ"}, "Error=File Read Error", ""},
      {F::kRecordCut, "quillet", {"postcode=SW1A 9ZZ"}, "Error=File Read Error", ""},
      {F::kRecordCut, "skivvet", {"fastfind=SW1A 9ZZ"}, "Error=File Read Error", ""},
      {F::kRecordCut, "parvel", cf10ZZ, "whole", ""},
      {F::kRecordCut, "skivvet", {"fastfind=CF10 1ZZ"}, "whole", ""},
      {F::kRecordCut, "DoGetPostcode", {"SW1A 9ZZ"}, "-5", ""},
      {F::kRecordCut, "DoFastFind", {"SW1A 9ZZ"}, "-5 then -6", ""},
      {F::kRecordCut, "DoGetPostcode", {"CF10 1ZZ"}, "found", ""},
      // A group cut off: every postcode of it, in the fast find one in the
      // dataset too.
      {F::kSharedGroupCut, "parvel", {"postcode=CF10 1AZ"}, "Error=File Read Error", ""},
      {F::kSharedGroupCut, "parvel", {"postcode=CF10 1AY"}, "whole", ""},
      {F::kSharedGroupCut, "skivvet", {"fastfind=CF10 1AY"}, "Error=File Read Error", ""},
      {F::kSharedGroupCut, "DoGetPostcode", {"CF10 1AZ"}, "-5", ""},
      {F::kSharedGroupCut, "DoGetPostcode", {"CF10 1AY"}, "found", ""},
      {F::kSharedGroupCut, "DoFastFind", {"CF10 1AY"}, "-5 then -6", ""},
  };

  TempDir wholeDir;
  ASSERT_TRUE(copySampleToDataFolder(wholeDir));
  TempDir dirs[static_cast<int>(Folder::kCount)];
  for (int f = 0; f < static_cast<int>(Folder::kCount); f++) {
    ASSERT_TRUE(copySampleToDataFolder(dirs[f]));
    const std::string path = dirs[f].file("data/changes.kvo");
    switch (static_cast<Folder>(f)) {
      case Folder::kMissing:
        fs::remove(path);
        break;
      case Folder::kUnreadable:
        fs::remove(path);
        fs::create_directory(path);
        break;
      case Folder::kKeyAreaCut:
        fs::resize_file(path, 30);
        break;
      case Folder::kRecordCut:
        fs::resize_file(path, fs::file_size(path) - 1);
        break;
      case Folder::kSharedGroupCut: {
        std::string why;
        ASSERT_TRUE(tvxw::writeChangesFile(path, {{"CF10 1AZ", "CF10 1AY"}}, tvxw::ChangesLayout(),
                                           &why))
            << why;
        fs::resize_file(path, fs::file_size(path) - 1);
        break;
      }
      case Folder::kCount:
        break;
    }
  }

  for (int f = 0; f < static_cast<int>(Folder::kCount); f++) {
    const std::string folder = dirs[f].file("data") + "/";
    ScopedEnv env("TARVIX_DATADIR", folder.c_str());
    OracleLibrary lib;  // one agent process per folder
    ASSERT_TRUE(lib.loaded());
    for (const ReadmeRow &row : rows) {
      if (static_cast<int>(row.folder) != f) continue;
      std::string context = std::string("folder ") + std::to_string(f) + ", " + row.who;
      for (const std::string &a : row.args) context += " " + a;
      if (row.who[0] == 'D') {
        EXPECT_EQ(libraryAnswer(lib, row), row.answer) << context;
        continue;
      }
      const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=" + folder};
      const ProgramResult got =
          runProgram(programPath(row.who), row.args, env, "", dirs[f].file("work"));
      EXPECT_EQ(got.status, 0) << context << ": " << got.startError;
      if (row.answer == "whole") {
        const std::vector<std::string> wholeEnv = {
            "PATH=/usr/bin:/bin", "TARVIX_DATADIR=" + wholeDir.file("data") + "/"};
        const ProgramResult whole =
            runProgram(programPath(row.who), row.args, wholeEnv, "", wholeDir.file("work"));
        EXPECT_EQ(got.out, whole.out) << context;
      } else {
        EXPECT_EQ(got.out.substr(0, got.out.find('\n')), row.answer) << context << "\n" << got.out;
      }
      const std::string line =
          row.problem.empty() ? ""
                              : std::string(row.who) + ": dataset files missing or unreadable in " +
                                    folder + ": changes.kvo " + row.problem + "\n";
      EXPECT_EQ(got.err, line) << context;
    }
  }
}

}  // namespace
