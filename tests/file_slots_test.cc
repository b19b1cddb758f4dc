// File slots (reopening, read limits, error record) and byte order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "file_slots.h"
#include "temp_dir.h"

namespace {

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
  EXPECT_EQ(isBigEndian(), 0) << "this build host is little-endian";
  uint32_t v;
  std::memcpy(&v, one, 4);
  correctEndianLong(&v);
  EXPECT_EQ(v, 1u) << "nothing changes on a little-endian host";
  // What a big-endian host does: the swap puts the bytes in host order.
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
