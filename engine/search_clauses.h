// Search clauses: one search text in one clean-up form (SearchContext, laid
// out in search_state.h), made from a field of a search record or of a
// free-text line, evaluated against the word, phonetic and trigram indexes
// into sectors, and compared with one address field value.
//
// Clause text syntax (the field as the caller wrote it):
//     $TEXT     match by phonetic key alone
//     *         any non-blank value (wildcard only); so is a lone +
//     *TEXT*    TEXT anywhere in the value, blanks ignored
//     *TEXT     the value ends with TEXT, blanks ignored
//     +TEXT+    TEXT anywhere in the value, blanks kept (word bounds)
//     +TEXT     the value ends with TEXT (blanks kept)
//     TEXT^     the value is TEXT exactly (punctuation and blanks ignored)
//     12A, TEXT a leading house number (building and street fields)
#ifndef TVX_SEARCH_CLAUSES_H
#define TVX_SEARCH_CLAUSES_H

#include <stdint.h>

#include "lookup_context.h"
#include "search_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// A field clean-up function of the text clean-up module: cleans a text in
// place and returns where its significant part begins.
typedef char *(*CleanupFunction)(char *text);

// Results of InitSC.
enum {
  CLAUSE_MADE = 0,        // made (and found when evaluated), or wildcard only
  CLAUSE_NO_SECTOR = 1,   // evaluated: no sector holds it
  CLAUSE_NUMBER_ONLY = 2, // the field held only a house number
  CLAUSE_EMPTY = 3        // nothing left to search
};

// Makes a clause of the first `length` characters of `text` (fewer when a
// NUL comes first) and pushes it on the context's clause list; with
// `evaluate` set its sectors are ANDed into the candidates.
int InitSC(const char *text, int group, int length, uint64_t typeMask, CleanupFunction cleanup,
           int groupEnd, int evaluate, LookupContext *ctx);
// Moves a leading house number of `text` (a terminated text of at most
// `length` characters, rewritten in place) into the clause: 1, or 0 when
// there is none (text unchanged, house fields empty).
int getHouseNumber(char *text, int length, SearchContext *clause, LookupContext *ctx);
// Marks the clause's sectors in the working sector bitmap (cleared first
// when `clear`): 0 found, 1 none.
int GetSearchContext(SearchContext *clause, int clear, LookupContext *ctx);
// GetSearchContext; with `clear` set the working sector bitmap is then
// ANDed into the candidate-sector bitmap.
int GetSC(SearchContext *clause, int clear, LookupContext *ctx);
// Compares one fixed-width field value (`width` characters, fewer when a
// NUL comes first) with a clause pattern: 1 match, 0 not.
int checkMatch(const char *value, int width, const char *pattern, CleanupFunction cleanup,
               int phonetic, int wildcardOnly, int mode, int exact, LookupContext *ctx);
// Empties the clause list and the pool.
void freeSearchList(LookupContext *ctx);
// Unlinks the deleted clauses of the list's newest group, passing a deleted
// clause's group end on to the clause before it.
void removeDeletedEntries(LookupContext *ctx);

// Number of candidate sectors (bits set among sectors 0 .. count - 1).
long countCandidates(LookupContext *ctx);
// Candidates := candidates AND the working sector bitmap.
void andWorkingIntoCandidates(LookupContext *ctx);

#ifdef __cplusplus
}
#endif

#endif
