// Trigram file frame writer; layout in trigram_file_writer.h.
#include "trigram_file_writer.h"

#include "byte_writer.h"

namespace tvxw {

static const size_t kTrigramTableSize = 35156;

std::string buildTrigramFile(const std::vector<TrigramClassContents> &classes) {
  std::string out;
  putLE32(out, static_cast<uint32_t>(classes.size()));
  for (const TrigramClassContents &c : classes) {
    putLE32(out, static_cast<uint32_t>(c.items.size()));
    std::string table = c.trigramTable.substr(0, kTrigramTableSize);
    table.resize(kTrigramTableSize, '\0');
    out += table;
    for (uint32_t v : c.items) putLE32(out, v);
    putLE32(out, static_cast<uint32_t>(c.data.size()));  // entry n: data length
    putLE32(out, 0);                                     // entry n + 1: spare
  }
  for (const TrigramClassContents &c : classes) out += c.data;
  return out;
}

}  // namespace tvxw
