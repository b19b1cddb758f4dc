// Base-128 numbers, compressed bitmaps and the instring lookup on the
// triples file; on bytes written by hand from the format's tables and on
// files from the writer with its choices varied.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base128.h"
#include "engine_state.h"
#include "entry_step.h"
#include "file_slots.h"
#include "indexed_dataset.h"
#include "tarvix.h"
#include "temp_dir.h"
#include "trigram_index.h"
#include "trigram_index_writer.h"
#include "vl_bitmap.h"
#include "vl_bitmap_writer.h"

namespace {

// Each int is narrowed to one char, so values 128 to 255 give the raw bytes the hand-written forms
// below are built from.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}
// Low byte first: u16(0x1234) gives 0x34 then 0x12, the byte order the hand-built triples file is
// written in.
std::string u16(unsigned v) { return bytes({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF)}); }
// Low half first, so u32(5) is the four bytes 05 00 00 00.
std::string u32(uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); }
const unsigned char *ubytes(const std::string &s) { return reinterpret_cast<const unsigned char *>(s.data()); }

// Bit i is bit i%8 of byte i/8, counting from the low bit. For example, a lone byte 0x05 at byte
// 10 lists as bits 80 and 82.
std::vector<int> setBits(const std::vector<unsigned char> &bitmap) {
  return bitsSet(bitmap.data(), bitmap.size() * 8);
}

// Groups of 7 bits go high first. Style 0 sets bit 7 on the last byte only, style 1 on the first
// byte only, and style 2 on every byte. For 300 = 2*128 + 44 the groups are 0x02 and 0x2C, so
// style 0 writes 02 AC, style 1 writes 82 2C and style 2 writes 82 AC.
TEST(Base128Numbers, ThreeMarkerStyles) {
  // UINT64_MAX splits into ten groups: a leading 1 bit, eight full groups of 0x7F, and a last 0x7F
  // that takes the style's marker.
  const std::string ones8(8, '\x7F');
  struct Row {
    uint64_t value;
    std::string style[3];
  } rows[] = {
      {0, {bytes({0x80}), bytes({0x80}), bytes({0x80})}},
      {1, {bytes({0x81}), bytes({0x81}), bytes({0x81})}},
      {127, {bytes({0xFF}), bytes({0xFF}), bytes({0xFF})}},
      {128, {bytes({0x01, 0x80}), bytes({0x81, 0x00}), bytes({0x81, 0x80})}},
      {300, {bytes({0x02, 0xAC}), bytes({0x82, 0x2C}), bytes({0x82, 0xAC})}},
      {16384, {bytes({0x01, 0x00, 0x80}), bytes({0x81, 0x00, 0x00}), bytes({0x81, 0x80, 0x80})}},
      {0xFFFFFFFFull, {bytes({0x0F, 0x7F, 0x7F, 0x7F, 0xFF}), bytes({0x8F, 0x7F, 0x7F, 0x7F, 0x7F}),
                       bytes({0x8F, 0xFF, 0xFF, 0xFF, 0xFF})}},
      {UINT64_MAX, {bytes({0x01}) + ones8 + bytes({0xFF}), bytes({0x81}) + ones8 + bytes({0x7F}),
                    bytes({0x81}) + std::string(9, '\xFF')}},
  };
  for (const Row &r : rows) {
    for (int style = 0; style < 3; style++) {
      SCOPED_TRACE("value " + std::to_string(r.value) + " style " + std::to_string(style));
      unsigned char out[16];
      std::memset(out, 0x55, sizeof out);
      // toChar returns the byte after the last one it wrote, and only bytes up to there are
      // compared.
      unsigned char *end = toChar(out, r.value, style);
      ASSERT_NE(end, nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<char *>(out), static_cast<size_t>(end - out)), r.style[style]);
      // A byte of the other marking after the number, as styles 1 and 2 need.
      std::string stored = r.style[style] + bytes({style == 1 ? 0x80 : 0x00});
      // A nonzero start shows that the value read replaces what was there, zero included.
      uint32_t small = 7;
      // Styles 1 and 2 only see that a number has ended by looking at the byte after it, hence the
      // extra byte. The returned pointer must still stop before that byte.
      const unsigned char *after = toLong(&small, ubytes(stored), style);
      EXPECT_EQ(after, ubytes(stored) + r.style[style].size());
      // Only the low 32 bits survive, so UINT64_MAX reads back as 0xFFFFFFFF.
      EXPECT_EQ(small, static_cast<uint32_t>(r.value)) << "groups beyond 32 bits are lost";
      if (style == 0) {
        uint64_t value = 7;
        // vlNumberToLong reads style 0 only and keeps all 64 bits.
        EXPECT_EQ(vlNumberToLong(&value, ubytes(stored)), ubytes(stored) + r.style[0].size());
        EXPECT_EQ(value, r.value);
      }
    }
  }
  unsigned char out[4] = {1, 2, 3, 4};
  // Style 3 is not a style: toChar returns null before touching the buffer.
  EXPECT_EQ(toChar(out, 300, 3), nullptr);
  EXPECT_EQ(out[0], 1) << "nothing written for another style";
  uint32_t value = 9;
  // An unknown style makes toLong return null and still set the value to 0.
  EXPECT_EQ(toLong(&value, ubytes(bytes({0x82, 0xAC})), -1), nullptr);
  EXPECT_EQ(value, 0u);
}

