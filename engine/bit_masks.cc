// Bit masks and their two compact forms.
//
// Window form: the span between the first and the last non-zero byte.
//     count: u16, or u32 when the mask's byte length is 65,536 or more
//     start: u16 or u32 likewise (the reader takes the width from the byte
//            length of the mask it reads into); host byte order, since the
//            form is never stored in a data file
//     bytes: count bytes, stored at byte start onwards
// An empty mask writes count 1 and start = byte length with the guard byte.
//
// Command form (the compressed bitmap of the trigram file): commands, each a
// base-128 number whose last byte has bit 7 set (0 is the single byte
// 0x80); every list keeps its own position, which starts at 0:
//     1  pairs {count, delta} ended by count 0: position += delta;
//        bytes position .. position + count - 1 become 0xFF
//     2  values v ended by 0: position += v - 1; bit position is set
//     3  values v ended by 0, each followed by raw non-zero bytes and a
//        NUL: position += v - 1; the bytes go to position, position + 1 ...
//     4  values v ended by 0, each followed by one raw byte:
//        position += v - 1; the byte goes to byte position
//     n >= 5  bit n - 5 is set
//     0  end of the form
// The writer emits runs of 0xFF (list 1), lone bits (list 2, or the single
// command n >= 5 for one lone bit), lone bytes (list 4), byte strings
// (list 3), then 0.  The reader keeps 32 bits of every number.
#include "bit_masks.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base128.h"

namespace {

// Byte lengths from this one on use the wide window header: a u16 could
// hold neither the count nor the start of such a mask.
const uint64_t kWideWindowBytes = 65536;
// The largest byte length a mask may have: the wide window header's u32
// fields must describe every mask.
const uint64_t kMaxBytes = 0xFFFFFFFCu;

bool hasData(const BitMask *mask) { return mask != nullptr && mask->data != nullptr; }

void makeEmpty(BitMask *mask) {
  mask->data = nullptr;
  mask->words = 0;
  mask->bytes = 0;
  mask->bits = 0;
}

int popcount8(unsigned char b) { return __builtin_popcount(b); }

// Numbers of the command form are base-128 numbers of style 0 (base128.h).
unsigned char *putNumber(unsigned char *out, uint64_t value) { return toChar(out, value, 0); }

// Reads one such number into 32 bits (higher groups are lost).
const unsigned char *getNumber(const unsigned char *in, uint32_t *value) {
  return toLong(value, in, 0);
}

// Stores one byte of a form, when it lies inside the mask.
void storeByte(BitMask *mask, uint64_t index, unsigned char value) {
  if (index < mask->bytes) mask->data[index] = value;
}

void putU16(unsigned char *out, uint64_t v) {
  const uint16_t x = static_cast<uint16_t>(v);
  std::memcpy(out, &x, sizeof x);
}
void putU32(unsigned char *out, uint64_t v) {
  const uint32_t x = static_cast<uint32_t>(v);
  std::memcpy(out, &x, sizeof x);
}
uint64_t getU16(const unsigned char *in) {
  uint16_t x;
  std::memcpy(&x, in, sizeof x);
  return x;
}
uint64_t getU32(const unsigned char *in) {
  uint32_t x;
  std::memcpy(&x, in, sizeof x);
  return x;
}

}  // namespace

