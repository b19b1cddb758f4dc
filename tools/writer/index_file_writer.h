// Writer of the index file's frame: sections S0..S10 back to back from
// offset 0, the census text (X1), the sector grid table (X0, 12 bytes a
// sector: u32 easting, u32 northing, u32 radius), then the 86-byte trailer:
//   0 u8[2] | 2 u32 | 6 u32 | 10 u8[8] | 18 flags | 19 u8[15]
//   | 34 u32 X0 | 38 u32 X1 | 42 u32[11] lengths of S0..S10
// The sector index S2 holds one 10-byte record {6-character key, u32 block
// offset} per sector in key order and one spare record after the last; its
// directory S3 holds 6-byte entries {2 characters, u32 offset into S2}.
#ifndef TVXW_INDEX_FILE_WRITER_H
#define TVXW_INDEX_FILE_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace tvxw {

struct SectorRef {
  std::string key;      // 6-character sector key
  uint32_t blockOffset; // offset of the sector's block in the main data file
};

struct SectorGrid {
  uint32_t easting, northing, radius;
};

struct IndexFileContents {
  std::string section[11];  // raw bytes of S0..S10
  std::string censusText;   // X1
  std::string gridTable;    // X0, raw bytes
  uint8_t flags = 0;        // bit 0: every sector block carries block E
};

// S2: one record per sector and the spare record.  The writer's choice for
// the spare record: key "~~~~~~" (sorts after every sector) and offset 0.
std::string sectorIndexSection(const std::vector<SectorRef> &sectors);
// S3: one entry per first key character, each pointing at the first record
// with that character; entry 0 points at offset 0.
std::string sectorIndexDirectory(const std::vector<SectorRef> &sectors);
std::string sectorGridTable(const std::vector<SectorGrid> &grid);
std::string buildIndexFile(const IndexFileContents &contents);

}  // namespace tvxw

#endif
