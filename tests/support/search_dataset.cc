#include "search_dataset.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <tuple>

#include "dataset_builder.h"
#include "index_file_writer.h"
#include "trigram_index_writer.h"
#include "udprn_writer.h"

namespace {

const size_t kTrailer = 86;

uint32_t le32(const std::string &b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// The index file's parts, read back from its trailer.
bool splitIndexFile(const std::string &file, tvxw::IndexFileContents *c) {
  if (file.size() < kTrailer) return false;
  const size_t t = file.size() - kTrailer;
  const uint32_t gridLength = le32(file, t + 34), censusLength = le32(file, t + 38);
  size_t at = 0;
  for (int i = 0; i < 11; i++) {
    const uint32_t n = le32(file, t + 42 + 4 * static_cast<size_t>(i));
    if (at + n > t) return false;
    c->section[i] = file.substr(at, n);
    at += n;
  }
  if (at + censusLength + gridLength > t) return false;
  c->censusText = file.substr(at, censusLength);
  c->gridTable = file.substr(at + censusLength, gridLength);
  c->flags = static_cast<uint8_t>(file[t + 18]);
  return true;
}

// Collects names by (type, sector, text) so that each is listed once with
// all its positions.
struct NameTable {
  std::map<std::tuple<int, uint16_t, std::string, uint16_t>, tvxw::IndexedName> names;
  void add(int type, uint16_t sector, const std::string &text, int position, uint16_t street = 0) {
    if (text.empty()) return;
    tvxw::IndexedName &n = names[std::make_tuple(type, sector, text, street)];
    n.text = text;
    n.type = type;
    n.sector = sector;
    n.street = street;
    if (position >= 0) n.positions.push_back(static_cast<uint16_t>(position));
  }
};

bool writeBytes(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool addIndexes(const tvxw::SourceDataset &ds, const std::string &indexName,
                const std::string &triplesName, const SearchDatasetOptions &options,
                tvxw::DatasetFiles *files, std::string *error) {
  std::vector<tvxw::IndexedName> names;
  if (!searchIndexNames(ds, &names, error)) return false;
  for (auto &f : files->files) {
    if (f.first != indexName) continue;
    tvxw::IndexFileContents contents;
    if (!splitIndexFile(f.second, &contents)) {
      *error = "cannot read back " + indexName;
      return false;
    }
    tvxw::putWordIndex(tvxw::buildWordIndex(names), &contents);
    f.second = tvxw::buildIndexFile(contents);
  }
  if (options.triples) {
    std::string triples;
    if (!tvxw::buildTrigramIndex(names, static_cast<uint32_t>(ds.sectors.size()),
                                 tvxw::TrigramIndexCoding(), &triples, error))
      return false;
    files->files.emplace_back(triplesName, triples);
  }
  return true;
}

}  // namespace

bool searchIndexNames(const tvxw::SourceDataset &ds, std::vector<tvxw::IndexedName> *names,
                      std::string *error) {
  NameTable table;
  for (size_t s = 0; s < ds.sectors.size(); s++) {
    const tvxw::SourceSector &sector = ds.sectors[s];
    const uint16_t number = static_cast<uint16_t>(s);
    tvxw::SectorDesc desc;
    if (!tvxw::sectorDescription(sector, false, tvxw::BuildOptions(), &desc, error)) return false;
    const std::vector<const tvxw::SourceLocation *> records = tvxw::sectorRecords(sector);
    for (size_t p = 0; p < records.size(); p++) {
      const tvxw::SourceLocation &l = *records[p];
      const int position = static_cast<int>(p);
      for (const tvxw::SourceAddress &a : l.addresses) {
        table.add(0, number, a.organisation, position);
        table.add(1, number, a.building, position);
        table.add(2, number, a.subbuilding, position);
      }
      const uint16_t street = static_cast<uint16_t>(desc.records[p].street);
      table.add(3, number, l.street, position, street);
      table.add(4, number, l.depstreet, position, street);
      table.add(5, number, l.deploc, -1);
      table.add(6, number, l.dbldeploc, -1);
      table.add(7, number, l.town, -1);
      table.add(8, number, l.county, -1);
      table.add(9, number, l.countyabbr, -1);
    }
    for (const std::string &alias : sector.aliasLocalities) table.add(10, number, alias, -1);
  }
  names->clear();
  for (auto &entry : table.names) names->push_back(entry.second);
  return true;
}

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
  if (!addIndexes(ds, "tarvixi.kvo", "tarvixo.kvo", options, &files, error)) return false;
  bool welsh = false;
  for (const auto &f : files.files) welsh = welsh || f.first == "wtarvixi.kvo";
  if (welsh &&
      !addIndexes(tvxw::welshCompanion(ds), "wtarvixi.kvo", "wtarvixo.kvo", options, &files, error))
    return false;
  if (options.udprn) {
    std::vector<std::vector<uint32_t>> lists;
    for (const tvxw::SourceSector &sector : ds.sectors) {
      std::vector<uint32_t> list;
      for (const tvxw::SourceLocation *l : tvxw::sectorRecords(sector))
        for (const tvxw::SourceAddress &a : l->addresses) list.push_back(a.udprn);
      lists.push_back(list);
    }
    std::string bytes;
    if (!tvxw::buildUdprnFile(lists, tvxw::UdprnLayout(), &bytes, error)) return false;
    files.files.emplace_back("tvxudprn.kvo", bytes);
  }
  for (const auto &f : files.files)
    if (!writeBytes(folder + "/" + f.first, f.second)) {
      *error = "cannot write " + f.first;
      return false;
    }
  return true;
}

bool indexLayout(const std::string &file, IndexLayout *layout) {
  if (file.size() < kTrailer) return false;
  const size_t t = file.size() - kTrailer;
  size_t at = 0;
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
    for (size_t i = 0; i < cells.size(); i++) text += (i ? "\t" : "") + cells[i];
    text += "\n";
  };
  line(header);
  for (const auto &r : rows) line(r);
  return text;
}
