// Free-text search (InitiateSearch with SearchFlags 4): one line of text,
// split at commas into at most 12 fields, each taken for what it is:
//     a postcode or postcode range   first or last field(s) of the line
//     X=value                        a fixed field: C county, L locality
//                                    (twice: double dependent locality
//                                    first), O organisation, P premises,
//                                    S street (twice: dependent street
//                                    first), T town
//     8 digits                       a UDPRN
//     other digits and blanks        a dialling code (with its leading 0)
//     anything else                  a word field, searched in every
//                                    kind of index at once (wide mode)
// The postcodes and fixed fields make a search record that the standard
// set-up runs on; the other fields narrow its candidates and add clauses.
//
// The caller's text buffer must hold at least 16 characters: their first
// 16 are overwritten with blanks, or with the old and the new postcode
// (8 + 8, blank-padded) when the search ran on a changed postcode's
// replacement.
#ifndef TVX_FREE_TEXT_SEARCH_H
#define TVX_FREE_TEXT_SEARCH_H

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  FREE_TEXT_LINE = 255,          // characters of the caller's text read
  FREE_TEXT_FIELDS = 12,         // fields of a line
  FREE_TEXT_FIELD = 60,          // characters of a field kept
  FREE_TEXT_HEAD = 16            // characters of the caller's text rewritten
};

// The free-text search on the context: InitiateSearch's results.
long Find(char *text, LookupContext *ctx);
// 1 when a field may be a postcode: at most 8 characters, not beginning
// with DP, DX or O2 (any case).
int mayBeAPostcode(const char *field);
// Takes a postcode or range from the start or the end of fields *first to
// *last into pcfrom and pcto of the search record (a whole pcsearchrec),
// moving *first or *last past the fields it used.
void findPostcodes(char *record, int *first, int *last, LookupContext *ctx);
// The fixed fields among fields first to last into the search record.
void getFixedFields(char *record, int first, int last, LookupContext *ctx);
// The value of fixed field `index` into a 60-character record field; the
// field's slot is emptied.
void copyField(char *destination, int index, LookupContext *ctx);
// The standard set-up on the search record, retried on the replacement of
// a changed postcode.  `text` is the caller's text (first 16 characters
// rewritten).
long lookupFixedFields(char *record, char *text, LookupContext *ctx);
// UDPRN and dialling-code fields among fields first to last: -1 none; else
// what the last one gave: 1 a known UDPRN, 0 an unknown one, the candidate
// count after a known dialling code; -5 at once for a UDPRN not found where
// a sector or list of its chain could not be read.
long findSTDcode(int first, int last, LookupContext *ctx);

// A pre-splitter of the library interface (the engine does not call it):
// moves the text after a leading house number, or after the prefix words
// the building clean-up strips, into a field of its own.  `fields` are the
// context's 24 field slots; *last grows with each field inserted (never
// past the last slot).
void preprocessFields(int first, int *last, char (*fields)[128]);
// Shifts fields index to *last up by one slot, empties field index and
// increases *last; nothing when the slots are full.
void insertBlank(int index, int *last, char (*fields)[128]);
// The position after a leading house number of `text` (with its suffix
// letter or range, and the blank or comma after it), or none.
const char *skipHouseNo(const char *text);

#ifdef __cplusplus
}
#endif

#endif
