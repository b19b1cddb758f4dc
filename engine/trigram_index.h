// Trigram (instring) index: the optional triples file tarvixo.kvo, which
// holds for each class of names and each sector the letter trigrams that
// occur in the sector's names of that class.  Little-endian:
//
//   u32 K                                  class count
//   K class headers, back to back:
//     u32 n                                items: item i is sector i
//     u16[17578] trigram table             entry t (0..17575) = the bit
//                                          that stands for trigram code t
//     u32[n + 2] item table                item i = bytes item[i] ..
//                                          item[i + 1] - 1 of the data area;
//                                          item[n] = the area's length
//   K data areas, in class order           item bitmaps, compressed
//                                          (vl_bitmap.h); 17576 bits each
//
// Trigram code of the letters c0 c1 c2: (c0 - 'A') x 676 + (c1 - 'A') x 26
// + (c2 - 'A').  Classes: 0 streets (types 3, 4), 1 localities (5, 6, 10),
// 2 town (7), 3 counties (8, 9), 4 organisation (0), 5 buildings (1, 2).
// The context set-up loads the class headers (index_directory.h).
#ifndef TVX_TRIGRAM_INDEX_H
#define TVX_TRIGRAM_INDEX_H

#include "lookup_context.h"
#include "search_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  TVX_TRIGRAMS = 17576,           // trigram codes, and bits of an item bitmap
  TVX_TRIGRAM_BITMAP = 2197,      // bytes of an item bitmap, and the most an item takes
  TVX_TRIGRAM_TABLE_ENTRIES = 17578
};

// Marks in the working sector bitmap every sector whose names of the
// classes that the clause's type mask reaches can hold its text, and adds
// the classes' type bits to the clause's types found.  With `clear` set the
// working sector bitmap is then ANDed into the candidate-sector bitmap.
// A class the file does not hold (or no triples file) keeps every sector.
// Always 0.
int instringLookup(SearchContext *clause, int clear, LookupContext *ctx);

#ifdef __cplusplus
}
#endif

#endif
