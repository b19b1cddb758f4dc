// Postcode changes: lookups through GetChange and GetChangedPostcode on
// files from the writer and on bytes written by hand, the process-wide
// state, the data folder argument and corrupt files.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "changes_writer.h"
#include "postcode_changes.h"
#include "tarvix.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A folder as a data directory: with its trailing '/'.
std::string folderOf(const TempDir &dir) { return dir.path() + "/"; }

void writeChangesBytes(const TempDir &dir, const std::vector<unsigned char> &bytes) {
  dir.write("changes.kvo", std::string(bytes.begin(), bytes.end()));
}

// The changes state is process-wide and never released, so every scenario
// runs in a child process of its own.  The child's text comes back; a
// crash, a sanitizer report or a hang (killed after 20 s) shows in the
// status.
struct ChildRun {
  std::string text;
  bool clean = false;
};

ChildRun inChild(const std::function<std::string()> &body) {
  ChildRun run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    alarm(20);
    std::string text = body();
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) run.text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

void setDataDir(const std::string &dir) {
  std::strncpy(TVXDir, dir.c_str(), 2048);
  TVXDir[2048] = '\0';
}

// One lookup: "result|pc afterwards|out afterwards".  `out` starts as nine
// '#', so a written field shows 8 characters and the untouched ninth.
enum class Call { Change, Changed };
std::string lookup(const char *pc, Call call = Call::Change, const char *folder = nullptr) {
  char text[16] = {0};
  std::strncpy(text, pc, 15);
  char out[10];
  std::memset(out, '#', 9);
  out[9] = '\0';
  long r = call == Call::Change ? GetChange(text, out) : GetChangedPostcode(text, out, folder);
  return std::to_string(r) + "|" + text + "|" + out;
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> v;
  size_t start = 0, nl;
  while ((nl = text.find('\n', start)) != std::string::npos) {
    v.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return v;
}

const std::vector<tvxw::PostcodeChange> kChanges = {
    {"E1 6AN", "E1 6AP"},     // unit letter only
    {"E1 6AB", "SW1A 1AA"},   // another area: the full form
    {"W1A 0AX", "W1A 1AA"},   // sector and unit
    {"AB1 2DE", "AB10 2DE"},  // district
    {"N1 6PL", "N16 6PL"},
    {"EC1A 1BB", "EC1A 1BD"},
    {"SW1A 2AA", "SW1A 2AB"},
};

struct LookupRow {
  const char *pc;
  const char *expected;  // result|pc|out
};

const LookupRow kLookups[] = {
    {"E1 6AN", "1|E1 6AN  |E1 6AP  #"},
    {"e16an", "1|E1 6AN  |E1 6AP  #"},
    {"E1 6AB", "1|E1 6AB  |SW1A 1AA#"},
    {"W1A 0AX", "1|W1A 0AX |W1A 1AA #"},
    {"AB1 2DE", "1|AB1 2DE |AB10 2DE#"},
    {"N1 6PL", "1|N1 6PL  |N16 6PL #"},
    {"ec1a1bb", "1|EC1A 1BB|EC1A 1BD#"},
    {"SW1A 2AA", "1|SW1A 2AA|SW1A 2AB#"},
    // Listed group, unlisted unit; unlisted key; the new postcode itself.
    {"E1 6AP", "-2|E1 6AP  |#########"},
    {"e1 6an ", "1|E1 6AN  |E1 6AP  #"},
    {"E2 6AN", "-2|E2 6AN  |#########"},
    {"SW1A 1AA", "-2|SW1A 1AA|#########"},
    // An outward code alone never matches.
    {"E1", "-2|E1      |#########"},
    {"AB1", "-2|AB1     |#########"},
    // Invalid: pc as given.
    {"XYZ", "-1|XYZ|#########"},
    {"E1 6CN", "-1|E1 6CN|#########"},
    {"", "-1||#########"},
};

std::string runLookups(const std::string &dir) {
  setDataDir(dir);
  std::string text;
  for (const LookupRow &r : kLookups) text += lookup(r.pc) + "\n";
  return text;
}

void expectLookups(const ChildRun &run, const std::string &label) {
  ASSERT_TRUE(run.clean) << label;
  std::vector<std::string> got = lines(run.text);
  ASSERT_EQ(got.size(), sizeof kLookups / sizeof kLookups[0]) << label;
  for (size_t i = 0; i < got.size(); i++)
    EXPECT_EQ(got[i], kLookups[i].expected) << label << ", row " << kLookups[i].pc;
}

TEST(PostcodeChanges, LookupsOverEveryWriterLayout) {
  struct Variant {
    const char *name;
    tvxw::ChangesLayout layout;
  };
  std::vector<Variant> variants(6);
  variants[0].name = "plain";
  variants[1].name = "reversed keys, groups and records";
  variants[1].layout.reverseKeys = variants[1].layout.reverseGroups =
      variants[1].layout.reverseRecords = true;
  variants[2].name = "full form everywhere, unflagged first offset byte";
  variants[2].layout.fullFormAlways = true;
  variants[2].layout.flagFirstOffsetByte = false;
  variants[3].name = "all positions named, padded offsets, slack, unused word";
  variants[3].layout.markAllPositions = true;
  variants[3].layout.offsetPadDigits = 2;
  variants[3].layout.keyAreaSlack = 37;
  variants[3].layout.unusedWord = 0xDEADBEEF;
  variants[4].name = "gaps: two- and three-digit offsets";
  variants[4].layout.groupGap = 3000;
  variants[4].layout.flagFirstOffsetByte = false;
  variants[5].name = "gaps of zero bytes";
  variants[5].layout.groupGap = 200;
  variants[5].layout.filler = 0;
  for (const Variant &v : variants) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(tvxw::writeChangesFile(folderOf(dir) + "changes.kvo", kChanges, v.layout, &error))
        << v.name << ": " << error;
    expectLookups(inChild([&] { return runLookups(folderOf(dir)); }), v.name);
  }
}

