// Dataset folder writer for fixtures (layout in sector_dataset_writer.h).
#include "sector_dataset_writer.h"

#include <algorithm>

#include "byte_writer.h"
#include "soa_file_writer.h"

namespace tvxw {

// Sorts a copy of the sectors by key, builds and packs each sector's block, then writes the index
// and, when asked, the census-area file. On any failure it returns false at once, and *out may
// then hold a partly built dataset.
bool writeSectorDataset(const std::string &folder, const SectorDatasetDesc &desc,
                        WrittenDataset *out, std::string *error) {
  // stable_sort keeps sectors with equal keys in their given order, so their sector numbers follow
  // the description.
  std::vector<SectorDesc> sectors = desc.sectors;
  std::stable_sort(sectors.begin(), sectors.end(),
                   [](const SectorDesc &x, const SectorDesc &y) { return x.key < y.key; });
  *out = WrittenDataset{};
  // The leading zero bytes come first, so the first sector's recorded offset equals leadingBytes.
  out->mainFile.assign(desc.leadingBytes, '\0');
  std::string soaBlocks;
  std::vector<uint32_t> soaOffsets;
  bool anyE = false;
  for (SectorDesc &s : sectors) {
    if (s.key.size() != 6) {
      if (error) *error = "a sector key is not 6 characters: " + s.key;
      return false;
    }
    // Overrides each sector's own A13 choice so every block agrees with the index: row A13 is
    // present exactly when the census text is not empty.
    s.rows.census = !desc.censusText.empty();
    SectorTexts texts;
    SectorBlockBytes bytes;
    if (!buildSectorTexts(s, &texts, error)) return false;
    if (!packSectorTexts(texts, s.blockE != BlockEMode::Absent, desc.alphabet, desc.soaAlphabet,
                         &bytes)) {
      if (error) *error = "a character of sector " + s.key + " is not in the alphabet";
      return false;
    }
    anyE = anyE || s.blockE != BlockEMode::Absent;
    // The offset is taken before the block is appended, so it is the block's start in the main
    // file, leading bytes included.
    out->sectors.push_back({s.key, static_cast<uint32_t>(out->mainFile.size())});
    out->texts.push_back(texts);
    out->mainFile += bytes.main;
    // Block F offsets count from the start of the concatenated blocks, not from the start of
    // soa.kvo.
    soaOffsets.push_back(static_cast<uint32_t>(soaBlocks.size()));
    soaBlocks += bytes.blockF;
  }
  appendAlphabet(out->mainFile, desc.alphabet);

  IndexFileContents index;
  index.section[2] = sectorIndexSection(out->sectors);
  index.section[3] = sectorIndexDirectory(out->sectors);
  index.censusText = desc.censusText;
  // -1 follows the sectors; any other value is reduced to 0 or 1, so blockEFlag 2 gives flag 1.
  index.flags = (desc.blockEFlag < 0 ? anyE : desc.blockEFlag != 0) ? 1 : 0;
  out->indexFile = buildIndexFile(index);

  // With &&, a failed main file skips the index file, and a failed index skips soa.kvo.
  bool ok = writeFile(folder + "/tarvix.kvo", out->mainFile) &&
            writeFile(folder + "/tarvixi.kvo", out->indexFile);
  if (desc.soa) {
    out->soaFile = buildSoaFile(soaOffsets, soaBlocks, desc.soaAlphabet);
    ok = ok && writeFile(folder + "/soa.kvo", out->soaFile);
  }
  if (!ok && error) *error = "cannot write the files in " + folder;
  return ok;
}

}  // namespace tvxw
