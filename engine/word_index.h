// Word and phonetic index: sections S4 to S10 of the index file, which tell
// for every word of the names of a dataset in which sectors and at which
// postcodes it occurs.  All numbers little-endian; offsets count from the
// start of their section.
//
//   S10 word letters (in memory)  6 bytes {character, unused, u32 S9 offset}
//   S9  word prefixes             8 bytes {4 characters, u32 S8 offset of a
//                                 full line}; every word of a block shares
//                                 the block's four characters
//   S8  word list                 ascending words, one a line ('\n'):
//         " WORD"      full line, blank-led (the only form for a word that
//                      begins with a digit)
//         "n[+]REST"   front-coded: the first n characters of the previous
//                      word, then REST
//         "WORD"       full line
//       word number = 16 x (offset of the last full line) + (front-coded
//       lines since it)
//   S6  key directory (in memory) 7 bytes {3 characters, u32 S5 offset}
//   S5  phonetic keys             9 bytes {key characters 4-8, padded;
//                                 u32 S4 offset of the key's first group}
//   S4  occurrence groups, in key order:
//         u32 word number, then entries up to the one marked last:
//         u16  type << 11 | extra words << 9 | item
//         u16  last << 15 | sector number
//         u16  x extra words (the first, for street types: lo | hi << 8;
//              the street's postcodes are at positions 2 lo .. 2 hi - 1)
//       item: postcode position (types 0-2) or street index (types 3-4)
//
// Every routine leaves the index file positioned at S4 + the context's
// index-data position.
#ifndef TVX_WORD_INDEX_H
#define TVX_WORD_INDEX_H

#include <stdint.h>

#include "lookup_context.h"
#include "search_state.h"
#include "value_lists.h"

#ifdef __cplusplus
extern "C" {
#endif

// Index types of the entries; bit n of a clause's type mask or types found
// is type n.  Types 11-31 are not used.
enum IndexType {
  TVX_TYPE_ORGANISATION = 0,    // the postcode at the item's position
  TVX_TYPE_BUILDING = 1,        // building names, two kinds (1, 2): the same
  TVX_TYPE_BUILDING2 = 2,
  TVX_TYPE_STREET = 3,          // street names, two kinds (3, 4): the
  TVX_TYPE_STREET2 = 4,         //   postcodes whose street index is the item
  TVX_TYPE_DEPLOC = 5,          // dependent locality: by the sector's lists
  TVX_TYPE_DBLDEPLOC = 6,       // double dependent locality: the same
  TVX_TYPE_TOWN = 7,            // town, counties (two kinds) and alias
  TVX_TYPE_COUNTY = 8,          //   localities: the whole sector
  TVX_TYPE_COUNTY2 = 9,
  TVX_TYPE_ALIAS_LOCALITY = 10
};

enum {
  TVX_NO_WORD = 999999999,        // word range / index-data range: none yet
  TVX_POSTCODE_BITS = 400,        // postcode positions of a sector
  TVX_WORD_LINE = 99,             // characters a word-list line is read with
  TVX_SKIP_BUFFER = 128,          // read-ahead of SkipToNextIndexData
  TVX_LARGEST_ENTRY = 10          // an entry with three extra words
};

// Sets the clause's word range to the numbers of the words that begin with
// its text.  1 when some word does, else 0.
int GetDataStartEnd(SearchContext *clause, LookupContext *ctx);
// *start, *end (-1 on entry) receive the S4 range of every key that begins
// with `key`; the index file is left at S4 + *start.  1 found, 0 none or a
// read failure.
int LookupMetaphone(const char *key, int32_t *start, int32_t *end, LookupContext *ctx);
// Sets the clause's word range (0 .. TVX_NO_WORD for a phonetic clause) and
// its index-data range (the union over its keys) and positions the file at
// its start.  1 when some key was found, 0 none or a failure.
int LookupMetaphones(SearchContext *clause, LookupContext *ctx);
// Steps over the rest of the current group.  1 when its last entry was
// passed, 0 when the index-data end came first or a read failed.
int SkipToNextIndexData(SearchContext *clause, LookupContext *ctx);
// Reads the entries of the current group (its word number read) and marks
// the sectors of the entries of the clause's types in `bitmap` (the
// context's bitmap size); 1 when some entry was of those types.
int GetIndexSectors(SearchContext *clause, unsigned char *bitmap, LookupContext *ctx);
// ORs the clause's postcodes in the sector under the search's cursor into
// the group postcode mask; 1 when something was marked.  A street or
// locality entry of that sector whose postcode list cannot be read sets the
// search state's sectorUnreadable.
int LookupPostcodes(SearchContext *clause, LookupContext *ctx);
// The same for the entries of the current group; 1 when something was
// marked.
int GetPostcodeMask(SearchContext *clause, LookupContext *ctx);
// Marks the postcodes of the current sector whose locality entry in `list`
// begins with the clause text (any entry, for a phonetic clause); 1 = some.
int GetPostcodeMatches(PcContext *list, SearchContext *clause, LookupContext *ctx);

#ifdef __cplusplus
}

namespace tvx {

// Reads the word number of the group at the index-data position, which
// must lie below the clause's index-data end.  False at the end or on a
// read failure.
bool readGroupWord(SearchContext *clause, LookupContext *ctx, int32_t *word);

}  // namespace tvx
#endif

#endif
