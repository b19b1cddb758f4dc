// Word and phonetic index: word ranges by prefix, key ranges, candidate
// sectors of a clause, postcodes of a clause within a sector; on sections
// written by hand from the format's tables and on sections from the
// writer with its choices varied; corrupt and truncated sections.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine_state.h"
#include "entry_step.h"
#include "file_slots.h"
#include "indexed_dataset.h"
#include "sector_decoder.h"
#include "tarvix.h"
#include "temp_dir.h"
#include "word_index.h"
#include "word_index_writer.h"

namespace {

std::string u16(unsigned v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string u32(uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); }
// An S4 entry: u16 type << 11 | extra words << 9 | item; u16 last << 15 | sector.
std::string entry(unsigned type, unsigned extra, unsigned item, bool last, unsigned sector) {
  return u16(type << 11 | extra << 9 | item) + u16((last ? 0x8000u : 0u) | sector);
}
std::string nul(size_t n) { return std::string(n, '\0'); }

// The index sections of the hand-written dataset.
struct HandIndex {
  std::string s4, s5, s6, s8, s9, s10;
  std::map<std::string, uint32_t> keyStart;  // S4 offset of each key's first group
};

HandIndex handIndex() {
  HandIndex h;
  // S8, one word a line: offset, word number, word.
  h.s8 =
      " 10TH\n"      //   0  #0     blank-led: a word that begins with a digit
      "ABBEY\n"      //   6  #96
      "5FIELD\n"     //  12  #97    ABBEYFIELD
      "ACORN\n"      //  19  #304
      "BEECH\n"      //  25  #400
      "CEDAR\n"      //  31  #496
      "ELM\n"        //  37  #592
      "FLAT\n"       //  41  #656
      "4+1\n"        //  46  #657   FLAT1: '+' before a rest that begins with a digit
      "GRANGE\n"     //  50  #800
      "HAWTHORN\n"   //  57  #912
      "HAZEL\n"      //  66  #1056
      "HIGH\n"       //  72  #1152
      "4BURY\n"      //  77  #1153  HIGHBURY
      "4CLIFFE\n"    //  83  #1154  HIGHCLIFFE
      "4ERS\n"       //  91  #1155  HIGHERS
      "HIGHFIELD\n"  //  96  #1536  a second block of HIGH words
      "4LAND\n"      // 106  #1537  HIGHLAND
      "8S\n"         // 112  #1538  HIGHLANDS
      "SMITH\n"      // 115  #1840
      "SMYTHE\n";    // 121  #1936
  // S9: the first four characters of each block's words, S8 offset.
  h.s9 = "10TH" + u32(0) + "ABBE" + u32(6) + "ACOR" + u32(19) + "BEEC" + u32(25) + "CEDA" +
         u32(31) + "ELM" + nul(1) + u32(37) + "FLAT" + u32(41) + "GRAN" + u32(50) + "HAWT" +
         u32(57) + "HAZE" + u32(66) + "HIGH" + u32(72) + "HIGH" + u32(96) + "SMIT" + u32(115) +
         "SMYT" + u32(121);
  // S10: character, unused byte, S9 offset.
  for (auto l : std::vector<std::pair<char, uint32_t>>{
           {'1', 0}, {'A', 8}, {'B', 24}, {'C', 32}, {'E', 40}, {'F', 48}, {'G', 56}, {'H', 64},
           {'S', 96}})
    h.s10 += std::string(1, l.first) + nul(1) + u32(l.second);

  // S4: groups {word number, entries}, in key order.  Sectors: 0 AB1 1,
  // 1 AB1 2, 2 AB1 3, 3 AB1 4.
  auto key = [&h](const char *k) { h.keyStart[k] = static_cast<uint32_t>(h.s4.size()); };
  key("AB");
  h.s4 += u32(96) + entry(3, 1, 1, false, 0) + u16(1 | 2 << 8)  // ABBEY ROAD, postcodes 2-3
          + entry(3, 1, 0, true, 1) + u16(0 | 1 << 8);          // ABBEY ROAD, postcodes 0-1
  h.s4 += u32(97) + entry(0, 0, 5, true, 2);
  key("AKRN");
  h.s4 += u32(304) + entry(1, 0, 7, false, 0) + entry(2, 0, 9, true, 3);
  key("HFLT");
  h.s4 += u32(1536) + entry(7, 0, 0, true, 2);
  key("HK");
  h.s4 += u32(1152) + entry(3, 0, 0, true, 0);  // HIGH STREET, no range word
  key("HLNT");
  h.s4 += u32(1537) + entry(5, 0, 0, false, 0) + entry(8, 0, 0, true, 3);
  key("HLNTS");
  h.s4 += u32(1538) + entry(0, 3, 3, false, 1) + u16(0xAAAA) + u16(0xAAAA) + u16(0xAAAA) +
          entry(6, 0, 0, false, 0) + entry(5, 0, 0, true, 1);
  key("HLNX");
  h.s4 += u32(1154) + entry(2, 0, 4, true, 0);
  key("SM0");
  h.s4 += u32(1840) + entry(0, 0, 1, true, 0);
  h.s4 += u32(1936) + entry(0, 0, 2, false, 0) + entry(9, 0, 0, true, 2);
  h.s4 += u32(1840) + entry(4, 1, 0, true, 3) + u16(0 | 2 << 8);  // SMITH STREET, postcodes 0-3
  key("T0");
  h.s4 += u32(0) + entry(10, 0, 0, false, 1) + entry(31, 0, 0, true, 2);

  // S5: key characters 4-8 (NUL-padded), S4 offset; S6: 3 characters, S5 offset.
  const std::vector<std::string> keys = {"AB", "AKRN", "HFLT", "HK", "HLNT", "HLNTS", "HLNX",
                                         "SM0", "T0"};
  std::string lastDir;
  for (const std::string &k : keys) {
    std::string dir = k.substr(0, 3);
    dir.resize(3, '\0');
    if (dir != lastDir) h.s6 += dir + u32(static_cast<uint32_t>(h.s5.size()));
    lastDir = dir;
    std::string rest = k.size() > 3 ? k.substr(3) : "";
    rest.resize(5, '\0');
    h.s5 += rest + u32(h.keyStart[k]);
  }
  return h;
}

tvxw::SectorDatasetDesc handSectors() {
  tvxw::SectorDatasetDesc d;
  d.sectors = {
      indexedSector("AB1 1", {0, 0, 1, 1, 2, 2}, {0, 0, 0, 1, 1, 1},
                    {"HIGH STREET", "ABBEY ROAD", "MILL LANE"}, {"HIGHLAND", "NEWTON"},
                    {"", "HIGHLANDS"}),
      indexedSector("AB1 2", {0, 0, 1, 1}, {0, 1, 1, 0}, {"ABBEY ROAD", "HIGH STREET"},
                    {"OLD TOWN", "HIGHLANDS"}, {}),
      indexedSector("AB1 3", {0, 0, 0}, {0, 0, 0}, {"SMITH STREET"}, {"ELMTON"}, {}),
      indexedSector("AB1 4", {0, 0, 0}, {0, 0, 0}, {"SMITH STREET"}, {"ELMTON"}, {})};
  return d;
}

tvxw::IndexFileContents sectionsOf(const HandIndex &h) {
  tvxw::IndexFileContents c;
  c.section[4] = h.s4;
  c.section[5] = h.s5;
  c.section[6] = h.s6;
  c.section[8] = h.s8;
  c.section[9] = h.s9;
  c.section[10] = h.s10;
  return c;
}

// A context on a written dataset, with the two steps of a search: the
// sectors of a clause and its postcodes in one sector.
class IndexFixture : public ::testing::Test {
 protected:
  void TearDown() override { resetEngine(""); }

