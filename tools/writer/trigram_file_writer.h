// Writer of the trigram file's frame (the contents, trigram tables and
// compressed item bitmaps from names, are trigram_index_writer.h's):
//   u32 K
//   K class headers: u32 n; trigram table of 35156 bytes; item table of
//                    n + 2 u32 (entry n: length of the class's data area)
//   K data areas, in class order
#ifndef TVXW_TRIGRAM_FILE_WRITER_H
#define TVXW_TRIGRAM_FILE_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace tvxw {

struct TrigramClassContents {
  std::string trigramTable;          // up to 35156 bytes, zero-filled to that size
  std::vector<uint32_t> items;       // n entries
  std::string data;                  // the data area
};

std::string buildTrigramFile(const std::vector<TrigramClassContents> &classes);

}  // namespace tvxw

#endif
