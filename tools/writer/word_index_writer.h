// Writer of the word and phonetic index, sections S4 to S10 of the index
// file (the layout is drawn in the engine's word_index.h):
//   S4  occurrence groups {u32 word number; entries, the last marked}, in
//       key order          S5  9-byte key records  S6  7-byte key directory
//   S7  unused             S8  word list           S9  8-byte word prefixes
//   S10 6-byte word letters
// Words are the names cleaned as a search cleans a clause text of the same
// index type (organisation CleanupOrg, buildings CleanupBuilding, streets
// CleanupStr, the rest CleanupAll), with blanks and punctuation removed and
// held to 90 characters; a word's phonetic key is the engine's Metaphone
// key (8 characters at most) of the cleaned name.  A name that cleans to
// nothing is left out; a word without a key (no letters) is listed in S8
// but has no group.
#ifndef TVXW_WORD_INDEX_WRITER_H
#define TVXW_WORD_INDEX_WRITER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "index_file_writer.h"

namespace tvxw {

// One name of one sector, as the dataset builder knows it.
struct IndexedName {
  std::string text;                 // the name as stored (any case)
  int type = 0;                     // index type 0-10 (0-31 are written)
  uint16_t sector = 0;              // sector number
  // Types 0-2: one entry per postcode position (0-399).  Types 3-4: the
  // positions of the street's postcodes, which give the entry's range word
  // (none when empty).  Other types: not used.
  std::vector<uint16_t> positions;
  uint16_t street = 0;              // types 3-4: the street's index in the sector
};

// The writer's choices where the format allows several spellings.
struct WordIndexCoding {
  int fullLineEvery = 16;      // 1-16: a full line at least every this many lines
  size_t blockWords = 32;      // most words in one prefix block
  bool frontCoding = true;     // front-coded lines where the previous word shares a prefix
  bool alwaysPlus = false;     // '+' after the count also where the rest starts with a letter
  bool blankLedAll = false;    // every full line blank-led, not only words starting with a digit
  char pad = '\0';             // pad of S9 prefixes and S5/S6 keys shorter than their field
  char letterByte = '\0';      // the unused byte of S10 entries
  size_t groupEntries = 0;     // > 0: most entries in a group (a word's entries then
                               // spread over several groups with its number)
  int padExtraWords = 0;       // 0-3 unused extra words added to every entry
  bool streetRanges = true;    // write the range word of streets that have positions
  std::string s7;              // bytes of the unused section S7
};

struct WordIndexSections {
  std::string s4, s5, s6, s7, s8, s9, s10;
  std::map<std::string, int32_t> wordNumbers;   // every listed word and its number
  std::map<std::string, std::string> wordKeys;  // every word with a group and its key
};

// The name cleaned for the index: upper case, as the clean-up of its type
// leaves it (blanks kept).
std::string cleanIndexName(const std::string &text, int type);
// The index word of a cleaned name: blanks and punctuation removed.
std::string indexWord(const std::string &cleaned);

WordIndexSections buildWordIndex(const std::vector<IndexedName> &names,
                                 const WordIndexCoding &coding = WordIndexCoding());
// Puts S4..S10 into the index file's contents.
void putWordIndex(const WordIndexSections &sections, IndexFileContents *contents);

}  // namespace tvxw

#endif
