// What tvxbuild tells its user: the summary line of a build (counts and
// the files written, on standard output), the messages of the source
// faults a first-time user meets (a byte outside ASCII, a header line
// whose columns are not separated by TABs), a source that cannot be read,
// and paths holding control characters.  The other faults and the
// command line are tested with the builder (dataset_builder_test.cc).
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "run_program.h"
#include "temp_dir.h"

namespace {

const std::string kProgram = std::string(TVX_BINARY_DIR) + "/tools/tvxbuild";

// The end of the message on a byte outside printable ASCII.
const std::string kAsciiText =
    ": the source is ASCII text, printable characters (codes 32 to 126) and TABs";

TEST(Tvxbuild, SummaryAndSourceMessages) {
  if (access(kProgram.c_str(), X_OK) != 0) GTEST_SKIP() << "tvxbuild is not built in this tree";
  struct Case {
    const char *name;
    std::string source;
    // Built: the counts of the summary line and the files it lists (and
    // the folder holds).  Refused (no files): the message after "SOURCE: ".
    std::string text;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"smallest source, comment with non-ASCII bytes",
       "# caf\xc3\xa9: a comment may hold any bytes\n"
       "[addresses]\n"
       "postcode\tstreet\ttown\tnumber\n"
       "AB1 2AB\tHIGH STREET\tABERDEEN\t12\n",
       "1 postcode, 1 address, 0 changes",
       {"tarvix.kvo", "tarvixi.kvo", "tarvixo.kvo", "changes.kvo", "grids1m.kvo"}},
      // Census areas, UDPRNs and Welsh texts add their files.
      {"source with every optional file",
       "[changes]\nold\tnew\nAB1 2ZZ\tAB1 2AB\n"
       "[addresses]\n"
       "postcode\tstreet\twelshstreet\tnumber\tudprn\tsoalower\n"
       "AB1 2AB\tHIGH STREET\tSTRYD FAWR\t12\t1\tS01000001\n"
       "AB1 2AB\tHIGH STREET\tSTRYD FAWR\t14\t2\tS01000001\n"
       "AB1 2AD\tLOW STREET\tSTRYD ISAF\t1\t3\tS01000002\n",
       "2 postcodes, 3 addresses, 1 change",
       {"tarvix.kvo", "tarvixi.kvo", "tarvixo.kvo", "soa.kvo", "changes.kvo", "grids1m.kvo",
        "tvxudprn.kvo", "wtarvix.kvo", "wtarvixi.kvo", "wtarvixo.kvo"}},
      // Only soalower and soamiddle make the census-area file, and only
      // Welsh texts the Welsh files: columns named but empty make none.
      {"census areas from soamiddle alone",
       "[addresses]\npostcode\tstreet\tsoamiddle\nAB1 2AB\tHIGH STREET\tS02000001\n",
       "1 postcode, 1 address, 0 changes",
       {"tarvix.kvo", "tarvixi.kvo", "tarvixo.kvo", "soa.kvo", "changes.kvo", "grids1m.kvo"}},
      {"census-area and Welsh columns empty, nine-character codes",
       "[addresses]\n"
       "postcode\tstreet\twelshstreet\twelshbuilding\tsoalower\tsoamiddle\twardcode9\n"
       "AB1 2AB\tHIGH STREET\t\t\t\t\tS13002843\n",
       "1 postcode, 1 address, 0 changes",
       {"tarvix.kvo", "tarvixi.kvo", "tarvixo.kvo", "changes.kvo", "grids1m.kvo"}},
      // A UTF-8 letter in a cell: line 4 counts the comment line.
      {"UTF-8 in a cell",
       "# caf\xc3\xa9\n[addresses]\npostcode\tstreet\nAB1 2AB\tCAF\xc3\xa9 ROAD\n",
       "line 4, column 12: character not allowed (code 195)" + kAsciiText, {}},
      {"Latin-1 in a header", "[addresses]\npostcode\tstr\xe9" "et\n",
       "line 2, column 13: character not allowed (code 233)" + kAsciiText, {}},
      {"header separated by blanks",
       "[addresses]\npostcode street town number\nAB1 2AB HIGH STREET ABERDEEN 12\n",
       "line 2, column 1: unknown column 'postcode street town number' in [addresses]: "
       "columns are separated by tabs",
       {}},
      {"header separated by commas",
       "[addresses]\npostcode,street,town,number\nAB1 2AB,HIGH STREET,ABERDEEN,12\n",
       "line 2, column 1: unknown column 'postcode,street,town,number' in [addresses]: "
       "columns are separated by tabs",
       {}},
      {"header of another section",
       "[addresses]\npostcode\nAB1 2AB\n[changes]\nold, new\n",
       "line 5, column 1: unknown column 'old, new' in [changes]: columns are separated by tabs",
       {}},
      // A misspelt name keeps the plain message.
      {"unknown name", "[addresses]\npostcode\tstreeet\n",
       "line 2, column 10: unknown column 'streeet' in [addresses]", {}},
  };
  TempDir dir;
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "source" + std::to_string(n) + ".txt";
    const std::string folder = dir.file("out" + std::to_string(n++));
    dir.write(name, c.source);
    const ProgramResult r = runProgram(kProgram, {dir.file(name), folder}, {});
    if (c.files.empty()) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "tvxbuild: " + dir.file(name) + ": " + c.text + "\n");
      EXPECT_FALSE(std::filesystem::exists(folder));
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string listed;
    for (const std::string &f : c.files) listed += " " + f;
    EXPECT_EQ(r.out, "tvxbuild: built " + c.text + " in " + folder + ":" + listed + "\n");
    std::set<std::string> inFolder;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
      inFolder.insert(entry.path().filename().string());
    EXPECT_EQ(inFolder, std::set<std::string>(c.files.begin(), c.files.end()));
  }
}

