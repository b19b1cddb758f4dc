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
  long k = 0;
  for (long i = 0; i + 2 < n; i += 3) {
    unsigned b0 = packed[i], b1 = packed[i + 1], b2 = packed[i + 2];
    out[k++] = alphabet[b0 >> 2];
    out[k++] = alphabet[((b0 << 4) & 63) | (b1 >> 4)];
    out[k++] = alphabet[((b1 << 2) & 63) | (b2 >> 6)];
    out[k++] = alphabet[b2 & 63];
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
