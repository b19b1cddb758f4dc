// The index file's directory, the census-area offset table and the trigram
// class directory as loaded by the context set-up; corrupt and truncated
// index files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "byte_writer.h"
#include "datasets.h"
#include "search_state.h"
#include "engine_state.h"
#include "entry_step.h"
#include "index_directory.h"
#include "mini_dataset.h"
#include "tarvix.h"

namespace {

using tvxw::putLE32;

// Gives the context Startup made current for the folder, or nullptr when Startup answers anything
// but 0, so each caller's ASSERT_NE stops on a refused dataset.
LookupContext *startOn(const std::string &folder) {
  resetEngine(folder);
  if (Startup() != 0) return nullptr;
  return tMem->current;
}

class IndexDirectoryTest : public ::testing::Test {
 protected:
  // Leaves the engine without a dataset, so the next test does not start on this test's folder.
  void TearDown() override { resetEngine(""); }
};

// An index file written byte by byte from the layout, not by our writer:
// S1 one directory entry, S2 three records (two sectors and the spare), S3
// one entry, S6 one metaphone entry, S10 one letter, census text, one grid
// entry and the trailer.
std::string handWrittenIndex() {
  std::string s0 = std::string("\x79\x00\x00\x00\x01\x00", 6);              // 121 -> sector 1
  std::string s1 = std::string("\x79\x00\x00\x00\x00\x00\x00\x00", 8);      // first code 121 at 0
  std::string s2 = std::string("AB  10\x10\x00\x00\x00", 10) +
                   std::string("AB  11\x20\x01\x00\x00", 10) +
                   std::string("ZZZZZZ\x00\x00\x00\x00", 10);
  std::string s3 = std::string("AB\x00\x00\x00\x00", 6);
  std::string s6 = std::string("KLM\x05\x00\x00\x00", 7);
  std::string s10 = std::string("A\x00\x09\x00\x00\x00", 6);
  std::string census = "X1~Text~\n";
  std::string grid = std::string("\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00", 12);
  // The sections follow one another with no gaps, so each offset the loader finds is the sum of
  // the lengths before it; the census text and the grid table come after S10.
  std::string body = s0 + s1 + s2 + s3 + s6 + s10 + census + grid;
  // The 86-byte trailer ends the file: byte 18 holds the flags, bytes 34 and 38 the lengths X0 and
  // X1, and bytes 42 on the eleven section lengths, all little-endian.
  std::string t(86, '\0');
  t[18] = '\x01';
  auto le = [&t](int at, uint32_t v) {
    for (int i = 0; i < 4; i++) t[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  };
  le(34, 12);                       // X0
  le(38, census.size());            // X1
  // S4, S5, S7, S8 and S9 are empty, so their offsets repeat the end of the section before them.
  uint32_t lengths[11] = {6, 8, 30, 6, 0, 0, 7, 0, 0, 0, 6};
  for (int i = 0; i < 11; i++) le(42 + 4 * i, lengths[i]);
  return body + t;
}

TEST_F(IndexDirectoryTest, HandWrittenIndexFile) {
  TempDir dir;
  MiniDataset m;
  m.writeTo(dir);
  dir.write("tarvixi.kvo", handWrittenIndex());
  LookupContext *ctx = startOn(dir.path());
  ASSERT_NE(ctx, nullptr);
  const IndexDirectory &d = *ctx->index;
  EXPECT_EQ(d.flags, 1);
  // These are running sums of the lengths: 0, 6, 6 + 8 = 14, 14 + 30 = 44, and so on, so the
  // census text starts after S10 at 57 + 6 = 63.
  uint32_t offsets[11] = {0, 6, 14, 44, 50, 50, 50, 57, 57, 57, 57};
  for (int i = 0; i < 11; i++) EXPECT_EQ(d.sectionOffset[i], offsets[i]) << "S" << i;
  EXPECT_EQ(d.censusTextOffset, 63u);
  // S2 holds 10-byte records, each a 6-character key and a 4-byte offset. The last, all Z, is not
  // counted, which leaves 2 sectors, and the bytes 20 01 00 00 of the second record read as 0x120.
  EXPECT_EQ(d.sectorCount, 2);
  EXPECT_EQ(d.sectorDirCount, 1);
  EXPECT_EQ(std::string(d.sectorIndex[1].key, 6), "AB  11");
  EXPECT_EQ(d.sectorIndex[1].offset, 0x120u);
  ASSERT_EQ(d.metaphoneDirCount, 1);
  EXPECT_EQ(std::string(d.metaphoneDir[0].key, 3), "KLM");
  EXPECT_EQ(d.metaphoneDir[0].offset, 5u);
  ASSERT_EQ(d.stdCodeDirCount, 1);
  EXPECT_EQ(d.stdCodeDir[0].code, 121u);
  ASSERT_EQ(d.wordLetterCount, 1u);
  EXPECT_EQ(d.wordLetters[0].letter, 'A');
  EXPECT_EQ(d.wordLetters[0].offset, 9u);
  EXPECT_STREQ(d.censusText, "X1~Text~\n");
  EXPECT_EQ(d.sectorGrid, nullptr) << "read when a distance filter needs it";
  // loadSectorGridTable answers 1 on success. The 12-byte table is one entry of three 32-bit
  // values, of which the first and the last are checked.
  ASSERT_EQ(loadSectorGridTable(ctx), 1);
  ASSERT_EQ(d.sectorGridCount, 1u);
  EXPECT_EQ(d.sectorGrid[0].easting, 1u);
  EXPECT_EQ(d.sectorGrid[0].radius, 3u);
  EXPECT_EQ(ctx->bitmapSize, 2u);
}

TEST_F(IndexDirectoryTest, SectorCountAndBitmapSize) {
  // Every row fits sectors / 8 + 2 with integer division: 10 gives 1 + 2 = 3, 1000 gives 125 + 2 =
  // 127, and 0 or 1 give 2.
  struct Row {
    int sectors;
    unsigned bitmap;
  } rows[] = {{10, 3}, {1, 2}, {0, 2}, {16, 4}, {1000, 127}};
  for (const Row &r : rows) {
    TempDir dir;
    MiniDataset m;
    m.sectors = r.sectors;
    LookupContext *ctx = startOn(m.writeTo(dir));
    ASSERT_NE(ctx, nullptr) << r.sectors;
    EXPECT_EQ(ctx->index->sectorCount, r.sectors);
    EXPECT_EQ(ctx->bitmapSize, r.bitmap) << r.sectors;
    ASSERT_NE(ctx->search->candidateBitmap, nullptr);
    // The sector index must end on the writer's last reference; with no sectors there is nothing
    // to compare.
    if (r.sectors > 0) {
      auto refs = m.sectorRefs();
      EXPECT_EQ(std::string(ctx->index->sectorIndex[r.sectors - 1].key, 6), refs.back().key);
    }
  }
}

TEST_F(IndexDirectoryTest, CensusTextAndGridTableComeFromTheirOwnOffsets) {
  // With an empty and with a filled word letter table the census text and
  // grid table are the same.
  for (const char *s10 : {"", "A\0\x01\0\0\0B\0\x02\0\0\0"}) {
    TempDir dir;
    MiniDataset m;
    // The filled table is two 6-byte entries with zero bytes inside, so its length is given as 12;
    // a std::string built from the bare pointer would stop after 'A'.
    m.s10 = std::string(s10, s10[0] ? 12 : 0);
    // With two grid entries the second must be found past the first; it is checked through its
    // first and third values.
    m.grid = {{1, 2, 3}, {4, 5, 6}};
    LookupContext *ctx = startOn(m.writeTo(dir));
    ASSERT_NE(ctx, nullptr);
    EXPECT_STREQ(ctx->index->censusText, m.censusText.c_str());
    ASSERT_EQ(loadSectorGridTable(ctx), 1);
    ASSERT_EQ(ctx->index->sectorGridCount, 2u);
    EXPECT_EQ(ctx->index->sectorGrid[1].easting, 4u);
    EXPECT_EQ(ctx->index->sectorGrid[1].radius, 6u);
  }
  TempDir dir;
  MiniDataset m;
  m.censusText = "";
  LookupContext *ctx = startOn(m.writeTo(dir));
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->index->censusText, nullptr) << "no census text when X1 is 0";
}

TEST_F(IndexDirectoryTest, CensusAreaOffsetTable) {
  TempDir dir;
  MiniDataset m;
  m.soa = true;
  m.sectors = 4;
  LookupContext *ctx = startOn(m.writeTo(dir));
  ASSERT_NE(ctx, nullptr);
  DatasetRecord *d = ctx->dataset;
  // With soa set, Startup reads the census-area offset table, and the count here matches the four
  // sectors.
  EXPECT_TRUE(d->soaTableLoaded);
  EXPECT_EQ(d->soaOffsetCount, 4u);
  EXPECT_EQ(d->soaDataStart, 14u + 16u);
  // Both the census-area alphabet and the main alphabet must equal the first 64 bytes of the
  // dataset's alphabet.
  EXPECT_EQ(std::memcmp(ctx->soaAlphabet, m.alphabet.data(), 64), 0);
  EXPECT_EQ(std::memcmp(ctx->mainAlphabet, m.alphabet.data(), 64), 0);
}

TEST_F(IndexDirectoryTest, TrigramClassDirectory) {
  TempDir dir;
  MiniDataset m;
  m.trigram = true;
  m.trigramClasses = 3;
  LookupContext *ctx = startOn(m.writeTo(dir));
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(ctx->trigramClassCount, 3u);
  // Class i holds i + 1 items and a data area of 5 + i bytes.
  uint32_t pos = 4;
  // Worked for class 0: its trigram table starts at 4 + 4 = 8 and its items at 8 + 35156 = 35164,
  // its item table is 12 bytes, and so class 1 begins at 4 + 4 + 35156 + 12 = 35176.
  for (uint32_t i = 0; i < 3; i++) {
    const TrigramClass &c = ctx->trigramClasses[i];
    EXPECT_EQ(c.itemCount, i + 1);
    EXPECT_EQ(c.trigramTablePos, pos + 4);
    EXPECT_EQ(c.itemTablePos, pos + 4 + 35156);
    EXPECT_EQ(c.itemTableSize, 4 * (i + 1) + 8);
    EXPECT_EQ(c.trigramTableSize, 35156);
    pos += 4 + 35156 + c.itemTableSize;
  }
  // The data areas come only after all class tables: with three classes they start at 105532,
  // 105537 and 105543.
  for (uint32_t i = 0; i < 3; i++) {
    EXPECT_EQ(ctx->trigramClasses[i].dataPos, pos) << i;
    pos += 5 + i;
  }
  TempDir none;
  ctx = startOn(MiniDataset().writeTo(none));
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->trigramClassCount, 0u);
}

