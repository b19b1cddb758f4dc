// Compressed bitmaps (VlBitmap): a sequence of commands, each a style-0
// base-128 number (base128.h), some followed by a list.  Every list keeps
// its own position, which starts at 0 when its command begins:
//     0        end of the bitmap
//     1        pairs {count, delta}, ended by a count of 0:
//              position += delta; bytes position .. position + count - 1
//              become 0xFF
//     2        values v, ended by 0: position += v - 1; bit position is set
//     3        values v, ended by 0, each followed by raw non-zero bytes
//              and a NUL: position += v - 1; the bytes are stored at byte
//              positions position, position + 1, ...
//     4        values v, ended by 0, each followed by one raw byte:
//              position += v - 1; the byte is stored at byte position
//     n >= 5   bit n - 5 is set
// Positions of 1, 3 and 4 count bytes, those of 2 bits (bit p is bit p mod
// 8 of byte p / 8).  Commands may come in any order and repeat.
//
//   81 84 80 80 E9 80  =  command 1, run of 4 bytes at delta 0, end of the
//                         list; command 105 (bit 100); end
#ifndef TVX_VL_BITMAP_H
#define TVX_VL_BITMAP_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Clears the first size bytes of bitmap, then decodes the VlBitmap at data
// into them.  The form must end with its command 0; nothing is stored
// outside the size bytes.
void uncompress(unsigned char *bitmap, const unsigned char *data, long size);

#ifdef __cplusplus
}

namespace tvx {

// The same over data[0..length): a form that runs past its length stops
// there.  True when the form ended with its command 0.
bool uncompressBounded(unsigned char *bitmap, size_t size, const unsigned char *data,
                       size_t length);

}  // namespace tvx
#endif

#endif
