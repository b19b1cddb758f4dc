// Compressed bitmap writer (layout in the engine's vl_bitmap.h).
#include "vl_bitmap_writer.h"

#include "base128.h"
#include "bit_masks.h"

namespace tvxw {

void putVlNumber(std::string &out, uint64_t value) {
  unsigned char b[TVX_BASE128_MAX];
  // toChar writes style 0 into b and returns the end; only the bytes written are appended.
  const unsigned char *end = toChar(b, value, 0);
  out.append(reinterpret_cast<const char *>(b), static_cast<size_t>(end - b));
}

namespace {

std::string maskCompressed(const std::vector<unsigned char> &bitmap) {
  BitMask mask;
  // The bitmap is copied into a BitMask of size*8 bits; the output buffer is a third larger than
  // the mask plus 32 bytes. A failed maskNew gives an empty string.
  if (!maskNew(bitmap.size() * 8, &mask)) return std::string();
  for (size_t i = 0; i < bitmap.size(); ++i) mask.data[i] = bitmap[i];
  std::vector<unsigned char> out(static_cast<size_t>(mask.bytes) * 4 / 3 + 32);
  const size_t n = maskCompress(out.data(), &mask);
  maskDelete(&mask);
  return std::string(out.begin(), out.begin() + static_cast<long>(n));
}

bool bitSet(const std::vector<unsigned char> &bitmap, size_t bit) {
  // Bits count from the least significant bit of each byte: bit 9 is bit 1 of byte 1.
  return (bitmap[bit / 8] >> (bit % 8)) & 1;
}

}  // namespace

std::string encodeVlBitmap(const std::vector<unsigned char> &bitmap, VlBitmapCoding coding) {
  if (coding == VlBitmapCoding::MaskCompress) return maskCompressed(bitmap);
  std::string out;
  const size_t bits = bitmap.size() * 8;
  switch (coding) {
    case VlBitmapCoding::BitList: {
      uint64_t previous = 0;
      bool any = false;
      for (size_t b = 0; b < bits; ++b) {
        if (!bitSet(bitmap, b)) continue;
        // Command 2 opens one list before the first set bit; each entry is the gap plus one: bits
        // 3 and 5 give 2, 4, 3, then 0 ending the list.
        if (!any) putVlNumber(out, 2);
        any = true;
        putVlNumber(out, b - previous + 1);
        previous = b;
      }
      if (any) putVlNumber(out, 0);
      break;
    }
    case VlBitmapCoding::SingleBits:
      // One command per set bit, the bit number plus 5, highest first: bit 0 becomes 5.
      for (size_t b = bits; b-- > 0;)
        if (bitSet(bitmap, b)) putVlNumber(out, b + 5);
      break;
    case VlBitmapCoding::ByteStrings: {
      uint64_t previous = 0;
      bool any = false;
      for (size_t j = 0; j < bitmap.size();) {
        if (!bitmap[j]) {
          ++j;
          continue;
        }
        if (!any) putVlNumber(out, 3);
        any = true;
        // Gap from the previous run's start plus one, then the run's bytes; since they are
        // non-zero, the NUL ends the run.
        putVlNumber(out, j - previous + 1);
        previous = j;
        while (j < bitmap.size() && bitmap[j]) out.push_back(static_cast<char>(bitmap[j++]));
        out.push_back('\0');
      }
      if (any) putVlNumber(out, 0);
      break;
    }
    case VlBitmapCoding::LoneBytes:
    case VlBitmapCoding::RunsLast: {
      const bool runs = coding == VlBitmapCoding::RunsLast;
      uint64_t previous = 0;
      bool any = false;
      for (size_t j = 0; j < bitmap.size(); ++j) {
        // RunsLast leaves 0xFF bytes to the second pass, which writes each run as its length then
        // its distance from the previous run's start: bytes 2 to 4 give 1, 3, 2, then 0.
        if (!bitmap[j] || (runs && bitmap[j] == 0xFF)) continue;
        if (!any) putVlNumber(out, 4);
        any = true;
        putVlNumber(out, j - previous + 1);
        out.push_back(static_cast<char>(bitmap[j]));
        previous = j;
      }
      if (any) putVlNumber(out, 0);
      if (!runs) break;
      previous = 0;
      any = false;
      for (size_t j = 0; j < bitmap.size();) {
        if (bitmap[j] != 0xFF) {
          ++j;
          continue;
        }
        const size_t start = j;
        while (j < bitmap.size() && bitmap[j] == 0xFF) ++j;
        if (!any) putVlNumber(out, 1);
        any = true;
        putVlNumber(out, j - start);
        putVlNumber(out, start - previous);
        previous = start;
      }
      if (any) putVlNumber(out, 0);
      break;
    }
    case VlBitmapCoding::MaskCompress:
      break;
  }
  // Command 0 ends the bitmap; a bitmap with no set bits is this single 0.
  putVlNumber(out, 0);
  return out;
}

}  // namespace tvxw