  void open(const tvxw::SectorDatasetDesc &desc, const tvxw::IndexFileContents &sections,
            const std::string &name = "set") {
    folder_ = dir_.file(name);
    std::string error;
    ASSERT_EQ(mkdir(folder_.c_str(), 0755), 0);
    ASSERT_TRUE(writeIndexedDataset(folder_, desc, sections, "", &error)) << error;
    resetEngine(folder_);
    ASSERT_EQ(Startup(), 0);
    ctx_ = tMem->current;
    ASSERT_NE(ctx_, nullptr);
    sectors_ = ctx_->index->sectorCount;
  }

  // The clause's sectors as the search's evaluation finds them: its ranges,
  // then each group of its index-data range, groups of words outside its
  // word range skipped (not for a phonetic clause).  -1 alone when no key
  // (or, for a text, no word) is found.
  std::vector<int> sectorsOf(SearchContext &c) {
    std::memset(ctx_->sectorBitmap, 0, ctx_->bitmapSize);
    if (!LookupMetaphones(&c, ctx_)) return {-1};
    int32_t word;
    while (tvx::readGroupWord(&c, ctx_, &word)) {
      if (!c.phonetic && (word < c.wordFirst || word > c.wordLast)) {
        if (!SkipToNextIndexData(&c, ctx_)) break;
      } else {
        GetIndexSectors(&c, ctx_->sectorBitmap, ctx_);
      }
    }
    return bitsSet(ctx_->sectorBitmap, sectors_);
  }

  // The clause's postcodes in one sector, every postcode still open.
  std::vector<int> postcodesOf(SearchContext &c, int sector, int *result = nullptr) {
    ctx_->search->sectorCursor = static_cast<int16_t>(sector);
    ctx_->currentSectorNumber = static_cast<int16_t>(sector);
    std::memset(ctx_->search->sectorMask, 0xFF, sizeof ctx_->search->sectorMask);
    std::memset(ctx_->groupMask, 0, sizeof ctx_->groupMask);
    const int r = LookupPostcodes(&c, ctx_);
    if (result) *result = r;
    return bitsSet(ctx_->groupMask, TVX_POSTCODE_BITS);
  }

  long indexPosition() { return fileTell(SLOT_INDEX, 0, ctx_); }
  long s4() const { return static_cast<long>(ctx_->index->sectionOffset[4]); }

