// Writer of compressed bitmaps (VlBitmap; the layout is drawn in the
// engine's vl_bitmap.h): commands as style-0 base-128 numbers, lists after
// some of them, command 0 at the end.  Besides the engine's own encoder
// (maskCompress) the writer can spell a bitmap with one kind of command
// only, so that every command of the format appears in fixtures.
#ifndef TVXW_VL_BITMAP_WRITER_H
#define TVXW_VL_BITMAP_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace tvxw {

enum class VlBitmapCoding {
  MaskCompress,   // runs of 0xFF (1), lone bits (2 or n >= 5), lone bytes (4),
                  // byte strings (3): the engine's encoder
  BitList,        // every set bit in one list of command 2
  SingleBits,     // one command n >= 5 per set bit, highest bit first
  ByteStrings,    // every run of non-zero bytes in command 3
  LoneBytes,      // every non-zero byte in command 4
  RunsLast        // non-0xFF bytes in command 4, then runs of 0xFF (any
                  // length) in command 1
};

// Appends a style-0 base-128 number.
void putVlNumber(std::string &out, uint64_t value);
// The bitmap's bytes in the chosen coding, ended by command 0.
std::string encodeVlBitmap(const std::vector<unsigned char> &bitmap, VlBitmapCoding coding);

}  // namespace tvxw

#endif
