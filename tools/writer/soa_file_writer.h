// Writer of the census-area file's frame:
//   14-byte header: u32, u32, u16, u16, u16 (not read by the engine; the
//                   writer's choice: sector count, block bytes, then zeros)
//   one u32 per sector: offset of its block from the data start
//   the blocks
//   the file's 64-character alphabet, its last 64 bytes
#ifndef TVXW_SOA_FILE_WRITER_H
#define TVXW_SOA_FILE_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace tvxw {

std::string buildSoaFile(const std::vector<uint32_t> &offsets, const std::string &blocks,
                         const std::string &alphabet);

}  // namespace tvxw

#endif
