// Sector block of the main data file and the one-sector cache.
//
// SectorBlock, at the block offset of the sector's index record: packed
// buffers (u32 little-endian byte count, then the packed bytes) back to back
//     A  columns and marker rows             limit 65536 bytes
//     B  value lists                         limit 65536
//     C  address text of the sector          limit 65536
//     D  extra info                          limit 65536
//     E  extra address text (only when the index trailer's flag bit 0 is
//        set; "N~  " at its start = nothing) limit 262144
// Census-area file soa.kvo: header, one u32 per sector (offset of the
// sector's block F from the data start), the blocks F (two value lists:
// soalower, soamiddle), and the file's alphabet.
//
// Block A, read as one text stream (N = record count, "col" = one number
// column of N values):
//     A1 name  A2 number  A3 N  A4 units (running)  A5 street  A6 locality
//     A7 ward  A8 nhs  A9 address lengths  A10 grid text "zz"?
//     A11 constituency  A12 tv region
//     A13 [skip past "zz"] census           (when the index has census text)
//     A14 "zz" occupancy address-type       (each of A14-A17 when "zz"
//     A15 "zz" [~] pct                       stands at the cursor)
//     A16 "zz" [~] eer urban/rural lea
//     A17 "zz" [~] latitude/longitude text
//     A18 on to just after the next "zz"
//     A19 '~' laua                          (chain: each row needs the last)
//     A20 "gg" [~] alt grid, past "ll", alt lat/long
//     A21 past "ee", sixth digits (not on a blank or the end)
//     A22 past "gg", five code-9 cols   A23 past "oo", sub-country
//     A24 past "kk", extra-address lengths   A25 past "yy"
// "Past XX" = to the third character after the first X of the next pair.
// Block B: the value lists deploc (count read), dbldeploc, town, county,
// countyabbr, stdcode, mailsort (deploc's count), ward, street, depstreet,
// nhs (counts read), nhsregion (nhs's count), delivery-point col,
// constituency, tvregion (counts read), ["ZZ" tradcounty admincounty], then
// the tail: "ZZ" extra info follows, "EE" extra info is block D.
// Extra info: alias localities (one value, ',' between names), ["ZZ"
// census], ["ZZ" pct], ["ZZ" eer urbanrural lea], ["ZZ" laua], ["ZZ" five
// code-9 lists], ["DD" sub-country].
// Grid text: per record easting then northing, each the digits that differ
// from the record before, least significant first; the same with latitude
// and longitude of 7 characters.
#ifndef TVX_SECTOR_DECODER_H
#define TVX_SECTOR_DECODER_H

#include <stdint.h>

#include "lookup_context.h"
#include "packed_text.h"
#include "text_stream.h"
#include "value_lists.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  TVX_SECTOR_RECORDS = 400,          // location records a sector can hold
  TVX_SECTOR_NAME = 7,
  TVX_ALIAS_TEXT = 2048,             // alias-locality text with its terminator
  TVX_ALIAS_LOCALITIES = 256,
  TVX_BASIC_LOCATION_LENGTH = 283,   // data length of the basic location record
  TVX_EXTRA_BLOCK_LIMIT = 262144,
  TVX_GRID_DIGITS = 5,
  TVX_LATLONG_DIGITS = 7
};

typedef struct GridEntry {
  char easting[TVX_GRID_DIGITS + 1];
  char northing[TVX_GRID_DIGITS + 1];
  char latitude[TVX_LATLONG_DIGITS + 1];
  char longitude[TVX_LATLONG_DIGITS + 1];
} GridEntry;

// Where the decode of one grid text (easting and northing, or latitude and
// longitude) stands: entries [0, rows) hold its two fields; `pos` (none:
// the sector has no such text) and `pending` are the stream to go on
// with, `first` and `second` the running templates.
typedef struct GridCursor {
  const char *pos;
  int16_t pending;
  uint16_t rows;
  char first[TVX_LATLONG_DIGITS + 1];
  char second[TVX_LATLONG_DIGITS + 1];
} GridCursor;

