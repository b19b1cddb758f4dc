/*
 * Tests a bit-mask library: how masks are sized, single-bit and whole-mask operations, iteration,
 * copying, and two serialized forms. The command form is written by maskCompress and read by
 * maskUncompress; the window form is written by compressMask and read by uncompressMask. Mask
 * wraps one BitMask so each test releases its storage. commandForm and windowForm give the writer
 * a buffer of its worst-case size and trim it to the length the writer returns. Decoding tests
 * usually start from an all-ones mask, so any byte the reader fails to clear shows up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bit_masks.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A mask that frees itself.
struct Mask {
  // Value-initialised before maskNew fills it; the destructor passes it to maskDelete whichever
  // way maskNew returned.
  BitMask m{};
  // EXPECT rather than ASSERT: a refused allocation is reported and the test goes on.
  explicit Mask(uint64_t bits) { EXPECT_EQ(1, maskNew(bits, &m)); }
  ~Mask() { maskDelete(&m); }
  // Copying is disabled so that no two Mask objects ever hand the same BitMask to maskDelete.
  Mask(const Mask &) = delete;
  Mask &operator=(const Mask &) = delete;
  // Copies exactly m.bytes bytes, so the guard byte at data[bytes] is left out; tests check it on
  // its own.
  Bytes bytes() const { return Bytes(m.data, m.data + m.bytes); }
  void setBytes(std::initializer_list<std::pair<uint64_t, unsigned char>> values) {
    // Writes without a bounds check; each index must be below m.bytes.
    for (const auto &v : values) m.data[v.first] = v.second;
  }
};

// Comparing hex text instead of raw vectors makes gtest failure output readable; buf holds two
// digits, a blank and the terminator.
std::string hex(const Bytes &b) {
  std::string out;
  char buf[4];
  for (unsigned char c : b) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

Bytes commandForm(const BitMask &mask) {
  // The buffer is prefilled with 0xEE, then cut to the length maskCompress returns; e.g. a 20-byte
  // mask gets 20*4/3+32 = 58 bytes of room.
  Bytes out(static_cast<size_t>(mask.bytes * 4 / 3 + 32), 0xEE);
  out.resize(maskCompress(out.data(), &mask));
  return out;
}

Bytes windowForm(const BitMask &mask) {
  // Room for an 8-byte header, every mask byte and one more, the largest window form; a 20-byte
  // mask gets 29 bytes.
  Bytes out(static_cast<size_t>(8 + mask.bytes + 1), 0xEE);
  out.resize(compressMask(out.data(), &mask));
  return out;
}

// The rows fit bytes = (bits/32 + 1) * 4: 31 gives 4, 32 gives 8, 96 gives 16, and 524280 gives
// 16384 words, or 65536 bytes.
TEST(BitMasks, NewMaskSizes) {
  const struct {
    uint64_t bits;
    uint64_t bytes;
  } rows[] = {{32, 8}, {31, 4}, {0, 4}, {33, 8}, {95, 12}, {96, 16}, {128, 20}, {524280, 65536}};
  for (const auto &r : rows) {
    Mask mask(r.bits);
    EXPECT_EQ(r.bytes, mask.m.bytes) << r.bits;
    EXPECT_EQ(r.bytes / 4, mask.m.words) << r.bits;
    EXPECT_EQ(r.bits, mask.m.bits) << r.bits;
    EXPECT_EQ(0, mask.m.changed) << r.bits;
    // Uses <= so that the guard byte data[bytes] is also required to be 0.
    for (uint64_t i = 0; i <= mask.m.bytes; ++i) ASSERT_EQ(0, mask.m.data[i]) << r.bits << " byte " << i;
  }
}

// Each bit count is also checked by the calls after it, which must treat the refused mask as
// empty. For 0xFFFFFFFC * 8 bits the mask would be 0x3FFFFFFF + 1 words, or 2^32 bytes.
TEST(BitMasks, ImpossibleSizesAreRefused) {
  // A bit count that came from a negative number, or one too large for the
  // window form's 32-bit header, gives no mask.
  for (uint64_t bits : {~uint64_t{0}, uint64_t{1} << 40, uint64_t{0xFFFFFFFC} * 8}) {
    BitMask m;
    // Filling with 0x5A means the null and zero checks below pass only if maskNew itself reset the
    // fields.
    std::memset(&m, 0x5A, sizeof m);
    EXPECT_EQ(0, maskNew(bits, &m)) << bits;
    EXPECT_EQ(nullptr, m.data);
    EXPECT_EQ(0u, m.bytes);
    EXPECT_EQ(0u, maskCount(&m));
    maskBitSet(3, &m);
    EXPECT_EQ(0, maskBitTest(3, &m));
    EXPECT_EQ(-1, maskGetNextBit(&m));
  }
}

TEST(BitMasks, SingleBitOperations) {
  Mask mask(40);  // 8 bytes: bits 0 to 63 exist
  maskBitSet(0, &mask.m);
  maskBitSet(9, &mask.m);
  maskBitSet(63, &mask.m);  // beyond the bit count, inside the byte length
  EXPECT_EQ(1, mask.m.changed);
  // Bit i lives in byte i/8 at bit i%8: bit 9 gives 0x02 in byte 1, and bit 63 gives 0x80 in byte
  // 7.
  EXPECT_EQ((Bytes{0x01, 0x02, 0, 0, 0, 0, 0, 0x80}), mask.bytes());
  EXPECT_EQ(1, maskBitTest(9, &mask.m));
  EXPECT_EQ(0, maskBitTest(10, &mask.m));
  // Swap toggles: bit 9 goes off and bit 10 comes on, leaving 0x04 in byte 1.
  maskBitSwap(9, &mask.m);
  maskBitSwap(10, &mask.m);
  maskBitClear(0, &mask.m);
  EXPECT_EQ((Bytes{0, 0x04, 0, 0, 0, 0, 0, 0x80}), mask.bytes());
  // Sets the whole of byte 3 to 0xFF, which is bits 24 to 31.
  maskByteSet(3, &mask.m);
  EXPECT_EQ((Bytes{0, 0x04, 0, 0xFF, 0, 0, 0, 0x80}), mask.bytes());
  EXPECT_EQ(9u, maskCount(&mask.m));  // bits 10 and 24-31; bit 63 is not counted
  EXPECT_EQ(0, maskIsClear(&mask.m));
  maskClear(&mask.m);
  EXPECT_EQ(1, maskIsClear(&mask.m));
}

// An 8-byte mask has bits 0 to 63, so index 64 is the first that is out of range. The huge indexes
// check that no call wraps around into the buffer.
TEST(BitMasks, IndexesOutsideTheMaskAreIgnored) {
  Mask mask(40);
  const Bytes before = mask.bytes();
  for (uint64_t bit : {uint64_t{64}, uint64_t{65}, uint64_t{1} << 40, ~uint64_t{0}}) {
    maskBitSet(bit, &mask.m);
    maskBitSwap(bit, &mask.m);
    maskBitClear(bit, &mask.m);
    EXPECT_EQ(0, maskBitTest(bit, &mask.m)) << bit;
  }
  // Byte index 8 is one past the last byte and must be ignored like any other outside index.
  maskByteSet(8, &mask.m);  // the guard byte
  maskByteSet(~uint64_t{0}, &mask.m);
  EXPECT_EQ(before, mask.bytes());
  EXPECT_EQ(0, mask.m.data[8]);
}

// maskSet(n) sets the first n bits across the whole byte length, not only the 40 counted bits. So
// 63 gives 0x7F in byte 7, and any n past 64 fills all 8 bytes.
TEST(BitMasks, SetFirstBitsOrEveryByte) {
  const struct {
    uint64_t n;
    Bytes expected;
  } rows[] = {
      {0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {10, {0xFF, 0x03, 0, 0, 0, 0, 0, 0}},
      {16, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
      {63, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {TVX_MASK_ALL, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {1000, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto &r : rows) {
    Mask mask(40);
    maskSet(r.n, &mask.m);
    EXPECT_EQ(r.expected, mask.bytes()) << r.n;
    EXPECT_EQ(0, mask.m.data[8]) << r.n << ": the guard stays 0";
  }
  Mask mask(40);
  maskSet(TVX_MASK_ALL, &mask.m);
  // All 64 bits are set, yet the count stops at the 40-bit bit count.
  EXPECT_EQ(40u, maskCount(&mask.m));
}

// op(source, target) combines source into target word by word; for example, the "and" row gives
// 0xAA & 0x0F = 0x0A in byte 2.
TEST(BitMasks, WordAlgebra) {
  const Bytes a = {0xF0, 0x0F, 0xAA, 0x00, 0x01, 0x00, 0x00, 0x80};
  const Bytes b = {0xFF, 0x00, 0x0F, 0x11, 0x01, 0x00, 0x00, 0x00};
  const struct {
    const char *name;
    void (*op)(const BitMask *, BitMask *);
    Bytes expected;
  } rows[] = {
      {"and", maskAnd, {0xF0, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x00, 0x00}},
      {"or", maskOr, {0xFF, 0x0F, 0xAF, 0x11, 0x01, 0x00, 0x00, 0x80}},
      {"xor", maskXor, {0x0F, 0x0F, 0xA5, 0x11, 0x00, 0x00, 0x00, 0x80}},
  };
  for (const auto &r : rows) {
    Mask target(40), source(40);
    std::memcpy(target.m.data, a.data(), 8);
    std::memcpy(source.m.data, b.data(), 8);
    r.op(&source.m, &target.m);
    EXPECT_EQ(r.expected, target.bytes()) << r.name;
    // The source must come through unchanged.
    EXPECT_EQ(b, source.bytes()) << r.name;
  }
  // A 10-bit mask has 4 bytes: maskNot inverts all 32 of its bits but leaves the guard byte at 0.
  Mask mask(10);
  maskNot(&mask.m);
  EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF}), mask.bytes());
  EXPECT_EQ(0, mask.m.data[4]);
  EXPECT_EQ(10u, maskCount(&mask.m));
}

// An 8-bit source has one word and the target has two; for "xor", byte 0 becomes 0xFF ^ 0x0F =
// 0xF0 and the second word stays 0xFF.
TEST(BitMasks, AlgebraWithAShorterSourceReadsOnlyItsWords) {
  // Words the source does not have count as 0.
  const struct {
    const char *name;
    void (*op)(const BitMask *, BitMask *);
    Bytes expected;
  } rows[] = {
      {"and", maskAnd, {0x0F, 0, 0, 0, 0, 0, 0, 0}},
      {"or", maskOr, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"xor", maskXor, {0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto &r : rows) {
    Mask target(40), source(8);
    maskSet(TVX_MASK_ALL, &target.m);
    source.setBytes({{0, 0x0F}});
    r.op(&source.m, &target.m);
    EXPECT_EQ(r.expected, target.bytes()) << r.name;
  }
}

// maskGetNextBit hands back the lowest set bit and clears it, so the loop yields bits in ascending
// order and leaves the mask empty.
TEST(BitMasks, NextBitIteratesAndClears) {
  Mask mask(64);
  for (uint64_t bit : {9, 1, 3, 40}) maskBitSet(bit, &mask.m);
  mask.m.changed = 0;
  std::vector<int64_t> seen;
  for (int64_t bit; (bit = maskGetNextBit(&mask.m)) >= 0;) seen.push_back(bit);
  EXPECT_EQ((std::vector<int64_t>{1, 3, 9, 40}), seen);
  EXPECT_EQ(1, maskIsClear(&mask.m));
  // Clearing bits this way leaves the changed flag at 0.
  EXPECT_EQ(0, mask.m.changed);
}

// maskGetNextBit skips bit 12 because it is past the 10-bit count, yet still clears it.
// _maskGetNextBit returns it, since 12 is within the 32 bits of the byte length.
TEST(BitMasks, NextBitBeyondTheBitCount) {
  Mask mask(10);
  maskBitSet(12, &mask.m);
  EXPECT_EQ(-1, maskGetNextBit(&mask.m));
  EXPECT_EQ(1, maskIsClear(&mask.m));
  maskBitSet(12, &mask.m);
  EXPECT_EQ(12, _maskGetNextBit(&mask.m));
  EXPECT_EQ(-1, _maskGetNextBit(&mask.m));
}

// The target starts at 8 bits and takes the source's bit count, byte length and contents, in
// storage of its own.
TEST(BitMasks, CopyResizeAndDelete) {
  Mask source(100), target(8);
  maskBitSet(99, &source.m);
  maskBitSet(5, &source.m);
  ASSERT_EQ(1, maskCopy(&source.m, &target.m));
  EXPECT_EQ(100u, target.m.bits);
  EXPECT_EQ(source.bytes(), target.bytes());
  EXPECT_NE(source.m.data, target.m.data);
  maskBitClear(99, &source.m);
  EXPECT_EQ(1, maskBitTest(99, &target.m));

  // A copy onto itself keeps the mask.
  ASSERT_EQ(1, maskCopy(&target.m, &target.m));
  EXPECT_EQ(1, maskBitTest(99, &target.m));
  EXPECT_EQ(1, maskBitTest(5, &target.m));

  // 300/32 + 1 = 10 words, which is 40 bytes; the resized mask comes back cleared.
  ASSERT_EQ(1, maskResize(300, &target.m));
  EXPECT_EQ(300u, target.m.bits);
  EXPECT_EQ(40u, target.m.bytes);
  EXPECT_EQ(1, maskIsClear(&target.m));

  // A deleted mask behaves as an empty one; deleting again is harmless.
  maskDelete(&target.m);
  EXPECT_EQ(nullptr, target.m.data);
  maskDelete(&target.m);
  maskDelete(nullptr);
  maskBitSet(3, &target.m);
  maskClear(&target.m);
  maskNot(&target.m);
  maskOr(&source.m, &target.m);
  EXPECT_EQ(0, maskBitTest(3, &target.m));
  EXPECT_EQ(1, maskIsClear(&target.m));
  // A deleted mask yields -1 straight away, as an empty one does.
  EXPECT_EQ(-1, _maskGetNextBit(&target.m));
}

// Command form: the written bytes for hand-worked masks.
TEST(BitMasks, CommandFormBytes) {
  const struct {
    const char *name;
    uint64_t bits;
    std::vector<std::pair<uint64_t, unsigned char>> set;
    Bytes expected;
  } rows[] = {
      {"empty", 128, {}, {0x80}},
      {"run and lone bit", 128,
       {{0, 0xFF}, {1, 0xFF}, {2, 0xFF}, {3, 0xFF}, {12, 0x10}},
       {0x81, 0x84, 0x80, 0x80, 0xE9, 0x80}},
      {"lone byte", 128, {{10, 0x05}}, {0x84, 0x8B, 0x05, 0x80, 0x80}},
      {"two lone bits", 128, {{0, 0x08}, {2, 0x10}}, {0x82, 0x84, 0x92, 0x80, 0x80}},
      {"byte string", 128, {{5, 0x12}, {6, 0x34}}, {0x83, 0x86, 0x12, 0x34, 0x00, 0x80, 0x80}},
      // The last byte is never lone: it goes out as a string.
      {"last byte", 128, {{19, 0x01}}, {0x83, 0x94, 0x01, 0x00, 0x80, 0x80}},
      {"three 0xFF near the start", 2048, {{10, 0xFF}, {11, 0xFF}, {12, 0xFF}},
       {0x81, 0x83, 0x8A, 0x80, 0x80}},
      {"three 0xFF far from the last run", 2048, {{200, 0xFF}, {201, 0xFF}, {202, 0xFF}},
       {0x83, 0x01, 0xC9, 0xFF, 0xFF, 0xFF, 0x00, 0x80, 0x80}},
      {"three 0xFF close after a run", 8192,
       {{300, 0xFF}, {301, 0xFF}, {302, 0xFF}, {303, 0xFF}, {400, 0xFF}, {401, 0xFF}, {402, 0xFF}},
       {0x81, 0x84, 0x02, 0xAC, 0x83, 0xE4, 0x80, 0x80}},
      {"every list, in order 1 2 4 3", 128,
       {{0, 0xFF}, {1, 0xFF}, {2, 0xFF}, {3, 0xFF}, {12, 0x10}, {15, 0x05}, {17, 0xAB}, {18, 0xCD}},
       {0x81, 0x84, 0x80, 0x80, 0xE9, 0x84, 0x90, 0x05, 0x80, 0x83, 0x92, 0xAB, 0xCD, 0x00, 0x80,
        0x80}},
  };
  for (const auto &r : rows) {
    Mask mask(r.bits);
    for (const auto &v : r.set) mask.m.data[v.first] = v.second;
    const Bytes before = mask.bytes();
    const Bytes form = commandForm(mask.m);
    EXPECT_EQ(hex(r.expected), hex(form)) << r.name;
    EXPECT_EQ(before, mask.bytes()) << r.name << ": the mask itself is not changed";

    // And back, from the hand-written bytes followed by something else.
    Bytes input = r.expected;
    // A trailing 0x42 forces the reader to find the end of the form from its own bytes; the
    // returned pointer must stop just before it.
    input.push_back(0x42);
    Mask back(r.bits);
    // Starting from all ones means any byte the form does not mention must be cleared by the
    // reader.
    maskSet(TVX_MASK_ALL, &back.m);
    const unsigned char *end = maskUncompress(input.data(), &back.m);
    EXPECT_EQ(input.data() + r.expected.size(), end) << r.name;
    EXPECT_EQ(before, back.bytes()) << r.name;
  }
}

// Reading a form marks the mask as changed.
TEST(BitMasks, CommandFormReaderKeepsAPositionPerList) {
  // Command 2 with values 4 and 1: the second value repeats position 3.
  const Bytes form = {0x82, 0x84, 0x81, 0x80, 0x80};
  Mask mask(64);
  EXPECT_EQ(form.data() + form.size(), maskUncompress(form.data(), &mask.m));
  // A 64-bit mask has 64/32 + 1 = 3 words, so the result has 12 bytes.
  EXPECT_EQ((Bytes{0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), mask.bytes());
  EXPECT_EQ(1, mask.m.changed);

  // Two lists of the same command each start at 0.
  const Bytes twice = {0x84, 0x82, 0x11, 0x80, 0x84, 0x83, 0x22, 0x80, 0x80};
  Mask other(64);
  maskUncompress(twice.data(), &other.m);
  EXPECT_EQ((Bytes{0, 0x11, 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0}), other.bytes());
}

// Each form writes at or past byte 8 of an 8-byte mask. The reader must drop what falls outside,
// keep the guard at 0, and still return the end of the form.
TEST(BitMasks, CommandFormReaderStaysInsideTheMask) {
  const struct {
    const char *name;
    Bytes form;
    Bytes expected;
  } rows[] = {
      // A run of 100 bytes from byte 4 of an 8-byte mask.
      {"long run", {0x81, 0xE4, 0x84, 0x80, 0x80}, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      // A run of 2^32 - 1 bytes: only the mask's bytes are visited.
      {"huge run", {0x81, 0x0F, 0x7F, 0x7F, 0x7F, 0xFF, 0x82, 0x80, 0x80},
       {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"bit past the end", {0x82, 0x82, 0xC1, 0x80, 0xC5, 0x80}, {0x02, 0, 0, 0, 0, 0, 0, 0}},
      {"string across the end", {0x83, 0x87, 0x11, 0x22, 0x33, 0x00, 0x80, 0x80},
       {0, 0, 0, 0, 0, 0, 0x11, 0x22}},
      {"byte past the end", {0x84, 0x89, 0x77, 0x80, 0x80}, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto &r : rows) {
    Mask mask(40);
    EXPECT_EQ(r.form.data() + r.form.size(), maskUncompress(r.form.data(), &mask.m)) << r.name;
    EXPECT_EQ(r.expected, mask.bytes()) << r.name;
    EXPECT_EQ(0, mask.m.data[8]) << r.name << ": guard";
  }
}

// Window form: header {u16 count, u16 start} in host order, then the bytes.
Bytes windowHeader16(uint16_t count, uint16_t start) {
  // memcpy keeps host byte order, as the window form's header uses.
  Bytes h(4);
  std::memcpy(h.data(), &count, 2);
  std::memcpy(h.data() + 2, &start, 2);
  return h;
}

Bytes windowHeader32(uint32_t count, uint32_t start) {
  Bytes h(8);
  std::memcpy(h.data(), &count, 4);
  std::memcpy(h.data() + 4, &start, 4);
  return h;
}

// The window runs from the first nonzero byte to the last, here bytes 5 to 12, so count 8 and
// start 5. An empty 20-byte mask is written as count 1 from start 20, followed by one zero byte.
TEST(BitMasks, WindowFormBytes) {
  Mask mask(128);
  mask.setBytes({{5, 0x12}, {12, 0x10}});
  Bytes expected = windowHeader16(8, 5);
  for (unsigned char b : {0x12, 0, 0, 0, 0, 0, 0, 0x10}) expected.push_back(b);
  EXPECT_EQ(hex(expected), hex(windowForm(mask.m)));

  Mask empty(128);
  Bytes emptyForm = windowHeader16(1, 20);
  emptyForm.push_back(0);  // the guard byte
  EXPECT_EQ(hex(emptyForm), hex(windowForm(empty.m)));

  // Read back from the hand-written bytes.
  Mask back(128);
  maskSet(TVX_MASK_ALL, &back.m);
  EXPECT_EQ(1, uncompressMask(expected.data(), &back.m));
  EXPECT_EQ(mask.bytes(), back.bytes());
  EXPECT_EQ(1, uncompressMask(emptyForm.data(), &back.m));
  EXPECT_EQ(1, maskIsClear(&back.m));
  // Decoding must leave the guard byte at 0.
  EXPECT_EQ(0, back.m.data[back.m.bytes]);
}

// 600000 bits gives 18751 words, or 75004 bytes, so the last byte is 74999; 524248 bits gives
// 65532 bytes, which still fits the 4-byte header.
TEST(BitMasks, WindowFormOfLargeMasksHasTheWideHeader) {
  const struct {
    const char *name;
    uint64_t bits;
    uint64_t firstByte;
    uint64_t lastByte;
    size_t header;
  } rows[] = {
      {"above 65536 bytes", 600000, 1, 74999, 8},
      // Byte length exactly 65536: a u16 could hold neither the full count
      // nor the start of the empty form.
      {"65536 bytes", 524280, 0, 65535, 8},
      {"65532 bytes", 524248, 0, 65531, 4},
  };
  for (const auto &r : rows) {
    Mask mask(r.bits);
    mask.m.data[r.firstByte] = 0x01;
    mask.m.data[r.lastByte] = 0x80;
    const Bytes form = windowForm(mask.m);
    // Only bytes firstByte to lastByte inclusive are written after the header.
    const uint64_t count = r.lastByte - r.firstByte + 1;
    ASSERT_EQ(r.header + count, form.size()) << r.name;
    const Bytes header = r.header == 8 ? windowHeader32(static_cast<uint32_t>(count), static_cast<uint32_t>(r.firstByte))
                                       : windowHeader16(static_cast<uint16_t>(count), static_cast<uint16_t>(r.firstByte));
    EXPECT_EQ(hex(header), hex(Bytes(form.begin(), form.begin() + static_cast<long>(r.header)))) << r.name;
    Mask back(r.bits);
    EXPECT_EQ(1, uncompressMask(form.data(), &back.m)) << r.name;
    EXPECT_TRUE(mask.bytes() == back.bytes()) << r.name;

    Mask empty(r.bits);
    const Bytes emptyForm = windowForm(empty.m);
    // Whatever the header width, the empty form is the header plus one zero byte.
    EXPECT_EQ(r.header + 1, emptyForm.size()) << r.name;
    maskSet(TVX_MASK_ALL, &back.m);
    EXPECT_EQ(1, uncompressMask(emptyForm.data(), &back.m)) << r.name;
    EXPECT_EQ(1, maskIsClear(&back.m)) << r.name;
  }
}

// 1024 bits gives 1024/32 + 1 = 33 words, or 132 bytes. The form covers bytes 2 to 100, so an
// 8-byte target keeps byte 2, returns 0 and leaves its guard alone.
TEST(BitMasks, WindowFormIntoASmallerMaskKeepsWhatFits) {
  Mask big(1024);  // 132 bytes
  big.setBytes({{2, 0x33}, {100, 0x44}});
  const Bytes form = windowForm(big.m);
  Mask small(40);  // 8 bytes
  EXPECT_EQ(0, uncompressMask(form.data(), &small.m));
  EXPECT_EQ((Bytes{0, 0, 0x33, 0, 0, 0, 0, 0}), small.bytes());
  EXPECT_EQ(0, small.m.data[8]);

  // A window that starts past the mask.
  const Bytes far = [] {
    Bytes f = windowHeader16(2, 50);
    f.push_back(0x55);
    f.push_back(0x66);
    return f;
  }();
  EXPECT_EQ(0, uncompressMask(far.data(), &small.m));
  EXPECT_EQ(1, maskIsClear(&small.m));
}

// Masks of many shapes survive both forms unchanged, and the command form
// stays within the room the header promises.
TEST(BitMasks, RoundTripsOfBothForms) {
  // A fixed seed makes every pattern the same from run to run.
  std::mt19937 rng(20240611);
  const uint64_t sizes[] = {0, 7, 31, 32, 100, 1000, 17576, 70000};
  for (uint64_t bits : sizes) {
    for (int pattern = 0; pattern < 8; ++pattern) {
      Mask mask(bits);
      const uint64_t n = mask.m.bytes;
      for (uint64_t i = 0; i < n; ++i) {
        unsigned char b = 0;
        switch (pattern) {
          case 0: break;                                                   // empty
          case 1: b = static_cast<unsigned char>(rng()); break;            // dense
          // Pattern 2 gives sparse single bits; pattern 6 gives sparse bytes, where "| 1" makes
          // each chosen byte nonzero.
          case 2: b = rng() % 8 == 0 ? static_cast<unsigned char>(1u << (rng() % 8)) : 0; break;
          case 3: b = rng() % 4 == 0 ? 0xFF : 0; break;                     // scattered 0xFF
          case 4: b = i % 3 == 2 ? 0 : static_cast<unsigned char>(0x11 + i % 7); break;  // pairs
          case 5: b = i % 4 == 3 ? 0 : 0xFF; break;                         // runs of three
          case 6: b = (rng() % 16 == 0) ? static_cast<unsigned char>(rng() | 1) : 0; break;
          case 7: b = 0xFF; break;                                          // full
        }
        mask.m.data[i] = b;
      }
      const std::string name = std::to_string(bits) + " bits, pattern " + std::to_string(pattern);

      const Bytes command = commandForm(mask.m);
      // The same bound commandForm allocates, so a larger result would have overrun its buffer.
      EXPECT_LE(command.size(), n * 4 / 3 + 32) << name;
      Mask back(bits);
      maskSet(TVX_MASK_ALL, &back.m);
      EXPECT_EQ(command.data() + command.size(), maskUncompress(command.data(), &back.m)) << name;
      EXPECT_TRUE(mask.bytes() == back.bytes()) << name << ": command form";

      const Bytes window = windowForm(mask.m);
      // The same bound windowForm allocates.
      EXPECT_LE(window.size(), 8 + n + 1) << name;
      maskSet(TVX_MASK_ALL, &back.m);
      EXPECT_EQ(1, uncompressMask(window.data(), &back.m)) << name;
      EXPECT_TRUE(mask.bytes() == back.bytes()) << name << ": window form";
    }
  }
}

}  // namespace