extern "C" {

int maskNew(uint64_t bits, BitMask *mask) {
  const uint64_t bytes = (bits / 8 + 1 + 3) / 4 * 4;
  makeEmpty(mask);
  mask->changed = 0;
  if (bits / 8 >= kMaxBytes || bytes > kMaxBytes) return 0;
  mask->data = static_cast<unsigned char *>(std::calloc(static_cast<size_t>(bytes) + 1, 1));
  if (!mask->data) return 0;
  mask->bytes = bytes;
  mask->words = bytes / 4;
  mask->bits = bits;
  return 1;
}

void maskDelete(BitMask *mask) {
  if (!mask) return;
  std::free(mask->data);
  mask->data = nullptr;
}

void maskClear(BitMask *mask) {
  if (!hasData(mask)) return;
  std::memset(mask->data, 0, mask->bytes);
  mask->changed = 1;
}

int maskIsClear(const BitMask *mask) {
  if (!hasData(mask)) return 1;
  for (uint64_t i = 0; i < mask->words * 4; ++i)
    if (mask->data[i]) return 0;
  return 1;
}

int maskResize(uint64_t bits, BitMask *mask) {
  if (mask) maskDelete(mask);
  return maskNew(bits, mask);
}

int maskCopy(const BitMask *source, BitMask *target) {
  if (source == target) return 1;  // the data would be freed before the copy
  maskDelete(target);
  if (!hasData(source)) {
    makeEmpty(target);
    target->changed = 1;
    return 1;
  }
  if (!maskNew(source->bits, target)) return 0;
  std::memcpy(target->data, source->data, target->words * 4);
  target->changed = 1;
  return 1;
}

void maskSet(uint64_t n, BitMask *mask) {
  if (!hasData(mask)) return;
  mask->changed = 1;
  const uint64_t all = mask->bytes * 8;
  if (n == TVX_MASK_ALL || n >= all) {
    std::memset(mask->data, 0xFF, mask->bytes);
    return;
  }
  std::memset(mask->data, 0xFF, n / 8);
  for (uint64_t b = n / 8 * 8; b < n; ++b) mask->data[b / 8] |= static_cast<unsigned char>(1u << (b % 8));
}

void maskBitSet(uint64_t bit, BitMask *mask) {
  if (!hasData(mask)) return;
  mask->changed = 1;
  if (bit / 8 < mask->bytes) mask->data[bit / 8] |= static_cast<unsigned char>(1u << (bit % 8));
}

void maskBitClear(uint64_t bit, BitMask *mask) {
  if (!hasData(mask)) return;
  mask->changed = 1;
  if (bit / 8 < mask->bytes) mask->data[bit / 8] &= static_cast<unsigned char>(~(1u << (bit % 8)));
}

void maskBitSwap(uint64_t bit, BitMask *mask) {
  if (!hasData(mask)) return;
  mask->changed = 1;
  if (bit / 8 < mask->bytes) mask->data[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
}

void maskByteSet(uint64_t byteIndex, BitMask *mask) {
  if (!hasData(mask)) return;
  mask->changed = 1;
  if (byteIndex < mask->bytes) mask->data[byteIndex] = 0xFF;
}

}  // extern "C"

namespace {

enum class WordOp { And, Or, Xor };

void combine(const BitMask *source, BitMask *target, WordOp op) {
  if (!hasData(target)) return;
  target->changed = 1;
  const uint64_t sourceBytes = hasData(source) ? source->words * 4 : 0;
  for (uint64_t i = 0; i < target->words * 4; ++i) {
    const unsigned char s = i < sourceBytes ? source->data[i] : 0;
    switch (op) {
      case WordOp::And: target->data[i] &= s; break;
      case WordOp::Or: target->data[i] |= s; break;
      case WordOp::Xor: target->data[i] ^= s; break;
    }
  }
}

}  // namespace

extern "C" {

void maskAnd(const BitMask *source, BitMask *target) { combine(source, target, WordOp::And); }
void maskOr(const BitMask *source, BitMask *target) { combine(source, target, WordOp::Or); }
void maskXor(const BitMask *source, BitMask *target) { combine(source, target, WordOp::Xor); }

void maskNot(BitMask *mask) {
  if (!hasData(mask)) return;
  mask->changed = 1;
  for (uint64_t i = 0; i < mask->words * 4; ++i) mask->data[i] = static_cast<unsigned char>(~mask->data[i]);
}

int maskBitTest(uint64_t bit, const BitMask *mask) {
  if (!hasData(mask) || bit / 8 >= mask->bytes) return 0;
  return (mask->data[bit / 8] >> (bit % 8)) & 1;
}

uint64_t maskCount(const BitMask *mask) {
  if (!hasData(mask)) return 0;
  uint64_t count = 0;
  const uint64_t full = mask->bits / 8;
  for (uint64_t i = 0; i < full; ++i) count += static_cast<uint64_t>(popcount8(mask->data[i]));
  const unsigned rest = static_cast<unsigned>(mask->bits % 8);
  if (rest) count += static_cast<uint64_t>(popcount8(mask->data[full] & ((1u << rest) - 1)));
  return count;
}

int64_t _maskGetNextBit(BitMask *mask) {
  if (!hasData(mask)) return -1;
  for (uint64_t i = 0; i < mask->bytes; ++i) {
    const unsigned char b = mask->data[i];
    if (!b) continue;
    const int k = __builtin_ctz(b);
    mask->data[i] = static_cast<unsigned char>(b & (b - 1));
    return static_cast<int64_t>(i * 8 + static_cast<uint64_t>(k));
  }
  return -1;
}

int64_t maskGetNextBit(BitMask *mask) {
  const int64_t bit = _maskGetNextBit(mask);
  if (bit < 0 || static_cast<uint64_t>(bit) >= mask->bits) return -1;
  return bit;
}

size_t compressMask(unsigned char *out, const BitMask *mask) {
  static const unsigned char kNoData = 0;
  const unsigned char *data = hasData(mask) ? mask->data : &kNoData;
  const uint64_t bytes = hasData(mask) ? mask->bytes : 0;
  uint64_t first = 0;
  while (first < bytes && data[first] == 0) ++first;
  uint64_t last = bytes;  // the guard byte
  while (last > first && data[last] == 0) --last;
  const uint64_t count = last - first + 1;
  unsigned char *p = out;
  if (bytes >= kWideWindowBytes) {
    putU32(p, count);
    putU32(p + 4, first);
    p += 8;
  } else {
    putU16(p, count);
    putU16(p + 2, first);
    p += 4;
  }
  std::memcpy(p, data + first, count);
  return static_cast<size_t>(p - out) + count;
}

int uncompressMask(const unsigned char *in, BitMask *mask) {
  if (!hasData(mask)) return 0;
  maskClear(mask);
  uint64_t count, start;
  if (mask->bytes >= kWideWindowBytes) {
    count = getU32(in);
    start = getU32(in + 4);
    in += 8;
  } else {
    count = getU16(in);
    start = getU16(in + 2);
    in += 4;
  }
  // Only the part of the window that lies inside the mask (the guard byte
  // included, which must then be 0) is read.
  const uint64_t room = start <= mask->bytes ? mask->bytes + 1 - start : 0;
  const uint64_t taken = count < room ? count : room;
  for (uint64_t k = 0; k < taken; ++k) storeByte(mask, start + k, in[k]);
  if (taken < count) return 0;
  if (taken > 0 && start + taken > mask->bytes && in[mask->bytes - start] != 0) return 0;
  return 1;
}

size_t maskCompress(unsigned char *out, const BitMask *mask) {
  const uint64_t bytes = hasData(mask) ? mask->bytes : 0;
  // A working copy with the guard byte, which the lone tests may look at.
  std::vector<unsigned char> copy;
  if (bytes) copy.assign(mask->data, mask->data + bytes);
  copy.push_back(0);
  unsigned char *p = out;

  // 1. Runs of 0xFF: four bytes or more, or three close after the last run.
  uint64_t previous = 0;
  bool any = false;
  for (uint64_t i = 0; i < bytes;) {
    if (copy[i] != 0xFF) {
      ++i;
      continue;
    }
    const uint64_t start = i;
    while (i < bytes && copy[i] == 0xFF) ++i;
    const uint64_t length = i - start;
    if (length > 3 || (length == 3 && start - previous <= 127)) {
      if (!any) p = putNumber(p, 1);
      any = true;
      p = putNumber(p, length);
      p = putNumber(p, start - previous);
      previous = start;
      std::memset(copy.data() + start, 0, static_cast<size_t>(length));
    }
    ++i;  // the byte that ended the run is no 0xFF
  }
  if (any) p = putNumber(p, 0);

  // A byte below the last one whose neighbours are 0.
  auto isolated = [&](uint64_t j) {
    return copy[j] != 0 && copy[j + 1] == 0 && (j == 0 || copy[j - 1] == 0);
  };

  // 2. Lone bits: one bit set in an isolated byte.
  std::vector<uint64_t> loneBits;
  for (uint64_t j = 0; j + 1 < bytes; ++j) {
    if (!isolated(j) || popcount8(copy[j]) != 1) continue;
    loneBits.push_back(j * 8 + static_cast<uint64_t>(__builtin_ctz(copy[j])));
    copy[j] = 0;
  }
  if (loneBits.size() == 1) {
    p = putNumber(p, loneBits[0] + 5);
  } else if (!loneBits.empty()) {
    p = putNumber(p, 2);
    previous = 0;
    for (uint64_t bit : loneBits) {
      p = putNumber(p, bit - previous + 1);
      previous = bit;
    }
    p = putNumber(p, 0);
  }

  // 3. Lone bytes: the other isolated bytes.
  previous = 0;
  any = false;
  for (uint64_t j = 0; j + 1 < bytes; ++j) {
    if (!isolated(j)) continue;
    if (!any) p = putNumber(p, 4);
    any = true;
    p = putNumber(p, j - previous + 1);
    *p++ = copy[j];
    previous = j;
    copy[j] = 0;
  }
  if (any) p = putNumber(p, 0);

  // 4. Byte strings: every remaining run of non-zero bytes.
  previous = 0;
  any = false;
  for (uint64_t j = 0; j < bytes;) {
    if (copy[j] == 0) {
      ++j;
      continue;
    }
    const uint64_t start = j;
    if (!any) p = putNumber(p, 3);
    any = true;
    p = putNumber(p, start - previous + 1);
    while (j < bytes && copy[j] != 0) {
      *p++ = copy[j];
      copy[j++] = 0;
    }
    *p++ = 0;
    previous = start;
  }
  if (any) p = putNumber(p, 0);

  p = putNumber(p, 0);
  return static_cast<size_t>(p - out);
}

const unsigned char *maskUncompress(const unsigned char *in, BitMask *mask) {
  maskClear(mask);
  for (;;) {
    uint32_t command;
    in = getNumber(in, &command);
    if (command == 0) break;
    uint32_t position = 0;
    uint32_t v;
    switch (command) {
      case 1:
        for (;;) {
          uint32_t count, delta;
          in = getNumber(in, &count);
          if (count == 0) break;
          in = getNumber(in, &delta);
          position += delta;
          // Only the bytes inside the mask are visited.
          const uint64_t bytes = hasData(mask) ? mask->bytes : 0;
          for (uint64_t b = position; b < static_cast<uint64_t>(position) + count && b < bytes; ++b)
            mask->data[b] = 0xFF;
        }
        break;
      case 2:
        while ((in = getNumber(in, &v), v != 0)) {
          position += v - 1;
          maskBitSet(position, mask);
        }
        break;
      case 3:
        while ((in = getNumber(in, &v), v != 0)) {
          position += v - 1;
          uint64_t at = position;
          while (*in) {
            if (hasData(mask)) storeByte(mask, at, *in);
            ++at;
            ++in;
          }
          ++in;  // the NUL
        }
        break;
      case 4:
        while ((in = getNumber(in, &v), v != 0)) {
          position += v - 1;
          if (hasData(mask)) storeByte(mask, position, *in);
          ++in;
        }
        break;
      default:
        maskBitSet(command - 5, mask);
        break;
    }
  }
  if (hasData(mask)) mask->changed = 1;
  return in;
}

}  // extern "C"
