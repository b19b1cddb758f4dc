// Context set-up and the index file's directory.
//
// Index file: sections back to back from offset 0, then a trailer.
//   S0 dialling-code records     S1 dialling-code directory (8-byte entries)
//   S2 sector index (10-byte records, one spare at the end)
//   S3 sector index directory (6-byte entries)
//   S4 index data  S5 metaphone keys  S6 metaphone directory (7-byte entries)
//   S7 unused  S8 word list  S9 word prefixes  S10 word letters (6-byte entries)
//   X1 census text              X0 sector grid table (12 bytes a sector)
//   trailer, the last 86 bytes:
//     0 u8[2] | 2 u32 | 6 u32 | 10 u8[8] | 18 flags (bit 0: every sector has
//     block E) | 19 u8[15] | 34 u32 X0 | 38 u32 X1 | 42 u32[11] S0..S10
//
// Census-area file: 14-byte header (u32 u32 u16 u16 u16), a u32 offset per
// sector, then the census-area blocks; its last 64 bytes are its alphabet.
// Trigram file: u32 K; K class headers {u32 n; 35156-byte trigram table;
// (n + 2) u32 item table}; then K data areas, class i's item[n] bytes long.
#ifndef TVX_INDEX_DIRECTORY_H
#define TVX_INDEX_DIRECTORY_H

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  TVX_TRAILER_SIZE = 86,
  TVX_ALPHABET_SIZE = 64,
  TVX_SOA_HEADER_SIZE = 14,
  TVX_TRIGRAM_TABLE_SIZE = 35156,
  TVX_MAX_SECTORS = 32768,
  TVX_LOC_METAPHONE_ALLOC = 124
};

int initialize(LookupContext *ctx);
int initIndex(LookupContext *ctx);
void initTriples(LookupContext *ctx);
// Reads the sector grid table X0 into the dataset's directory the first time
// the distance filter needs it (most requests never do): 1 the table is
// there, 0 the directory has none or it cannot be read.
int loadSectorGridTable(LookupContext *ctx);
void GetInfo(char *line, LookupContext *ctx);

#ifdef __cplusplus
}
#endif

#endif
