/*
 * Parses dataset source text, builds every dataset file in memory and writes to the folder only
 * the ones the options keep. It also reads an index file's section layout from its fixed-size
 * trailer and formats source sections from cells.
 */
#include "search_dataset.h"

#include <cstdint>
#include <fstream>

#include "dataset_builder.h"

namespace {

// Trailer size at the end of an index file; its eleven 32-bit section lengths start 42 bytes into
// it.
const size_t kTrailer = 86;

// Little-endian 32-bit read; the caller keeps at + 3 inside b.
uint32_t le32(const std::string &b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

bool writeBytes(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

bool buildSearchDataset(const std::string &source, const std::string &folder,
                        const SearchDatasetOptions &options, std::string *error) {
  tvxw::SourceDataset ds;
  tvxw::SourceError sourceError;
  if (!tvxw::parseSource(source, &ds, &sourceError)) {
    *error = sourceError.text();
    return false;
  }
  tvxw::DatasetFiles files;
  if (!tvxw::buildDatasetFiles(ds, tvxw::BuildOptions(), &files, error)) return false;
  for (const auto &f : files.files) {
    // The Welsh triples file follows the same option as the main one.
    const bool triples = f.first == "tarvixo.kvo" || f.first == "wtarvixo.kvo";
    if ((triples && !options.triples) || (f.first == "tvxudprn.kvo" && !options.udprn)) continue;
    if (!writeBytes(folder + "/" + f.first, f.second)) {
      *error = "cannot write " + f.first;
      return false;
    }
  }
  return true;
}

bool indexLayout(const std::string &file, IndexLayout *layout) {
  if (file.size() < kTrailer) return false;
  const size_t t = file.size() - kTrailer;
  size_t at = 0;
  // Sections are taken to lie back to back from the file's start, so each offset is the sum of the
  // earlier lengths: lengths 100 and 40 give offsets 0, 100 and 140. A running sum past the
  // trailer's start rejects the file.
  for (int i = 0; i < 11; i++) {
    layout->offset[i] = at;
    layout->length[i] = le32(file, t + 42 + 4 * static_cast<size_t>(i));
    at += layout->length[i];
    if (at > t) return false;
  }
  return true;
}

std::string sourceSection(const std::string &name, const std::vector<std::string> &header,
                          const std::vector<std::vector<std::string>> &rows) {
  std::string text = "[" + name + "]\n";
  auto line = [&text](const std::vector<std::string> &cells) {
    // A tab goes only between cells: {"a", "b"} gives "a\tb\n".
    for (size_t i = 0; i < cells.size(); i++) text += (i ? "\t" : "") + cells[i];
    text += "\n";
  };
  line(header);
  for (const auto &r : rows) line(r);
  return text;
}
