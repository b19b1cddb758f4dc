// Writer of the triples file's contents (the layout is drawn in the
// engine's trigram_index.h; the frame itself is trigram_file_writer.h):
// for every class and every sector, the letter trigrams of the sector's
// names of that class as a compressed item bitmap of 17,576 bits.
// Classes: 0 streets (types 3, 4), 1 localities (5, 6, 10), 2 town (7),
// 3 counties (8, 9), 4 organisation (0), 5 buildings (1, 2).
// A name is cleaned as for the word index (cleanIndexName), its blanks
// removed; every run of three letters is a trigram.
#ifndef TVXW_TRIGRAM_INDEX_WRITER_H
#define TVXW_TRIGRAM_INDEX_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "vl_bitmap_writer.h"
#include "word_index_writer.h"

namespace tvxw {

struct TrigramIndexCoding {
  int classes = 6;              // classes written (0-6); the later ones are absent
  bool permutedBits = false;    // bit numbers other than the trigram codes themselves
  VlBitmapCoding bitmaps = VlBitmapCoding::MaskCompress;
};

// The class of an index type; -1 for a type no class holds.
int trigramClassOf(int type);
// The trigram codes of a cleaned name (blanks removed first).
std::vector<uint32_t> nameTrigrams(const std::string &cleaned);

// Builds the triples file for `sectors` sectors (one item per sector in
// every class).  False with a reason in *error when the sector count does
// not fit an item table or an item's compressed bitmap is longer than the
// 2,197 bytes an item may take.
bool buildTrigramIndex(const std::vector<IndexedName> &names, uint32_t sectors,
                       const TrigramIndexCoding &coding, std::string *file, std::string *error);

}  // namespace tvxw

#endif