// One entry per location record; empty strings where the sector has no
// text.  `altGrid` is the grid choice the table was built for.  An entry
// is decoded when it is first read (sectorGridEntry): a postcode needs one
// row of a sector's texts, and a row's values depend on every row before
// it, so the texts are decoded from the front up to the row asked for and
// the rows passed on the way are kept.
typedef struct GridTable {
  GridEntry *entries;
  uint16_t count;
  int altGrid;
  GridCursor grid, latLong;
} GridTable;

// The per-record number columns of a sector: rows of block A and the
// delivery-point column of block B.  The first three hold 16-bit values,
// the rest 8-bit ones.
typedef enum SectorColumn {
  COL_UNIT_NUMBERS,
  COL_STREET,
  COL_LOCALITY,
  COL_DELIVERY_POINTS,
  COL_WARD,
  COL_NHS,
  COL_CONSTITUENCY,
  COL_TV_REGION,
  COL_CENSUS,
  COL_OCCUPANCY_TYPE,
  COL_ADDRESS_TYPE,
  COL_PCT,
  COL_EER,
  COL_URBAN_RURAL,
  COL_LEA,
  COL_LAUA,
  COL_SIXTH_DIGITS,
  COL_WARD_CODE9,
  COL_PCT_CODE9,
  COL_CONSTITUENCY_CODE9,
  COL_EER_CODE9,
  COL_AUTHORITY_CODE9,
  COL_SUB_COUNTRY,
  TVX_SECTOR_COLUMNS
} SectorColumn;

// The sector's UDPRNs in address order (loaded on demand by the UDPRN
// lookup; `values` and `text` are malloc'ed and freed with the sector).
// The list is a number column decoded when read: values[first,
// column.rows) hold the entries decoded last from `text` (the entries
// before `first` were passed over, not written); `origin` is the column
// standing at its first entry, to start again from.
typedef struct UdprnList {
  uint16_t count;
  uint16_t first;
  uint32_t *values;
  char *text;
  NumberColumn column;
  NumberColumn origin;
} UdprnList;

// Frees a UDPRN list and leaves it empty.
void freeUdprnList(UdprnList *list);

// Blocks C and E are read packed and unpacked a stretch at a time
// (ReadAddrBuff, ReadAddrBuffExtra, sectorBlockText): their text buffers
// hold only the stretches asked for so far.
typedef struct SectorData {
  TextBuffer blockA, blockB, blockC, blockD;
  PackedBlock packedC, packedE;
  TextBuffer addressBlock, extraAddressBlock;   // copies made by the address lookup
  TextBuffer blockE;
  TextBuffer blockF;
  int32_t sectorNumber;                         // the cache key
  char sectorName[TVX_SECTOR_NAME + 1];
  int64_t loadedOffset;                         // -1 none
  uint64_t *addressOffsets;                     // recordCount + 1 entries
  uint64_t *extraAddressOffsets;                // recordCount + 1 entries
  uint64_t *offsetStore;                        // holds both; kept across sectors
  // The offsets are summed from their length columns when read
  // (sectorAddressOffset): entries [0, offsetsKnown[k]) of table k (0 the
  // address offsets, 1 the extra ones) hold their values, the lengths
  // decoded so far are in offsetLengths[k].
  NumberColumn offsetColumns[2];
  uint32_t offsetLengths[2][TVX_SECTOR_RECORDS];
  uint16_t offsetsKnown[2];
  // The per-record number columns (SectorColumn), each decoded when first
  // read (sectorColumn): columnValues[c][i] holds row i of column c for
  // the rows [0, columns[c].rows) decoded so far.  A column the sector
  // does not have has a count of 0.
  NumberColumn columns[TVX_SECTOR_COLUMNS];
  uint16_t columnValues[TVX_SECTOR_COLUMNS][TVX_SECTOR_RECORDS];
  uint16_t recordCount;
  int16_t currentDeliveryPoints;
  int16_t aliasLocalityCount;
  char aliasLocalityText[TVX_ALIAS_TEXT];
  char *aliasLocalities[TVX_ALIAS_LOCALITIES];  // into aliasLocalityText
  int64_t gridText;                             // offsets in blockA; -1 none
  int64_t latLongText;
  GridTable gridTable;
  int hasExtraAddressText;
  UdprnList udprnList;
  PcContext valueLists[TVX_VALUE_LISTS];
  // Which optional blocks the buffers hold for this decode, and where
  // blocks D and E lie in the main data file (-1 = not known).
  int hasBlockD, hasBlockE, hasBlockF;
  int64_t blockDOffset, blockEOffset;
  // The sector-wide position of the first address of row ordinalRow - 1
  // (0 = none worked out since the columns were last decoded).
  int32_t ordinalRow;
  long ordinalBase;
} SectorData;

