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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TVX_UNPACK_AVX2 1
#endif

namespace {

// Grows a malloc'ed array to hold n elements (contents not kept).
template <typename T>
bool growArray(T *&array, long &capacity, long n) {
  if (array && capacity >= n) return true;
  std::free(array);
  array = static_cast<T *>(std::malloc(static_cast<size_t>(n > 0 ? n : 1) * sizeof(T)));
  capacity = array ? (n > 0 ? n : 1) : 0;
  return array != nullptr;
}

// Each 12 bits of a group spell two characters: a table of the 4096
// two-character spellings of the alphabet turns a group into two look-ups.
// The tables of the last two alphabets are kept (a request reads blocks of
// the main data file and of the census-area file).
struct PairTable {
  char alphabet[64];
  char pairs[4096][2];
  bool built;
};

const PairTable *pairTableFor(const char *alphabet) {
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
  return table;
}

// Unpacks the groups of packed[i, n) through the pair table into out from
// position k; returns the position after the last character.
long unpackPairs(char *out, long k, const unsigned char *packed, long i, long n,
                 const PairTable *table) {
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
  return k;
}

#ifdef TVX_UNPACK_AVX2
bool hasAvx2() {
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return supported;
}

// The constants of the vector unpacker: the alphabet as four 16-character
// quarters, each in both 128-bit halves.
struct WideSpelling {
  __m256i spell[4];
};

// Eight groups (24 bytes at `in`) into 32 characters at `to`; reads the 28
// bytes [in, in + 28).  Each 128-bit half takes four groups: a byte
// shuffle lays every group b0 b1 b2 out as the 16-bit words (b0 b1) and
// (b1 b2), two multiplies shift the four 6-bit codes into bytes of their
// own, and four 16-entry shuffles, picked between by bits 4 and 5 of the
// code, spell them.
__attribute__((target("avx2"), always_inline)) inline void unpackEightGroups(
    const unsigned char *in, char *to, const WideSpelling &w) {
  const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,
                                          1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 12));
  const __m256i bytes =
      _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), spread);
  // Per 32-bit lane (bytes b1 b0 b2 b1): codes a and c by a high multiply,
  // b and d by a low one, each landing in its own byte.
  const __m256i ac = _mm256_mulhi_epu16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x0fc0fc00)),
                                        _mm256_set1_epi32(0x04000040));
  const __m256i bd = _mm256_mullo_epi16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x003f03f0)),
                                        _mm256_set1_epi32(0x01000010));
  const __m256i codes = _mm256_or_si256(ac, bd);
  // Bit 4 of each code moved to its byte's top bit picks between the
  // quarters 0/1 and 2/3, bit 5 between the two picks.
  const __m256i bit4 = _mm256_slli_epi16(codes, 3);
  const __m256i bit5 = _mm256_slli_epi16(codes, 2);
  const __m256i q01 = _mm256_blendv_epi8(_mm256_shuffle_epi8(w.spell[0], codes),
                                         _mm256_shuffle_epi8(w.spell[1], codes), bit4);
  const __m256i q23 = _mm256_blendv_epi8(_mm256_shuffle_epi8(w.spell[2], codes),
                                         _mm256_shuffle_epi8(w.spell[3], codes), bit4);
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), _mm256_blendv_epi8(q01, q23, bit5));
}

// Whole steps of eight groups while a step's reads lie inside the n bytes,
// two steps a pass while they can.  Returns the number of characters
// written (a multiple of 32); the caller unpacks the rest.
__attribute__((target("avx2"))) long unpackWide(char *out, const unsigned char *packed, long n,
                                                const char *alphabet) {
  WideSpelling w;
  for (int q = 0; q < 4; q++)
    w.spell[q] = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(alphabet + 16 * q)));
  long i = 0, k = 0;
  for (; i + 52 <= n; i += 48, k += 64) {
    unpackEightGroups(packed + i, out + k, w);
    unpackEightGroups(packed + i + 24, out + k + 32, w);
  }
  for (; i + 28 <= n; i += 24, k += 32) unpackEightGroups(packed + i, out + k, w);
  return k;
}
#endif

}  // namespace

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
  // Most buffers freed on a sector change never had an array.
  if (buf->text) std::free(buf->text);
  buf->text = nullptr;
  buf->capacity = 0;
}

