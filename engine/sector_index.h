// Searches of the sector index and the dialling-code index.
//
//   S0 dialling-code records: 6 bytes {u32 code (no leading zero), u16
//      sector number}, ascending by code, one per sector carrying the code
//   S1 directory of S0: 8 bytes {u32 first code of a block, u32 offset of
//      the block into S0}, ascending
//   S2 sector index: 10 bytes {6-character sector key, u32 block offset},
//      ascending by key, one spare record after the last sector
//   S3 directory of S2: 6 bytes {2 characters, u32 offset into S2}; only
//      the first entry's offset is used
// A sector's number is its 0-based position in S2.
#ifndef TVX_SECTOR_INDEX_H
#define TVX_SECTOR_INDEX_H

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

// 1 = the sector of `key` (6 characters) is current; 0 = none (the current
// record's key is emptied and the sector number set to 0).
int GetSectorIndex(const char *key, LookupContext *ctx);
// Makes sector n current (by number); always 1.  A number outside the
// index leaves the current record as it is.
int GetSectorIndexRec(long n, LookupContext *ctx);
// Turns the 16 characters pcfrom + pcto into the candidate-sector bitmap:
// 0 set, -1 an end is no postcode, -2 no sector in range or unreadable
// index, -5 the index cannot be positioned.
long GetSectorRange(const char *pcrange, LookupContext *ctx);
// Narrows the candidate sectors to those carrying the dialling code: 1 when
// any does, 0 otherwise.
int getSTDCode(const char *code, LookupContext *ctx);

#ifdef __cplusplus
}
#endif

#endif