  TempDir dir_;
  std::string folder_;
  LookupContext *ctx_ = nullptr;
  size_t sectors_ = 0;
};

// A clause with the given phonetic keys in place of its own.
SearchContext keyedClause(const std::string &text, const std::vector<std::string> &keys,
                          uint64_t mask) {
  SearchContext c = plainClause(text, mask);
  std::memset(c.metaphones, 0, sizeof c.metaphones);
  for (size_t i = 0; i < keys.size() && i < TVX_METAPHONE_KEYS; i++)
    std::strncpy(c.metaphones[i], keys[i].c_str(), 8);
  return c;
}

std::vector<int> all400() {
  std::vector<int> v;
  for (int i = 0; i < 400; i++) v.push_back(i);
  return v;
}

class HandIndexTest : public IndexFixture {
 protected:
  void SetUp() override {
    hand_ = handIndex();
    ASSERT_NO_FATAL_FAILURE(open(handSectors(), sectionsOf(hand_)));
  }
  HandIndex hand_;
};

TEST_F(HandIndexTest, WordRangesByPrefix) {
  struct Row {
    const char *text;
    int result;
    int32_t first, last;
  } rows[] = {
      {"HIGH", 1, 1152, 1538},     // both HIGH blocks
      {"HIGHL", 1, 1537, 1538},    // longer than a prefix: from the first HIGH block on
      {"HIGHLANDS", 1, 1538, 1538},
      {"HIGHE", 1, 1155, 1155},
      {"HI", 1, 1152, 1538},       // shorter than a prefix: over its own length
      {"H", 1, 912, 1538},
      {"ABBEY", 1, 96, 97},
      {"ABBEYF", 1, 97, 97},
      {"A", 1, 96, 304},
      {"FLAT1", 1, 657, 657},
      {"FLAT", 1, 656, 657},
      {"ELM", 1, 592, 592},        // a prefix padded with NUL
      {"SMY", 1, 1936, 1936},
      {"S", 1, 1840, 1936},
      {"10", 1, 0, 0},             // the list's first word, number 0, is found
      {"10TH", 1, 0, 0},
      {"HZ", 0, TVX_NO_WORD, 0},
      {"ACORNS", 0, TVX_NO_WORD, 0},
      {"HIGHFIELDS", 0, TVX_NO_WORD, 0},
      {"Q", 0, TVX_NO_WORD, 0},    // no letter entry
      {"", 0, TVX_NO_WORD, 0},
  };
  for (const Row &r : rows) {
    SearchContext c = plainClause(r.text, 0x7FF);
    EXPECT_EQ(GetDataStartEnd(&c, ctx_), r.result) << r.text;
    EXPECT_EQ(c.wordFirst, r.first) << r.text;
    EXPECT_EQ(c.wordLast, r.last) << r.text;
  }
}

TEST_F(HandIndexTest, KeyRanges) {
  const long s4Length = static_cast<long>(hand_.s4.size());
  struct Row {
    const char *key;
    int result;
    const char *from, *to;  // keys whose first group starts / ends the range; "" = end of S4
  } rows[] = {
      {"AB", 1, "AB", "AKRN"},
      {"A", 1, "AB", "HFLT"},        // two directory entries
      {"AKRN", 1, "AKRN", "HFLT"},
      {"HK", 1, "HK", "HLNT"},       // block read to its end: the next block's first key
      {"HLNT", 1, "HLNT", "HLNX"},   // HLNX stops the block
      {"HLNTS", 1, "HLNTS", "HLNX"},
      {"HLN", 1, "HLNT", "SM0"},
      {"H", 1, "HFLT", "SM0"},
      {"SM0", 1, "SM0", ""},         // the entry after it is the directory's last: to the end of S4
      {"T0", 1, "T0", ""},           // no entry after it
      {"T", 1, "T0", ""},
      {"HFLTX", 0, nullptr, nullptr},
      {"HLNA", 0, nullptr, nullptr},
      {"AA", 0, nullptr, nullptr},
      {"X", 0, nullptr, nullptr},
  };
  for (const Row &r : rows) {
    int32_t start = -1, end = -1;
    ASSERT_EQ(LookupMetaphone(r.key, &start, &end, ctx_), r.result) << r.key;
    if (!r.result) {
      EXPECT_EQ(start, -1) << r.key;
      EXPECT_EQ(end, -1) << r.key;
      continue;
    }
    EXPECT_EQ(start, static_cast<int32_t>(hand_.keyStart[r.from])) << r.key;
    EXPECT_EQ(end, r.to[0] ? static_cast<int32_t>(hand_.keyStart[r.to]) : s4Length) << r.key;
    EXPECT_EQ(ctx_->indexDataPos, start) << r.key;
    EXPECT_EQ(indexPosition(), s4() + start) << r.key;
  }
}

TEST_F(HandIndexTest, ClauseRangesJoinTheirKeys) {
  // Two keys with disjoint ranges: one range from the smaller start to the
  // larger end.
  SearchContext c = keyedClause("HIGHLANDS", {"HLNTS", "AB"}, 0x7FF);
  ASSERT_EQ(LookupMetaphones(&c, ctx_), 1);
  EXPECT_EQ(c.dataStart, static_cast<int32_t>(hand_.keyStart["AB"]));
  EXPECT_EQ(c.dataEnd, static_cast<int32_t>(hand_.keyStart["HLNX"]));
  EXPECT_EQ(c.wordFirst, 1538);
  EXPECT_EQ(c.wordLast, 1538);
  EXPECT_EQ(indexPosition(), s4() + c.dataStart);

  SearchContext phonetic = keyedClause("$ANYTHING", {"HLNT"}, 0x7FF);
  ASSERT_EQ(LookupMetaphones(&phonetic, ctx_), 1) << "the word list is not consulted";
  EXPECT_EQ(phonetic.wordFirst, 0);
  EXPECT_EQ(phonetic.wordLast, TVX_NO_WORD);

  SearchContext noWord = keyedClause("ZEBRA", {"HLNT"}, 0x7FF);
  EXPECT_EQ(LookupMetaphones(&noWord, ctx_), 0);
  SearchContext noKey = keyedClause("ACORN", {"XYZ", "Q"}, 0x7FF);
  EXPECT_EQ(LookupMetaphones(&noKey, ctx_), 0);
  EXPECT_EQ(noKey.dataStart, TVX_NO_WORD);
  EXPECT_EQ(noKey.dataEnd, -1);
  SearchContext noKeys = keyedClause("ACORN", {}, 0x7FF);
  EXPECT_EQ(LookupMetaphones(&noKeys, ctx_), 0);
}

TEST_F(HandIndexTest, CandidateSectors) {
  struct Row {
    const char *text;
    std::vector<std::string> keys;
    uint64_t mask;
    std::vector<int> sectors;
    uint64_t typesFound;
  } rows[] = {
      {"HIGHLAND", {"HLNT"}, 0x7FF, {0, 1, 3}, 0x161},
      {"HIGHLANDS", {"HLNT"}, 0x7FF, {0, 1}, 0x61},    // HIGHLAND's group skipped
      {"HIGHLAND", {"HLNT"}, 0x020, {0, 1}, 0x20},     // dependent localities only
      {"$HIGHLAND", {"HLNT"}, 0x7FF, {0, 1, 3}, 0x161},
      {"SMITH", {"SM0"}, 0x7FF, {0, 3}, 0x11},         // SMYTHE between SMITH's groups
      {"$SMITH", {"SM0"}, 0x7FF, {0, 1, 2, 3}, 0x611}, // ... and the groups to the end of S4
      {"ABBEY", {"AB", "HK"}, 0x7FF, {0, 1, 2}, 0x9},  // the groups between the keys filtered
      {"ABBEY", {"AB"}, 0x001, {2}, 0x1},
      {"10TH", {"T0"}, 0x7FF, {1}, 0x400},             // word 0; type 31 is no type of the mask
      {"ACORN", {"AKRN"}, 0x7FF, {0, 3}, 0x6},
      {"ZEBRA", {"SBR"}, 0x7FF, {-1}, 0},
  };
  for (const Row &r : rows) {
    SearchContext c = keyedClause(r.text, r.keys, r.mask);
    EXPECT_EQ(sectorsOf(c), r.sectors) << r.text;
    EXPECT_EQ(c.typesFound, r.typesFound) << r.text;
    if (r.sectors != std::vector<int>{-1}) {
      EXPECT_EQ(indexPosition(), s4() + ctx_->indexDataPos) << r.text << ": file and position in step";
    }
  }
}

TEST_F(HandIndexTest, SkipStepsOverTheRestOfAGroup) {
  SearchContext c = keyedClause("X", {}, 0x7FF);
  c.dataEnd = static_cast<int32_t>(hand_.s4.size());
  const uint32_t group = hand_.keyStart["HLNTS"];
  struct Row {
    int64_t end;
    int result;
    int64_t position;
  } rows[] = {
      {static_cast<int64_t>(hand_.s4.size()), 1, hand_.keyStart["HLNX"]},  // last entry passed
      {group + 8, 0, group + 14},                                          // end reached first
      {group + 4, 0, group + 4},
  };
  for (const Row &r : rows) {
    c.dataEnd = static_cast<int32_t>(r.end);
    ASSERT_EQ(fileSeek(SLOT_INDEX, s4() + group + 4, 0, 0, ctx_), 1);
    ctx_->indexDataPos = group + 4;
    EXPECT_EQ(SkipToNextIndexData(&c, ctx_), r.result) << r.end;
    EXPECT_EQ(ctx_->indexDataPos, r.position) << r.end;
    EXPECT_EQ(indexPosition(), s4() + r.position) << r.end;
  }
}

TEST_F(HandIndexTest, PostcodesInASector) {
  struct Row {
    const char *text;
    std::vector<std::string> keys;
    uint64_t mask;
    int sector;
    std::vector<int> postcodes;
  } rows[] = {
      // Localities through the sector's lists: HIGHLAND in deploc, HIGHLANDS
      // in dbldeploc (entry 1).
      {"HIGHLAND", {"HLNT"}, 0x7FF, 0, {0, 1, 2, 3, 4, 5}},
      {"HIGHLANDS", {"HLNT"}, 0x7FF, 0, {3, 4, 5}},
      {"HIGHLAND", {"HLNT"}, 0x7FF, 1, {1, 2, 3}},  // an organisation and deploc entry 1
      {"HIGHLAND", {"HLNT"}, 0x7FF, 3, all400()},   // a county: the whole sector
      {"HIGHLAND", {"HLNT"}, 0x7FF, 2, {}},
      {"HIGHLAND", {"HLNT"}, 0x020, 3, {}},         // the county is not among the types found
      {"$HIGHLAND", {"HLNT"}, 0x020, 0, {0, 1, 2, 3, 4, 5}},  // every locality entry
      // Streets by street index.
      {"ABBEY", {"AB"}, 0x7FF, 0, {2, 3}},
      {"ABBEY", {"AB"}, 0x7FF, 1, {0, 1}},
      {"ABBEY", {"AB"}, 0x7FF, 2, {5}},
      {"HIGH", {"HK"}, 0x018, 0, {0, 1}},           // no range word: the sector is read
      {"$SMITH", {"SM0"}, 0x7FF, 0, {1, 2}},
      {"$SMITH", {"SM0"}, 0x7FF, 2, all400()},
      {"$SMITH", {"SM0"}, 0x7FF, 3, {0, 1, 2}},
      {"SMITH", {"SM0"}, 0x7FF, 0, {1}},            // SMYTHE's group skipped
      {"ACORN", {"AKRN"}, 0x7FF, 0, {7}},
      {"ACORN", {"AKRN"}, 0x7FF, 3, {9}},
      {"10TH", {"T0"}, 0x7FF, 1, all400()},
      {"10TH", {"T0"}, 0x7FF, 2, {}},
  };
  for (const Row &r : rows) {
    SearchContext c = keyedClause(r.text, r.keys, r.mask);
    ASSERT_NE(sectorsOf(c), std::vector<int>{-1}) << r.text;
    int result = -1;
    EXPECT_EQ(postcodesOf(c, r.sector, &result), r.postcodes) << r.text << " in sector " << r.sector;
    EXPECT_EQ(result, r.postcodes.empty() ? 0 : 1) << r.text << " in sector " << r.sector;
    EXPECT_EQ(indexPosition(), s4() + ctx_->indexDataPos) << r.text << " in sector " << r.sector;
  }
}

TEST_F(HandIndexTest, AStreetWhosePostcodesAreExcludedDoesNotLoadTheSector) {
  SearchContext c = keyedClause("ABBEY", {"AB"}, 0x018);
  ASSERT_EQ(sectorsOf(c), (std::vector<int>{0, 1}));
  ASSERT_EQ(ctx_->cachedSector, -1);
  ctx_->search->sectorCursor = 0;
  ctx_->currentSectorNumber = 0;
  std::memset(ctx_->search->sectorMask, 0xFF, sizeof ctx_->search->sectorMask);
  ctx_->search->sectorMask[0] = 0xF3;  // postcodes 2 and 3 excluded already
  std::memset(ctx_->groupMask, 0, sizeof ctx_->groupMask);
  EXPECT_EQ(LookupPostcodes(&c, ctx_), 0);
  EXPECT_EQ(bitsSet(ctx_->groupMask, 400), std::vector<int>{});
  EXPECT_EQ(ctx_->cachedSector, -1) << "the sector was read";

  ctx_->search->sectorMask[0] = 0x08;  // postcode 3 still open
  EXPECT_EQ(LookupPostcodes(&c, ctx_), 1);
  EXPECT_EQ(bitsSet(ctx_->groupMask, 400), (std::vector<int>{2, 3}));
  EXPECT_NE(ctx_->cachedSector, -1);
}

TEST_F(HandIndexTest, LocalityEntriesMatchFromTheirStart) {
  // GetPostcodeMatches on a list of the loaded sector directly.
  SearchContext street = keyedClause("ABBEY", {"AB"}, 0x18);
  sectorsOf(street);
  ASSERT_EQ(postcodesOf(street, 1), (std::vector<int>{0, 1})) << "sector 1 is read";
  ASSERT_NE(ctx_->sector, nullptr);
  PcContext *deploc = &ctx_->sector->valueLists[PC_DEPLOC];
  struct Row {
    const char *text;
    std::vector<int> postcodes;
  } rows[] = {
      {"OLDTOWN", {0, 3}},  // blanks removed from the entry
      {"OLD", {0, 3}},
      {"HIGHLANDS", {1, 2}},
      {"TOWN", {}},         // not at the entry's start
      {"$ANY", {0, 1, 2, 3}},
  };
  for (const Row &r : rows) {
    SearchContext c = plainClause(r.text, 0x20);
    std::memset(ctx_->groupMask, 0, sizeof ctx_->groupMask);
    EXPECT_EQ(GetPostcodeMatches(deploc, &c, ctx_), r.postcodes.empty() ? 0 : 1) << r.text;
    EXPECT_EQ(bitsSet(ctx_->groupMask, 400), r.postcodes) << r.text;
  }
}

TEST_F(HandIndexTest, ReadFailuresFindNothing) {
  SearchContext c = keyedClause("HIGHLAND", {"HLNT"}, 0x7FF);
  ASSERT_EQ(sectorsOf(c), (std::vector<int>{0, 1, 3}));
  // The index file is cut inside S4 while the context holds it open.
  ASSERT_EQ(truncate((folder_ + "/tarvixi.kvo").c_str(), s4() + hand_.keyStart["HLNT"] + 6), 0);
  fileClose(SLOT_INDEX, 0, ctx_);
  EXPECT_EQ(postcodesOf(c, 0), std::vector<int>{});
  EXPECT_EQ(sectorsOf(c), std::vector<int>{-1}) << "S5 and S8 are gone";
  int32_t start = -1, end = -1;
  EXPECT_EQ(LookupMetaphone("HLNT", &start, &end, ctx_), 0);
  ctx_->indexDataPos = hand_.keyStart["HLNTS"] + 4;
  c.dataEnd = static_cast<int32_t>(hand_.s4.size());
  EXPECT_EQ(SkipToNextIndexData(&c, ctx_), 0);
  EXPECT_EQ(ctx_->indexDataPos, hand_.keyStart["HLNTS"] + 4) << "a failed read moves nothing";
  EXPECT_EQ(GetIndexSectors(&c, ctx_->sectorBitmap, ctx_), 0);
}

// Corrupt sections: each row spoils the hand-written index, then every
// routine runs over it; none may read outside its section or loop.
TEST_F(IndexFixture, CorruptSectionsFindNothingAndNeverOverrun) {
  struct Row {
    const char *what;
    std::function<void(HandIndex &)> spoil;
    int word;          // GetDataStartEnd of HIGHL
    int key;           // LookupMetaphone of HLNT
  } rows[] = {
      {"prefix offsets past the word list", [](HandIndex &h) {
         for (size_t i = 4; i < h.s9.size(); i += 8) h.s9.replace(i, 4, u32(99999));
       }, 0, 1},
      {"letter offsets past the prefixes", [](HandIndex &h) {
         for (size_t i = 2; i < h.s10.size(); i += 6) h.s10.replace(i, 4, u32(0xFFFFFFF0u));
       }, 0, 1},
      {"word list cut inside a block", [](HandIndex &h) { h.s8.resize(109); }, 1, 1},
      {"word list without line ends", [](HandIndex &h) {
         for (char &ch : h.s8) if (ch == '\n') ch = 'X';
       }, 0, 1},
      {"huge front-coding counts", [](HandIndex &h) {
         h.s8.replace(106, 5, "99999");  // "99999\n" in place of "4LAND"
       }, 0, 1},
      {"a line longer than a line can be", [](HandIndex &h) {
         h.s8.insert(106, std::string(150, '7'));
       }, 0, 1},
      {"key directory past the key table", [](HandIndex &h) {
         for (size_t i = 3; i < h.s6.size(); i += 7) h.s6.replace(i, 4, u32(0x7FFFFFF0));
       }, 1, 0},
      {"key directory out of order", [](HandIndex &h) { h.s6.replace(4 * 7 + 3, 4, u32(70)); }, 1, 0},
      {"keys pointing past the index data", [](HandIndex &h) {
         for (size_t i = 5; i < h.s5.size(); i += 9) h.s5.replace(i, 4, u32(0x7FFFFFF0));
       }, 1, 0},
      {"groups that never end", [](HandIndex &h) {
         for (size_t i = 0; i + 4 <= h.s4.size(); i += 2) h.s4[i + 1] = static_cast<char>(h.s4[i + 1] & 0x7F);
       }, 1, 1},
      {"an entry whose extra words run past S4", [](HandIndex &h) {
         h.s4.resize(h.s4.size() - 4);
         h.s4 += entry(10, 3, 0, false, 2);
       }, 1, 1},
      {"sector numbers and items out of range", [](HandIndex &h) {
         const size_t g = h.keyStart["HLNTS"];
         h.s4.replace(g + 4, 4, entry(0, 3, 450, false, 7000));
         h.s4.replace(g + 14, 4, entry(6, 0, 0, false, 32767));
       }, 1, 1},
      {"empty sections", [](HandIndex &h) { h = HandIndex(); }, 0, 0},
  };
  int n = 0;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    HandIndex h = handIndex();
    r.spoil(h);
    resetEngine("");
    ASSERT_NO_FATAL_FAILURE(open(handSectors(), sectionsOf(h), "corrupt" + std::to_string(n++)));
    SearchContext word = keyedClause("HIGHL", {"HLNT"}, 0x7FF);
    EXPECT_EQ(GetDataStartEnd(&word, ctx_), r.word);
    int32_t start = -1, end = -1;
    EXPECT_EQ(LookupMetaphone("HLNT", &start, &end, ctx_), r.key);
    const std::pair<const char *, const char *> clauses[] = {
        {"HIGHLAND", "HLNT"}, {"$X", "HLNT"}, {"$X", "T0"}, {"$X", "SM0"}, {"$X", "H"}};
    for (const auto &clause : clauses) {
      const char *text = clause.first;
      SearchContext c = keyedClause(text, {clause.second}, 0x7FF);
      const std::vector<int> sectors = sectorsOf(c);
      for (int s : sectors) EXPECT_TRUE(s == -1 || (s >= 0 && s < 4)) << text;
      if (sectors != std::vector<int>{-1})
        for (int sector = 0; sector < 4; sector++) postcodesOf(c, sector);
      EXPECT_LE(ctx_->indexDataPos, static_cast<int64_t>(h.s4.size())) << text;
    }
  }
}

