// Bounded writes into fixed-width record fields.  Every copy into a record
// goes through these: a value that does not fit is cut to the field's width
// here, in one place.
#ifndef TVX_FIXED_FIELD_H
#define TVX_FIXED_FIELD_H

#include <cstddef>
#include <cstring>
#include <cstdio>

namespace tvx {

// Copies up to `width` characters of `text` (stopping at its NUL) into
// `field` and blank-pads the rest of the width.  No terminator is written.
inline void putField(char *field, size_t width, const char *text) {
  size_t n = 0;
  if (text)
    while (n < width && text[n]) n++;
  std::memcpy(field, text ? text : "", n);
  std::memset(field + n, ' ', width - n);
}

// The same for a text of known length.
inline void putField(char *field, size_t width, const char *text, size_t len) {
  size_t n = len < width ? len : width;
  if (n) std::memcpy(field, text, n);
  std::memset(field + n, ' ', width - n);
}

inline void blankField(char *field, size_t width) { std::memset(field, ' ', width); }

// The decimal text of value, as "%ld" writes it, into buf (room for 21
// characters); returns its length.  Spelled by hand: numbers are written
// for every field of every address.
inline int decimalText(char *buf, long value) {
  char digits[24];
  int n = 0;
  unsigned long magnitude =
      value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  int len = 0;
  if (value < 0) buf[len++] = '-';
  while (n) buf[len++] = digits[--n];
  return len;
}

// Writes `value` in decimal, left-aligned and blank-padded; a value wider
// than the field keeps its first `width` characters.
inline void putNumberLeft(char *field, size_t width, long value) {
  char tmp[24];
  putField(field, width, tmp, static_cast<size_t>(decimalText(tmp, value)));
}

// Writes `value` in decimal with leading zeros into exactly `width` digits;
// returns false (field untouched) when it does not fit or is negative.
inline bool putNumberZero(char *field, size_t width, long value) {
  if (value < 0 || width == 0 || width > 20) return false;
  char tmp[32];
  int n = std::snprintf(tmp, sizeof tmp, "%0*ld", static_cast<int>(width), value);
  if (n < 0 || static_cast<size_t>(n) != width) return false;
  std::memcpy(field, tmp, width);
  return true;
}

// Copies a NUL-terminated text into buf of `cap` bytes (room for cap - 1
// characters and the terminator); always terminates.
inline void copyTerminated(char *buf, size_t cap, const char *text) {
  if (cap == 0) return;
  size_t n = 0;
  if (text)
    while (n + 1 < cap && text[n]) n++;
  if (n) std::memcpy(buf, text, n);
  buf[n] = '\0';
}

}  // namespace tvx

#endif
