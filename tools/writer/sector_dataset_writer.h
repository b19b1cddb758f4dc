// Writer of a whole dataset folder from sector descriptions, for fixtures:
//   tarvix.kvo   [leading bytes] sector blocks in key order | alphabet
//   tarvixi.kvo  sector index (S2, S3), census text, trailer with the
//                block-E flag (index_file_writer.h)
//   soa.kvo      (optional) one block F per sector (soa_file_writer.h)
// Sector numbers are the sectors' positions in key order.
#ifndef TVXW_SECTOR_DATASET_WRITER_H
#define TVXW_SECTOR_DATASET_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "index_file_writer.h"
#include "packed_text_writer.h"
#include "sector_block_writer.h"

namespace tvxw {

struct SectorDatasetDesc {
  std::vector<SectorDesc> sectors;
  std::string alphabet = kDefaultAlphabet;
  std::string soaAlphabet = kDefaultAlphabet;
  // The index file's census text; when it is not empty every sector block
  // gets row A13 (the reader expects it then).
  std::string censusText;
  bool soa = false;          // write soa.kvo with each sector's block F
  int blockEFlag = -1;       // index flag bit 0; -1: on when any sector has block E
  uint32_t leadingBytes = 0; // bytes of the main file before the first block
};

struct WrittenDataset {
  std::vector<SectorRef> sectors;   // key and block offset, by sector number
  std::vector<SectorTexts> texts;   // the unpacked blocks, by sector number
  std::string mainFile, indexFile, soaFile;
};

// Writes the folder's files (folder without a trailing '/'); false with a
// reason in *error when a sector cannot be written or a file not created.
bool writeSectorDataset(const std::string &folder, const SectorDatasetDesc &desc,
                        WrittenDataset *out, std::string *error);

}  // namespace tvxw

#endif