TEST(Base128Numbers, ConsecutiveNumbersInEachStyle) {
  // Style 2 numbers cannot follow one another: each ends only at a byte
  // without bit 7.
  const uint64_t values[] = {5, 300, 0, 70000, 127};
  for (int style = 0; style < 2; style++) {
    unsigned char buf[64];
    unsigned char *p = buf;
    for (uint64_t v : values) p = toChar(p, v, style);
    *p++ = style == 1 ? 0x80 : 0x00;
    const unsigned char *q = buf;
    for (uint64_t v : values) {
      uint32_t got;
      q = toLong(&got, q, style);
      EXPECT_EQ(got, v) << "style " << style;
    }
    // The reader stops right before the closing marker byte written after the last number, so no
    // number was read short or long.
    EXPECT_EQ(q, p - 1) << "style " << style;
  }
}

// Decodes hand-written forms into a heap buffer of exactly `size` bytes,
// so that a store past the end is caught.
TEST(CompressedBitmaps, HandWrittenForms) {
  auto range = [](int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; i++) v.push_back(i);
    return v;
  };
  auto join = [](std::vector<int> a, const std::vector<int> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Row {
    const char *what;
    std::string form;
    size_t size;
    std::vector<int> bits;
  } rows[] = {
      {"run of 4 bytes, then bit 100", bytes({0x81, 0x84, 0x80, 0x80, 0xE9, 0x80}), 16,
       join(range(0, 31), {100})},
      {"bit list 4, 1: the second repeats bit 3", bytes({0x82, 0x84, 0x81, 0x80, 0x80}), 2, {3}},
      {"lone byte 0x05 at byte 10", bytes({0x84, 0x8B, 0x05, 0x80, 0x80}), 16, {80, 82}},
      {"byte string AB at byte 2", bytes({0x83, 0x83, 0x41, 0x42, 0x00, 0x80, 0x80}), 4,
       {16, 22, 25, 30}},
      {"runs: deltas from the previous run's start", bytes({0x81, 0x81, 0x81, 0x81, 0x83, 0x80, 0x80}),
       8, join(range(8, 15), range(32, 39))},
      {"each list starts at 0", bytes({0x81, 0x82, 0x82, 0x80, 0x81, 0x81, 0x81, 0x80, 0x80}), 4,
       range(8, 31)},
      {"bit 128 as command 133", bytes({0x01, 0x85, 0x80}), 17, {128}},
      {"commands in any order", bytes({0x84, 0x81, 0x07, 0x80, 0x82, 0x84, 0x80, 0x85, 0x80}), 1,
       {0, 1, 2, 3}},
      {"bits and bytes past the bitmap are dropped",
       bytes({0xE9, 0x84, 0x8B, 0x05, 0x80, 0x81, 0x85, 0x81, 0x80, 0x83, 0x82, 0x41, 0x42, 0x43, 0x00, 0x80, 0x80}),
       2, {8, 14}},
      {"empty", bytes({0x80}), 3, {}},
  };
  for (const Row &r : rows) {
    // No expected list holds the 0xAA pattern, so the decoder must clear the whole bitmap before
    // setting bits; the empty form shows this with nothing set.
    std::vector<unsigned char> bitmap(r.size, 0xAA);
    // Tracing the first row, each byte is a style-0 number. 1 starts runs of 0xFF, with 4 as the
    // length and 0 as the delta, so bytes 0 to 3 give bits 0 to 31. The next 0 ends the runs. 105
    // is a single bit, 105 - 5 = 100. The last 0 ends the form.
    uncompress(bitmap.data(), ubytes(r.form), static_cast<long>(r.size));
    // In a bit list (command 2) each bit is the previous one plus the value minus 1, starting from
    // 0, so values 4 and 1 give bit 3 twice.
    EXPECT_EQ(setBits(bitmap), r.bits) << r.what;
    // The bounded decoder on a heap copy of exactly the form's bytes.
    std::vector<unsigned char> form(r.form.begin(), r.form.end());
    std::vector<unsigned char> again(r.size, 0xAA);
    // The bounded decoder returns true only when it reads the form's end inside the bytes given.
    // It must then leave the same bitmap as uncompress.
    EXPECT_TRUE(tvx::uncompressBounded(again.data(), again.size(), form.data(), form.size())) << r.what;
    EXPECT_EQ(again, bitmap) << r.what;
  }
}

