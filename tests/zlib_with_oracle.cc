// A program that uses zlib with the external-procedure library loaded in
// the same process, linked ahead of zlib so that the library comes first
// in the order the loader looks names up in.  It compresses a text and
// decompresses it again; the round trip is right only when zlib's own
// functions do the work.  Prints "round trip ok" and exits 0 then, else
// says what went wrong and exits non-zero.
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tvxoracle.h"

int main() {
  // The library is loaded and answers: one of its own procedures.
  if (Format1("12") != 1) {
    std::fprintf(stderr, "the library's Format1 did not answer\n");
    return 2;
  }

  std::string text;
  for (int i = 0; i < 200; i++)
    text += "Flat " + std::to_string(i) + ", 12 High Street, Little Newton, Aberdeen AB1 2AB\n";

  uLongf packedLen = compressBound(text.size());
  std::vector<Bytef> packed(packedLen);
  int r = compress(packed.data(), &packedLen, reinterpret_cast<const Bytef *>(text.data()),
                   text.size());
  if (r != Z_OK) {
    std::fprintf(stderr, "compress: result %d\n", r);
    return 1;
  }

  std::vector<Bytef> back(text.size() + 64, 0);
  uLongf backLen = back.size();
  r = uncompress(back.data(), &backLen, packed.data(), packedLen);
  if (r != Z_OK || backLen != text.size() || std::memcmp(back.data(), text.data(), backLen) != 0) {
    std::fprintf(stderr, "uncompress: result %d, %lu bytes of %zu, %s\n", r,
                 static_cast<unsigned long>(backLen), text.size(),
                 backLen == text.size() && std::memcmp(back.data(), text.data(), backLen) == 0
                     ? "same text"
                     : "another text");
    return 1;
  }
  std::puts("round trip ok");
  return 0;
}
