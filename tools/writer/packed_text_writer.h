// Writer of packed text blocks and of a file's alphabet.
//
// PackedBuffer:
//     u32 little-endian N, then N bytes (N a multiple of 3)
//     text c0 c1 c2 c3 ..., each character c written as its code k (its
//     position in the alphabet), four 6-bit codes to three bytes:
//       b0 = k0 << 2 | k1 >> 4
//       b1 = (k1 & 15) << 4 | k2 >> 2
//       b2 = (k2 & 3) << 6 | k3
// The text is padded to a multiple of 4 characters (by default with '~',
// which reads like the end of the text: only empty values follow).
// Alphabet: 64 distinct characters, the last 64 bytes of the file.
#ifndef TVXW_PACKED_TEXT_WRITER_H
#define TVXW_PACKED_TEXT_WRITER_H

#include <cstdint>
#include <string>

namespace tvxw {

// The writer's default alphabet: capitals, digits, the blank, every
// character the text stream and the number columns use, and the lower-case
// letters of the sector block's markers.
extern const char kDefaultAlphabet[];

// True when `alphabet` holds 64 distinct characters.
bool validAlphabet(const std::string &alphabet);
// A permutation of `alphabet`, the same for the same seed.
std::string shuffleAlphabet(const std::string &alphabet, uint32_t seed);

// Packs `text` (padded with `pad` to a multiple of 4 characters) into
// bytes; false when the alphabet is not valid or a character is not in it.
bool packText(const std::string &text, const std::string &alphabet, std::string *packed,
              char pad = '~');
// Appends a PackedBuffer (length word and packed bytes) of `text`.
bool appendPackedBuffer(std::string &out, const std::string &text, const std::string &alphabet,
                        char pad = '~');
// Appends the 64-byte alphabet that ends every packed file.
void appendAlphabet(std::string &out, const std::string &alphabet);
// The same onto the end of the file at `path`; false when it cannot.
bool appendAlphabetToFile(const std::string &path, const std::string &alphabet);

}  // namespace tvxw

#endif