TEST(CompressedBitmaps, AFormCutShortStopsAtItsEnd) {
  const std::string form = bytes({0x81, 0x84, 0x80, 0x80, 0x83, 0x83, 0x41, 0x42, 0x00, 0x80,
                                  0x84, 0x8B, 0x05, 0x80, 0xE9, 0x80});
  // Every prefix, from 0 bytes up to one byte short, must be refused; only all 16 bytes pass.
  for (size_t n = 0; n <= form.size(); n++) {
    std::vector<unsigned char> cut(form.begin(), form.begin() + static_cast<long>(n));
    std::vector<unsigned char> bitmap(16, 0xAA);
    EXPECT_EQ(tvx::uncompressBounded(bitmap.data(), bitmap.size(), cut.data(), cut.size()),
              n == form.size())
        << n << " bytes";
  }
  // A command that never ends (no byte with bit 7) within its bytes.
  std::vector<unsigned char> endless(40, 0x01);
  // No byte 0x01 has bit 7, so the first style-0 number never ends inside the 40 bytes and the
  // decoder must report false.
  std::vector<unsigned char> bitmap(4);
  EXPECT_FALSE(tvx::uncompressBounded(bitmap.data(), bitmap.size(), endless.data(), endless.size()));
}

TEST(CompressedBitmaps, EveryWriterCodingDecodesBack) {
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed gives the same bitmaps on every run; its
  // high 16 bits are returned.
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  std::vector<std::vector<unsigned char>> bitmaps;
  // 2197 bytes hold 17576 = 26*26*26 bits, one per letter trigram. The all-clear and all-set
  // bitmaps are the two extremes.
  bitmaps.push_back(std::vector<unsigned char>(2197, 0));
  bitmaps.push_back(std::vector<unsigned char>(2197, 0xFF));
  for (int k = 0; k < 4; k++) {
    std::vector<unsigned char> b(2197, 0);
    // From 20 to 30000 random draws give bitmaps from sparse to mostly full; draws may hit the
    // same bit twice.
    const unsigned density = k == 0 ? 20 : k == 1 ? 200 : k == 2 ? 2000 : 30000;
    for (unsigned i = 0; i < density; i++) {
      const unsigned bit = next() % 17576;
      b[bit / 8] = static_cast<unsigned char>(b[bit / 8] | (1u << (bit % 8)));
    }
    if (k == 3) std::memset(&b[100], 0xFF, 3);  // a short run of 0xFF
    bitmaps.push_back(b);
  }
  const tvxw::VlBitmapCoding codings[] = {
      tvxw::VlBitmapCoding::MaskCompress, tvxw::VlBitmapCoding::BitList,
      tvxw::VlBitmapCoding::SingleBits,   tvxw::VlBitmapCoding::ByteStrings,
      tvxw::VlBitmapCoding::LoneBytes,    tvxw::VlBitmapCoding::RunsLast};
  for (size_t i = 0; i < bitmaps.size(); i++) {
    for (tvxw::VlBitmapCoding coding : codings) {
      const std::string form = tvxw::encodeVlBitmap(bitmaps[i], coding);
      std::vector<unsigned char> stored(form.begin(), form.end());
      // out starts as 0x5A, so any byte the decoder leaves unwritten would show in the comparison.
      std::vector<unsigned char> out(2197, 0x5A);
      EXPECT_TRUE(tvx::uncompressBounded(out.data(), out.size(), stored.data(), stored.size()))
          << "bitmap " << i << " coding " << static_cast<int>(coding);
      EXPECT_EQ(out, bitmaps[i]) << "bitmap " << i << " coding " << static_cast<int>(coding);
    }
  }
}

