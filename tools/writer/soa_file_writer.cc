// Census-area file frame writer; layout in soa_file_writer.h.
#include "soa_file_writer.h"

#include "byte_writer.h"

namespace tvxw {

// Writes the 14-byte header (offset count, total block bytes, three zero u16), then the offsets,
// then the blocks, then the alphabet unchanged.
std::string buildSoaFile(const std::vector<uint32_t> &offsets, const std::string &blocks,
                         const std::string &alphabet) {
  std::string out;
  putLE32(out, static_cast<uint32_t>(offsets.size()));
  putLE32(out, static_cast<uint32_t>(blocks.size()));
  putLE16(out, 0);
  putLE16(out, 0);
  putLE16(out, 0);
  for (uint32_t o : offsets) putLE32(out, o);
  out += blocks;
  out += alphabet;
  return out;
}

}  // namespace tvxw
