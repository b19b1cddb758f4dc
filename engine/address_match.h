// Address match rules: whether one address of a candidate postcode meets
// the search.  The address must pass the address filters (the build date)
// and then every group of the clause list: in each group at least one
// clause must find its text in the address field of one of the index types
// the clause occurs under.  A clause with a house number must also find
// that number in the address, or the address fails outright.
//
// Fields read, as positions in the data parts (after vli) of the records:
//     location: depstreet 8 (60)  street 68 (60)  dbldeploc 128 (35)
//               deploc 163 (35)  town 198 (30)  county 229 (30)
//               countyabbr 259 (20)  gride 292 (5)  gridn 297 (5)
//     address:  organisation 6 (60)  department 66 (60)  number 126 (4)
//               subbuilding 130 (60)  building 190 (60)  justbuilt 264 (10)
#ifndef TVX_ADDRESS_MATCH_H
#define TVX_ADDRESS_MATCH_H

#include "lookup_context.h"
#include "search_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the address meets the search, 0 when not.  `location` and
// `address` point at the data parts of a full location record and a full
// address record (the context's location and address buffers).
int checkAddressMatch(const char *location, const char *address, LookupContext *ctx);
// 1 when every address filter passes (only the build date).
int checkAddressFilters(const char *location, const char *address, LookupContext *ctx);
// The build-date filter of the search's justbuilt (a date, a range
// "from-to" of yyyy, yyyymm or yyyymmdd ends, or "*"): 1 pass, 0 fail.
int checkJustBuilt(const char *location, const char *address, LookupContext *ctx);
// 1 when the clause's house number is found in the address: in its
// 4-character number field, or as a run of digits of the (trimmed)
// building or subbuilding text.
int compareHouseNumber(const char *number, const char *building, const char *subbuilding,
                       const SearchContext *clause);
// 0 when `value` begins with `pattern` once case, punctuation, blanks and a
// leading FLAT, APT or APARTMENT are set aside (over `length` characters of
// the pattern; -1 compares whole texts); non-zero otherwise.
int compareBuildingNoise(const char *pattern, const char *value, int length);
// 1 when the BFPO number of the clause text equals the one in the
// location's street field (`width` characters), else 0.
int compareBFPO(const char *street, const char *text, int width);

#ifdef __cplusplus
}
#endif

#endif
