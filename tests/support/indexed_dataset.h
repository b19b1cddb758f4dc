// A dataset folder whose index file carries the word and phonetic index
// (S4-S10) and, when given, a triples file: the sectors are written by the
// sector dataset writer, then the index file is written again with the
// extra sections.  Also the clause a search makes of a plain text.
#ifndef TVX_TEST_INDEXED_DATASET_H
#define TVX_TEST_INDEXED_DATASET_H

#include <string>
#include <vector>

#include "index_file_writer.h"
#include "search_state.h"
#include "sector_dataset_writer.h"

// Writes the folder (without a trailing '/').  Of `sections` only S4 to
// S10 are taken; `triples`, when not empty, becomes tarvixo.kvo.  False with
// a reason in *error.
bool writeIndexedDataset(const std::string &folder, const tvxw::SectorDatasetDesc &desc,
                         const tvxw::IndexFileContents &sections, const std::string &triples,
                         std::string *error);

// A sector of `units.size()` location records with the given street and
// locality indexes, its street, dependent-locality and double-dependent-
// locality lists, and one small-user address per record.
tvxw::SectorDesc indexedSector(const std::string &sector, const std::vector<int> &streets,
                               const std::vector<int> &localities,
                               const std::vector<std::string> &streetList,
                               const std::vector<std::string> &deploc,
                               const std::vector<std::string> &dbldeploc);

// A clause as the search makes one of a plain text: the text cleaned with
// CleanupAll, its variant phonetic keys, then its blanks removed.  A
// leading '$' makes a phonetic clause.
SearchContext plainClause(const std::string &text, uint64_t typeMask);

// The numbers of the bits set among the first `bits` bits.
std::vector<int> bitsSet(const unsigned char *bitmap, size_t bits);

#endif
