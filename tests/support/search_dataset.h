// A dataset folder that the searches can run on, built from dataset source
// text by the dataset builder (dataset_builder.h), which writes the word
// and phonetic index, the triples file and the UDPRN file with the rest.
#ifndef TVX_TEST_SEARCH_DATASET_H
#define TVX_TEST_SEARCH_DATASET_H

#include <string>
#include <vector>

#include "dataset_source.h"

// Files of the build that can be left out.
struct SearchDatasetOptions {
  bool triples = true;   // write tarvixo.kvo (and wtarvixo.kvo)
  bool udprn = true;     // write tvxudprn.kvo
};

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
