// Postcode and address lookup: the bodies of GetPostcode and GetAddress,
// the sector loader of the postcode road and the address builder.
//
// Address block of one location record: a stretch of the sector's block C
// (and, when the sector carries extra address text, a stretch of block E),
// read as one text stream.
//
// Small user, k addresses (k = the row's delivery-point count, 1..255):
//     C: mailcodes      number column, k values, running (mode 1)
//        house numbers  number column, k values, running (mode 1)
//        households     number column, k values (mode 0)
//        value lists of k entries: building, organisation, subbuilding,
//        department
//     E (or C on, when the sector has no extra address text):
//        value lists of k entries: justbuilt, alias 1, alias 2, alias 3
//        census         number column, k values (mode 0; not used)
// Large user, one address:
//     C: one character (passed over)
//        PO box: digits [')']  |  '(' text ')'  |  nothing
//        values: organisation, department, house number, building,
//        subbuilding
//     E (or C on): value: justbuilt
//        ['e' values: alias 1, alias 2, alias 3]
//        value: census number (not used)
#ifndef TVX_POSTCODE_LOOKUP_H
#define TVX_POSTCODE_LOOKUP_H

#include <stdint.h>

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  TVX_LOC_ADDRESS_BLOCK = 120,   // location codes of the address copies
  TVX_LOC_EXTRA_ADDRESS_BLOCK = 121,
  TVX_UDPRN_DIGITS = 8,
  TVX_POBOX_W = 6
};

// Body of GetPostcode: the number of location records of the postcode in
// locrec (>= 1) with record n filled in, or -1, -2, -3, -5, or the entry
// step's code.
long doGetPostcode(char *locrec, unsigned long n);
// Body of GetAddress: 0 with address n of the current location record
// filled in (in match mode 1 or 0), or -3, -5, or the entry step's code.
long doGetAddress(char *addrrec, unsigned long n);
// Takes the alternative-grid bit out of *n into the context's switch and
// forgets the last address.
void checkFlags(char *locrec, uint32_t *n, LookupContext *ctx);
// The postcode lookup proper, in a given context.
long _doGetPostcode(char *locrec, int32_t n, LookupContext *ctx);
// Makes the sector of `rec` (the current sector index record; none = the
// context's own) the decoded sector: 0, or -5 when it cannot be read.
int GetPostcodes(const SectorIndexEntry *rec, LookupContext *ctx);
// Builds address n of the current location record into addrrec.
long GetAddr(char *addrrec, int32_t n, LookupContext *ctx);

// The 0-based position of address n of the current row among all
// addresses of the sector: n - 1 plus the delivery points of every earlier
// row, a large user's row counting as 1.
long addressOrdinal(int32_t n, LookupContext *ctx);
// Writes `udprn` as exactly 8 digits with leading zeros into the 8
// characters at `field` (no terminator): 1, or 0 with the field blank when
// the number does not have at most 8 digits.
int putUdprnField(char *field, long udprn);

#ifdef __cplusplus
}
#endif

#endif
