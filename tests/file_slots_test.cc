// File slots (reopening, read limits, error record) and byte order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "file_slots.h"
#include "temp_dir.h"

namespace {

// `size` bytes whose byte i is "i mod `period`", so every read shows where
// it came from.
std::string patternBytes(long size, int period) {
  std::string bytes(static_cast<size_t>(size), '\0');
  for (long i = 0; i < size; i++) bytes[static_cast<size_t>(i)] = static_cast<char>(i % period);
  return bytes;
}

struct ContextHolder {
  LookupContext *ctx = static_cast<LookupContext *>(std::calloc(1, sizeof(LookupContext)));
  ~ContextHolder() {
    for (int s = 0; s < TVX_FILE_SLOTS; s++) fileClose(s, 0, ctx);
    std::free(ctx);
  }
};

TEST(FileSlots, ClosedSlotReopensFromItsPath) {
  TempDir dir;
  dir.write("f.bin", std::string("\x34\x12\x01\x00\x00\x00", 6) + std::string(300000, 'z'));
  ContextHolder h;
  LookupContext *ctx = h.ctx;
  ASSERT_EQ(fileOpen(dir.file("f.bin").c_str(), 1, 7, ctx), 1);
  EXPECT_EQ(fileReadLittleEndianShort(1, 7, ctx), 4660);
  EXPECT_EQ(fileReadLittleEndianLong(1, 7, ctx), 1u);
  EXPECT_EQ(fileClose(1, 7, ctx), 1);
  EXPECT_EQ(fileIsOpen(1, 0, ctx), 0);
  EXPECT_EQ(fileClose(1, 7, ctx), 1) << "closing a closed slot is fine";
  ASSERT_EQ(fileSeek(1, 0, 0, 8, ctx), 1) << "reopens by itself";
  EXPECT_EQ(fileReadLittleEndianShort(1, 8, ctx), 4660);
  EXPECT_EQ(fileTell(1, 8, ctx), 2);

  // The read limit: 262144 bytes are read, one more is refused without a note.
  std::string buf(262145, '\0');
  ASSERT_EQ(fileSeek(1, 6, 0, 9, ctx), 1);
  EXPECT_EQ(fileRead(1, &buf[0], 262144, 9, ctx), 1);
  EXPECT_EQ(buf[0], 'z');
  ctx->error.location = 55;
  EXPECT_EQ(fileRead(1, &buf[0], 262145, 10, ctx), 0);
  EXPECT_EQ(ctx->error.location, 55u) << "the error record is left as it was";

  // A short read notes the failure.
  ASSERT_EQ(fileSeek(1, -4, 2, 11, ctx), 1);
  EXPECT_EQ(fileRead(1, &buf[0], 8, 12, ctx), 0);
  EXPECT_EQ(ctx->error.flag, 1u);
  EXPECT_EQ(ctx->error.location, 12u);
  EXPECT_EQ(ctx->error.slot, 1u);
}

// A 40,000-byte file whose byte i is "i mod 251", so every read shows where
// it came from; reads in steps of every size around the 16,384-byte window.
TEST(FileSlots, ReadsAcrossTheWindowGiveTheFileBytes) {
  const long size = 40000;
  const std::string bytes = patternBytes(size, 251);
  TempDir dir;
  dir.write("f.bin", bytes);
  ContextHolder h;
  LookupContext *ctx = h.ctx;
  ASSERT_EQ(fileOpen(dir.file("f.bin").c_str(), 0, 1, ctx), 1);
  struct Step {
    long offset;
    int whence;
    long n;      // bytes to read
    int result;  // of the read
    long after;  // position after it
  } steps[] = {
      {0, 0, 4, 1, 4},             // fills the window
      {16370, 0, 30, 1, 16400},    // crosses the window's end
      {-100, 1, 100, 1, 16400},    // back into the window just read
      {5, 0, 20000, 1, 20005},     // larger than the window: read straight
      {-10, 2, 10, 1, 40000},      // from the end
      {-10, 2, 11, 0, 40000},      // one past the end: short
      {39990, 0, 10, 1, 40000},    // the seek clears the end
      {50000, 0, 1, 0, 50000},     // a seek past the end is allowed, the read not
      {0, 1, 0, 1, 50000},         // nothing to read
      {16383, 0, 1, 1, 16384},     // the last byte of a window at 0
      {16384, 0, 16384, 1, 32768}, // exactly a window's size
  };
  for (const Step &st : steps) {
    SCOPED_TRACE("seek " + std::to_string(st.offset) + " whence " + std::to_string(st.whence) + " read " +
                 std::to_string(st.n));
    ASSERT_EQ(fileSeek(0, st.offset, st.whence, 2, ctx), 1);
    const long from = fileTell(0, 2, ctx);
    std::string buf(static_cast<size_t>(st.n), '\xff');
    EXPECT_EQ(fileRead(0, &buf[0], st.n, 3, ctx), st.result);
    EXPECT_EQ(fileTell(0, 2, ctx), st.after);
    if (st.result == 1 && st.n > 0) {
      EXPECT_EQ(buf, bytes.substr(static_cast<size_t>(from), static_cast<size_t>(st.n)));
    } else if (st.result == 0) {
      EXPECT_EQ(fileEof(0, 0, ctx), 1);
    }
  }
  EXPECT_EQ(fileSeek(0, -1, 0, 4, ctx), 0) << "before the start";
  EXPECT_EQ(fileSize(0, 5, ctx), size);

  // Lines: through the newline, cut at size - 1, the last one without a
  // newline, and nothing after it.
  dir.write("lines.txt", std::string(16380, 'a') + "\nbcdefgh\nlast");
  ASSERT_EQ(fileOpen(dir.file("lines.txt").c_str(), 1, 6, ctx), 1);
  std::string line(20000, '\0');
  ASSERT_EQ(fileGets(1, &line[0], 20000, 7, ctx), 1);
  EXPECT_EQ(std::string(line.c_str()), std::string(16380, 'a') + "\n");
  ASSERT_EQ(fileGets(1, &line[0], 4, 7, ctx), 1);
  EXPECT_STREQ(line.c_str(), "bcd");
  ASSERT_EQ(fileGets(1, &line[0], 20, 7, ctx), 1);
  EXPECT_STREQ(line.c_str(), "efgh\n");
  ASSERT_EQ(fileGets(1, &line[0], 20, 7, ctx), 1);
  EXPECT_STREQ(line.c_str(), "last");
  EXPECT_EQ(fileGets(1, &line[0], 20, 8, ctx), 0);
  EXPECT_EQ(ctx->error.location, 8u);
}

TEST(FileSlots, FileCutShortIsNoticedOutsideTheWindow) {
  TempDir dir;
  dir.write("f.bin", std::string(40000, 'x'));
  ContextHolder h;
  LookupContext *ctx = h.ctx;
  ASSERT_EQ(fileOpen(dir.file("f.bin").c_str(), 0, 1, ctx), 1);
  char buf[8];
  ASSERT_EQ(fileSeek(0, 30000, 0, 2, ctx), 1);
  ASSERT_EQ(fileRead(0, buf, 8, 3, ctx), 1);
  ASSERT_EQ(truncate(dir.file("f.bin").c_str(), 100), 0);
  ASSERT_EQ(fileSeek(0, 0, 0, 2, ctx), 1);
  EXPECT_EQ(fileRead(0, buf, 8, 3, ctx), 1);
  ASSERT_EQ(fileSeek(0, 30000, 0, 2, ctx), 1) << "outside the window read last";
  EXPECT_EQ(fileRead(0, buf, 8, 4, ctx), 0);
  EXPECT_EQ(ctx->error.location, 4u);
}

TEST(FileSlots, ReadAheadServesTheStretchAndNothingElse) {
  const long size = 100000;
  const std::string bytes = patternBytes(size, 253);
  TempDir dir;
  dir.write("f.bin", bytes);
  ContextHolder h;
  LookupContext *ctx = h.ctx;
  ASSERT_EQ(fileOpen(dir.file("f.bin").c_str(), 0, 1, ctx), 1);
  EXPECT_EQ(fileReadAhead(0, 100, 0, ctx), 0);
  EXPECT_EQ(fileReadAhead(0, -1, 10, ctx), 0);
  EXPECT_EQ(fileReadAhead(0, 0, TVX_READ_AHEAD_MAX + 1, ctx), 0);
  // A stretch larger than the usual window: read in pieces, across its end
  // and before its start.
  ASSERT_EQ(fileReadAhead(0, 1000, 40000, ctx), 1);
  struct Piece {
    long offset, n;
  } pieces[] = {{1000, 4}, {1004, 30000}, {41000 - 10, 20}, {990, 20}, {60000, 17000}, {1000, 40000}};
  for (const Piece &p : pieces) {
    ASSERT_EQ(fileSeek(0, p.offset, 0, 2, ctx), 1);
    std::string buf(static_cast<size_t>(p.n), '\xff');
    ASSERT_EQ(fileRead(0, &buf[0], p.n, 3, ctx), 1) << p.offset;
    EXPECT_EQ(buf, bytes.substr(static_cast<size_t>(p.offset), static_cast<size_t>(p.n))) << p.offset;
  }
  // A stretch past the end holds what there is; reading beyond it fails.
  ASSERT_EQ(fileReadAhead(0, size - 100, 1000, ctx), 1);
  std::string buf(200, '\0');
  ASSERT_EQ(fileSeek(0, size - 100, 0, 2, ctx), 1);
  EXPECT_EQ(fileRead(0, &buf[0], 100, 3, ctx), 1);
  EXPECT_EQ(fileRead(0, &buf[0], 1, 4, ctx), 0);
  EXPECT_EQ(ctx->error.location, 4u);
  // A file cut short before the read-ahead: nothing stale is served.
  ASSERT_EQ(truncate(dir.file("f.bin").c_str(), 5000), 0);
  EXPECT_EQ(fileReadAhead(0, 6000, 1000, ctx), 0);
  ASSERT_EQ(fileSeek(0, 6000, 0, 2, ctx), 1);
  EXPECT_EQ(fileRead(0, &buf[0], 10, 5, ctx), 0);
  EXPECT_EQ(ctx->error.location, 5u);
}

// The census-area and UDPRN slots read short stretches; a small such file
// read at many places comes to be held whole, and from then on its reads
// come from memory: cutting the file short does not change them, and a
// read past the end of what is held fails without dropping it.  A file
// above the size held keeps being read a window at a time.
TEST(FileSlots, SmallFileReadAtManyPlacesIsHeldWhole) {
  const long size = 100000;
  const std::string bytes = patternBytes(size, 241);
  TempDir dir;
  dir.write("small.bin", bytes);
  dir.write("large.bin", "");
  ASSERT_EQ(truncate(dir.file("large.bin").c_str(), 5L << 20), 0);
  ContextHolder h;
  LookupContext *ctx = h.ctx;
  ASSERT_EQ(fileOpen(dir.file("small.bin").c_str(), SLOT_UDPRN, 1, ctx), 1);
  ASSERT_EQ(fileOpen(dir.file("large.bin").c_str(), SLOT_SOA, 1, ctx), 1);
  // Forty reads 4,500 bytes apart (wrapping round), each outside the last
  // 4,096-byte window.
  std::string buf(5000, '\0');
  for (long i = 0; i < 40; i++) {
    const long at = 50 + (i * 4500) % (size - 5050);
    SCOPED_TRACE(at);
    ASSERT_EQ(fileSeek(SLOT_UDPRN, at, 0, 2, ctx), 1);
    ASSERT_EQ(fileRead(SLOT_UDPRN, &buf[0], 300, 3, ctx), 1);
    EXPECT_EQ(buf.substr(0, 300), bytes.substr(static_cast<size_t>(at), 300));
    ASSERT_EQ(fileSeek(SLOT_SOA, at * 40, 0, 2, ctx), 1);
    ASSERT_EQ(fileRead(SLOT_SOA, &buf[0], 300, 3, ctx), 1);
  }
  ASSERT_EQ(truncate(dir.file("small.bin").c_str(), 10), 0);
  ASSERT_EQ(truncate(dir.file("large.bin").c_str(), 10), 0);
  struct Piece {
    long offset, n;
    int result;
  } pieces[] = {{0, 5000, 1}, {4090, 20, 1}, {size - 7, 7, 1}, {size - 7, 8, 0},
                {size + 10, 5000, 0}, {70001, 1, 1}};
  for (const Piece &p : pieces) {
    SCOPED_TRACE(p.offset);
    ASSERT_EQ(fileSeek(SLOT_UDPRN, p.offset, 0, 2, ctx), 1);
    std::string got(static_cast<size_t>(p.n), '\xff');
    ASSERT_EQ(fileRead(SLOT_UDPRN, &got[0], p.n, 4, ctx), p.result);
    if (p.result == 1) {
      EXPECT_EQ(got, bytes.substr(static_cast<size_t>(p.offset), static_cast<size_t>(p.n)));
    }
  }
  ASSERT_EQ(fileSeek(SLOT_SOA, 200000, 0, 2, ctx), 1);
  EXPECT_EQ(fileRead(SLOT_SOA, &buf[0], 10, 5, ctx), 0) << "the large file is not held";
  EXPECT_EQ(ctx->error.location, 5u);
}

TEST(FileSlots, MissingFileNotesTheSystemError) {
  ContextHolder h;
  EXPECT_EQ(fileOpen("/nonexistent/file", 0, 3, h.ctx), 0);
  EXPECT_EQ(h.ctx->error.location, 3u);
  EXPECT_STREQ(h.ctx->error.text, std::string(std::strerror(ENOENT)).substr(0, 40).c_str());
  EXPECT_EQ(fileReadLittleEndianLong(0, 4, h.ctx), 0u);
  EXPECT_EQ(h.ctx->error.location, 4u) << "each use of an absent file fails again";
  char line[16];
  EXPECT_EQ(fileGets(0, line, sizeof line, 5, h.ctx), 0);
}

TEST(ByteOrder, LittleEndianNumbersAndSwaps) {
  const unsigned char one[4] = {1, 0, 0, 0};
  const unsigned char mixed[4] = {0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(readLE32(one), 1u);
  EXPECT_EQ(readLE32(mixed), 0x12345678u);
  EXPECT_EQ(readLE16(mixed), 0x5678);
  // The compiler's own word on the host's byte order, against the engine's.
  const bool hostBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
  EXPECT_EQ(isBigEndian(), hostBigEndian ? 1 : 0);
  // Bytes as a file holds them (little-endian) become the host's number on
  // either kind of host.
  const struct {
    unsigned char bytes[4];
    uint32_t value;
  } longs[] = {{{1, 0, 0, 0}, 1u}, {{0x78, 0x56, 0x34, 0x12}, 0x12345678u}, {{0, 0, 0, 0x80}, 0x80000000u}};
  for (const auto &l : longs) {
    uint32_t v;
    std::memcpy(&v, l.bytes, 4);
    correctEndianLong(&v);
    EXPECT_EQ(v, l.value) << std::hex << l.value;
  }
  uint16_t v16;
  std::memcpy(&v16, mixed, 2);
  correctEndianShort(&v16);
  EXPECT_EQ(v16, 0x5678);
  // The swaps themselves, whatever the host.
  unsigned char b[4] = {1, 0, 0, 0};
  tvxSwapLong(b);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[3], 1);
  unsigned char s[2] = {0x34, 0x12};
  tvxSwapShort(s);
  EXPECT_EQ(s[0], 0x12);
  EXPECT_EQ(s[1], 0x34);
}

TEST(Crc32, StandardCheckValue) {
  const char *text = "123456789";
  uint32_t crc = crc32calc(reinterpret_cast<const unsigned char *>(text), 9, 0xffffffffu);
  EXPECT_EQ(crc32finalize(crc), 0xCBF43926u);
}

}  // namespace
