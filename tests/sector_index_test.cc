// Sector index searches: by key, by number, by postcode range and by
// dialling code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine_state.h"
#include "entry_step.h"
#include "mini_dataset.h"
#include "search_state.h"
#include "sector_index.h"
#include "tarvix.h"

namespace {

// Sector keys: outward key (5) + sector digit, in byte order.
const std::vector<std::string> kKeys = {
    "AB10 1", "AB10 6", "B 01 1", "B 01 2", "N 01 0", "N 01 2", "N 01 9", "N 10 1", "SW01A1",
    "SW01A2"};

class SectorIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MiniDataset m;
    m.keys = kKeys;
    m.stdCodes = {{"0121", 2}, {"0121", 3}, {"0207", 8}, {"0207", 9}, {"01224", 0}, {"01224", 1},
                  {"028", 4}};
    m.stdBlockSize = 2;  // several directory blocks
    resetEngine(m.writeTo(dir_));
    ASSERT_EQ(Startup(), 0);
    ctx_ = tMem->current;
  }
  void TearDown() override { resetEngine(""); }

  std::vector<int> candidates() const {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(kKeys.size()); i++)
      if (ctx_->search->candidateBitmap[i / 8] & (1 << (i % 8))) out.push_back(i);
    return out;
  }

  TempDir dir_;
  LookupContext *ctx_ = nullptr;
};

TEST_F(SectorIndexTest, ByKey) {
  for (size_t i = 0; i < kKeys.size(); i++) {
    ASSERT_EQ(GetSectorIndex(kKeys[i].c_str(), ctx_), 1) << kKeys[i];
    EXPECT_EQ(ctx_->currentSectorNumber, static_cast<int>(i));
    EXPECT_EQ(std::string(ctx_->sectorKey, 6), kKeys[i]);
    EXPECT_EQ(ctx_->sectorOffset, 100 * i);
  }
  for (const char *missing : {"AA00 0", "N 01 1", "ZZ99 9", "SW01A3"}) {
    ctx_->currentSectorNumber = 5;
    EXPECT_EQ(GetSectorIndex(missing, ctx_), 0) << missing;
    EXPECT_EQ(ctx_->currentSectorNumber, 0);
    EXPECT_EQ(ctx_->sectorKey[0], '\0');
  }
}

TEST_F(SectorIndexTest, ByNumberIsCached) {
  EXPECT_EQ(GetSectorIndexRec(3, ctx_), 1);
  EXPECT_EQ(std::string(ctx_->sectorKey, 6), "B 01 2");
  std::memcpy(ctx_->sectorKey, "XXXXXX", 6);
  EXPECT_EQ(GetSectorIndexRec(3, ctx_), 1);
  EXPECT_EQ(std::string(ctx_->sectorKey, 6), "XXXXXX") << "entry 3 was cached";
  EXPECT_EQ(GetSectorIndexRec(99, ctx_), 1) << "out of range is ignored";
  EXPECT_EQ(std::string(ctx_->sectorKey, 6), "XXXXXX");
}

TEST_F(SectorIndexTest, PostcodeRanges) {
  struct Row {
    const char *from, *to;
    long result;
    std::vector<int> sectors;
    const char *fromInward, *toInward;
  } rows[] = {
      {"N1", "N1", 0, {4, 5, 6}, "0AA", "9ZZ"},
      {"N1 2AB", "N1 9ZZ", 0, {5, 6}, "2AB", "9ZZ"},
      {"N1 1AA", "N1 8ZZ", 0, {5}, "0AA", "9ZZ"},   // a to key between two keys ends at the lower
      // An end whose sector is missing bounds no postcode of the sector
      // found in its place: B1 2 lies wholly inside B1 1AA .. B2 0AA, and
      // B1 1 wholly after AB10 9ZZ.
      {"B1 1AA", "B2 0AA", 0, {2, 3}, "1AA", "9ZZ"},
      {"AB10 9ZZ", "B1 1AA", 0, {2}, "0AA", "1AA"},
      {"B1 2AA", "N1 0ZZ", 0, {3, 4}, "2AA", "0ZZ"}, // a to key equal to a key ends there
      {"AB10", "SW1A 2AA", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "0AA", "2AA"},
      {"N1 9AA", "N1 2AA", -2, {}, "", ""},         // from after to
      {"ZE1 1AA", "ZE9 9ZZ", -2, {}, "", ""},       // beyond the last sector
      {"N1", "", -1, {}, "", ""},                   // only one end
      {"N1", "NOTAPC", -1, {}, "", ""},
  };
  for (const Row &r : rows) {
    char range[16];
    std::memset(range, ' ', 16);
    std::memcpy(range, r.from, std::strlen(r.from));
    std::memcpy(range + 8, r.to, std::strlen(r.to));
    EXPECT_EQ(GetSectorRange(range, ctx_), r.result) << r.from << "-" << r.to;
    if (r.result != 0) continue;
    EXPECT_EQ(candidates(), r.sectors) << r.from << "-" << r.to;
    EXPECT_EQ(ctx_->search->firstSector, r.sectors.front());
    EXPECT_EQ(ctx_->search->lastSector, r.sectors.back());
    EXPECT_EQ(ctx_->search->sectorCursor, r.sectors.front());
    EXPECT_STREQ(ctx_->search->fromInward, r.fromInward);
    EXPECT_STREQ(ctx_->search->toInward, r.toInward);
  }
  char blank[16];
  std::memset(blank, ' ', 16);
  EXPECT_EQ(GetSectorRange(blank, ctx_), 0);
  for (uint32_t b = 0; b < ctx_->bitmapSize; b++) EXPECT_EQ(ctx_->search->candidateBitmap[b], 0xff);
  EXPECT_EQ(ctx_->search->firstSector, -1);
  EXPECT_EQ(ctx_->search->lastSector, -1);
}