// ---- The instring lookup.

tvxw::SectorDatasetDesc fourSectors() {
  // Four sectors, each with one street and one town, matching the four items of the hand-built
  // file.
  tvxw::SectorDatasetDesc d;
  for (const char *name : {"AB1 1", "AB1 2", "AB1 3", "AB1 4"})
    d.sectors.push_back(indexedSector(name, {0, 0}, {0, 0}, {"ANY STREET"}, {"ANYWHERE"}, {}));
  return d;
}

// A triples file of one class (streets) over four sectors, by hand:
//   item 0  bits HIG (4946) and IGH (5571) as commands 4951 and 5576
//   item 1  every byte 0xFF: command 1, run of 2197 bytes at delta 0
//   item 2  nothing
//   item 3  HIG and IGH in a list of command 2 (values 4947 and 626)
// with the identity trigram table (entry t = t).
std::string handTriples(std::vector<uint32_t> items = {}, size_t tail = 0) {
  // A trigram's bit is first*676 + second*26 + third, with A as 0, so HIG is 7*676 + 8*26 + 6 =
  // 4946. Item 0 holds that plus 5 as the two-byte number 38*128 + 87 = 4951. IGH is 5571, written
  // as 43*128 + 72 = 5576.
  const std::string forms = bytes({0x26, 0xD7, 0x2B, 0xC8, 0x80}) +
                            bytes({0x81, 0x11, 0x95, 0x80, 0x80, 0x80}) + bytes({0x80}) +
                            bytes({0x82, 0x26, 0xD3, 0x04, 0xF2, 0x80, 0x80});
  // These are byte offsets into the forms, one per item plus one. Item 0 spans 0 to 5, item 1
  // spans 5 to 11, item 2 spans 11 to 12, and item 3 spans 12 to 19, the forms' total length.
  if (items.empty()) items = {0, 5, 11, 12, 19};
  // One class, read back as trigramClassCount, then the four sectors.
  std::string file = u32(1) + u32(4);
  // 17578 two-byte entries: the 17576 trigrams each map to themselves and the last two are 0.
  for (uint32_t t = 0; t < 17578; t++) file += u16(t < 17576 ? t : 0);
  for (uint32_t v : items) file += u32(v);
  file += u32(0);  // entry n + 1, unused
  // Zero bytes after the forms let a damaged offset point past the forms yet stay inside the file.
  return file + forms + std::string(tail, '\0');
}

class TrigramIndexTest : public ::testing::Test {
 protected:
  // open leaves the engine started on the test's folder; resetting it after each test keeps that
  // global state out of the next test.
  void TearDown() override { resetEngine(""); }

  void open(const std::string &triples, const std::string &name = "set") {
    resetEngine("");
    folder_ = dir_.file(name);
    // mkdir must succeed, so each open within one test needs a new folder name.
    ASSERT_EQ(mkdir(folder_.c_str(), 0755), 0);
    std::string error;
    ASSERT_TRUE(writeIndexedDataset(folder_, fourSectors(), tvxw::IndexFileContents(), triples, &error))
        << error;
    resetEngine(folder_);
    ASSERT_EQ(Startup(), 0);
    // The lookup context is taken from the engine's global tMem once Startup has run.
    ctx_ = tMem->current;
    ASSERT_NE(ctx_, nullptr);
  }

