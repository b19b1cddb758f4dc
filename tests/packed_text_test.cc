// Packed text blocks: unpacking of code groups, text buffers, the slot
// readers with their limits, and the copy of address stretches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "byte_writer.h"
#include "file_slots.h"
#include "packed_text.h"
#include "packed_text_writer.h"
#include "temp_dir.h"
#include "text_stream.h"
#include "text_stream_writer.h"

namespace {

const std::string kShuffled = tvxw::shuffleAlphabet(tvxw::kDefaultAlphabet, 20240611u);

struct ContextHolder {
  LookupContext *ctx = static_cast<LookupContext *>(std::calloc(1, sizeof(LookupContext)));
  ~ContextHolder() {
    for (int s = 0; s < TVX_FILE_SLOTS; s++) fileClose(s, 0, ctx);
    std::free(ctx);
  }
};

struct BufferHolder {
  TextBuffer buf{};
  ~BufferHolder() { freeBuffer(&buf); }
};

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

std::string le32(uint32_t v) {
  std::string s;
  tvxw::putLE32(s, v);
  return s;
}

// Opens `path` in `slot` and loads the slot's alphabet from the file's last
// 64 bytes, as the context set-up does.
void openWithAlphabet(LookupContext *ctx, const std::string &path, int slot) {
  ASSERT_EQ(fileOpen(path.c_str(), slot, 1, ctx), 1);
  char *alphabet = slot == SLOT_SOA ? ctx->soaAlphabet : ctx->mainAlphabet;
  ASSERT_EQ(fileSeek(slot, -64, 2, 1, ctx), 1);
  ASSERT_EQ(fileRead(slot, alphabet, 64, 1, ctx), 1);
  ASSERT_EQ(fileSeek(slot, 0, 0, 1, ctx), 1);
}

TEST(PackedText, UnpacksCodeGroupsWrittenByHand) {
  ASSERT_TRUE(tvxw::validAlphabet(kShuffled));
  ASSERT_NE(kShuffled, std::string(tvxw::kDefaultAlphabet));
  struct Row {
    std::string packed;
    std::vector<int> codes;
  } rows[] = {
      {"", {}},
      {bytes({0x00, 0x10, 0x83}), {0, 1, 2, 3}},
      {bytes({0x04, 0x20, 0xC4}), {1, 2, 3, 4}},
      {bytes({0xFF, 0xFF, 0xFF}), {63, 63, 63, 63}},
      {bytes({0xFC, 0x00, 0x00}), {63, 0, 0, 0}},
      {bytes({0x03, 0xF0, 0x00}), {0, 63, 0, 0}},
      {bytes({0x00, 0x0F, 0xC0}), {0, 0, 63, 0}},
      {bytes({0x00, 0x00, 0x3F}), {0, 0, 0, 63}},
      {bytes({0x00, 0x10, 0x83, 0xFF, 0xFF, 0xFF}), {0, 1, 2, 3, 63, 63, 63, 63}},
      // One or two bytes after the last whole group give no characters.
      {bytes({0x00, 0x10, 0x83, 0xFF}), {0, 1, 2, 3}},
      {bytes({0x00, 0x10, 0x83, 0xFF, 0xFF}), {0, 1, 2, 3}},
      {bytes({0xFF, 0xFF}), {}},
  };
  for (const Row &r : rows) {
    std::string expected;
    for (int c : r.codes) expected.push_back(kShuffled[c]);
    std::vector<char> out(r.packed.size() / 3 * 4 + 1, '#');
    long n = unpackText(out.data(), reinterpret_cast<const unsigned char *>(r.packed.data()),
                        static_cast<long>(r.packed.size()), kShuffled.data());
    EXPECT_EQ(n, static_cast<long>(expected.size())) << "packed size " << r.packed.size();
    EXPECT_EQ(std::string(out.data()), expected) << "packed size " << r.packed.size();
  }
}

TEST(PackedText, WriterRoundTripThroughShuffledAlphabet) {
  // Every character of the alphabet, in texts of every length mod 4.
  for (size_t len = 0; len <= 70; len++) {
    std::string text;
    for (size_t i = 0; i < len; i++) text.push_back(kShuffled[(i * 7) % 64]);
    std::string packed;
    ASSERT_TRUE(tvxw::packText(text, kShuffled, &packed)) << len;
    EXPECT_EQ(packed.size(), (len + 3) / 4 * 3) << len;
    std::vector<char> out(packed.size() / 3 * 4 + 1);
    unpackText(out.data(), reinterpret_cast<const unsigned char *>(packed.data()),
               static_cast<long>(packed.size()), kShuffled.data());
    std::string padded = text + std::string((4 - len % 4) % 4, '~');
    EXPECT_EQ(std::string(out.data()), padded) << len;
  }
  std::string packed;
  EXPECT_FALSE(tvxw::packText("lower case q", kShuffled, &packed));
  std::string duplicate = kShuffled;
  duplicate[1] = duplicate[0];
  EXPECT_FALSE(tvxw::packText("A", duplicate, &packed));
}

// Long blocks take wide steps of several groups at once and finish group by
// group: every length up to a few wide steps, every byte value in every
// position of a group, with two alphabets taking turns (each keeps its own
// spelling table), checked group by group against the layout.
TEST(PackedText, LongBlocksMatchGroupByGroupReading) {
  const std::string other = tvxw::shuffleAlphabet(tvxw::kDefaultAlphabet, 77u);
  ASSERT_NE(other, kShuffled);
  uint32_t seed = 12345u;
  for (long n = 0; n <= 200; n++) {
    std::vector<unsigned char> packed(static_cast<size_t>(n));
    for (long i = 0; i < n; i++) {
      seed = seed * 1103515245u + 12345u;
      // The first bytes walk through every value; the rest are pseudo-random.
      packed[static_cast<size_t>(i)] =
          static_cast<unsigned char>(n < 86 ? (i * 3 + n) & 255 : seed >> 16);
    }
    const std::string &alpha = n % 2 ? other : kShuffled;
    std::string expected;
    for (long i = 0; i + 2 < n; i += 3) {
      const unsigned b0 = packed[i], b1 = packed[i + 1], b2 = packed[i + 2];
      expected.push_back(alpha[b0 >> 2]);
      expected.push_back(alpha[((b0 << 4) & 63) | (b1 >> 4)]);
      expected.push_back(alpha[((b1 << 2) & 63) | (b2 >> 6)]);
      expected.push_back(alpha[b2 & 63]);
    }
    // One spare byte past the text shows nothing is written behind the
    // terminator.
    std::vector<char> out(expected.size() + 2, '#');
    const long got = unpackText(out.data(), packed.data(), n, alpha.data());
    EXPECT_EQ(got, static_cast<long>(expected.size())) << "length " << n;
    EXPECT_EQ(std::string(out.data()), expected) << "length " << n;
    EXPECT_EQ(out.back(), '#') << "length " << n;
  }
}

TEST(TextBuffer, GrowsButNeverShrinks) {
  BufferHolder h;
  TextBuffer &b = h.buf;
  // A fresh (zeroed) buffer gets an array even for an empty text.
  ASSERT_EQ(checkBuffsize(&b, 0), 1);
  ASSERT_NE(b.text, nullptr);
  EXPECT_EQ(b.capacity, 0);
  EXPECT_EQ(b.text[0], '\0');

  ASSERT_EQ(checkBuffsize(&b, 10), 1);
  EXPECT_EQ(b.capacity, 10);
  for (int i = 0; i <= 10; i++) EXPECT_EQ(b.text[i], '\0') << i;  // capacity + 1 bytes
  std::memcpy(b.text, "0123456789", 11);
  char *kept = b.text;
  ASSERT_EQ(checkBuffsize(&b, 5), 1);
  EXPECT_EQ(b.text, kept);
  EXPECT_EQ(b.capacity, 10);
  EXPECT_STREQ(b.text, "0123456789");

  TextBuffer bad{};
  EXPECT_EQ(getBuffer(&bad, -1), 0);
  EXPECT_EQ(bad.text, nullptr);
  EXPECT_EQ(bad.capacity, 0);
}

// A main data file of packed blocks, read block by block through slot 0.
TEST(PackedFile, ReadsConsecutiveBlocks) {
  TempDir dir;
  std::string file;
  // Block 1 written by hand: 3 bytes, codes 0 1 2 3.
  file += le32(3) + bytes({0x00, 0x10, 0x83});
  // Block 2: empty.
  file += le32(0);
  // Block 3: 4 bytes, the last of them outside any group.
  file += le32(4) + bytes({0xFF, 0xFF, 0xFF, 0x00});
  // Block 4 from the writer.
  ASSERT_TRUE(tvxw::appendPackedBuffer(file, "HIGH STREET~LONDON<", kShuffled));
  tvxw::appendAlphabet(file, kShuffled);
  dir.write("main.kvo", file);

  ContextHolder h;
  LookupContext *ctx = h.ctx;
  openWithAlphabet(ctx, dir.file("main.kvo"), SLOT_MAIN);
  BufferHolder b;
  uint32_t length = 99;

  ASSERT_EQ(getDataBuff(&length, &b.buf, ctx), 1);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(std::string(b.buf.text), kShuffled.substr(0, 4));

  ASSERT_EQ(getDataBuff(&length, &b.buf, ctx), 1);
  EXPECT_EQ(length, 0u);
  EXPECT_STREQ(b.buf.text, "");

  ASSERT_EQ(getDataBuff(&length, &b.buf, ctx), 1);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(std::string(b.buf.text), std::string(4, kShuffled[63]));

  ASSERT_EQ(getDataBuff(&length, &b.buf, ctx), 1);
  EXPECT_EQ(std::string(b.buf.text), "HIGH STREET~LONDON<~");
  EXPECT_EQ(ctx->error.flag, 0u);
}

TEST(PackedFile, EmptyBlockIntoFreshBuffer) {
  TempDir dir;
  std::string file = le32(0);
  tvxw::appendAlphabet(file, kShuffled);
  dir.write("main.kvo", file);
  ContextHolder h;
  openWithAlphabet(h.ctx, dir.file("main.kvo"), SLOT_MAIN);
  TextBuffer fresh{};
  uint32_t length = 7;
  ASSERT_EQ(getDataBuff(&length, &fresh, h.ctx), 1);
  EXPECT_EQ(length, 0u);
  ASSERT_NE(fresh.text, nullptr);
  EXPECT_STREQ(fresh.text, "");
  freeBuffer(&fresh);
}

// The census-area file has its own alphabet: the same bytes read through
// slot 5 spell other characters.
TEST(PackedFile, CensusAreaBlocksUseTheirOwnAlphabet) {
  TempDir dir;
  std::string soaAlphabet = tvxw::shuffleAlphabet(tvxw::kDefaultAlphabet, 77u);
  std::string main = le32(3) + bytes({0x00, 0x10, 0x83});
  tvxw::appendAlphabet(main, kShuffled);
  std::string soa = le32(3) + bytes({0x00, 0x10, 0x83}) + le32(65537) + std::string(65537, '\0');
  tvxw::appendAlphabet(soa, soaAlphabet);
  dir.write("main.kvo", main);
  dir.write("soa.kvo", soa);

  ContextHolder h;
  LookupContext *ctx = h.ctx;
  openWithAlphabet(ctx, dir.file("main.kvo"), SLOT_MAIN);
  openWithAlphabet(ctx, dir.file("soa.kvo"), SLOT_SOA);
  BufferHolder a, b;
  uint32_t length = 0;
  ASSERT_EQ(getDataBuff(&length, &a.buf, ctx), 1);
  ASSERT_EQ(getSOABuff(&length, &b.buf, ctx), 1);
  EXPECT_EQ(std::string(a.buf.text), kShuffled.substr(0, 4));
  EXPECT_EQ(std::string(b.buf.text), soaAlphabet.substr(0, 4));
  // Over the 65536 limit: refused.
  int capacity = b.buf.capacity;
  EXPECT_EQ(getSOABuff(&length, &b.buf, ctx), 0);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(b.buf.capacity, capacity);
}

// Lengths over the limits, blocks past the end of the file and truncated
// length words: 0, the length word 0, and the buffer not grown.
TEST(PackedFile, BadLengthsGiveZeroWithoutGrowing) {
  enum Reader { MAIN, EXTRA };
  struct Row {
    const char *name;
    std::string file;
    Reader reader;
    int expected;
    uint32_t location;   // error location noted; 0 = no error noted
  } rows[] = {
      {"65536 bytes", le32(65536) + std::string(65536, '\0'), MAIN, 1, 0},
      {"65537 bytes, main", le32(65537) + std::string(65537, '\0'), MAIN, 0, 0},
      {"65537 bytes, extra", le32(65537) + std::string(65537, '\0'), EXTRA, 1, 0},
      {"262144 bytes, extra", le32(262144) + std::string(262144, '\0'), EXTRA, 1, 0},
      {"262145 bytes, extra", le32(262145) + std::string(262145, '\0'), EXTRA, 0, 0},
      {"length FFFFFFFF", le32(0xFFFFFFFFu) + std::string(30, '\0'), EXTRA, 0, 0},
      {"past the end, main", le32(60000) + std::string(10, '\0'), MAIN, 0, TVX_LOC_MAIN_BLOCK},
      {"past the end, extra", le32(200000) + std::string(10, '\0'), EXTRA, 0, TVX_LOC_EXTRA_BLOCK},
      {"truncated length, main", std::string(2, '\0'), MAIN, 0, TVX_LOC_MAIN_LENGTH},
      {"truncated length, extra", std::string(3, '\0'), EXTRA, 0, TVX_LOC_EXTRA_LENGTH},
      {"no length", "", MAIN, 0, TVX_LOC_MAIN_LENGTH},
  };
  for (const Row &r : rows) {
    TempDir dir;
    dir.write("main.kvo", r.file);
    ContextHolder h;
    LookupContext *ctx = h.ctx;
    ASSERT_EQ(fileOpen(dir.file("main.kvo").c_str(), SLOT_MAIN, 1, ctx), 1) << r.name;
    std::memcpy(ctx->mainAlphabet, kShuffled.data(), 64);
    BufferHolder b;
    ASSERT_EQ(checkBuffsize(&b.buf, 8), 1);
    uint32_t length = 12345;
    int got = r.reader == MAIN ? getDataBuff(&length, &b.buf, ctx)
                               : getDataBuffNoSizeCheck(&length, &b.buf, ctx);
    EXPECT_EQ(got, r.expected) << r.name;
    if (r.expected) {
      EXPECT_EQ(length, r.file.size() - 4) << r.name;
      EXPECT_EQ(std::strlen(b.buf.text), (r.file.size() - 4) / 3 * 4) << r.name;
    } else {
      EXPECT_EQ(length, 0u) << r.name;
      EXPECT_EQ(b.buf.capacity, 8) << r.name;
    }
    EXPECT_EQ(ctx->error.flag, r.location ? 1u : 0u) << r.name;
    EXPECT_EQ(ctx->error.location, r.location) << r.name;
  }
}

TEST(PackedFile, ReadBuffLimitsAndSlotChoice) {
  TempDir dir;
  std::string file = bytes({0x00, 0x10, 0x83});
  tvxw::appendAlphabet(file, kShuffled);
  dir.write("main.kvo", file);
  ContextHolder h;
  LookupContext *ctx = h.ctx;
  openWithAlphabet(ctx, dir.file("main.kvo"), SLOT_MAIN);
  BufferHolder b;
  EXPECT_EQ(ReadBuff(&b.buf, 65537, SLOT_MAIN, 5, ctx), 0);
  EXPECT_EQ(ReadBuff(&b.buf, -1, SLOT_MAIN, 5, ctx), 0);
  EXPECT_EQ(ReadBuffNoSizeCheck(&b.buf, TVX_MAX_READ + 1, SLOT_MAIN, 5, ctx), 0);
  EXPECT_EQ(ctx->error.flag, 0u);  // refused without reading
  ASSERT_EQ(ReadBuff(&b.buf, 3, SLOT_MAIN, 5, ctx), 1);
  EXPECT_EQ(b.buf.capacity, 4);
  EXPECT_EQ(std::string(b.buf.text), kShuffled.substr(0, 4));
}

TEST(AddressStretch, CopiesInsideTheSourceOnly) {
  BufferHolder source;
  ASSERT_EQ(checkBuffsize(&source.buf, 10), 1);
  std::memcpy(source.buf.text, "ABCD\0FGHIJ", 10);  // a terminator inside
  struct Row {
    int64_t offset, n;
    int expected;
    std::string copy;   // the n bytes copied (zeros after a terminator)
  } rows[] = {
      {0, 4, 1, "ABCD"},
      {1, 2, 1, "BC"},
      {2, 5, 1, std::string("CD\0\0\0", 5)},
      {5, 5, 1, "FGHIJ"},
      {10, 0, 1, ""},
      {0, 10, 1, std::string("ABCD\0\0\0\0\0\0", 10)},
      {6, 5, 0, ""},        // runs past the source
      {11, 0, 0, ""},       // starts past the source
      {-1, 2, 0, ""},
      {0, -1, 0, ""},
      {0, int64_t(1) << 40, 0, ""},
      {int64_t(1) << 40, 1, 0, ""},
  };
  for (const Row &r : rows) {
    BufferHolder out;
    ASSERT_EQ(checkBuffsize(&out.buf, 3), 1);
    std::memset(out.buf.text, 'z', 4);
    int got = ReadAddrBuffFrom(&out.buf, &source.buf, r.offset, r.n);
    EXPECT_EQ(got, r.expected) << r.offset << "+" << r.n;
    if (got) {
      ASSERT_GE(out.buf.capacity, r.n);
      EXPECT_EQ(std::string(out.buf.text, static_cast<size_t>(r.n)), r.copy) << r.offset << "+" << r.n;
      EXPECT_EQ(out.buf.text[r.n], '\0') << r.offset << "+" << r.n;
    } else {
      EXPECT_EQ(out.buf.capacity, 3) << r.offset << "+" << r.n;
    }
  }
  BufferHolder out;
  TextBuffer empty{};
  EXPECT_EQ(ReadAddrBuffFrom(&out.buf, &empty, 0, 0), 0);
}

// The whole chain: values -> stream text -> packed block in a file ->
// slot read -> stream readers, with a shuffled alphabet.
TEST(PackedFile, StreamAndNumberColumnsRoundTrip) {
  std::vector<std::string> values = {"HIGH STREET", "", "", "", "MILL LANE", "", "ST. JOHN'S"};
  for (int i = 0; i < 300; i++) values.push_back("");
  values.push_back("END");
  std::vector<int32_t> units = {3, 4, 5, 9, 9, 40, 41, 140, 2, 2, 2};
  std::string stream, column;
  ASSERT_TRUE(tvxw::buildTextStream(values, tvxw::EmptyRun::Auto, &stream));
  tvxw::NumberColumnOptions running;
  running.mode = 1;
  ASSERT_TRUE(tvxw::encodeNumberColumn(units, running, &column));
  ASSERT_TRUE(tvxw::buildTextStream({column, "7"}, tvxw::EmptyRun::Auto, &column));

  TempDir dir;
  std::string file;
  ASSERT_TRUE(tvxw::appendPackedBuffer(file, stream, kShuffled));
  ASSERT_TRUE(tvxw::appendPackedBuffer(file, column, kShuffled));
  tvxw::appendAlphabet(file, kShuffled);
  dir.write("main.kvo", file);

  ContextHolder h;
  LookupContext *ctx = h.ctx;
  openWithAlphabet(ctx, dir.file("main.kvo"), SLOT_MAIN);
  BufferHolder a, b;
  ASSERT_EQ(getDataBuff(&ctx->blockLength, &a.buf, ctx), 1);
  ASSERT_EQ(getDataBuff(&ctx->blockLength, &b.buf, ctx), 1);

  ctx->streamPos = a.buf.text;
  ReadString(nullptr, 0, &ctx->streamPos, &ctx->pending);
  for (size_t i = 0; i < values.size(); i++) {
    char out[41];
    ReadString(out, 40, &ctx->streamPos, &ctx->pending);
    ASSERT_EQ(std::string(out), values[i]) << "value " << i;
  }

  ctx->streamPos = b.buf.text;
  ReadString(nullptr, 0, &ctx->streamPos, &ctx->pending);
  std::vector<int32_t> got(units.size());
  StringToNumArray(static_cast<int16_t>(units.size()), 1, got.data(),
                   static_cast<uint16_t>(got.size()), &ctx->streamPos, &ctx->pending);
  EXPECT_EQ(got, units);
  EXPECT_EQ(ReadNumber(ctx), 7);
}

}  // namespace
