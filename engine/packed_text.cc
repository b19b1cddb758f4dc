// Packed text blocks and text buffers.
//
// PackedBuffer:
//     u32 little-endian N
//     N bytes: groups of three bytes, four 6-bit codes each,
//              spelled through the file's own 64-character alphabet
//     +--------+--------+--------+
//     |aaaaaabb|bbbbcccc|ccdddddd|  ->  alpha[a] alpha[b] alpha[c] alpha[d]
//     +--------+--------+--------+
// A trailing group of one or two bytes (N not a multiple of 3) is read with
// the block and gives no characters.
#include "packed_text.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "file_slots.h"

extern "C" {

int getBuffer(TextBuffer *buf, int n) {
  buf->text = nullptr;
  buf->capacity = 0;
  if (n < 0) return 0;
  char *p = static_cast<char *>(std::calloc(static_cast<size_t>(n) + 1, 1));
  if (!p) return 0;
  buf->text = p;
  buf->capacity = n;
  return 1;
}

int checkBuffsize(TextBuffer *buf, int n) {
  // A buffer without an array needs one even for n = 0: the empty text
  // still takes its terminator.
  if (buf->text && buf->capacity >= n) return 1;
  std::free(buf->text);
  return getBuffer(buf, n);
}

void freeBuffer(TextBuffer *buf) {
  std::free(buf->text);
  buf->text = nullptr;
  buf->capacity = 0;
}

long unpackText(char *out, const unsigned char *packed, long n, const char *alphabet) {
  // Each 12 bits of a group spell two characters: a table of the 4096
  // two-character spellings of the alphabet turns a group into two look-ups.
  // The tables of the last two alphabets are kept (a request reads blocks of
  // the main data file and of the census-area file).
  struct PairTable {
    char alphabet[64];
    char pairs[4096][2];
    bool built;
  };
  static thread_local PairTable tables[2];
  static thread_local int lastUsed = 0;
  PairTable *table = nullptr;
  for (int t = 0; t < 2 && !table; t++)
    if (tables[t].built && std::memcmp(tables[t].alphabet, alphabet, 64) == 0) table = &tables[t];
  if (!table) {
    table = &tables[1 - lastUsed];
    std::memcpy(table->alphabet, alphabet, 64);
    for (int i = 0; i < 4096; i++) {
      table->pairs[i][0] = alphabet[i >> 6];
      table->pairs[i][1] = alphabet[i & 63];
    }
    table->built = true;
  }
  lastUsed = static_cast<int>(table - tables);

  long k = 0;
  long i = 0;
  // Two groups from each eight-byte load (six bytes used): four groups a
  // pass while fourteen bytes remain, then two while eight remain.
  auto twoGroups = [&](long at, char *to) {
    uint64_t word;
    std::memcpy(&word, packed + at, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    std::memcpy(to, table->pairs[word >> 52], 2);
    std::memcpy(to + 2, table->pairs[(word >> 40) & 4095], 2);
    std::memcpy(to + 4, table->pairs[(word >> 28) & 4095], 2);
    std::memcpy(to + 6, table->pairs[(word >> 16) & 4095], 2);
  };
  for (; i + 14 <= n; i += 12, k += 16) {
    twoGroups(i, out + k);
    twoGroups(i + 6, out + k + 8);
  }
  for (; i + 8 <= n; i += 6, k += 8) twoGroups(i, out + k);
  for (; i + 2 < n; i += 3) {
    const unsigned group = static_cast<unsigned>(packed[i]) << 16 |
                           static_cast<unsigned>(packed[i + 1]) << 8 | packed[i + 2];
    std::memcpy(out + k, table->pairs[group >> 12], 2);
    std::memcpy(out + k + 2, table->pairs[group & 4095], 2);
    k += 4;
  }
  out[k] = '\0';
  return k;
}

int ReadBuffNoSizeCheck(TextBuffer *buf, long n, int slot, int loc, LookupContext *ctx) {
  // The slot refuses reads above its limit anyway; refusing here first
  // keeps a corrupt length from costing an allocation.
  if (n < 0 || n > TVX_MAX_READ) return 0;
  // The packed bytes land in a scratch area kept from one read to the
  // next (a request that changes sector reads five or six blocks).
  static thread_local std::unique_ptr<unsigned char[]> scratch;
  static thread_local long scratchSize = 0;
  if (!scratch || scratchSize < n) {
    scratch.reset(new (std::nothrow) unsigned char[n > 0 ? n : 1]);
    scratchSize = scratch ? (n > 0 ? n : 1) : 0;
    if (!scratch) return 0;
  }
  if (!fileRead(slot, scratch.get(), n, loc, ctx)) return 0;
  if (!checkBuffsize(buf, static_cast<int>(n * 4 / 3))) return 0;
  const char *alphabet = slot == SLOT_SOA ? ctx->soaAlphabet : ctx->mainAlphabet;
  unpackText(buf->text, scratch.get(), n, alphabet);
  return 1;
}

int ReadBuff(TextBuffer *buf, long n, int slot, int loc, LookupContext *ctx) {
  if (n > TVX_BLOCK_LIMIT) return 0;
  return ReadBuffNoSizeCheck(buf, n, slot, loc, ctx);
}

// Length word, then the block; `limit` bounds the length before anything
// is allocated.
static int readPacked(uint32_t *lengthWord, TextBuffer *buf, int slot, int lengthLoc,
                      int blockLoc, uint32_t limit, LookupContext *ctx) {
  if (!fileRead(slot, lengthWord, 4, lengthLoc, ctx)) {
    *lengthWord = 0;
    return 0;
  }
  correctEndianLong(lengthWord);
  if (*lengthWord > limit ||
      !ReadBuffNoSizeCheck(buf, static_cast<long>(*lengthWord), slot, blockLoc, ctx)) {
    *lengthWord = 0;
    return 0;
  }
  return 1;
}

int getDataBuff(uint32_t *lengthWord, TextBuffer *buf, LookupContext *ctx) {
  return readPacked(lengthWord, buf, SLOT_MAIN, TVX_LOC_MAIN_LENGTH, TVX_LOC_MAIN_BLOCK,
                    TVX_BLOCK_LIMIT, ctx);
}

int getDataBuffNoSizeCheck(uint32_t *lengthWord, TextBuffer *buf, LookupContext *ctx) {
  return readPacked(lengthWord, buf, SLOT_MAIN, TVX_LOC_EXTRA_LENGTH, TVX_LOC_EXTRA_BLOCK,
                    TVX_MAX_READ, ctx);
}

int getSOABuff(uint32_t *lengthWord, TextBuffer *buf, LookupContext *ctx) {
  return readPacked(lengthWord, buf, SLOT_SOA, TVX_LOC_SOA_LENGTH, TVX_LOC_SOA_BLOCK,
                    TVX_BLOCK_LIMIT, ctx);
}

int ReadAddrBuffFrom(TextBuffer *buf, const TextBuffer *source, int64_t offset, int64_t n) {
  // Offsets and lengths come from the sector's columns: the stretch must lie
  // inside the source's array (capacity + 1 bytes, terminator included).
  if (!source || !source->text || offset < 0 || n < 0 || n > source->capacity ||
      offset > source->capacity - n)
    return 0;
  if (!checkBuffsize(buf, static_cast<int>(n))) return 0;
  const char *from = source->text + offset;
  int64_t k = 0;
  while (k < n && from[k]) {
    buf->text[k] = from[k];
    k++;
  }
  std::memset(buf->text + k, 0, static_cast<size_t>(n - k) + 1);
  return 1;
}

}  // extern "C"
