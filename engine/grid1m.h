// One-metre grid lookup: easting, northing, latitude and longitude of a
// postcode from the dataset's grid file "grids1m.kvo" (layout drawn in
// grid1m.cc), into a 48-character Grid1mRecord.
#ifndef TVX_GRID1M_H
#define TVX_GRID1M_H

#include <stdint.h>
#include <stdio.h>

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

// Grid1mRecord: fixed-width text, no terminators.
enum Grid1mField {
  GRID1M_POSTCODE_OFF = 0, GRID1M_POSTCODE_W = 8,
  GRID1M_EASTING_OFF = 8, GRID1M_EASTING_W = 10,
  GRID1M_NORTHING_OFF = 18, GRID1M_NORTHING_W = 10,
  GRID1M_LATITUDE_OFF = 28, GRID1M_LATITUDE_W = 10,
  GRID1M_LONGITUDE_OFF = 38, GRID1M_LONGITUDE_W = 10,
  GRID1M_RECORD_LEN = 48
};

// The five columns of a sector block and their value widths.
enum GridColumn { GRID_UNIT, GRID_EASTING, GRID_NORTHING, GRID_LATITUDE, GRID_LONGITUDE, GRID_COLUMNS };
enum { GRID_LINE_WIDTH = 31, GRID_TABLE_LINE_MAX = 30, GRID_HEADER_SIZE = 16 };

typedef struct GridHeader {
  uint32_t tableBytes;   // T: bytes of the sector table text
  uint32_t unused1;
  uint16_t sectorCount;  // S
  uint16_t unused2[3];
} GridHeader;

typedef struct GridSectorEntry {
  char name[8];          // sector key, terminated
  uint32_t offset;       // block offset in the file (16 + T added)
  uint32_t length;       // block length
} GridSectorEntry;

// The grid file of one lookup context: allocated by openGrid1mFile, freed
// by closeGrid1mFile.
typedef struct GridRecord {
  FILE *file;
  long fileSize;
  GridHeader header;
  char loadedSector[11];       // sector whose block is decoded; empty = none
  uint16_t postcodeCount;      // N of the decoded block
  int tableLoaded;             // the sector table has been read
  char *tableChunk;            // a window of the table text being searched
  uint32_t chunkStart, chunkLength;  // its place in the table text
  GridSectorEntry *sectors;    // S entries, for a table with quoted lines
  GridSectorEntry found;       // the entry of the last plain-table search
  char *columns[GRID_COLUMNS]; // N values of width + 1 characters each
} GridRecord;

// Opens the grid file of the context's dataset and reads its header: 1
// opened, 0 not (no grid file, or it cannot be opened or is shorter than
// its header).  The sector table is read when a lookup first needs it.
int openGrid1mFile(LookupContext *ctx);

// Closes the file and frees the sector table, the columns and the record.
void closeGrid1mFile(GridRecord *grid);

// Prepares the sector table for searching: 1 done, 0 when the table does
// not lie inside the file.  A national table has over 11,000 lines and a
// request needs one, so the table is not read whole: a search reads it in
// windows from the start up to the line it wants, checking each line it
// passes and splitting only that one.  A table holding a quote or carriage
// return is split whole into its S entries when a search meets one.
int loadSectorTable(GridRecord *grid);

// The first sector-table entry named exactly `key`, or none (also when the
// table cannot be read or is malformed up to that line).
GridSectorEntry *findGridSector(const char *key, GridRecord *grid);

// Decodes one column of `n` back-coded tokens from `text` into `out` (n
// values of width + 1 characters); returns the position after the column,
// or none when the text ends first or a token is longer than the
// 31-character line.
const char *loadTable(const char *text, char *out, int n, int width);

// Decodes the entry's block unless it is the loaded sector: 1 done, 0 when
// the block cannot be read or is malformed (nothing is loaded then).
int loadGridSector(GridSectorEntry *entry, GridRecord *grid);

// The lookup on a grid record: 0 found, -1 invalid postcode, -2 not in the
// grid file, -4 no grid file, -5 the grid file cannot be read or is
// malformed.
int lookupGrid1m(char *rec, GridRecord *grid);

// Body of LookupGrid1m: the entry step with no flags, then lookupGrid1m on
// the context's grid record.
long doLookupGrid1m(char *rec);

#ifdef __cplusplus
}

namespace tvx {
// A grid record over the file at `path` (header read, table not yet), or
// none when it cannot be opened or is shorter than its header.
GridRecord *openGridRecord(const char *path);
}  // namespace tvx
#endif

#endif
