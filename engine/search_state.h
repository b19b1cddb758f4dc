// Search state of a lookup context: the clause pool and list of the current
// search, the candidate sectors, the walk of the match step and the UDPRN
// selector.  Allocated zeroed with the context; the context set-up
// allocates the candidate-sector bitmap (one bit per sector).
//
// A clause (SearchContext) is one search text in one clean-up form, with the
// index types it may match.  Clauses are handed out from a fixed pool and
// pushed on a list that runs newest first.  A group is a run of adjacent
// clauses in list order; its last clause carries the group-end flag.  The
// clauses of a group are alternatives (OR); every group must be met (AND).
#ifndef TVX_SEARCH_STATE_H
#define TVX_SEARCH_STATE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  TVX_CLAUSE_POOL = 64,          // clauses one search can hold
  TVX_METAPHONE_KEYS = 8,        // variant phonetic keys of a clause
  TVX_METAPHONE_KEY = 9,         // one key: 8 characters and a NUL
  TVX_CLAUSE_TEXT = 64,
  TVX_CLAUSE_PREFIX = 33,
  TVX_CLAUSE_HOUSE = 32,
  TVX_POSTCODE_MASK = 50,        // 400 postcode bits of a sector
  TVX_NO_SELECTOR = 999999       // UDPRN address selector / found number: none
};

// Instring modes of a clause.
enum InstringMode {
  INSTRING_NONE = 0,
  INSTRING_PLUS_BOTH = 1,        // +TEXT+
  INSTRING_STAR_BOTH = 2,        // *TEXT*
  INSTRING_PLUS_START = 3,       // +TEXT
  INSTRING_STAR_START = 4        // *TEXT
};

// House forms of a clause's house number.
enum HouseForm {
  HOUSE_NONE = 0,
  HOUSE_NUMBER = 1,              // 12
  HOUSE_NUMBER_LETTER = 2,       // 12A
  HOUSE_RANGE = 3,               // 12-14
  HOUSE_RANGE_AFTER_LETTER = 4   // 12A-14
};

// Types found of a deleted clause.
#define TVX_CLAUSE_DELETED (~(uint64_t)0)

typedef struct SearchContext {
  char metaphones[TVX_METAPHONE_KEYS][TVX_METAPHONE_KEY];  // ends at an empty slot
  uint8_t instringMode;
  uint8_t wildcardOnly;          // a lone '*' or '+'
  uint8_t phonetic;              // a '$' text
  char text[TVX_CLAUSE_TEXT];    // cleaned, upper case
  char prefix[TVX_CLAUSE_PREFIX];  // leading words the clean-up skipped
  uint16_t group;
  uint64_t typeMask;             // bit n: the clause may match index type n
  int32_t exact;                 // the text ended in '^'
  int32_t bfpo;                  // street text "BFPO " and digits
  int32_t dataStart, dataEnd;    // index-data range (offsets into S4)
  int32_t wordFirst, wordLast;   // word-number range
  uint64_t typesFound;           // bit n: the text occurs under type n
  char houseText[TVX_CLAUSE_HOUSE];  // "12A-14", upper case
  char suffix;                   // lower-case letter after the number, or NUL
  int64_t number;                // -1 = none
  char suffix2;
  int64_t number2;               // -1 none parsed, 0 no parse ran
  uint16_t houseForm;
  struct SearchContext *next;    // the clause made before this one
  int32_t groupEnd;              // last clause of its group in list order
} SearchContext;

typedef struct SearchState {
  int32_t needSector;            // the next GetMatch moves to a new sector first
  int32_t finished;              // the search is over: GetMatch answers -6
  SearchContext *clauses;        // list head, newest first
  SearchContext pool[TVX_CLAUSE_POOL];
  int16_t poolCount;
  unsigned char *candidateBitmap;  // bit n: sector n may still hold a match
  unsigned char sectorMask[TVX_POSTCODE_MASK];  // bit u: position u may match
  int16_t sectorCursor;          // sector being examined
  int16_t lastSector;            // postcode range, -1 = none
  int16_t firstSector;
  int16_t unitPosition;          // next position of the sector to examine
  char fromPostcode[8], toPostcode[8];
  char fromInward[4];            // default "0AA"
  char toInward[4];              // default "9ZZ"
  int32_t udprnSelector;         // TVX_NO_SELECTOR, or a 0-based delivery point
  int32_t foundAddressNumber;    // TVX_NO_SELECTOR, or the 1-based address picked
  // The sector under the cursor could not be read while its postcode mask
  // was worked out (a street or locality entry needs its postcode list):
  // GetNextSector then answers -5 for it, never an empty mask.
  int32_t sectorUnreadable;
} SearchState;

#ifdef __cplusplus
}
#endif

#endif