TEST_F(IndexFixture, OutOfRangeEntriesAreIgnored) {
  HandIndex h = handIndex();
  const size_t g = h.keyStart["HLNTS"];
  h.s4.replace(g + 4, 4, entry(0, 3, 450, false, 1));  // postcode position 450
  h.s4.replace(g + 14, 4, entry(6, 0, 0, false, 7000));  // sector 7000
  ASSERT_NO_FATAL_FAILURE(open(handSectors(), sectionsOf(h)));
  SearchContext c = keyedClause("HIGHLANDS", {"HLNTS"}, 0x7FF);
  EXPECT_EQ(sectorsOf(c), (std::vector<int>{1}));
  EXPECT_EQ(c.typesFound, 0x21u) << "the entry of sector 7000 counts for nothing";
  EXPECT_EQ(postcodesOf(c, 1), (std::vector<int>{1, 2})) << "no bit for position 450";
}

// A skip at the end of S4 in a small index file: the read-ahead stops at
// the end of S4 instead of failing for want of 128 bytes in the file.
TEST_F(IndexFixture, SkipAtTheEndOfASmallFile) {
  HandIndex h;
  h.s8 = "ABC\n3D\n";  // ABC #0, ABCD #1
  h.s9 = std::string("ABC") + nul(1) + u32(0);
  h.s10 = "A" + nul(1) + u32(0);
  h.s6 = "A" + nul(2) + u32(0);
  h.s5 = nul(5) + u32(0);
  h.s4 = u32(1) + entry(0, 0, 4, true, 0) + u32(0) + entry(0, 0, 6, true, 1);
  tvxw::SectorDatasetDesc d;
  d.sectors = {indexedSector("AB1 1", {0}, {0}, {"A ST"}, {"X"}, {}),
               indexedSector("AB1 2", {0}, {0}, {"A ST"}, {"X"}, {})};
  ASSERT_NO_FATAL_FAILURE(open(d, sectionsOf(h)));
  ASSERT_LT(fileSize(SLOT_INDEX, 0, ctx_) - (s4() + 12), 128) << "the fixture is small enough";
  SearchContext c = keyedClause("ABCD", {"A"}, 0x7FF);
  EXPECT_EQ(sectorsOf(c), std::vector<int>{0});
  ctx_->indexDataPos = 12;
  ASSERT_EQ(fileSeek(SLOT_INDEX, s4() + 12, 0, 0, ctx_), 1);
  EXPECT_EQ(SkipToNextIndexData(&c, ctx_), 1);
  EXPECT_EQ(ctx_->indexDataPos, 16);
}