  // The working sector bitmap after the lookup (cleared before it).
  std::vector<int> lookup(const char *text, uint64_t mask, uint64_t *typesFound = nullptr) {
    SearchContext c = plainClause("", mask);
    std::strncpy(c.text, text, sizeof c.text - 1);
    // Classes OR into the sector bitmap, so it is cleared first; otherwise bits from the previous
    // row would remain.
    std::memset(ctx_->sectorBitmap, 0, ctx_->bitmapSize);
    EXPECT_EQ(instringLookup(&c, 0, ctx_), 0);
    if (typesFound) *typesFound = c.typesFound;
    // The whole bitmap is listed, two bytes here, so "every sector" means all 16 bits, not just
    // the four sectors.
    return bitsSet(ctx_->sectorBitmap, ctx_->bitmapSize * 8);
  }

  std::vector<int> every() const {
    std::vector<int> v;
    for (uint32_t i = 0; i < ctx_->bitmapSize * 8; i++) v.push_back(static_cast<int>(i));
    return v;
  }

  TempDir dir_;
  std::string folder_;
  LookupContext *ctx_ = nullptr;
};

TEST_F(TrigramIndexTest, HandWrittenFile) {
  ASSERT_NO_FATAL_FAILURE(open(handTriples()));
  ASSERT_EQ(ctx_->trigramClassCount, 1u);
  ASSERT_EQ(ctx_->bitmapSize, 2u);
  struct Row {
    const char *text;
    uint64_t mask;
    std::vector<int> sectors;  // {-2}: every bit of the bitmap
    uint64_t typesFound;
  } rows[] = {
      {"HIGH", 0x18, {0, 1, 3}, 0x18},
      {"HIGH", 0x08, {0, 1, 3}, 0x08},
      {"HI GH", 0x18, {0, 1, 3}, 0x18},   // blanks removed first
      {"HIGHS", 0x18, {1}, 0x18},         // GHS in no item but the full one
      {"XYZ", 0x18, {1}, 0x18},
      {"12A", 0x18, {0, 1, 2, 3}, 0x18},  // no three letters in a row
      {"HI", 0x18, {}, 0},                // too short: nothing
      {"HIGH", 0x20, {-2}, 0x20},         // class 1 is not in the file
      {"HIGH", 0x7E0, {-2}, 0x7E0},       // classes 1, 2 and 3
      {"HIGH", 0x001, {-2}, 0x001},
      {"HIGH", 0x108, {-2}, 0x308},       // county class takes both county bits
      {"HIGH", 0x800, {}, 0},             // bits above 10 reach no class
  };
  // HIGH needs both HIG and IGH: items 0, 1 and 3 hold both, and item 2 holds neither. A mask that
  // reaches any class absent from the file sets every bit, and ORing in the other classes cannot
  // shrink that. Bits 8 and 9 share one class, so 0x108 reports 0x308.
  for (const Row &r : rows) {
    uint64_t found = 0;
    const std::vector<int> expected = r.sectors == std::vector<int>{-2} ? every() : r.sectors;
    EXPECT_EQ(lookup(r.text, r.mask, &found), expected) << r.text << " " << r.mask;
    EXPECT_EQ(found, r.typesFound) << r.text << " " << r.mask;
  }
}

TEST_F(TrigramIndexTest, ClassesOrIntoTheWorkingBitmapAndClearAndsIntoTheCandidates) {
  ASSERT_NO_FATAL_FAILURE(open(handTriples()));
  SearchContext c = plainClause("", 0x18);
  std::strcpy(c.text, "HIGHS");
  std::memset(ctx_->sectorBitmap, 0, ctx_->bitmapSize);
  // Sector 2 is set before the lookup and stays set, while HIGHS adds only sector 1. The result
  // {1, 2} therefore shows an OR, not an overwrite.
  ctx_->sectorBitmap[0] = 0x04;  // sector 2 marked by an earlier clause
  std::memset(ctx_->search->candidateBitmap, 0xFF, ctx_->bitmapSize);
  instringLookup(&c, 0, ctx_);
  EXPECT_EQ(bitsSet(ctx_->sectorBitmap, 16), (std::vector<int>{1, 2}));
  EXPECT_EQ(bitsSet(ctx_->search->candidateBitmap, 16).size(), 16u) << "candidates untouched";
  // With 1 as the second argument, the all-set candidates are narrowed to the working bitmap's {1,
  // 2}.
  instringLookup(&c, 1, ctx_);
  EXPECT_EQ(bitsSet(ctx_->search->candidateBitmap, 16), (std::vector<int>{1, 2}));
}