// Bytes written here from the file's description, not by the writer.
//   key area: "E 01 6A" -> group at 0, offset one byte 0x80;
//             "W 01A0A" -> group at 300 = 2 x 128 + 44, first byte 0x02
//             without bit 7, then 0xAC; the zero byte; then a decoy entry
//             for "E 02 6A" that lies past the zero byte and must not count.
//   unused word 0x01020304.
//   group 0:   'B' 0xC0 "SW01A1AA", 'N' 0xA0 'P', 0        (E1 6AB, E1 6AN)
//   filler up to 300
//   group 300: 'X' 0xA8 '1' 'A', 0                        (W1A 0AX -> W1A 1AA)
std::vector<unsigned char> handWrittenFile() {
  auto sh = [](char c) { return static_cast<unsigned char>(c + TVX_CHANGES_KEY_SHIFT); };
  std::vector<unsigned char> key;
  for (char c : std::string("E 01 6A")) key.push_back(sh(c));
  key.push_back(0x80);
  for (char c : std::string("W 01A0A")) key.push_back(sh(c));
  key.push_back(0x02);
  key.push_back(0xAC);
  key.push_back(0x00);
  for (char c : std::string("E 02 6A")) key.push_back(sh(c));
  key.push_back(0x80);

  std::vector<unsigned char> file;
  uint32_t k = static_cast<uint32_t>(key.size());
  for (int i = 0; i < 4; i++) file.push_back(static_cast<unsigned char>(k >> (8 * i)));
  file.insert(file.end(), key.begin(), key.end());
  file.insert(file.end(), {0x04, 0x03, 0x02, 0x01});

  std::vector<unsigned char> data;
  data.push_back(sh('B'));
  data.push_back(0xC0);
  for (char c : std::string("SW01A1AA")) data.push_back(static_cast<unsigned char>(c));
  data.push_back(sh('N'));
  data.push_back(0xA0);
  data.push_back('P');
  data.push_back(0);
  data.resize(300, 0x55);
  data.push_back(sh('X'));
  data.push_back(0xA8);
  data.push_back('1');
  data.push_back('A');
  data.push_back(0);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

TEST(PostcodeChanges, ReadsHandWrittenBytes) {
  TempDir dir;
  writeChangesBytes(dir, handWrittenFile());
  ChildRun run = inChild([&] {
    setDataDir(folderOf(dir));
    std::string t;
    for (const char *pc : {"E1 6AB", "E1 6AN", "W1A 0AX", "E1 6AD", "E2 6AN"})
      t += lookup(pc) + "\n";
    return t;
  });
  ASSERT_TRUE(run.clean);
  std::vector<std::string> expected = {
      "1|E1 6AB  |SW1A 1AA#",
      "1|E1 6AN  |E1 6AP  #",
      "1|W1A 0AX |W1A 1AA #",
      "-2|E1 6AD  |#########",
      "-2|E2 6AN  |#########",  // the decoy after the zero byte
  };
  EXPECT_EQ(lines(run.text), expected);
}

TEST(PostcodeChanges, Base128Numbers) {
  struct Row {
    std::vector<unsigned char> bytes;
    long value;
    size_t used;
  } rows[] = {
      {{0x05, 0x41}, 5, 1},                 // ends before a key character
      {{0x85, 0x41}, 5, 1},                 // first byte with bit 7
      {{0x80, 0x00}, 0, 1},                 // zero, ended by the area's end
      {{0x02, 0xAC, 0x41}, 300, 2},
      {{0x80, 0x80, 0x82, 0xAC, 0x00}, 300, 4},
      {{0x81, 0x80, 0x80, 0x05}, 16384, 3},
  };
  for (const Row &r : rows) {
    long value = -7;
    const unsigned char *end = vlNumToLong(&value, r.bytes.data());
    EXPECT_EQ(value, r.value) << "row of value " << r.value;
    EXPECT_EQ(static_cast<size_t>(end - r.bytes.data()), r.used) << "row of value " << r.value;
  }
  // Far too many digits saturate instead of overflowing.
  std::vector<unsigned char> many(40, 0xFF);
  many.push_back(0);
  long value = 0;
  vlNumToLong(&value, many.data());
  EXPECT_EQ(value, LONG_MAX);
}

TEST(PostcodeChanges, MissingFileThenLoadedOnFirstSuccess) {
  TempDir dir;
  ChildRun run = inChild([&] {
    setDataDir(folderOf(dir));
    std::string t = lookup("e1 6an") + "\n";
    t += lookup("E1 6AN") + "\n";
    tvxw::writeChangesFile(folderOf(dir) + "changes.kvo", kChanges);
    t += lookup("e1 6an") + "\n";
    // Once loaded the file stays, even when it disappears.
    std::remove((folderOf(dir) + "changes.kvo").c_str());
    t += lookup("W1A 0AX") + "\n";
    return t;
  });
  ASSERT_TRUE(run.clean);
  std::vector<std::string> expected = {
      "-4|e1 6an|#########",  // pc untouched
      "-4|E1 6AN|#########",
      "1|E1 6AN  |E1 6AP  #",
      "1|W1A 0AX |W1A 1AA #",
  };
  EXPECT_EQ(lines(run.text), expected);
}

TEST(PostcodeChanges, DataFolderArgument) {
  TempDir empty, a, b;
  ASSERT_TRUE(tvxw::writeChangesFile(folderOf(a) + "changes.kvo", {{"E1 6AN", "E1 6AP"}}));
  ASSERT_TRUE(tvxw::writeChangesFile(folderOf(b) + "changes.kvo", {{"E1 6AN", "E1 6AQ"}}));
  ChildRun run = inChild([&] {
    setDataDir(folderOf(empty));
    std::string t;
    t += lookup("E1 6AN", Call::Changed, nullptr) + "\n";  // the data directory
    t += lookup("E1 6AN", Call::Changed, "") + "\n";
    t += lookup("E1 6AN", Call::Changed, (folderOf(empty) + "nowhere/").c_str()) + "\n";
    t += lookup("E1 6AN", Call::Changed, folderOf(a).c_str()) + "\n";
    // Loaded: another folder, none, or the data directory all use a's file.
    t += lookup("E1 6AN", Call::Changed, folderOf(b).c_str()) + "\n";
    t += lookup("E1 6AN", Call::Changed, "") + "\n";
    t += lookup("E1 6AN") + "\n";
    return t;
  });
  ASSERT_TRUE(run.clean);
  std::vector<std::string> expected = {
      "-4|E1 6AN|#########",    "-4|E1 6AN|#########",    "-4|E1 6AN|#########",
      "1|E1 6AN  |E1 6AP  #", "1|E1 6AN  |E1 6AP  #", "1|E1 6AN  |E1 6AP  #",
      "1|E1 6AN  |E1 6AP  #",
  };
  EXPECT_EQ(lines(run.text), expected);

  // Without a folder argument the data directory is used.
  ChildRun viaDataDir = inChild([&] {
    setDataDir(folderOf(b));
    return lookup("E1 6AN", Call::Changed, "") + "\n";
  });
  ASSERT_TRUE(viaDataDir.clean);
  EXPECT_EQ(viaDataDir.text, "1|E1 6AN  |E1 6AQ  #\n");
}

TEST(PostcodeChanges, LongDataDirectory) {
  // A data directory far beyond 264 characters, close to the 2048 that
  // TVXDir holds: the path is built in full, not cut.
  TempDir root;
  std::string dir = root.path();
  while (dir.size() < 1900) dir += "/" + std::string(120, 'd');
  ASSERT_LT(dir.size(), 2048u);
  std::error_code ec;
  fs::create_directories(dir, ec);
  ASSERT_FALSE(ec) << ec.message();
  dir += "/";
  ASSERT_TRUE(tvxw::writeChangesFile(dir + "changes.kvo", kChanges));
  ChildRun run = inChild([&] {
    setDataDir(dir);
    std::string t = lookup("E1 6AN") + "\n";
    return t;
  });
  ASSERT_TRUE(run.clean);
  EXPECT_EQ(run.text, "1|E1 6AN  |E1 6AP  #\n");

  ChildRun viaFolder = inChild([&] {
    setDataDir("");
    return lookup("E1 6AN", Call::Changed, dir.c_str()) + "\n";
  });
  ASSERT_TRUE(viaFolder.clean);
  EXPECT_EQ(viaFolder.text, "1|E1 6AN  |E1 6AP  #\n");
}

int openDescriptors() {
  int n = 0;
  if (DIR *d = opendir("/proc/self/fd")) {
    while (readdir(d)) n++;
    closedir(d);
  }
  return n;
}

TEST(PostcodeChanges, FailedLoadDoesNotKeepTheFileOpen) {
  TempDir dir;
  // A key area without its zero byte: every call opens the file and fails.
  writeChangesBytes(dir, {4, 0, 0, 0, 0x41, 0x42, 0x43, 0x44, 0, 0, 0, 0});
  ChildRun run = inChild([&] {
    setDataDir(folderOf(dir));
    int before = openDescriptors();
    std::string t = lookup("E1 6AN") + "\n";
    for (int i = 0; i < 300; i++) lookup("E1 6AN");
    for (int i = 0; i < 300; i++) lookup("E1 6AN", Call::Changed, folderOf(dir).c_str());
    t += std::to_string(openDescriptors() - before) + "\n";
    return t;
  });
  ASSERT_TRUE(run.clean);
  EXPECT_EQ(run.text, "-4|E1 6AN|#########\n0\n");
}

// A file of the given key area, unused word and data area.
std::vector<unsigned char> fileOf(const std::vector<unsigned char> &key, uint32_t k,
                                  const std::vector<unsigned char> &data, bool unusedWord = true) {
  std::vector<unsigned char> f;
  for (int i = 0; i < 4; i++) f.push_back(static_cast<unsigned char>(k >> (8 * i)));
  f.insert(f.end(), key.begin(), key.end());
  if (unusedWord) f.insert(f.end(), {0, 0, 0, 0});
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

std::vector<unsigned char> keyEntry(const char *seven, std::vector<unsigned char> offset) {
  std::vector<unsigned char> v;
  for (int i = 0; i < 7; i++) v.push_back(static_cast<unsigned char>(seven[i] + TVX_CHANGES_KEY_SHIFT));
  v.insert(v.end(), offset.begin(), offset.end());
  return v;
}

std::vector<unsigned char> operator+(std::vector<unsigned char> a, const std::vector<unsigned char> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

unsigned char sh(char c) { return static_cast<unsigned char>(c + TVX_CHANGES_KEY_SHIFT); }

TEST(PostcodeChanges, CorruptFilesGiveErrorCodes) {
  const std::vector<unsigned char> e1 = keyEntry("E 01 6A", {0x80});
  const std::vector<unsigned char> end = {0};
  const std::vector<unsigned char> goodGroup = {sh('N'), 0xA0, 'P', 0};
  std::vector<unsigned char> longGroup(1100, 0x55);  // no zero byte in 1024
  std::vector<unsigned char> edgeGroup(1022, 0x55);  // the record's start at 1022
  edgeGroup.push_back(sh('N'));
  edgeGroup.push_back(0xC0);
  edgeGroup.insert(edgeGroup.end(), {'E', ' ', '0', '1', ' ', '6', 'A', 'P', 0});
  std::vector<unsigned char> lastByte(1023, 0x55);  // the zero byte at 1023 ends it
  lastByte.push_back(0);

  // Every -4 below is a file whose key area does not fit it: found damaged.
  struct Row {
    const char *name;
    std::vector<unsigned char> file;
    const char *expected;  // result of looking up E1 6AN, twice
  } rows[] = {
      {"empty file", {}, "-4"},
      {"short length word", {5, 0}, "-4"},
      {"key area longer than the file", fileOf(e1 + end, 1000, goodGroup), "-4"},
      {"length word of 4 GB", fileOf(e1 + end, 0xFFFFFFFFu, goodGroup), "-4"},
      {"zero-length key area", fileOf({}, 0, goodGroup), "-4"},
      {"key area without its zero byte", fileOf(e1, 8, goodGroup), "-4"},
      {"no unused word", fileOf(e1 + end, 9, {}, false), "-4"},
      {"sound file", fileOf(e1 + end, 9, goodGroup), "1"},
      {"offset past the end", fileOf(keyEntry("E 01 6A", {0x81, 0x80}) + end, 10, goodGroup), "-5"},
      {"offset at the end", fileOf(keyEntry("E 01 6A", {0x84}) + end, 9, goodGroup), "-5"},
      {"offset of many digits",
       fileOf(keyEntry("E 01 6A", std::vector<unsigned char>(30, 0xFF)) + end, 38, goodGroup), "-5"},
      {"entry cut by the zero byte", fileOf(keyEntry("E 01 6A", {}) + end, 8, {0}), "-2"},
      {"group longer than 1024 bytes", fileOf(e1 + end, 9, longGroup), "-5"},
      {"group ending on its last byte", fileOf(e1 + end, 9, lastByte), "-2"},
      {"record past the group's room", fileOf(e1 + end, 9, edgeGroup), "-5"},
      {"full record cut by the zero byte", fileOf(e1 + end, 9, {sh('N'), 0xC0, 'E', ' ', '0', 0}), "-5"},
      {"character record cut by the zero byte", fileOf(e1 + end, 9, {sh('N'), 0xBF, '1', '2', 0}), "-5"},
      {"record cut by the end of the file", fileOf(e1 + end, 9, {sh('N'), 0xC0, 'E', ' '}), "-5"},
  };
  for (const Row &r : rows) {
    TempDir dir;
    writeChangesBytes(dir, r.file);
    ChildRun run = inChild([&] {
      setDataDir(folderOf(dir));
      std::string first = lookup("E1 6AN"), second = lookup("E1 6AN");
      return first.substr(0, first.find('|')) + "," + second.substr(0, second.find('|')) + "," +
             std::to_string(changesFileDamaged());
    });
    EXPECT_TRUE(run.clean) << r.name;
    const bool damaged = std::string(r.expected) == "-4";
    EXPECT_EQ(run.text, std::string(r.expected) + "," + r.expected + "," + (damaged ? "1" : "0"))
        << r.name;
  }
}

// The damage note says what the last try to load the file found: it tells
// a damaged file from a missing or unreadable one (both -4), and each try
// starts it afresh.
TEST(PostcodeChanges, DamageNoteFollowsTheLastTry) {
  TempDir dir;
  const std::string path = folderOf(dir) + "changes.kvo";
  ChildRun run = inChild([&] {
    setDataDir(folderOf(dir));
    auto step = [](const char *what) {
      const std::string r = lookup("E1 6AN");
      return std::string(what) + " " + r.substr(0, r.find('|')) + "," +
             std::to_string(changesFileDamaged()) + "\n";
    };
    std::string t = step("missing");
    fs::create_directory(path);
    t += step("folder");
    fs::remove(path);
    writeChangesBytes(dir, {4, 0});
    t += step("cut");
    fs::remove(path);
    t += step("missing");
    writeChangesBytes(dir, {4, 0});
    t += step("cut");
    fs::remove(path);
    fs::create_directory(path);
    t += step("folder");
    fs::remove(path);
    tvxw::writeChangesFile(path, kChanges);
    t += step("sound");
    return t;
  });
  ASSERT_TRUE(run.clean);
  EXPECT_EQ(run.text,
            "missing -4,0\nfolder -4,0\ncut -4,1\nmissing -4,0\ncut -4,1\nfolder -4,0\n"
            "sound 1,0\n");
}

// Which failed lookups are errors to pass on: a cut-off group always; -4
// only from a damaged file and for a full postcode, which the whole file
// could have listed.
TEST(PostcodeChanges, FailedLookupIsAnErrorOnlyWhereTheFileCouldAnswer) {
  TempDir dir;
  struct Row {
    long result;
    const char *pc;
    int whenDamaged, whenMissing;
  } rows[] = {
      {-5, "E1 6AN", 1, 1},   {-4, "E1 6AN", 1, 0},   {-4, "e16an", 1, 0},
      {-4, "E1", 0, 0},       {-4, "", 0, 0},         {-4, "XYZ", 0, 0},
      {-2, "E1 6AN", 0, 0},   {-1, "XYZ", 0, 0},      {-4, nullptr, 0, 0},
  };
  ChildRun run = inChild([&] {
    setDataDir(folderOf(dir));
    std::string t;
    lookup("E1 6AN");  // missing
    for (const Row &r : rows) t += std::to_string(changeLookupFailed(r.result, r.pc));
    writeChangesBytes(dir, {4, 0});
    lookup("E1 6AN");  // damaged
    t += "|";
    for (const Row &r : rows) t += std::to_string(changeLookupFailed(r.result, r.pc));
    return t;
  });
  ASSERT_TRUE(run.clean);
  std::string expected;
  for (const Row &r : rows) expected += std::to_string(r.whenMissing);
  expected += "|";
  for (const Row &r : rows) expected += std::to_string(r.whenDamaged);
  EXPECT_EQ(run.text, expected);
}

TEST(PostcodeChanges, GroupAtTheEndOfTheFileReadsNoStaleBytes) {
  // Group 0 holds a record for 'Z' well inside the buffer.  The group of
  // "E 02 6A" sits at the very end of the file and has no zero byte: the
  // file was cut short inside it, so its lookups answer -5 (a read error),
  // neither from group 0's records still in the buffer nor from what is
  // left of the group.
  std::vector<unsigned char> group0 = {sh('B'), 0xA0, 'D', sh('D'), 0xA0, 'E', sh('E'),
                                       0xA0,    'F',  sh('Z'), 0xC0, 'S',  'W',
                                       '0',     '1',  'A',     '1',  'A',  'A', 0};
  std::vector<unsigned char> group1 = {sh('N'), 0xA0, 'P'};
  size_t at = group0.size();
  std::vector<unsigned char> key =
      keyEntry("E 01 6A", {0x80}) + keyEntry("E 02 6A", {static_cast<unsigned char>(0x80 | at)}) +
      std::vector<unsigned char>{0};
  TempDir dir;
  writeChangesBytes(dir, fileOf(key, static_cast<uint32_t>(key.size()), group0 + group1));
  ChildRun run = inChild([&] {
    setDataDir(folderOf(dir));
    std::string t;
    for (const char *pc : {"E1 6AZ", "E2 6AZ", "E2 6AN"}) t += lookup(pc) + "\n";
    return t;
  });
  ASSERT_TRUE(run.clean);
  std::vector<std::string> expected = {
      "1|E1 6AZ  |SW1A 1AA#",
      "-5|E2 6AZ  |#########",
      "-5|E2 6AN  |#########",
  };
  EXPECT_EQ(lines(run.text), expected);
}

}  // namespace
