// Little-endian number output for the data-file writers.  Every number in
// every data file is little-endian whatever the host.
#ifndef TVXW_BYTE_WRITER_H
#define TVXW_BYTE_WRITER_H

#include <cstdint>
#include <string>

namespace tvxw {

inline void putLE16(std::string &out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}

inline void putLE32(std::string &out, uint32_t v) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Writes `bytes` to `path`; false when the file cannot be written.
bool writeFile(const std::string &path, const std::string &bytes);

}  // namespace tvxw

#endif
