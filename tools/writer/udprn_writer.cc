// UDPRN file writer; layout in engine/udprn_lookup.cc:
//     header (24): T, L, D, u32 not used, 4 x u16 not used
//     offset table (T): u32 per sector, its list's offset in the list area
//     list area (L): per sector "count~" and a running number column
//     directory (D): {u16 high part, u32 offset in the chain area}
//     chain area: {i16 high part, u16 sector number} per sector and high part
#include "udprn_writer.h"

#include <algorithm>
#include <map>
#include <set>

#include "byte_writer.h"

namespace tvxw {

namespace {

const uint32_t kMaxUdprn = 99999999;
const size_t kMaxSectors = 32766;     // sector s + 1 must still be a sector number
const size_t kMaxColumn = 32767;      // count and column characters of one list

bool fail(std::string *error, const std::string &why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool buildUdprnFile(const std::vector<std::vector<uint32_t>> &lists, const UdprnLayout &layout,
                    std::string *bytes, std::string *error) {
  if (lists.size() > kMaxSectors)
    return fail(error, std::to_string(lists.size()) + " sectors: at most 32766");

  std::set<uint32_t> seen;
  std::map<uint32_t, std::set<uint16_t>> chains;  // high part -> sectors
  std::string listArea;
  std::vector<uint32_t> offsets;
  NumberColumnOptions column = layout.column;
  column.mode = 1;

  for (size_t s = 0; s < lists.size(); s++) {
    std::vector<uint32_t> list = lists[s];
    while (!list.empty() && list.back() == 0) list.pop_back();
    const std::string where = "sector " + std::to_string(s) + ": ";
    if (list.size() > kMaxColumn)
      return fail(error, where + std::to_string(list.size()) + " addresses: at most 32767");
    std::vector<int32_t> values;
    for (uint32_t u : list) {
      if (u > kMaxUdprn) return fail(error, where + "UDPRN " + std::to_string(u) + " has more than 8 digits");
      if (u != 0) {
        if (!seen.insert(u).second) return fail(error, where + "UDPRN " + std::to_string(u) + " occurs twice");
        chains[u >> 16].insert(static_cast<uint16_t>(s));
      }
      values.push_back(static_cast<int32_t>(u));
    }
    offsets.push_back(static_cast<uint32_t>(listArea.size()));
    if (list.empty() && !layout.countEmptyLists) continue;
    std::string text;
    if (!encodeNumberColumn(values, column, &text))
      return fail(error, where + "a step cannot be written in the requested form");
    if (text.size() > kMaxColumn)
      return fail(error, where + "the number column has " + std::to_string(text.size()) +
                             " characters: at most 32767");
    listArea += std::to_string(list.size()) + "~" + text;
    if (layout.terminateLists) listArea += "~";
  }

  std::vector<uint32_t> highs;
  for (const auto &c : chains) highs.push_back(c.first);
  std::vector<uint32_t> chainOrder = highs;
  if (layout.descendingChains) std::reverse(chainOrder.begin(), chainOrder.end());
  std::string chainArea;
  std::map<uint32_t, uint32_t> chainOffset;
  for (uint32_t h : chainOrder) {
    chainOffset[h] = static_cast<uint32_t>(chainArea.size());
    std::vector<uint16_t> sectors(chains[h].begin(), chains[h].end());
    if (layout.descendingChainSectors) std::reverse(sectors.begin(), sectors.end());
    for (uint16_t s : sectors) {
      putLE16(chainArea, h);
      putLE16(chainArea, s);
    }
  }
  std::vector<uint32_t> directoryOrder = highs;
  if (layout.descendingDirectory) std::reverse(directoryOrder.begin(), directoryOrder.end());
  std::string directory;
  for (uint32_t h : directoryOrder) {
    putLE16(directory, h);
    putLE32(directory, chainOffset[h]);
  }

  std::string out;
  putLE32(out, static_cast<uint32_t>(4 * offsets.size()));
  putLE32(out, static_cast<uint32_t>(listArea.size()));
  putLE32(out, static_cast<uint32_t>(directory.size()));
  putLE32(out, layout.unused1);
  for (uint16_t u : layout.unused2) putLE16(out, u);
  for (uint32_t o : offsets) putLE32(out, o);
  out += listArea;
  out += directory;
  out += chainArea;
  *bytes = out;
  return true;
}

bool writeUdprnFile(const std::string &path, const std::vector<std::vector<uint32_t>> &lists,
                    const UdprnLayout &layout, std::string *error) {
  std::string bytes;
  if (!buildUdprnFile(lists, layout, &bytes, error)) return false;
  if (!writeFile(path, bytes)) return fail(error, "cannot write " + path);
  return true;
}

}  // namespace tvxw
