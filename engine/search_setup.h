// Search set-up: InitiateSearch turns a search record (pcsearchrec) into the
// search state of the current lookup context: the candidate sectors, the
// clause list in groups, and the distance filter.  GetNextSector is the
// per-sector step of the match step: it moves to the next candidate sector
// and works out which of its postcodes can match.  WhatIs runs the wide
// search on one text and reports the index types it occurs in.
//
// Search record data (after its 4-character vli), read 60 wide per text:
//     pcfrom 0 (8)  pcto 8 (8)  stdcode 16 (8)  org 24  building 84
//     depstreet 144  street 204  dbldeploc 264  deploc 324  town 384
//     county 444  justbuilt 504 (20)  gride 524 (6)  gridn 530 (6)
//     distance 536 (6)
#ifndef TVX_SEARCH_SETUP_H
#define TVX_SEARCH_SETUP_H

#include <stdint.h>

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

// SearchFlags: the flags of InitiateSearch that remain after the entry
// step has taken out its own bits.
enum {
  SEARCH_MODE_MASK = 0x3,
  SEARCH_MODE_STANDARD = 0,
  SEARCH_MODE_WIDE = 1,
  SEARCH_MODE_STREET_FIRST = 2,
  SEARCH_MODE_NO_TEXT = 3,
  SEARCH_FREE_TEXT = 0x4,        // the record is one line of free text
  SEARCH_NO_ALIAS = 0x8,         // alias localities take no part
  SEARCH_IRISH_ORIGIN = 0x10     // gride/gridn are on the Irish grid
};

// Positions in the data part of a search record.
enum {
  SEARCH_TEXT_WIDTH = 60,
  SEARCH_DATA_LENGTH = 542,
  SEARCH_RECORD_COPY = 546
};

// Body of InitiateSearch: the number of candidate sectors (> 0), 0 when no
// sector can hold a match, -1 an invalid postcode range, -2 nothing found,
// -4 the entry step's failure, -5 the index file cannot be positioned (or,
// in a free-text search, a UDPRN is not found and a sector or list it may
// be in cannot be read).
long doInitiateSearch(char *record, unsigned long flags);
// The set-up in a given context, with the SearchFlags left by the entry
// step.
long _doInitiateSearch(char *record, uint32_t flags, LookupContext *ctx);
// Body of WhatIs: the OR of the types found of the clauses the wide search
// keeps for the text (0 none), or the entry step's code.
long doWhatIs(const char *text);

// Moves to the next candidate sector and computes its sector postcode
// mask: 1 some postcode can match, 0 none can, -5 the sector had to be read
// for a street or locality clause and could not be, -6 no candidate is left
// (the search is then finished).  After 0 and -5 the sector is no longer a
// candidate.
long GetNextSector(LookupContext *ctx);

// The building clauses of the standard mode (group 8): results as InitSC's.
int matchBuilding(const char *text, int width, LookupContext *ctx);
// The second half of the building pair, once the first clause found
// sectors (they are in the working sector bitmap).
int matchBuildingAndMerge(const char *text, int width, LookupContext *ctx);

// One text field of a fixed-width record: its first `width` characters up
// to a NUL, without leading and trailing blanks, into out (width + 1).
void searchFieldText(char *out, const char *field, int width);

#ifdef __cplusplus
}
#endif

#endif