TEST_F(TrigramIndexTest, DamagedItemsKeepTheirSectors) {
  struct Row {
    const char *what;
    std::vector<uint32_t> items;
    size_t tail;               // bytes after the forms
    std::vector<int> sectors;  // of HIGHS, which only item 1 holds
  } rows[] = {
      // Item 1 then reads item 0's form and the start of its own.
      {"item 0 runs backwards", {5, 0, 11, 12, 19}, 0, {0}},
      {"item 2 runs past the data area", {0, 5, 11, 30, 19}, 0, {1, 2, 3}},
      {"item 3 longer than an item can be", {0, 5, 11, 12, 2500}, 2481, {1, 3}},
      // Item 1 ends inside its run; item 2 reads the rest of it.
      {"item 1 cut inside its run", {0, 5, 8, 12, 19}, 0, {}},
  };
  // In the third row, tail 2481 makes 19 + 2481 = 2500 data bytes, so offset 2500 lies in the file
  // and only item 3's length of 2488 is out of range.
  int n = 0;
  // HIGHS is held intact only by item 1. With offsets 5, 0, item 0 runs backwards and keeps sector
  // 0, while item 1 (0 to 11) reads item 0's form, which lacks GHS. With offsets 11, 30, 19, item
  // 2 passes the 19 form bytes and item 3 runs backwards, so both keep their sectors beside item
  // 1.
  for (const Row &r : rows) {
    ASSERT_NO_FATAL_FAILURE(open(handTriples(r.items, r.tail), "damaged" + std::to_string(n++)));
    ASSERT_EQ(ctx_->trigramClassCount, 1u) << r.what;
    // In the last row item 1 stops after 81 11 95, inside its run, and item 2 reads the zero bytes
    // after that. No sector is expected back.
    EXPECT_EQ(lookup("HIGHS", 0x18), r.sectors) << r.what;
  }
}

TEST_F(TrigramIndexTest, NoTriplesFileOrAnUnreadableOneKeepsEverySector) {
  // With an empty triples argument the dataset has no trigram classes. The lookup then keeps every
  // bit while still reporting the types asked for.
  ASSERT_NO_FATAL_FAILURE(open(""));
  EXPECT_EQ(ctx_->trigramClassCount, 0u);
  uint64_t found = 0;
  EXPECT_EQ(lookup("HIGHS", 0x18, &found), every());
  EXPECT_EQ(found, 0x18u);

  ASSERT_NO_FATAL_FAILURE(open(handTriples(), "cut"));
  ASSERT_EQ(ctx_->trigramClassCount, 1u);
  // Cut inside the trigram table while the context holds the file.
  ASSERT_EQ(truncate((folder_ + "/tarvixo.kvo").c_str(), 1000), 0);
  // Closing the trigram slot makes the lookup below meet the truncated file rather than what the
  // slot held before the cut.
  fileClose(SLOT_TRIGRAM, 0, ctx_);
  EXPECT_EQ(lookup("HIGHS", 0x18, &found), every());
  EXPECT_EQ(found, 0x18u);
}

