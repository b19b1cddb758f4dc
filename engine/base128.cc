// Base-128 numbers in their three marker styles (layout in base128.h).
#include "base128.h"

extern "C" {

const unsigned char *vlNumberToLong(uint64_t *value, const unsigned char *data) {
  uint64_t v = 0;
  for (;;) {
    const unsigned char b = *data++;
    v += b & 0x7Fu;
    if (b & 0x80) break;
    v <<= 7;
  }
  *value = v;
  return data;
}

unsigned char *toChar(unsigned char *out, uint64_t value, int style) {
  if (style < 0 || style > 2) return nullptr;
  // The groups, least significant first, composed in a buffer of the call's
  // own so that the function may be used from several places at once.
  unsigned char groups[TVX_BASE128_MAX];
  int n = 0;
  do {
    groups[n++] = static_cast<unsigned char>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  for (int i = 0; i < n; ++i) {
    unsigned char b = groups[n - 1 - i];
    const bool first = i == 0, last = i == n - 1;
    if ((style == 0 && last) || (style == 1 && first) || style == 2) b |= 0x80;
    out[i] = b;
  }
  return out + n;
}

const unsigned char *toLong(uint32_t *value, const unsigned char *data, int style) {
  uint32_t v = 0;
  *value = 0;
  switch (style) {
    case 0:
      for (;;) {
        const unsigned char b = *data++;
        v += b & 0x7Fu;
        if (b & 0x80) break;
        v <<= 7;
      }
      break;
    case 1:
    case 2: {
      // The first byte, then every following byte of the same marking.
      const unsigned char more = style == 1 ? 0 : 0x80;
      v = *data++ & 0x7Fu;
      while ((*data & 0x80) == more) {
        v = (v << 7) + (*data & 0x7Fu);
        ++data;
      }
      break;
    }
    default:
      return nullptr;
  }
  *value = v;
  return data;
}

}  // extern "C"

namespace tvx {

bool readBase128(const unsigned char **data, size_t *left, uint64_t *value) {
  const unsigned char *p = *data;
  size_t n = *left;
  uint64_t v = 0;
  for (;;) {
    if (n == 0) return false;
    const unsigned char b = *p++;
    --n;
    v += b & 0x7Fu;
    if (b & 0x80) break;
    v <<= 7;
  }
  *data = p;
  *left = n;
  *value = v;
  return true;
}

}  // namespace tvx
