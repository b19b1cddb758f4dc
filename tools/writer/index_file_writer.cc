// Index file frame writer; layout in index_file_writer.h.
#include "index_file_writer.h"

#include "byte_writer.h"

namespace tvxw {

// Cuts a key to six characters or pads it with blanks, so each S2 record is exactly 10 bytes:
// "AB1" becomes "AB1   ".
static std::string key6(const std::string &key) {
  std::string k = key.substr(0, 6);
  k.resize(6, ' ');
  return k;
}

std::string sectorIndexSection(const std::vector<SectorRef> &sectors) {
  std::string out;
  for (const SectorRef &s : sectors) {
    out += key6(s.key);
    putLE32(out, s.blockOffset);
  }
  out += "~~~~~~";
  putLE32(out, 0);
  return out;
}

// Adds an entry whenever a record's first key character differs from the previous record's,
// pointing at that record's byte offset 10*i in S2. For example, keys "AB1 2", "AB1 3" and "B 1"
// give "AB" at 0 and "B " at 20. An empty list still yields one blank entry at offset 0.
std::string sectorIndexDirectory(const std::vector<SectorRef> &sectors) {
  std::string out;
  char last = 0;
  for (size_t i = 0; i < sectors.size(); i++) {
    std::string k = key6(sectors[i].key);
    if (i == 0 || k[0] != last) {
      out += k.substr(0, 2);
      putLE32(out, static_cast<uint32_t>(10 * i));
      last = k[0];
    }
  }
  if (out.empty()) {
    out += "  ";
    putLE32(out, 0);
  }
  return out;
}

std::string sectorGridTable(const std::vector<SectorGrid> &grid) {
  std::string out;
  for (const SectorGrid &g : grid) {
    putLE32(out, g.easting);
    putLE32(out, g.northing);
    putLE32(out, g.radius);
  }
  return out;
}

std::string buildIndexFile(const IndexFileContents &c) {
  std::string out;
  for (const std::string &s : c.section) out += s;
  out += c.censusText;
  out += c.gridTable;
  std::string trailer;
  trailer.append(2, '\0');
  putLE32(trailer, 0);
  putLE32(trailer, 0);
  trailer.append(8, '\0');
  // The flag byte lands at offset 18 (2+4+4+8 bytes before it), and the 15 zero bytes after it
  // bring the length fields to offset 34.
  trailer.push_back(static_cast<char>(c.flags));
  trailer.append(15, '\0');
  putLE32(trailer, static_cast<uint32_t>(c.gridTable.size()));
  putLE32(trailer, static_cast<uint32_t>(c.censusText.size()));
  for (const std::string &s : c.section) putLE32(trailer, static_cast<uint32_t>(s.size()));
  return out + trailer;
}

}  // namespace tvxw