// tvxbuild run as the unprivileged user "nobody" (root reads every file).
ProgramResult runAsNobody(const std::vector<std::string> &args) {
  const passwd *nobody = getpwnam("nobody");
  if (!nobody) return ProgramResult();
  const RunAs user{nobody->pw_uid, nobody->pw_gid};
  return runProgram(kProgram, args, {}, "", "", &user);
}

// A source that cannot be read is refused with the system's reason, and
// nothing is built: FOLDER is not even created.  The paths in the messages
// and the summary line lose their control characters (a line feed, an
// escape sequence), so each stays one line.
TEST(Tvxbuild, UnreadableSourceAndControlCharactersInPaths) {
  if (access(kProgram.c_str(), X_OK) != 0) GTEST_SKIP() << "tvxbuild is not built in this tree";
  const std::string source = "[addresses]\npostcode\tstreet\nAB1 2AB\tHIGH STREET\n";
  TempDir dir;
  // Traversable by another user, so that only the file's mode stops it.
  ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
  ASSERT_EQ(mkdir(dir.file("folder.txt").c_str(), 0755), 0);
  dir.write("unreadable.txt", source);
  ASSERT_EQ(chmod(dir.file("unreadable.txt").c_str(), 0), 0);
  dir.write("good.txt", source);
  dir.write("plain", "x");
  const std::string odd = "new\nline\x1b[2J";  // shown as "newline[2J"
  dir.write(odd + ".txt", source);
  struct Case {
    const char *name;
    std::string source, folder;
    bool otherUser;       // run as an unprivileged user when the test runs as root
    std::string message;  // the whole of standard error
  };
  const Case cases[] = {
      {"a folder", dir.file("folder.txt"), dir.file("out1"), false,
       "tvxbuild: " + dir.file("folder.txt") + ": cannot read the source: Is a directory\n"},
      {"no read permission", dir.file("unreadable.txt"), dir.file("out2"), true,
       "tvxbuild: " + dir.file("unreadable.txt") +
           ": cannot read the source: Permission denied\n"},
      {"missing", dir.file("missing.txt"), dir.file("out3"), false,
       "tvxbuild: " + dir.file("missing.txt") +
           ": cannot read the source: No such file or directory\n"},
      {"control characters in a missing source's path", dir.file(odd + "missing.txt"),
       dir.file("out4"), false,
       "tvxbuild: " + dir.file("newline[2Jmissing.txt") +
           ": cannot read the source: No such file or directory\n"},
      {"control characters in a folder that cannot be made", dir.file("good.txt"),
       dir.file("plain/" + odd), false,
       "tvxbuild: " + dir.file("plain/newline[2J") +
           ": cannot create the folder: Not a directory\n"},
  };
  std::string skipped;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ProgramResult r;
    if (c.otherUser && geteuid() == 0) {
      // The user must be able to run the tool and read a readable source
      // in this folder (the build then stops at a folder it cannot make).
      const ProgramResult probe = runAsNobody({dir.file("good.txt"), dir.file("plain/out")});
      if (probe.err.find(": cannot create the folder: ") == std::string::npos) {
        skipped += std::string(c.name) + " (cannot run tvxbuild as nobody: " + probe.err + ")";
        continue;
      }
      r = runAsNobody({c.source, c.folder});
    } else {
      r = runProgram(kProgram, {c.source, c.folder}, {});
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
    EXPECT_FALSE(std::filesystem::exists(c.folder));
  }
  // Built: the summary names the folder without its control characters;
  // the folder itself keeps its name.
  const ProgramResult r = runProgram(kProgram, {dir.file(odd + ".txt"), dir.file(odd)}, {});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "tvxbuild: built 1 postcode, 1 address, 0 changes in " +
                       dir.file("newline[2J") +
                       ": tarvix.kvo tarvixi.kvo tarvixo.kvo changes.kvo grids1m.kvo\n");
  EXPECT_TRUE(std::filesystem::exists(dir.file(odd + "/tarvix.kvo")));
  if (!skipped.empty()) GTEST_SKIP() << "every row ran but " << skipped;
}

}  // namespace
