/*
 * Writes test datasets whose index carries sector sections, and builds the sector descriptions,
 * search clauses and bit lists the tests use with them. writeIndexedDataset lets the sector
 * dataset writer lay out the sectors first, then rewrites tarvixi.kvo from the caller's sections,
 * rebuilding sections 2 and 3 from the sectors actually written. plainClause turns a text into a
 * search clause, and bitsSet reads a result bitmap back as bit numbers.
 */
#include "indexed_dataset.h"

#include <algorithm>
#include <cstring>

#include "byte_writer.h"
#include "lookup_dataset.h"
#include "phonetic_keys.h"
#include "text_cleanup.h"
#include "text_utils.h"

bool writeIndexedDataset(const std::string &folder, const tvxw::SectorDatasetDesc &desc,
                         const tvxw::IndexFileContents &sections, const std::string &triples,
                         std::string *error) {
  tvxw::WrittenDataset written;
  if (!tvxw::writeSectorDataset(folder, desc, &written, error)) return false;
  tvxw::IndexFileContents c = sections;
  // Sections 0 to 3 of the caller are ignored: 0 and 1 stay empty, and 2 and 3 come from
  // written.sectors.
  for (int i = 0; i < 4; i++) c.section[i].clear();
  c.section[2] = tvxw::sectorIndexSection(written.sectors);
  c.section[3] = tvxw::sectorIndexDirectory(written.sectors);
  c.censusText = desc.censusText;
  c.gridTable.clear();
  // The block-E flag as the dataset writer chose it (trailer byte 18).
  c.flags = static_cast<uint8_t>(written.indexFile[written.indexFile.size() - 86 + 18]);
  bool ok = tvxw::writeFile(folder + "/tarvixi.kvo", tvxw::buildIndexFile(c));
  // tarvixo.kvo is written only when triples is non-empty.
  if (ok && !triples.empty()) ok = tvxw::writeFile(folder + "/tarvixo.kvo", triples);
  if (!ok && error) *error = "cannot write into " + folder;
  return ok;
}

tvxw::SectorDesc indexedSector(const std::string &sector, const std::vector<int> &streets,
                               const std::vector<int> &localities,
                               const std::vector<std::string> &streetList,
                               const std::vector<std::string> &deploc,
                               const std::vector<std::string> &dbldeploc) {
  tvxw::SectorDesc s;
  s.key = sectorKeyOf(sector);
  s.name = sector;
  for (size_t i = 0; i < streets.size(); i++) {
    tvxw::SectorRecordDesc r;
    // Units are the odd numbers 1, 3, 5, one per street entry; when localities is shorter than
    // streets, the remaining records get locality 0.
    r.unit = static_cast<int32_t>(2 * i + 1);
    r.street = streets[i];
    r.locality = i < localities.size() ? localities[i] : 0;
    r.addressText = "A";
    s.records.push_back(r);
  }
  s.lists.street = streetList;
  s.lists.deploc = deploc;
  s.lists.dbldeploc = dbldeploc;
  s.lists.ward = {"E05001ABBEY"};
  s.lists.nhs = {"Q01NHS"};
  s.lists.constituency = {"WYCOMBE"};
  s.lists.tvRegion = {"CENTRAL"};
  return s;
}

SearchContext plainClause(const std::string &text, uint64_t typeMask) {
  SearchContext c;
  std::memset(&c, 0, sizeof c);
  c.number = -1;
  c.typeMask = typeMask;
  std::string t = text;
  // A leading '$' marks a phonetic clause and is stripped before the text is cleaned.
  if (!t.empty() && t[0] == '$') {
    c.phonetic = 1;
    t.erase(0, 1);
  }
  char buf[TVX_CLAUSE_TEXT + 8] = {0};
  std::strncpy(buf, t.c_str(), TVX_CLAUSE_TEXT - 1);
  CleanupAll(buf);
  // The metaphone keys are taken from the cleaned text while it still has its blanks and
  // punctuation; the stored text has neither.
  Metaphone(buf, &c.metaphones[0][0], 8, 1);
  RemovePunctuation(buf);
  RemoveSpaces(buf);
  // n is bounded so that the terminator at c.text[n] stays within the clause text.
  const size_t n = std::min(std::strlen(buf), static_cast<size_t>(TVX_CLAUSE_TEXT - 1));
  std::memcpy(c.text, buf, n);
  c.text[n] = '\0';
  return c;
}

std::vector<int> bitsSet(const unsigned char *bitmap, size_t bits) {
  std::vector<int> out;
  // Bit i is bit i % 8 of byte i / 8, low bit first: a first byte of 0x05 gives bits 0 and 2.
  for (size_t i = 0; i < bits; i++)
    if (bitmap[i / 8] & (1u << (i % 8))) out.push_back(static_cast<int>(i));
  return out;
}