// ---- Sections from the writer, its choices varied.

struct Coding {
  const char *name;
  tvxw::WordIndexCoding coding;
};

std::vector<Coding> codings() {
  std::vector<Coding> out;
  out.push_back({"default", {}});
  tvxw::WordIndexCoding c;
  c.fullLineEvery = 1;
  out.push_back({"full lines only", c});
  c = {};
  c.alwaysPlus = true;
  c.blankLedAll = true;
  c.pad = ' ';
  c.letterByte = 'x';
  c.fullLineEvery = 3;
  out.push_back({"plus, blank-led, blank pads", c});
  c = {};
  c.blockWords = 1;
  c.groupEntries = 1;
  c.padExtraWords = 3;
  c.s7 = "unused section";
  out.push_back({"one word a block, one entry a group, extra words", c});
  c = {};
  c.frontCoding = false;
  c.groupEntries = 2;
  c.streetRanges = false;
  c.padExtraWords = 1;
  out.push_back({"no front coding, no street ranges", c});
  return out;
}

std::vector<tvxw::IndexedName> writtenNames() {
  std::vector<uint16_t> many;
  for (uint16_t p = 0; p < 80; p++) many.push_back(p);
  return {
      {"Acme Trading", 0, 0, {3}, 0},
      {"Rose Cottage", 1, 0, {1}, 0},
      {"High Street", 3, 0, {0, 1, 2}, 0},
      {"Mill Lane", 3, 0, {3, 4}, 1},
      {"Old Town", 5, 0, {}, 0},
      {"Aberdeen", 7, 0, {}, 0},
      {"Aberdeenshire", 8, 0, {}, 0},
      {"Acme Holdings", 0, 1, {0}, 0},
      {"High Street", 3, 1, {2, 3}, 1},
      {"Highfield Road", 3, 1, {0, 1}, 0},
      {"Highfield", 6, 1, {}, 0},
      {"Aberdeen", 7, 1, {}, 0},
      {"Highfield House", 1, 2, {5}, 0},
      {"Station Road", 4, 2, {0, 1, 2, 3}, 0},
      {"Banchory", 7, 2, {}, 0},
      {"Hightown", 10, 2, {}, 0},
      {"Smythe Ltd", 0, 2, many, 0},  // a group longer than the skip's read-ahead
      {"Smith and Sons", 0, 3, {2}, 0},
      {"Aberdeen", 7, 3, {}, 0},
      {"Kincardineshire", 9, 3, {}, 0},
      {"10th Avenue", 4, 3, {0}, 0},
  };
}

