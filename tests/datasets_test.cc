// Dataset discovery, lookup contexts, reference counts, idle unloading and
// the dataset control calls, through the call interface and the dataset
// functions.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "datasets.h"
#include "engine_state.h"
#include "entry_step.h"
#include "grid1m_writer.h"
#include "mini_dataset.h"
#include "process_io.h"
#include "tarvix.h"
#include "udprn_writer.h"

namespace {

// Counts the entries listed under /proc/self/fd, which include "." and ".." and the descriptor of
// the listing itself, so only the difference between two calls is meaningful; it gives -1 when the
// listing cannot be opened.
int openDescriptors() {
  int n = 0;
  DIR *d = opendir("/proc/self/fd");
  if (!d) return -1;
  while (readdir(d)) n++;
  closedir(d);
  return n;
}

// Gives the thread's current lookup context, or null while tMem is unset, so tests can check for
// "no context" without touching tMem directly.
LookupContext *current() { return tMem ? tMem->current : nullptr; }

class Datasets : public ::testing::Test {
 protected:
  // Resetting with an empty folder after each test keeps datasets and contexts from one test out
  // of the next.
  void TearDown() override { resetEngine(""); }
};

// Each row writes a whole mini dataset and then spoils one file. Startup must answer -4 and leave
// no current context. The census-area, UDPRN and trigram files are optional, so they fail only
// when present but unreadable: a dangling symlink shows up in the folder listing but cannot be
// opened.
TEST_F(Datasets, MissingOrBrokenFilesGiveMinusFour) {
  struct Row {
    const char *what;
    void (*spoil)(const TempDir &);
  } rows[] = {
      {"no main file", [](const TempDir &d) { unlink(d.file("tarvix.kvo").c_str()); }},
      {"no index file", [](const TempDir &d) { unlink(d.file("tarvixi.kvo").c_str()); }},
      {"main file shorter than its alphabet", [](const TempDir &d) { d.write("tarvix.kvo", "ABC"); }},
      {"index file shorter than its trailer", [](const TempDir &d) { d.write("tarvixi.kvo", std::string(40, 'x')); }},
      {"census-area file present but unreadable",
       [](const TempDir &d) { ASSERT_EQ(symlink("/nonexistent/soa", d.file("soa.kvo").c_str()), 0); }},
      {"UDPRN file present but unreadable",
       [](const TempDir &d) { ASSERT_EQ(symlink("/nonexistent/u", d.file("udprn.kvo").c_str()), 0); }},
      {"trigram file present but unreadable",
       [](const TempDir &d) { ASSERT_EQ(symlink("/nonexistent/t", d.file("tarvixo.kvo").c_str()), 0); }},
  };
  // A fresh folder for each row keeps one row's spoiled file out of the next.
  for (const Row &r : rows) {
    TempDir dir;
    std::string folder = MiniDataset().writeTo(dir);
    r.spoil(dir);
    resetEngine(folder);
    EXPECT_EQ(Startup(), -4) << r.what;
    EXPECT_EQ(current(), nullptr) << r.what;
  }
  // A folder that does not exist at all gives the same -4 as a broken file.
  resetEngine("/nonexistent/folder/");
  EXPECT_EQ(Startup(), -4) << "missing folder";
}

// Upper-case file names on disk are still found, and the stored paths keep that spelling. The
// flags follow which files were written: census areas and trigram, but no UDPRN or Welsh files.
TEST_F(Datasets, CaseBlindNamesKeepTheFolderSpelling) {
  TempDir dir;
  MiniDataset m;
  m.upperCaseNames = true;
  m.soa = true;
  m.trigram = true;
  resetEngine(m.writeTo(dir));
  ASSERT_EQ(Startup(), 0);
  DatasetRecord *d = current()->dataset;
  EXPECT_EQ(std::string(d->mainPath), dir.path() + "/TARVIX.KVO");
  EXPECT_EQ(std::string(d->indexPath), dir.path() + "/TARVIXI.KVO");
  EXPECT_TRUE(d->hasSoa);
  EXPECT_TRUE(d->hasTrigram);
  EXPECT_FALSE(d->hasUdprn);
  EXPECT_FALSE(d->welshCapable);
}

// An empty data directory (none was found) is the working directory: the
// folder is listed as "." and every file is opened by its bare name.
TEST_F(Datasets, EmptyFolderIsTheWorkingDirectory) {
  TempDir dir;
  MiniDataset m;
  m.soa = true;
  m.trigram = true;
  m.welsh = true;
  m.writeTo(dir);
  std::error_code ec;
  // The Welsh trigram file is a byte copy of the standard one, so the Welsh set has all three of
  // its files.
  std::filesystem::copy_file(dir.file("tarvixo.kvo"), dir.file("wtarvixo.kvo"), ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_TRUE(tvxw::writeUdprnFile(dir.file("tvxudprn.kvo"), {{1}}));
  ASSERT_TRUE(tvxw::writeGrid1mFile(dir.file("grids1m.kvo"), {}));
  // The temporary folder becomes the working directory, so opening a bare file name finds files
  // there.
  ScopedCwd cwd(dir.path());
  resetEngine("");
  ASSERT_EQ(Startup(), 0);
  LookupContext *standard = current();
  EXPECT_NE(standard->udprn, nullptr) << "the UDPRN file is read";
  EXPECT_NE(standard->grid, nullptr) << "the one-metre grid file is opened";
  // With the Welsh flag set, entryPointInit hands back the Welsh twin context instead of the
  // standard one.
  uint32_t flags = TVX_FLAG_WELSH | 1;
  LookupContext *welsh = nullptr;
  ASSERT_EQ(entryPointInit(&flags, 1, &welsh), 0);
  ASSERT_NE(welsh, standard) << "the Welsh companion is set up";
  const DatasetRecord *d = standard->dataset, *w = welsh->dataset;
  const struct {
    const char *role;
    const char *path;
    const char *expected;
  } rows[] = {
      {"main", d->mainPath, "tarvix.kvo"},          {"index", d->indexPath, "tarvixi.kvo"},
      {"trigram", d->trigramPath, "tarvixo.kvo"},   {"census areas", d->soaPath, "soa.kvo"},
      {"UDPRN", d->udprnPath, "tvxudprn.kvo"},      {"one-metre grid", d->gridPath, "grids1m.kvo"},
      {"Welsh main", w->mainPath, "wtarvix.kvo"},   {"Welsh index", w->indexPath, "wtarvixi.kvo"},
      {"Welsh trigram", w->trigramPath, "wtarvixo.kvo"},
  };
  // Every path is exactly the bare name, with no "./" or folder prefix.
  for (const auto &r : rows) EXPECT_STREQ(r.path, r.expected) << r.role;
}

// When both UDPRN files exist, tvxudprn.kvo wins. With neither, udprnPath stays null, and the row
// compares it as an empty string.
TEST_F(Datasets, UdprnFilePreference) {
  struct Row {
    bool tvx, plain;
    const char *expected;  // file name used, or empty
  } rows[] = {{true, true, "tvxudprn.kvo"}, {false, true, "udprn.kvo"}, {true, false, "tvxudprn.kvo"},
              {false, false, ""}};
  for (const Row &r : rows) {
    TempDir dir;
    std::string folder = MiniDataset().writeTo(dir);
    if (r.tvx) dir.write("tvxudprn.kvo", std::string(64, 'u'));
    if (r.plain) dir.write("udprn.kvo", std::string(64, 'u'));
    // The folder is listed before initializeDataset runs, and the dataset is then set up with no
    // lookup context around it.
    getSourceFileLocations(dir.path().c_str());
    DatasetRecord *d = initializeDataset(dir.path().c_str(), "udprn-test", 0);
    ASSERT_NE(d, nullptr);
    std::string got = d->udprnPath ? d->udprnPath : "";
    std::string want = r.expected[0] ? dir.path() + "/" + r.expected : "";
    EXPECT_EQ(got, want) << r.tvx << r.plain;
    // No context holds this record, so its count is cleared by hand before it is deleted.
    d->refCount = 0;
    deleteGlobalDataset(d);
  }
}

// In the first block the Welsh main file exists but its index does not, so no companion is made.
// The Welsh bit is then stripped from flags, 3 with the Welsh bit becomes 3, and the standard
// context is used.
TEST_F(Datasets, WelshCompanionAndTwinContexts) {
  {
    TempDir dir;
    MiniDataset m;
    std::string folder = m.writeTo(dir);
    dir.write("wtarvix.kvo", m.alphabet);  // no Welsh index: no companion
    resetEngine(folder);
    ASSERT_EQ(Startup(), 0);
    EXPECT_EQ(current()->welsh, nullptr);
    uint32_t flags = TVX_FLAG_WELSH | 3;
    LookupContext *ctx = nullptr;
    ASSERT_EQ(entryPointInit(&flags, 1, &ctx), 0);
    EXPECT_EQ(ctx, current()) << "without a companion the Welsh bit keeps the standard data";
    EXPECT_EQ(flags, 3u);
  }
  TempDir dir;
  MiniDataset m;
  m.welsh = true;
  resetEngine(m.writeTo(dir));
  ASSERT_EQ(Startup(), 0);
  LookupContext *standard = current();
  ASSERT_NE(standard->dataset->welsh, nullptr);
  EXPECT_EQ(standard->welsh, nullptr) << "the twin waits for the first Welsh call";
  EXPECT_EQ(standard->dataset->refCount, 1);
  EXPECT_EQ(standard->dataset->welsh->refCount, 0);

  // The twin is built on this first Welsh call. Its dataset count goes from 0 to 1, and both the
  // Welsh and reset bits are cleared from flags.
  uint32_t flags = TVX_FLAG_WELSH | TVX_FLAG_RESET | 1;
  LookupContext *ctx = nullptr;
  ASSERT_EQ(entryPointInit(&flags, 1, &ctx), 0);
  ASSERT_NE(standard->welsh, nullptr);
  EXPECT_EQ(ctx, standard->welsh);
  EXPECT_TRUE(standard->welsh->dataset->isWelsh);
  EXPECT_EQ(std::string(standard->welsh->dataset->mainPath), dir.path() + "/wtarvix.kvo");
  EXPECT_EQ(standard->welsh->dataset->refCount, 1);
  EXPECT_EQ(flags, 1u) << "Welsh and reset bits are taken out";
  EXPECT_EQ(current(), standard) << "the switch holds for one call only";
  // A second Welsh call reuses the twin and does not count it again, so the count stays at 1.
  flags = TVX_FLAG_WELSH | 1;
  ASSERT_EQ(entryPointInit(&flags, 1, &ctx), 0);
  EXPECT_EQ(ctx, standard->welsh) << "the same twin again";
  EXPECT_EQ(standard->welsh->dataset->refCount, 1);
  // The alternative-grid bit selects no dataset: the standard context comes back and flags are
  // left unchanged.
  flags = TVX_FLAG_ALTGRID | 1;
  ASSERT_EQ(entryPointInit(&flags, 1, &ctx), 0);
  EXPECT_EQ(ctx, standard);
  EXPECT_EQ(flags, static_cast<uint32_t>(TVX_FLAG_ALTGRID | 1)) << "the grid bit is left to the body";
}

// A corrupt Welsh index makes the twin set-up fail. Each of 20 calls falls back to the standard
// context, the companion count stays 0, and the descriptor count stays the same, so the failure is
// not retried on every call.
TEST_F(Datasets, WelshTwinThatCannotBeSetUpIsTriedOnce) {
  TempDir dir;
  MiniDataset m;
  m.welsh = true;
  const std::string folder = m.writeTo(dir);
  dir.write("wtarvixi.kvo", std::string(200, '\xff'));  // a corrupt Welsh index
  resetEngine(folder);
  ASSERT_EQ(Startup(), 0);
  LookupContext *standard = current();
  const int before = openDescriptors();
  for (int i = 0; i < 20; i++) {
    uint32_t flags = TVX_FLAG_WELSH | 1;
    LookupContext *ctx = nullptr;
    ASSERT_EQ(entryPointInit(&flags, 1, &ctx), 0);
    EXPECT_EQ(ctx, standard) << "the Welsh bit uses the standard data";
  }
  EXPECT_EQ(standard->welsh, nullptr);
  EXPECT_EQ(standard->dataset->welsh->refCount, 0);
  EXPECT_EQ(openDescriptors(), before) << "the failed set-up closed what it opened";
  // The index mended, the same context still does without its twin; a
  // reload tries again.
  dir.write("wtarvixi.kvo", m.indexBytes());
  uint32_t flags = TVX_FLAG_WELSH | 1;
  LookupContext *ctx = nullptr;
  ASSERT_EQ(entryPointInit(&flags, 1, &ctx), 0);
  EXPECT_EQ(ctx, standard);
  // CloseDown drops the context that remembers the failure, and the next entryPointInit loads the
  // dataset afresh.
  EXPECT_EQ(CloseDown(), 0);
  flags = TVX_FLAG_WELSH | 1;
  ASSERT_EQ(entryPointInit(&flags, 1, &ctx), 0);
  ASSERT_NE(current()->welsh, nullptr);
  EXPECT_EQ(ctx, current()->welsh);
}

TEST_F(Datasets, CloseDownAndReload) {
  TempDir dir;
  MiniDataset m;
  m.welsh = true;
  resetEngine(m.writeTo(dir));
  ASSERT_EQ(Startup(), 0);
  EXPECT_EQ(CloseDown(), 0);
  // A second CloseDown finds nothing left to release and still returns 0.
  EXPECT_EQ(CloseDown(), 0);
  EXPECT_EQ(current(), nullptr);
  EXPECT_EQ(gMem.datasets, nullptr) << "no context left: the dataset is freed with its companion";
  // The next call loads the dataset again, companion and all; no Welsh
  // record of the first load survives (the leak check of the sanitizer
  // build sees any that does).
  ASSERT_EQ(Startup(), 0);
  ASSERT_NE(current(), nullptr);
  uint32_t flags = TVX_FLAG_WELSH | 1;
  LookupContext *ctx = nullptr;
  ASSERT_EQ(entryPointInit(&flags, 1, &ctx), 0);
  EXPECT_NE(current()->welsh, nullptr);
  // The twin of the reload counts 1, not 1 added to a count left over from the first load.
  EXPECT_EQ(current()->dataset->welsh->refCount, 1);
}

TEST_F(Datasets, FailedSetUpsLeakNoHandlesAndRecover) {
  TempDir dir;
  MiniDataset m;
  m.soa = true;
  std::string folder = m.writeTo(dir);
  std::string index = m.indexBytes();
  unlink(dir.file("tarvixi.kvo").c_str());
  resetEngine(folder);
  ASSERT_EQ(Startup(), -4);
  // The baseline is taken after one failed Startup, and fifty more failures must leave it
  // unchanged.
  int before = openDescriptors();
  for (int i = 0; i < 50; i++) ASSERT_EQ(Startup(), -4);
  EXPECT_EQ(openDescriptors(), before) << "every failed set-up closes what it opened";
  // A corrupt index fails after the slots are open: still nothing leaks.
  dir.write("tarvixi.kvo", std::string(200, '\xff'));
  for (int i = 0; i < 50; i++) ASSERT_EQ(Startup(), -4);
  EXPECT_EQ(openDescriptors(), before);
  // The files appear: the dataset recovers without a restart.
  dir.write("tarvixi.kvo", index);
  EXPECT_EQ(Startup(), 0);
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(current()->index->sectorCount, 10);
}

TEST_F(Datasets, CurrentDatasetNameAndControlCalls) {
  char out[64];
  std::memset(out, 'z', sizeof out);
  resetEngine("");
  ThreadMemory *t = nullptr;
  ASSERT_EQ(getThreadMemory(&t), 0);
  // A zeroed context whose only field set is its thread stands for "no dataset", and
  // _getCurrentDataset then reports the fixed text.
  LookupContext probe;
  std::memset(&probe, 0, sizeof probe);
  probe.thread = t;
  EXPECT_EQ(_getCurrentDataset(out, &probe), 0);
  EXPECT_STREQ(out, "No current dataset");

  TempDir a, b;
  // The first folder name runs well past 31 characters, so the dataset name taken from it gets
  // cut.
  std::string fa = MiniDataset().writeTo(a, "a_folder_name_well_over_thirty_one_characters"),
              fb = MiniDataset().writeTo(b);
  resetEngine(fa);
  ASSERT_EQ(Startup(), 0);
  LookupContext *ca = current();
  // A name without backslashes is the whole folder text, far longer than
  // the caller's 32-byte field: it is cut there, not spilled.
  std::memset(out, 'z', sizeof out);
  EXPECT_EQ(_getCurrentDataset(out, ca), 0);
  // 31 characters plus the terminator fill bytes 0 to 31, and byte 32 must keep its 'z' fill.
  EXPECT_EQ(std::strlen(out), 31u);
  EXPECT_EQ(out[32], 'z');

  // With a last-but-one argument of 0, the new dataset becomes current but not default, so
  // switchToDefaultDataset returns to ca.
  ASSERT_EQ(loadDatasetFolder(fb.c_str(), "second", 0, 0), 0);
  LookupContext *cb = current();
  EXPECT_NE(cb, ca);
  EXPECT_EQ(_getCurrentDataset(out, cb), 0);
  EXPECT_STREQ(out, "second");
  EXPECT_EQ(switchToDefaultDataset(cb), 0);
  EXPECT_EQ(current(), ca);

  // Loading the same folder again with 1 marks cb's dataset as default and takes the mark away
  // from ca's.
  ASSERT_EQ(loadDatasetFolder(fb.c_str(), "second", 1, 0), 0);
  EXPECT_TRUE(cb->dataset->isDefault);
  EXPECT_FALSE(ca->dataset->isDefault);
  EXPECT_EQ(loadDatasetFolder("/nonexistent/", "third", 0, 0), -4);
}

TEST_F(Datasets, IdleUnloading) {
  TempDir a, b;
  std::string fa = MiniDataset().writeTo(a), fb = MiniDataset().writeTo(b);
  resetEngine(fa);
  ASSERT_EQ(Startup(), 0);
  LookupContext *def = current();
  ASSERT_EQ(loadDatasetFolder(fb.c_str(), "other", 0, 0), 0);
  LookupContext *other = current();
  // lastUsed counts seconds. 60 seconds old is kept, while 61 is unloaded, so only an idle time of
  // more than 60 seconds unloads a dataset.
  long long now = tvxNow();
  other->dataset->lastUsed = now - 60;
  // The default is made far older than the limit to show that age alone does not unload it.
  def->dataset->lastUsed = now - 1000;  // the default is never unloaded
  EXPECT_EQ(unloadUnusedDatasets(other), 0);
  EXPECT_EQ(tMem->contexts, other) << "used 60 seconds ago: kept";
  other->dataset->lastUsed = now - 61;
  // The context list then holds only def, with nothing after it.
  EXPECT_EQ(unloadUnusedDatasets(def), 0);
  EXPECT_EQ(tMem->contexts, def);
  EXPECT_EQ(def->next, nullptr);
  EXPECT_EQ(current(), def) << "the current context falls back to the default";
}

// A folder written with backslashes is named by its last part, with or without a trailing
// backslash. A folder with only forward slashes keeps its whole text. A given name is always used
// as it stands.
TEST_F(Datasets, DatasetNames) {
  struct Row {
    const char *folder, *name, *expected;
  } rows[] = {
      {"C:\\data\\tarvix\\", nullptr, "tarvix"},
      {"C:\\data\\tarvix", nullptr, "tarvix"},
      {"/opt/tarvix/data/", nullptr, "/opt/tarvix/data/"},
      {"/opt/tarvix/data/", "given", "given"},
  };
  for (const Row &r : rows) {
    // TVX_NAME_MAX + 1 bytes leave room for the terminator after a name of the longest length.
    char out[TVX_NAME_MAX + 1];
    getName(out, r.folder, r.name);
    EXPECT_STREQ(out, r.expected) << r.folder;
  }
}

// With no data, Start still fills the buffer with the 1280-character record definitions. The
// 1281-byte compare takes in the terminator too.
TEST_F(Datasets, CallInterfaceWithoutData) {
  resetEngine("/nonexistent/");
  char defs[1300];
  std::memset(defs, 'x', sizeof defs);
  EXPECT_EQ(Start(defs, 0), -4);
  EXPECT_EQ(std::strlen(defs), 1280u);
  EXPECT_EQ(std::memcmp(defs, recorddefs, 1281), 0);
  char out[64];
  // Alias data asked for without a dataset gives -3 for both the 4 and the 0 argument.
  EXPECT_EQ(GetAliasData(out, 4, 1), -3);
  EXPECT_EQ(GetAliasData(out, 0, 1), -3);
  EXPECT_EQ(CloseDown(), 0);
  EXPECT_EQ(CloseDown(), 0);
  // The start time is recorded even though loading failed. 25 characters is ctime's 24 plus its
  // newline.
  EXPECT_NE(gMem.startTime[0], '\0');
  EXPECT_EQ(std::strlen(gMem.startTime), 25u) << "ctime form with its newline";
}

}  // namespace
