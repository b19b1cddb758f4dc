// Searches on damaged index and triples files: every call answers with one
// of its result codes and the walk of GetMatch ends; nothing reads outside
// what was read from the files (run under the sanitizers).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine_state.h"
#include "search_dataset.h"
#include "search_sample.h"
#include "records.h"
#include "tarvix.h"
#include "temp_dir.h"

namespace {

// Replaces the file with exactly the given bytes, dropping any older content.
void writeFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes v as four little-endian bytes at b[at] to b[at+3]. at+4 must not exceed b.size(), since
// operator[] does no bounds check.
void putLE32(std::string &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Runs a fixed set of searches and steps each to its end; every result
// must be one of the codes its call can give.
void runSearches(const std::string &what) {
  SCOPED_TRACE(what);
  // Each search record is paired with the flags passed to InitiateSearch.
  const std::vector<std::pair<std::string, unsigned long>> searches = {
      {searchRecord({{SRCH_TOWN_OFF, "OXFORD"}, {SRCH_STREET_OFF, "HIGH ST"}}), 0},
      {searchRecord({{SRCH_BUILDING_OFF, "ROSE COTTAGE"}, {SRCH_ORG_OFF, "$AKME"}}), 0},
      {searchRecord({{SRCH_DEPLOC_OFF, "CARFAX"}, {SRCH_COUNTY_OFF, "OXON"}}), 2},
      {searchRecord({{SRCH_ORG_OFF, "MILL"}, {SRCH_TOWN_OFF, "HIGH"}}), 1},
      {searchRecord({{SRCH_STREET_OFF, "*LANE"}, {SRCH_BUILDING_OFF, "+COTTAGE"}}), 0},
      {searchRecord({{SRCH_STDCODE_OFF, "01865"}, {SRCH_GRIDE_OFF, "45100"},
                     {SRCH_GRIDN_OFF, "20600"}, {SRCH_DISTANCE_OFF, "5"}}), 3},
  };
  for (const auto &s : searches) {
    std::string rec = s.first;
    const long r = InitiateSearch(&rec[0], s.second);
    // Any code from -5 to 8 passes, except -3.
    EXPECT_TRUE(r >= -5 && r <= 8 && r != -3) << r;
    const std::vector<std::string> matches = collectMatches(0, 200);
    // Only a last entry of "..." fails this check, so an empty list passes.
    EXPECT_TRUE(matches.empty() || matches.back() != "...");
  }
  for (const char *line : {"HIGH STREET, OXFORD", "MILL, OX1 1AB", "20000005", "ROSE, 01865"}) {
    // The free text sits at the start of 256 NUL bytes, so whatever the engine writes over the
    // start of the buffer stays inside it.
    std::string text(256, '\0');
    text.replace(0, std::string(line).size(), line);
    const long r = InitiateSearch(&text[0], 4);
    EXPECT_TRUE(r >= -5 && r <= 8 && r != -3) << line << ": " << r;
    const std::vector<std::string> matches = collectMatches(0, 200);
    EXPECT_TRUE(matches.empty() || matches.back() != "...");
  }
  for (const char *word : {"OXFORD", "ROSE", "$SMITH", "MILL LANE"}) {
    const long r = WhatIs(word);
    // WhatIs passes with any non-negative answer or with -4.
    EXPECT_TRUE(r >= 0 || r == -4) << word << ": " << r;
  }
}

class SearchCorruptIndex : public ::testing::Test {
 protected:
  // The dataset is built once per test. The unspoiled bytes of both files and the index's section
  // layout are kept, so check can spoil copies of them.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(buildSearchDataset(searchSampleSource(), dir_.path(), SearchDatasetOptions(), &error))
        << error;
    index_ = readFile(dir_.file("tarvixi.kvo"));
    triples_ = readFile(dir_.file("tarvixo.kvo"));
    ASSERT_TRUE(indexLayout(index_, &layout_));
  }
  // Leaves the engine without a data directory, so later tests do not open the damaged files.
  void TearDown() override { resetEngine(""); }

  // Writes a changed index file (and triples file) and runs the searches.
  void check(const std::string &what, const std::function<void(std::string &)> &spoilIndex,
             const std::function<void(std::string &)> &spoilTriples = nullptr) {
    // Works on copies, so each check starts from the unspoiled files and damage never builds up
    // across calls.
    std::string index = index_, triples = triples_;
    if (spoilIndex) spoilIndex(index);
    if (spoilTriples) spoilTriples(triples);
    writeFile(dir_.file("tarvixi.kvo"), index);
    writeFile(dir_.file("tarvixo.kvo"), triples);
    // Reopening the directory makes the engine read the rewritten files before the searches run.
    resetEngine(dir_.path());
    runSearches(what);
  }

  TempDir dir_;
  std::string index_, triples_;
  IndexLayout layout_;
};

TEST_F(SearchCorruptIndex, SectionsFilledWithOnes) {
  // Overwrites the whole of each listed section in turn, with a separate run of the searches for
  // each section.
  for (int section : {4, 5, 6, 8, 9, 10}) {
    check("section " + std::to_string(section) + " all 0xFF", [&](std::string &b) {
      for (size_t i = 0; i < layout_.length[section]; i++) b[layout_.offset[section] + i] = '\xff';
    });
  }
}

TEST_F(SearchCorruptIndex, SectionsFilledWithZeros) {
  for (int section : {4, 5, 6, 8, 9, 10}) {
    check("section " + std::to_string(section) + " all zero", [&](std::string &b) {
      for (size_t i = 0; i < layout_.length[section]; i++) b[layout_.offset[section] + i] = '\0';
    });
  }
}

TEST_F(SearchCorruptIndex, OffsetsPastTheirSections) {
  // Each loop below steps over fixed-size entries of one section and overwrites the u32 at a set
  // offset in each. It stops before any entry that would run past the section's end.
  check("key offsets into S4 past its end", [&](std::string &b) {
    for (size_t at = layout_.offset[5]; at + 9 <= layout_.offset[5] + layout_.length[5]; at += 9)
      putLE32(b, at + 5, 0xFFFFFFF0u);
  });
  check("word prefixes past S8", [&](std::string &b) {
    for (size_t at = layout_.offset[9]; at + 8 <= layout_.offset[9] + layout_.length[9]; at += 8)
      putLE32(b, at + 4, 0x7FFFFFFFu);
  });
  check("key directory past S5", [&](std::string &b) {
    for (size_t at = layout_.offset[6]; at + 7 <= layout_.offset[6] + layout_.length[6]; at += 7)
      putLE32(b, at + 3, 0x80000000u);
  });
  check("sector numbers past the index", [&](std::string &b) {
    // After the first 4 bytes of section 4, the second byte of each 2-byte value gets its low
    // seven bits set.
    for (size_t at = layout_.offset[4] + 4; at + 4 <= layout_.offset[4] + layout_.length[4]; at += 2)
      b[at + 1] = static_cast<char>(b[at + 1] | 0x7F);
  });
}

TEST_F(SearchCorruptIndex, RandomBytes) {
  // A fixed seed makes every run spoil the same bytes.
  std::mt19937 random(20241214);
  for (int round = 0; round < 25; round++) {
    check("random round " + std::to_string(round), [&](std::string &b) {
      const size_t from = layout_.offset[4];
      // Positions are drawn from the start of section 4 to the end of section 10.
      const size_t to = layout_.offset[10] + layout_.length[10];
      for (int k = 0; k < 12; k++)
        b[from + random() % (to - from)] = static_cast<char>(random() & 0xFF);
    });
  }
}

TEST_F(SearchCorruptIndex, DamagedTriplesFile) {
  // Only the triples file is spoiled here; the index is written back as it was built.
  check("class count huge", nullptr, [](std::string &t) { putLE32(t, 0, 0xFFFFFFFFu); });
  check("item offsets huge", nullptr, [](std::string &t) {
    // The first class's item table follows its u32 n and trigram table.
    for (size_t at = 4 + 4 + 35156; at + 4 <= t.size() && at < 4 + 4 + 35156 + 40; at += 4)
      putLE32(t, at, 0x7FFFFFF0u);
  });
  // Keeps only the first half of the file.
  check("truncated", nullptr, [](std::string &t) { t.resize(t.size() / 2); });
  std::mt19937 random(7);
  check("random bytes in the data", nullptr, [&](std::string &t) {
    // 200 random bytes land within the last 2000 bytes of the file, which must therefore hold at
    // least 2000 bytes.
    for (int k = 0; k < 200; k++) t[t.size() - 1 - random() % 2000] = static_cast<char>(random());
  });
}

}  // namespace