TEST_F(IndexDirectoryTest, SecondContextDoesNotReadTheIndexAgain) {
  TempDir dir;
  LookupContext *ctx = startOn(MiniDataset().writeTo(dir));
  ASSERT_NE(ctx, nullptr);
  DatasetRecord *d = ctx->dataset;
  // Spoil the index file: a context that read it again would fail.
  dir.write("tarvixi.kvo", std::string(100, '\xee'));
  // The second context shares the record d, so its user count is raised by hand, paired with
  // closeDataset(second) below.
  d->refCount++;
  LookupContext *second = loadDatasetFDLocal(d, tMem);
  ASSERT_NE(second, nullptr);
  // The second context has the same directory pointer, so the spoiled bytes played no part in
  // loading it.
  EXPECT_EQ(second->index, ctx->index);
  EXPECT_EQ(second->index->sectorCount, 10);
  closeDataset(second);
  std::free(second);
}

TEST_F(IndexDirectoryTest, CorruptIndexFilesAreRefused) {
  MiniDataset m;
  std::string good = m.indexBytes();
  // Writes length value for one section into a copy of the trailer, which begins 86 bytes from the
  // end; the section lengths start at trailer byte 42.
  auto withLength = [&good](int section, uint32_t value) {
    std::string b = good;
    size_t at = b.size() - 86 + 42 + 4 * section;
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return b;
  };
  // Writes value at a trailer byte: 34 is X0, the grid table length, and 38 is X1, the census text
  // length.
  auto withX = [&good](int at, uint32_t value) {
    std::string b = good;
    size_t pos = b.size() - 86 + at;
    for (int i = 0; i < 4; i++) b[pos + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return b;
  };
  // These files are built by the writer with chosen sections replaced, each breaking one rule of
  // the sector records in S2 or of their directory in S3.
  tvxw::IndexFileContents emptyS3;
  emptyS3.section[2] = tvxw::sectorIndexSection(m.sectorRefs());
  tvxw::IndexFileContents shortS2;
  shortS2.section[2] = std::string(9, 'A');
  shortS2.section[3] = std::string("AB\0\0\0\0", 6);
  tvxw::IndexFileContents badDir;
  badDir.section[2] = tvxw::sectorIndexSection(m.sectorRefs());
  badDir.section[3] = std::string("AB\x14\0\0\0", 6);  // starts two records in: runs past S2
  struct Row {
    const char *what;
    std::string bytes;
  } rows[] = {
      {"shorter than the trailer", good.substr(good.size() - 80)},
      {"section length past the end", withLength(4, 1000000)},
      {"huge section length", withLength(2, 0xfffffff0u)},
      {"census text past the end", withX(38, 5000)},
      {"grid table past the end", withX(34, 0x7ffffff0u)},
      {"empty S3", tvxw::buildIndexFile(emptyS3)},
      {"S2 shorter than one record", tvxw::buildIndexFile(shortS2)},
      {"sector index directory past S2", tvxw::buildIndexFile(badDir)},
      {"trailer only, all zero", std::string(86, '\0')},
  };
  // Each row gets its own folder, with the rest of the mini dataset intact, and must make Startup
  // answer -4.
  for (const Row &r : rows) {
    TempDir dir;
    std::string folder = m.writeTo(dir);
    dir.write("tarvixi.kvo", r.bytes);
    resetEngine(folder);
    EXPECT_EQ(Startup(), -4) << r.what;
  }
  // A census-area file too short for its offset table.
  TempDir dir;
  MiniDataset withSoa;
  withSoa.soa = true;
  std::string folder = withSoa.writeTo(dir);
  // The census-area file is 14 + 64 bytes of 'A', too few for the offset table of the default
  // dataset.
  dir.write("soa.kvo", std::string(14 + 64, 'A'));
  resetEngine(folder);
  EXPECT_EQ(Startup(), -4) << "census-area table past the end";
}

}  // namespace
