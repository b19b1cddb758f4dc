// Dialling-code index writer; layout in stdcode_index_writer.h.
#include "stdcode_index_writer.h"

#include <algorithm>
#include <cstdlib>

#include "byte_writer.h"

namespace tvxw {

StdCodeSections buildStdCodeIndex(std::vector<std::pair<std::string, uint16_t>> pairs,
                                  size_t blockSize) {
  std::vector<std::pair<uint32_t, uint16_t>> recs;
  for (const auto &p : pairs) {
    // strtoul drops the leading zero, so "0121" gives 121. Text that does not parse as a number
    // gives 0, and that pair is dropped.
    uint32_t code = static_cast<uint32_t>(std::strtoul(p.first.c_str(), nullptr, 10));
    if (code != 0) recs.push_back({code, p.second});
  }
  std::sort(recs.begin(), recs.end());
  // After sorting, unique removes only exact (code, sector) duplicates; one code with several
  // sectors keeps one record per sector.
  recs.erase(std::unique(recs.begin(), recs.end()), recs.end());
  StdCodeSections out;
  size_t inBlock = 0;
  for (size_t i = 0; i < recs.size(); i++) {
    bool newCode = i == 0 || recs[i].first != recs[i - 1].first;
    // A block closes only at a change of code, so one code's records never split across blocks and
    // a block may exceed blockSize. With blockSize 2 and codes 121, 121, 121, 141, the three 121
    // records stay together and 141 opens a block at offset 18.
    if (i == 0 || (inBlock >= blockSize && newCode)) {
      putLE32(out.s1, recs[i].first);
      putLE32(out.s1, static_cast<uint32_t>(out.s0.size()));
      inBlock = 0;
    }
    putLE32(out.s0, recs[i].first);
    putLE16(out.s0, recs[i].second);
    inBlock++;
  }
  return out;
}

}  // namespace tvxw
