// A dataset folder that the searches can run on, built from dataset source
// text: the dataset builder's files, its index file written again with the
// word and phonetic index of the dataset's names (S4-S10), a triples file
// and a UDPRN file.  The names a search looks for, by index type:
//   0 organisation, 1 building, 2 subbuilding   the postcode position of
//                                               each address that has it
//   3 street, 4 dependent street                the street's index in its
//                                               sector and its positions
//   5 dependent locality, 6 double dependent locality, 7 town, 8 county,
//   9 county abbreviation, 10 alias locality    the sector
// The Welsh-language companion, when the source has Welsh texts, gets the
// same from its own names.
#ifndef TVX_TEST_SEARCH_DATASET_H
#define TVX_TEST_SEARCH_DATASET_H

#include <string>
#include <vector>

#include "dataset_source.h"
#include "word_index_writer.h"

struct SearchDatasetOptions {
  bool triples = true;   // write tarvixo.kvo
  bool udprn = true;     // write tvxudprn.kvo
};

// The indexed names of every sector of `ds` (sector numbers in the order of
// ds.sectors, which is the index's order).
bool searchIndexNames(const tvxw::SourceDataset &ds, std::vector<tvxw::IndexedName> *names,
                      std::string *error);

// Builds the folder (which must exist) from source text.  False with a
// reason in *error.
bool buildSearchDataset(const std::string &source, const std::string &folder,
                        const SearchDatasetOptions &options, std::string *error);

// Where the sections S0-S10 of an index file lie (from its trailer).
struct IndexLayout {
  size_t offset[11];
  size_t length[11];
};
bool indexLayout(const std::string &file, IndexLayout *layout);

// Source text from rows of cells: a section name, its header and rows
// (cells joined by TABs).
std::string sourceSection(const std::string &name, const std::vector<std::string> &header,
                          const std::vector<std::vector<std::string>> &rows);

#endif