tvxw::SectorDatasetDesc writtenSectors() {
  tvxw::SectorDatasetDesc d;
  d.sectors = {
      indexedSector("AB1 1", {0, 0, 0, 1, 1}, {0, 0, 0, 0, 0}, {"HIGH STREET", "MILL LANE"},
                    {"OLD TOWN"}, {}),
      indexedSector("AB1 2", {0, 0, 1, 1}, {0, 0, 1, 1}, {"HIGHFIELD ROAD", "HIGH STREET"},
                    {"NEWTON", "NEWTON"}, {"", "HIGHFIELD"}),
      indexedSector("AB1 3", {0, 0, 0, 0}, {0, 0, 0, 0}, {"STATION ROAD"}, {"BANCHORY"}, {}),
      indexedSector("AB1 4", {0, 0, 0}, {0, 0, 0}, {"TENTH AVENUE"}, {"STONEHAVEN"}, {})};
  return d;
}

TEST_F(IndexFixture, WrittenIndexAnswersTheSameWhateverTheCoding) {
  struct Query {
    const char *text;
    uint64_t mask;
    std::vector<int> sectors;
    std::map<int, std::vector<int>> postcodes;  // sector -> positions
  } queries[] = {
      {"ACME", 0x7FF, {0, 1}, {{0, {3}}, {1, {0}}}},
      {"ACME HOLD", 0x7FF, {1}, {{1, {0}}}},
      {"HIGH STREET", 0x018, {0, 1}, {{0, {0, 1, 2}}, {1, {2, 3}}}},
      {"HIGHFIELD", 0x7FF, {1, 2}, {{1, {0, 1, 2, 3}}, {2, {5}}}},
      {"ABERDEEN", 0x080, {0, 1, 3}, {{3, all400()}}},
      {"ABERDEEN", 0x300, {0}, {{0, all400()}, {1, {}}}},
      {"SMITH", 0x7FF, {3}, {{3, {2}}, {2, {}}}},
      {"$SMITH", 0x7FF, {2, 3}, {{3, {2}}}},
      {"HIGHTOWN", 0x400, {2}, {{2, all400()}}},
      {"OLD TOWN", 0x020, {0}, {{0, {0, 1, 2, 3, 4}}}},
      {"10TH AVENUE", 0x018, {3}, {{3, {0, 1, 2}}}},
      {"NOWHERE", 0x7FF, {-1}, {}},
  };
  int n = 0;
  for (const Coding &coding : codings()) {
    SCOPED_TRACE(coding.name);
    const tvxw::WordIndexSections s = tvxw::buildWordIndex(writtenNames(), coding.coding);
    tvxw::IndexFileContents c;
    tvxw::putWordIndex(s, &c);
    resetEngine("");
    ASSERT_NO_FATAL_FAILURE(open(writtenSectors(), c, "coding" + std::to_string(n++)));
    for (const Query &q : queries) {
      SearchContext clause = plainClause(q.text, q.mask);
      EXPECT_EQ(sectorsOf(clause), q.sectors) << q.text;
      for (const auto &p : q.postcodes)
        EXPECT_EQ(postcodesOf(clause, p.first), p.second) << q.text << " in sector " << p.first;
    }
    // Every word's range: from its own number to the last word it begins.
    for (const auto &w : s.wordNumbers) {
      int32_t last = w.second;
      for (const auto &other : s.wordNumbers)
        if (other.first.compare(0, w.first.size(), w.first) == 0) last = std::max(last, other.second);
      SearchContext clause = plainClause(w.first, 0x7FF);
      ASSERT_EQ(GetDataStartEnd(&clause, ctx_), 1) << w.first;
      EXPECT_EQ(clause.wordFirst, w.second) << w.first;
      EXPECT_EQ(clause.wordLast, last) << w.first;
    }
  }
}

