// Base-128 numbers: seven bits a byte, the most significant group first,
// in three marker styles.  300 (groups 0x02 0x2C) is written
//     style 0   0x02 0xAC   bit 7 marks the last byte of a number
//     style 1   0x82 0x2C   bit 7 marks the first byte; a number ends
//                           before the next byte that has bit 7 set
//     style 2   0x82 0xAC   bit 7 on every byte; a number ends before the
//                           first byte without it
// Style 0 is the number form of the compressed bitmaps (vl_bitmap.h);
// style 2 that of the changes file's offsets.  Styles 1 and 2 need a byte
// of the other marking after a number, since the reader looks at it.
#ifndef TVX_BASE128_H
#define TVX_BASE128_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { TVX_BASE128_MAX = 10 };  // bytes of the longest number (64 bits)

// Reads one style-0 number into *value; returns the position after it.
const unsigned char *vlNumberToLong(uint64_t *value, const unsigned char *data);

// Writes value in style 0, 1 or 2 (1 to 10 bytes; 0 is one byte) and
// returns the position after it; null, with nothing written, for another
// style.
unsigned char *toChar(unsigned char *out, uint64_t value, int style);

// Reads one number of the given style into *value (32 bits: groups beyond
// them are lost); returns the position after it, or null (value 0) for
// another style.
const unsigned char *toLong(uint32_t *value, const unsigned char *data, int style);

#ifdef __cplusplus
}

namespace tvx {

// Bounded style-0 read from data[0..*left): true with *value and the
// position advanced (and *left reduced) past the number; false when the
// bytes end before the number's last byte.
bool readBase128(const unsigned char **data, size_t *left, uint64_t *value);

}  // namespace tvx
#endif

#endif