// Makes the sector of `record` (the current sector index record; none =
// the context's own sectorOffset) decoded and current: 1, or 0 when it
// cannot be read or is corrupt (the caller reports -5).  The caller has set
// ctx->currentSectorNumber.
int getSector(const SectorIndexEntry *record, LookupContext *ctx);
// Makes sure the held sector has read its extra address text (block E)
// when the dataset's sector blocks carry one: a sector decoded for a basic
// location record has not, and its addresses need it.  1 ready, 0 when the
// block cannot be read.
int ensureExtraAddressText(LookupContext *ctx);
int doGetSector(const SectorIndexEntry *record, LookupContext *ctx);
// Makes sure ctx holds a SectorData for its current sector number: 1, or 0
// when none can be allocated.
int getSavedSector(const SectorIndexEntry *record, LookupContext *ctx);
SectorData *getNewSector(LookupContext *ctx);
void freeSector(SectorData *sector);
// Frees each of `count` sectors of a dataset-level array, then the array.
void freeSectorList(SectorData **sectors, long count);

// Decoding steps of a fresh read.  readPostcodeBuffer returns 1, or 0 when
// block A names more than 400 records (corrupt).
int readPostcodeBuffer(LookupContext *ctx);
int readExtraInfo(LookupContext *ctx);
int GetPostcodes2(LookupContext *ctx);
void GetAddressOffsets(LookupContext *ctx);
void GetAddressExtraOffsets(LookupContext *ctx);
void getGridData(LookupContext *ctx);
void getLatLongData(const char *text, LookupContext *ctx);
void getGridDataToUse(const char **gridOut, const char **latLongOut, LookupContext *ctx);
void checkCorrectGridDataLoaded(LookupContext *ctx);
// The grid table's entry for `row` of the sector, decoded on first read;
// an entry of empty strings for a row the table does not have.  The
// pointer stays good until the grid table is rebuilt or the sector is read
// anew.
const GridEntry *sectorGridEntry(SectorData *sector, int row);

// Row `row` of a per-record column of the sector as the whole column's
// decode gives it: the rows up to it that are not decoded yet are decoded
// first (and a stretch after it when it is the next row not decoded, as
// when the rows are read in turn).  0 for a row at or past the column's end (max(N, 1) rows), a
// column the sector does not have, or a column or row out of range.
int sectorColumnDecode(SectorData *sector, int column, int row);
static inline int sectorColumn(SectorData *sector, int column, int row) {
  if (column >= 0 && column < TVX_SECTOR_COLUMNS && row >= 0 && row < sector->columns[column].rows)
    return sector->columnValues[column][row];
  return sectorColumnDecode(sector, column, row);
}

// Entry i (0 to N) of the sector's address offsets (`extra` 0) or extra
// address offsets (`extra` 1) as the whole decode gives it, the entries up
// to it worked out first; 0 when the table is missing or i is out of
// range.
uint64_t sectorAddressOffset(SectorData *sector, int extra, int i);

// Copies n characters of the current sector's block C (ReadAddrBuff) or
// block E (ReadAddrBuffExtra) from `offset` into buf; 1, or 0 when there
// is no such stretch.  Lists bound in buf are unbound first.
int ReadAddrBuff(TextBuffer *buf, int64_t offset, int64_t n, int slot, int loc,
                 LookupContext *ctx);
int ReadAddrBuffExtra(TextBuffer *buf, int64_t offset, int64_t n, int slot, int loc,
                      LookupContext *ctx);

// The whole text of the current sector's block C (`which` 'C') or block E
// ('E'), unpacked; none for another letter or a block without text.
const char *sectorBlockText(SectorData *sector, char which);

#ifdef __cplusplus
}
#endif

#endif