TEST(WordIndexWriter, WritesTheFormatsLines) {
  const tvxw::WordIndexSections s = tvxw::buildWordIndex(
      {{"High", 7, 0, {}, 0}, {"Highfield", 7, 1, {}, 0}, {"10th", 7, 2, {}, 0},
       {"Hi-Fi", 0, 2, {7}, 0}});
  EXPECT_EQ(s.s8, " 10TH\nHIFI\nHIGH\n4FIELD\n");
  EXPECT_EQ(s.s9, "10TH" + u32(0) + "HIFI" + u32(6) + "HIGH" + u32(11));
  EXPECT_EQ(s.s10, "1" + nul(1) + u32(0) + "H" + nul(1) + u32(8));
  EXPECT_EQ(s.wordNumbers.at("10TH"), 0);
  EXPECT_EQ(s.wordNumbers.at("HIFI"), 96);
  EXPECT_EQ(s.wordNumbers.at("HIGH"), 176);
  EXPECT_EQ(s.wordNumbers.at("HIGHFIELD"), 177);
  // Keys: 10TH "0", HIFI and HIGH "HF", HIGHFIELD "HFFLT".
  EXPECT_EQ(s.s6, "0" + nul(2) + u32(0) + "HF" + nul(1) + u32(9) + "HFF" + u32(18));
  EXPECT_EQ(s.s5, nul(5) + u32(0) + nul(5) + u32(8) + "LT" + nul(3) + u32(24));
  EXPECT_EQ(s.s4, u32(0) + entry(7, 0, 0, true, 2) + u32(96) + entry(0, 0, 7, true, 2) + u32(176) +
                      entry(7, 0, 0, true, 0) + u32(177) + entry(7, 0, 0, true, 1));
}

}  // namespace