TEST_F(SectorIndexTest, DiallingCodes) {
  struct Row {
    const char *code;
    int result;
    std::vector<int> sectors;  // candidates afterwards, from all sectors
  } rows[] = {
      {"0121", 1, {2, 3}},
      {"0121    ", 1, {2, 3}},
      {"01224", 1, {0, 1}},  // the first code of a directory block
      {"0207", 1, {8, 9}},
      {"028", 1, {4}},
      {"0161", 0, {}},       // carried by no sector: the candidates are emptied
      {"121", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"0", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Row &r : rows) {
    std::memset(ctx_->search->candidateBitmap, 0xff, ctx_->bitmapSize);
    EXPECT_EQ(getSTDCode(r.code, ctx_), r.result) << r.code;
    EXPECT_EQ(candidates(), r.sectors) << r.code;
  }
  // Narrowing keeps only sectors that were candidates already.
  std::memset(ctx_->search->candidateBitmap, 0, ctx_->bitmapSize);
  ctx_->search->candidateBitmap[0] = 1 << 3;
  EXPECT_EQ(getSTDCode("0121", ctx_), 1);
  EXPECT_EQ(candidates(), std::vector<int>({3}));
}

TEST(SectorIndexLarge, CoarseStepFindsEveryKey) {
  TempDir dir;
  MiniDataset m;
  for (int area = 0; area < 26; area++)
    for (int d = 10; d < 50; d++) {
      char k[8];
      std::snprintf(k, sizeof k, "%c%c%02d %d", 'A' + area, 'A' + (d % 26), d, d % 10);
      m.keys.push_back(k);
    }
  std::sort(m.keys.begin(), m.keys.end());
  m.keys.erase(std::unique(m.keys.begin(), m.keys.end()), m.keys.end());
  resetEngine(m.writeTo(dir));
  ASSERT_EQ(Startup(), 0);
  LookupContext *ctx = tMem->current;
  for (size_t i = 0; i < m.keys.size(); i++) {
    ASSERT_EQ(GetSectorIndex(m.keys[i].c_str(), ctx), 1) << m.keys[i];
    ASSERT_EQ(ctx->currentSectorNumber, static_cast<int>(i));
  }
  EXPECT_EQ(GetSectorIndex("~~~~~~", ctx), 0);
  resetEngine("");
}

// S0 records naming a sector beyond the index are ignored, not set.
TEST(SectorIndexCorrupt, DiallingCodeSectorOutOfRange) {
  TempDir dir;
  MiniDataset m;
  m.keys = {"AB10 1", "AB10 2"};
  m.stdCodes = {{"0121", 1}, {"0121", 40000}};
  resetEngine(m.writeTo(dir));
  ASSERT_EQ(Startup(), 0);
  LookupContext *ctx = tMem->current;
  std::memset(ctx->search->candidateBitmap, 0xff, ctx->bitmapSize);
  EXPECT_EQ(getSTDCode("0121", ctx), 1);
  EXPECT_EQ(ctx->search->candidateBitmap[0] & 0x03, 0x02);
  resetEngine("");
}

}  // namespace