long unpackText(char *out, const unsigned char *packed, long n, const char *alphabet) {
  long i = 0, k = 0;
#ifdef TVX_UNPACK_AVX2
  // A processor with 256-bit vectors spells 32 characters a step; the
  // groups after the last whole step go through the pair table.
  if (hasAvx2()) {
    k = unpackWide(out, packed, n, alphabet);
    i = k / 4 * 3;
  }
#endif
  k = unpackPairs(out, k, packed, i, n, pairTableFor(alphabet));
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

// readPacked without the unpacking (see getDataBuffPacked): the same reads
// and checks in the same order.
static int readPackedLazy(uint32_t *lengthWord, PackedBlock *blk, TextBuffer *buf, int lengthLoc,
                          int blockLoc, uint32_t limit, LookupContext *ctx) {
  blk->valid = 0;
  if (!fileRead(SLOT_MAIN, lengthWord, 4, lengthLoc, ctx)) {
    *lengthWord = 0;
    return 0;
  }
  correctEndianLong(lengthWord);
  const long n = static_cast<long>(*lengthWord);
  const long text = n / 3 * 4;
  const long chunks = (text + TVX_PACKED_CHUNK - 1) / TVX_PACKED_CHUNK;
  if (*lengthWord > limit || n > TVX_MAX_READ || !growArray(blk->bytes, blk->byteCapacity, n) ||
      !fileRead(SLOT_MAIN, blk->bytes, n, blockLoc, ctx) ||
      !checkBuffsize(buf, static_cast<int>(n * 4 / 3)) ||
      !growArray(blk->done, blk->chunkCapacity, chunks)) {
    *lengthWord = 0;
    return 0;
  }
  blk->size = n;
  blk->textLength = text;
  blk->chunks = chunks;
  std::memcpy(blk->alphabet, ctx->mainAlphabet, sizeof blk->alphabet);
  std::memset(blk->done, 0, static_cast<size_t>(chunks > 0 ? chunks : 1));
  // Only the terminator is written: what lies behind it in the buffer (the
  // rest of a longer text read before) is never copied out (see
  // ReadAddrBuff).
  buf->text[text] = '\0';
  blk->valid = 1;
  return 1;
}

int getDataBuffPacked(uint32_t *lengthWord, PackedBlock *blk, TextBuffer *buf, LookupContext *ctx) {
  return readPackedLazy(lengthWord, blk, buf, TVX_LOC_MAIN_LENGTH, TVX_LOC_MAIN_BLOCK,
                        TVX_BLOCK_LIMIT, ctx);
}

int getDataBuffNoSizeCheckPacked(uint32_t *lengthWord, PackedBlock *blk, TextBuffer *buf,
                                 LookupContext *ctx) {
  return readPackedLazy(lengthWord, blk, buf, TVX_LOC_EXTRA_LENGTH, TVX_LOC_EXTRA_BLOCK,
                        TVX_MAX_READ, ctx);
}

void unpackStretch(PackedBlock *blk, TextBuffer *buf, int64_t from, int64_t to) {
  if (!blk->valid || !buf->text) return;
  if (from < 0) from = 0;
  if (to > blk->textLength) to = blk->textLength;
  if (from >= to) return;
  const long first = static_cast<long>(from / TVX_PACKED_CHUNK);
  const long last = static_cast<long>((to - 1) / TVX_PACKED_CHUNK);
  const long bytesPerChunk = TVX_PACKED_CHUNK / 4 * 3;
  for (long c = first; c <= last; c++) {
    if (blk->done[c]) continue;
    // A run of chunks still packed, unpacked in one call; the terminator
    // unpackText writes behind it gives back the character it covered.
    long end = c + 1;
    while (end <= last && !blk->done[end]) end++;
    const long at = c * bytesPerChunk;
    long n = end * bytesPerChunk;
    if (n > blk->size / 3 * 3) n = blk->size / 3 * 3;
    char *out = buf->text + c * TVX_PACKED_CHUNK;
    char *behind = buf->text + c * TVX_PACKED_CHUNK + (n - at) / 3 * 4;
    const char keep = *behind;
    unpackText(out, blk->bytes + at, n - at, blk->alphabet);
    *behind = keep;
    std::memset(blk->done + c, 1, static_cast<size_t>(end - c));
    c = end - 1;
  }
}

void freePackedBlock(PackedBlock *blk) {
  std::free(blk->bytes);
  std::free(blk->done);
  *blk = PackedBlock{};
}

int ReadAddrBuffFrom(TextBuffer *buf, const TextBuffer *source, int64_t offset, int64_t n) {
  // Offsets and lengths come from the sector's columns: the stretch must lie
  // inside the source's array (capacity + 1 bytes, terminator included).
  if (!source || !source->text || offset < 0 || n < 0 || n > source->capacity ||
      offset > source->capacity - n)
    return 0;
  if (!checkBuffsize(buf, static_cast<int>(n))) return 0;
  const char *from = source->text + offset;
  const void *end = std::memchr(from, '\0', static_cast<size_t>(n));
  const size_t k =
      end ? static_cast<size_t>(static_cast<const char *>(end) - from) : static_cast<size_t>(n);
  std::memcpy(buf->text, from, k);
  std::memset(buf->text + k, 0, static_cast<size_t>(n) - k + 1);
  return 1;
}

}  // extern "C"
