// Writer of the dialling-code index:
//   S0: 6-byte records {u32 code, u16 sector number}, ascending by code
//       (then by sector), one per sector that carries the code; a code is
//       stored as its number, so 0121 is stored as 121
//   S1: 8-byte entries {u32 first code of a block of S0 records, u32 offset
//       of that block into S0}
// The writer's choice: a new S1 block every `blockSize` records, always
// starting at a change of code.
#ifndef TVXW_STDCODE_INDEX_WRITER_H
#define TVXW_STDCODE_INDEX_WRITER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tvxw {

struct StdCodeSections {
  std::string s0, s1;
};

// `pairs`: (dialling code text such as "0121", sector number).
StdCodeSections buildStdCodeIndex(std::vector<std::pair<std::string, uint16_t>> pairs,
                                  size_t blockSize = 64);

}  // namespace tvxw

#endif
