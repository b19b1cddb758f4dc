// Writer of the UDPRN file "tvxudprn.kvo" (the reader is
// engine/udprn_lookup.cc, which draws the layout) from the UDPRNs of each
// sector's addresses in address order.  The choices the format leaves open
// can be varied so that the reader is not tied to one of them.
#ifndef TVXW_UDPRN_WRITER_H
#define TVXW_UDPRN_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "text_stream_writer.h"

namespace tvxw {

struct UdprnLayout {
  // Coding of each list's number column (step forms, repeat counts, '@',
  // end fill); the column always holds running values, whatever `mode`
  // says.
  NumberColumnOptions column;
  bool terminateLists = false;        // a '~' after each list's column
  bool countEmptyLists = false;       // a sector without UDPRNs: "0~", not nothing
  bool descendingDirectory = false;   // directory entries by descending high part
  bool descendingChains = false;      // chains in the chain area by descending high part
  bool descendingChainSectors = false;// the sectors of each chain in descending order
  uint32_t unused1 = 0;               // header fields that are not used
  uint16_t unused2[4] = {0, 0, 0, 0};
};

// Builds the file from lists[s], the UDPRNs of sector s's addresses in
// address order (sector numbers as in the index file's sector index), 0
// for an address without one; trailing addresses without UDPRN are left
// out of a list.  False (with `error`) when a UDPRN has more than 8
// digits or occurs twice, there are more than 32766 sectors, or a list is
// too long for its count or its number column (32767 each).
bool buildUdprnFile(const std::vector<std::vector<uint32_t>> &lists, const UdprnLayout &layout,
                    std::string *bytes, std::string *error = nullptr);

bool writeUdprnFile(const std::string &path, const std::vector<std::vector<uint32_t>> &lists,
                    const UdprnLayout &layout = UdprnLayout(), std::string *error = nullptr);

}  // namespace tvxw

#endif