TEST_F(TrigramIndexTest, WrittenFilesAnswerTheSameWhateverTheCoding) {
  // Each name gives its text, a type that is a mask bit number, and a sector, with two more fields
  // left empty. Blanks drop out, so HSTR matches High Street across its blank.
  const std::vector<tvxw::IndexedName> names = {
      {"High Street", 3, 0, {}, 0},    {"Station Road", 4, 1, {}, 0},
      {"Highfield Road", 3, 2, {}, 0}, {"Mill Lane", 3, 3, {}, 0},
      {"Old Town", 5, 0, {}, 0},       {"Hightown", 10, 2, {}, 0},
      {"Aberdeen", 7, 0, {}, 0},       {"Aberdeen", 7, 1, {}, 0},
      {"Banchory", 7, 2, {}, 0},       {"Aberdeen", 7, 3, {}, 0},
      {"Kincardineshire", 9, 2, {}, 0}, {"Acme Trading", 0, 0, {0}, 0},
      {"Rose Cottage", 1, 1, {0}, 0},
  };
  struct Query {
    const char *text;
    uint64_t mask;
    std::vector<int> sectors;  // with every class written
    bool lastClassesAbsent;    // with 3 classes: the class is not in the file
  } queries[] = {
      {"HIGH", 0x018, {0, 2}, false},
      {"HSTR", 0x018, {0}, false},     // across the blank of HIGH STREET
      {"ROAD", 0x018, {1, 2}, false},
      {"TOWN", 0x460, {0, 2}, false},
      {"DEEN", 0x080, {0, 1, 3}, false},
      {"SHIRE", 0x300, {2}, true},
      {"ACME", 0x001, {0}, true},
      {"COTTAGE", 0x006, {1}, true},
      {"HIGH", 0x7FF, {0, 2}, true},
      {"XYZ", 0x018, {}, false},
  };
  const tvxw::VlBitmapCoding codings[] = {
      tvxw::VlBitmapCoding::MaskCompress, tvxw::VlBitmapCoding::BitList,
      tvxw::VlBitmapCoding::SingleBits,   tvxw::VlBitmapCoding::ByteStrings,
      tvxw::VlBitmapCoding::LoneBytes,    tvxw::VlBitmapCoding::RunsLast};
  int n = 0;
  // 2 class counts, 2 bit layouts and 6 codings make 24 files, each opened in its own folder.
  for (int classes : {6, 3}) {
    for (bool permuted : {false, true}) {
      for (tvxw::VlBitmapCoding coding : codings) {
        SCOPED_TRACE("classes " + std::to_string(classes) + (permuted ? " permuted" : "") +
                     " coding " + std::to_string(static_cast<int>(coding)));
        tvxw::TrigramIndexCoding c;
        c.classes = classes;
        c.permutedBits = permuted;
        c.bitmaps = coding;
        std::string file, error;
        ASSERT_TRUE(tvxw::buildTrigramIndex(names, 4, c, &file, &error)) << error;
        ASSERT_NO_FATAL_FAILURE(open(file, "written" + std::to_string(n++)));
        ASSERT_EQ(ctx_->trigramClassCount, static_cast<uint32_t>(classes));
        for (const Query &q : queries) {
          const std::vector<int> expected =
              classes < 6 && q.lastClassesAbsent ? every() : q.sectors;
          EXPECT_EQ(lookup(q.text, q.mask), expected) << q.text << " " << q.mask;
        }
      }
    }
  }
}

TEST(TrigramIndexWriter, RefusesWhatTheFormatCannotHold) {
  std::string file, error;
  // 16382 sectors are refused before any name is looked at, and the message must name the count.
  EXPECT_FALSE(tvxw::buildTrigramIndex({}, 16382, tvxw::TrigramIndexCoding(), &file, &error));
  EXPECT_NE(error.find("16382"), std::string::npos);
  // Thousands of trigrams in one sector as single-bit commands: more than
  // an item may take.
  std::vector<tvxw::IndexedName> names;
  uint32_t seed = 7;
  // Ten names of 250 random letters each, all in sector 0 with type 5, which the message below
  // places in class 1.
  for (int k = 0; k < 10; k++) {
    std::string text;
    for (int i = 0; i < 250; i++) {
      seed = seed * 1103515245u + 12345u;
      text.push_back(static_cast<char>('A' + (seed >> 16) % 26));
    }
    names.push_back({text, 5, 0, {}, 0});
  }
  tvxw::TrigramIndexCoding c;
  c.bitmaps = tvxw::VlBitmapCoding::SingleBits;
  // With single-bit coding each distinct trigram is its own command. That command takes two bytes
  // once bit + 5 passes 127, and three bytes from bit 16379. Across up to 2480 trigram positions,
  // the item for sector 0 grows past what an item may take.
  EXPECT_FALSE(tvxw::buildTrigramIndex(names, 1, c, &file, &error));
  EXPECT_NE(error.find("sector 0 in class 1"), std::string::npos) << error;
  names.resize(1);
  // One name gives at most 248 trigrams, which fits.
  EXPECT_TRUE(tvxw::buildTrigramIndex(names, 1, c, &file, &error)) << error;
}

}  // namespace
