// Sector block reader and the one-sector cache of a lookup context.
//
// SectorBlock (main data file, at the sector's block offset):
//     +-----+-----+-----+-----+-----+      each: u32 LE byte count, packed
//     |  A  |  B  |  C  |  D  | [E] |      bytes (three bytes = four 6-bit
//     +-----+-----+-----+-----+-----+      codes through the file alphabet)
//     A columns and markers, B value lists, C address text, D extra info,
//     E extra address text (when the index flags say every block has one)
// soa.kvo: header | u32 offset per sector | blocks F | alphabet
//
// Block A rows (one stream; "col" = one number column of N values):
//     name ~ number ~ N ~ units(col, running) street locality ward nhs
//     lengths(col) grid-text "zz?" constituency tvregion
//     ["zz?" census]                              when the index has census text
//     ["zz" occupancy addresstype] ["zz[~]" pct] ["zz[~]" eer urban lea]
//     ["zz[~]" lat/long text] ... "zz" ['~' laua ["gg[~]" alt grid "ll?"
//     alt lat/long "ee?" sixth ["gg?" 5 code-9 cols ["oo?" subcountry
//     ["kk?" extra lengths "yy?"]]]]]
// ("?" = one character passed with the pair.)
// Block B: deploc# dbldeploc town county countyabbr stdcode mailsort ward#
// street# depstreet# nhs# nhsregion delivery-points(col) constituency#
// tvregion# ["ZZ" tradcounty admincounty] tail: "ZZ" extra info | "EE"
// ("#" = the list's count stands in front of it.)
// Extra info: aliases(a,b,c) ["ZZ" census#] ["ZZ" pct#] ["ZZ" eer# urban#
// lea#] ["ZZ" laua#] ["ZZ" 5 code-9 lists#] ["DD" subcountry#]
#include "sector_decoder.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "capitalise.h"
#include "file_slots.h"
#include "text_stream.h"
#include "value_lists.h"

namespace {

enum {
  LOC_SECTOR_SEEK = 70,
  LOC_BLOCK_D_SEEK = 71,
  LOC_BLOCK_E_SEEK = 72,
  LOC_SOA_SEEK = 74
};

// Where the stream stands when no block text is current: it hands out
// empty values.
const char kNoText[] = "";

const char kNoExtraText[] = "N~  ";

// Rows a column read row after row is decoded ahead by.
const int kColumnStretch = 32;

bool fullRequest(const LookupContext *ctx) {
  return ctx->lastLocationLength != TVX_BASIC_LOCATION_LENGTH;
}

bool everyBlockHasE(const LookupContext *ctx) { return ctx->index && (ctx->index->flags & 1); }

// Puts the stream on p (none: on no text) with no empty values pending.
void pointStream(LookupContext *ctx, const char *p) {
  ctx->streamPos = p ? p : kNoText;
  ReadString(nullptr, 0, &ctx->streamPos, &ctx->pending);
}

bool pairAt(const char *p, char x) { return p[0] == x && p[1] == x; }
bool blankOrEnd(const char *p) { return *p == ' ' || *p == '\0'; }

// The next pair XX at or after the cursor, or the text's end.
const char *findPair(const char *p, char x) {
  for (;;) {
    const char *q = std::strchr(p, x);
    if (!q) return p + std::strlen(p);
    if (q[1] == x) return q;
    p = q + 1;
  }
}

// Skips past the next pair XX: the cursor goes to the third character
// after the first X (the pair and one more character are passed), never
// beyond the end of the text.  False, with the cursor on the end, when
// there is no pair.
bool skipPast(LookupContext *ctx, char x) {
  const char *p = findPair(ctx->streamPos, x);
  if (!*p) {
    ctx->streamPos = p;
    return false;
  }
  p += 2;
  if (*p) p++;
  ctx->streamPos = p;
  return true;
}

// Moves the cursor to just after the next pair XX; false at the end.
bool moveAfter(LookupContext *ctx, char x) {
  const char *p = findPair(ctx->streamPos, x);
  ctx->streamPos = *p ? p + 2 : p;
  return *p != '\0';
}

// A pair XX at the cursor is passed, and a '~' after it when `tilde`.
bool passPairAt(LookupContext *ctx, char x, bool tilde) {
  if (!pairAt(ctx->streamPos, x)) return false;
  ctx->streamPos += 2;
  if (tilde && *ctx->streamPos == '~') ctx->streamPos++;
  return true;
}

// One number column of the sector's N values (values[0] is written even
// when N is 0; entries from max(N, 1) on are left as they were).
void readColumn(LookupContext *ctx, int mode, int32_t *values) {
  const int n = ctx->sector->recordCount > 0 ? ctx->sector->recordCount : 1;
  StringToNumArray(static_cast<int16_t>(ctx->sector->recordCount), mode, values,
                   static_cast<uint16_t>(n), &ctx->streamPos, &ctx->pending);
}

// The low bits each column keeps of its values.
uint16_t columnMask(int column) {
  return column == COL_UNIT_NUMBERS || column == COL_STREET || column == COL_LOCALITY ? 0xFFFF : 0xFF;
}

// The next stream value as a column of the sector's records (value 0 even
// when it has none).  Only where its text lies is noted here, and the
// stream moved past it; its rows are decoded when read (sectorColumn).  A
// value that is not plain text where it stands is decoded whole now.
void readColumnInto(LookupContext *ctx, int column, int mode = 0) {
  SectorData *s = ctx->sector;
  NumberColumn &c = s->columns[column];
  const int n = s->recordCount > 0 ? s->recordCount : 1;
  if (NumberColumnStart(&c, n, mode, &ctx->streamPos, &ctx->pending)) return;
  int32_t values[TVX_SECTOR_RECORDS];
  readColumn(ctx, mode, values);
  const uint16_t mask = columnMask(column);
  for (int i = 0; i < n; i++) s->columnValues[column][i] = static_cast<uint16_t>(values[i]) & mask;
  c = NumberColumn{};
  c.count = c.rows = static_cast<uint16_t>(n);
}

// Offsets of per-record stretches from a column of lengths: offset 0 is 0,
// offset i+1 = offset i + length i (a negative length counts as 0).  A
// column standing as plain text is only noted here (the stream moved past
// it) and summed when read (sectorAddressOffset); any other is summed now.
void readOffsets(LookupContext *ctx, int extra) {
  SectorData *s = ctx->sector;
  uint64_t *offsets = extra ? s->extraAddressOffsets : s->addressOffsets;
  const int n = s->recordCount > 0 ? s->recordCount : 1;
  if (NumberColumnStart(&s->offsetColumns[extra], n, 0, &ctx->streamPos, &ctx->pending)) {
    if (offsets) offsets[0] = 0;
    s->offsetsKnown[extra] = offsets ? 1 : 0xFFFF;
    return;
  }
  int32_t lengths[TVX_SECTOR_RECORDS];
  readColumn(ctx, 0, lengths);
  if (!offsets) return;
  const int records = s->recordCount;
  offsets[0] = 0;
  for (int i = 0; i < records; i++)
    offsets[i + 1] = offsets[i] + static_cast<uint64_t>(lengths[i] > 0 ? lengths[i] : 0);
}

// Puts every per-record column back to none (every row reads as 0).
void clearColumns(SectorData *s) {
  for (NumberColumn &c : s->columns) c = NumberColumn{};
  // The offset tables read as they stand (zeros when fresh).
  for (int k = 0; k < 2; k++) {
    s->offsetColumns[k] = NumberColumn{};
    s->offsetsKnown[k] = 0xFFFF;
  }
}

// Drops the grid table (its texts are about to change or go).
void dropGridTable(SectorData *s) {
  std::free(s->gridTable.entries);
  s->gridTable = GridTable{};
}

// N + 1 zeroed offsets for each offset table.  Both tables live in one
// store of room for the most records a sector can hold, allocated once
// and kept from sector to sector.
bool allocateOffsets(SectorData *s) {
  const size_t n = static_cast<size_t>(s->recordCount) + 1;
  const size_t room = TVX_SECTOR_RECORDS + 1;
  s->addressOffsets = s->extraAddressOffsets = nullptr;
  if (n > room) return false;
  if (!s->offsetStore) s->offsetStore = static_cast<uint64_t *>(std::malloc(2 * room * sizeof(uint64_t)));
  if (!s->offsetStore) return false;
  s->addressOffsets = s->offsetStore;
  s->extraAddressOffsets = s->offsetStore + room;
  std::memset(s->addressOffsets, 0, n * sizeof(uint64_t));
  std::memset(s->extraAddressOffsets, 0, n * sizeof(uint64_t));
  return true;
}

// The context's positions into the sector's texts, all of which are about
// to change or go.
void forgetPositions(LookupContext *ctx) {
  ctx->unitsEnd = nullptr;
  ctx->listsEnd = nullptr;
  ctx->streamPos = kNoText;
  ctx->pending = 0;
}

// Unpacks the stretch of a block that ReadAddrBuffFrom is about to copy,
// when it lies inside the block's buffer (otherwise the copy fails), and
// gives the offset to copy from: a stretch that starts behind the text's
// terminator is copied from the terminator (all zeros, as a fresh buffer
// gives), never from what an earlier, longer text left in the buffer.
int64_t unpackAddressStretch(PackedBlock *packed, TextBuffer *text, int64_t offset, int64_t n) {
  if (!text->text || offset < 0 || n < 0 || n > text->capacity || offset > text->capacity - n)
    return offset;
  unpackStretch(packed, text, offset, offset + n);
  return packed->valid && offset > packed->textLength ? packed->textLength : offset;
}

// Before a buffer of the sector is filled anew: lists bound in it are
// unbound and a stream standing in it is taken off it.
void releaseBuffer(LookupContext *ctx, SectorData *s, TextBuffer *buf) {
  for (PcContext &list : s->valueLists)
    if (list.source == buf) unbindPcContext(&list);
  if (buf->text && ctx->streamPos >= buf->text && ctx->streamPos <= buf->text + buf->capacity) {
    ctx->streamPos = kNoText;
    ctx->pending = 0;
  }
}

bool seekMain(LookupContext *ctx, int64_t offset, int loc) {
  return offset >= 0 && offset <= LONG_MAX && fileSeek(SLOT_MAIN, static_cast<long>(offset), 0, loc, ctx);
}

// Whether a block of the main file that ends at `end` lies within the
// sector data, before the alphabet (the set-up found where that begins).
// A block that runs into it was read from a file cut short since.
bool insideMainData(const LookupContext *ctx, int64_t end) {
  return ctx->mainDataEnd <= 0 || end <= ctx->mainDataEnd;
}

// Block D from its own place in the file (right after block C), whatever
// the file position is.
bool readBlockD(LookupContext *ctx) {
  SectorData *s = ctx->sector;
  if (s->blockDOffset < 0) return false;
  releaseBuffer(ctx, s, &s->blockD);
  s->hasBlockD = 0;
  uint32_t length = 0;
  if (!seekMain(ctx, s->blockDOffset, LOC_BLOCK_D_SEEK) || !getDataBuff(&length, &s->blockD, ctx) ||
      !insideMainData(ctx, s->blockDOffset + 4 + length))
    return false;
  s->hasBlockD = 1;
  s->blockEOffset = s->blockDOffset + 4 + length;
  return true;
}

// Block E (right after block D); a block that begins "N~  " carries nothing.
bool readBlockE(LookupContext *ctx) {
  SectorData *s = ctx->sector;
  if (s->blockEOffset < 0) return false;
  releaseBuffer(ctx, s, &s->blockE);
  s->hasBlockE = 0;
  s->hasExtraAddressText = 0;
  uint32_t length = 0;
  if (!seekMain(ctx, s->blockEOffset, LOC_BLOCK_E_SEEK) ||
      !getDataBuffNoSizeCheckPacked(&length, &s->packedE, &s->blockE, ctx))
    return false;
  if (!insideMainData(ctx, s->blockEOffset + 4 + length)) {
    s->packedE.valid = 0;
    return false;
  }
  s->hasBlockE = 1;
  unpackStretch(&s->packedE, &s->blockE, 0, 4);
  s->hasExtraAddressText = std::strncmp(s->blockE.text, kNoExtraText, 4) != 0;
  return true;
}

// Block F of the census-area file, through the dataset's offset table.
bool readBlockF(LookupContext *ctx) {
  SectorData *s = ctx->sector;
  const DatasetRecord *d = ctx->dataset;
  const int n = ctx->currentSectorNumber;
  if (!d->soaTableLoaded || !d->soaOffsets || n < 0 || static_cast<uint32_t>(n) >= d->soaOffsetCount)
    return false;
  const uint64_t at = static_cast<uint64_t>(d->soaDataStart) + d->soaOffsets[n];
  if (at > LONG_MAX) return false;
  releaseBuffer(ctx, s, &s->blockF);
  uint32_t length = 0;
  if (!fileSeek(SLOT_SOA, static_cast<long>(at), 0, LOC_SOA_SEEK, ctx) ||
      !getSOABuff(&length, &s->blockF, ctx))
    return false;
  s->hasBlockF = 1;
  return true;
}

// A fresh read of the sector's blocks; the decoded state of the earlier
// decode is dropped first, so nothing of it survives a failure.
bool readSector(LookupContext *ctx, int64_t offset, bool full) {
  SectorData *s = ctx->sector;
  s->loadedOffset = -1;
  ctx->decodedColumnsOffset = -1;
  ctx->parsedAddressBlock = -1;
  forgetPositions(ctx);
  for (PcContext &list : s->valueLists) unbindPcContext(&list);
  s->hasBlockD = s->hasBlockE = s->hasBlockF = 0;
  s->hasExtraAddressText = 0;
  s->blockDOffset = s->blockEOffset = -1;
  s->gridText = s->latLongText = -1;
  dropGridTable(s);
  clearColumns(s);                                    // their texts are about to go
  s->recordCount = 0;
  s->ordinalRow = 0;
  s->aliasLocalityCount = 0;
  s->aliasLocalityText[0] = '\0';
  freeUdprnList(&s->udprnList);

  // A sector's blocks lie between its offset and the next sector's: they
  // are fetched in one read, and the blocks are then read from memory.
  const IndexDirectory *dir = ctx->index;
  const long n = ctx->currentSectorNumber;
  if (dir && dir->sectorIndex && n >= 0 && n + 1 < dir->sectorCount && dir->sectorIndex[n].offset == offset &&
      dir->sectorIndex[n + 1].offset > offset)
    fileReadAhead(SLOT_MAIN, static_cast<long>(offset), static_cast<long>(dir->sectorIndex[n + 1].offset - offset),
                  ctx);

  uint32_t lengthA = 0, lengthB = 0, lengthC = 0;
  if (!seekMain(ctx, offset, LOC_SECTOR_SEEK) || !getDataBuff(&lengthA, &s->blockA, ctx) ||
      !getDataBuff(&lengthB, &s->blockB, ctx) ||
      !getDataBuffPacked(&lengthC, &s->packedC, &s->blockC, ctx))
    return false;
  const int64_t endC = offset + 12 + static_cast<int64_t>(lengthA) + lengthB + lengthC;
  if (!insideMainData(ctx, endC)) return false;
  s->blockDOffset = endC;
  if (ctx->dataset && ctx->dataset->hasSoa && !readBlockF(ctx)) return false;
  if (full) {
    if (!readBlockD(ctx)) return false;
    if (everyBlockHasE(ctx) && !readBlockE(ctx)) return false;
  }
  return true;
}

// Row X1: the alias localities, split in place at each ',' and capitalised.
void splitAliasLocalities(SectorData *s) {
  char *text = s->aliasLocalityText;
  s->aliasLocalityCount = 0;
  if (!*text) return;
  char *from = text;
  for (char *p = text;; p++) {
    if (*p != ',' && *p != '\0') continue;
    const bool end = *p == '\0';
    *p = '\0';
    s->aliasLocalities[s->aliasLocalityCount++] = from;
    // The pointer array holds 256 names; the rest of the text is dropped.
    if (end || s->aliasLocalityCount == TVX_ALIAS_LOCALITIES) break;
    from = p + 1;
  }
  for (int i = 0; i < s->aliasLocalityCount; i++) {
    char *name = s->aliasLocalities[i];
    Capitalise(name, static_cast<int>(std::strlen(name)));
  }
}

// Block B's rows B1-B16.
void readLists(LookupContext *ctx) {
  SectorData *s = ctx->sector;
  PcContext *list = s->valueLists;
  pointStream(ctx, s->blockB.text);
  const int localities = setPcContext(&list[PC_DEPLOC], 0, ctx);
  for (int slot : {PC_DBLDEPLOC, PC_TOWN, PC_COUNTY, PC_COUNTYABBR, PC_STDCODE, PC_MAILSORT})
    setPcContext(&list[slot], localities, ctx);
  setPcContext(&list[PC_WARD], 0, ctx);
  setPcContext(&list[PC_STREET], 0, ctx);
  setPcContext(&list[PC_DEPSTREET], 0, ctx);
  const int nhs = setPcContext(&list[PC_NHS], 0, ctx);
  setPcContext(&list[PC_NHSREGION], nhs, ctx);
  readColumnInto(ctx, COL_DELIVERY_POINTS);
  setPcContext(&list[PC_CONSTITUENCY], 0, ctx);
  setPcContext(&list[PC_TVREGION], 0, ctx);
  if (passPairAt(ctx, 'Z', false)) {
    setPcContext(&list[PC_TRADCOUNTY], localities, ctx);
    setPcContext(&list[PC_ADMINCOUNTY], localities, ctx);
  }
  ctx->listsEnd = ctx->streamPos;
}

// Writes the characters of a grid value into a template from its last
// position leftwards; a value longer than the template gives only its
// first `width` characters (the template's own digits).
void applyDigits(char *tmpl, int width, const char *value) {
  for (int k = 0; k < width && value[k]; k++) tmpl[width - 1 - k] = value[k];
}

// The stream reader's way with the next value of a grid text: read it
// (at most one character more than the template) and apply it.
void applyValueRead(char *tmpl, int width, const char *&p, int16_t &pending) {
  char value[TVX_LATLONG_DIGITS + 2];
  ReadString(value, width + 1, &p, &pending);
  applyDigits(tmpl, width, value);
}

// Characters that end or interrupt a value of the text stream: the
// terminator codes, CR and LF, and the end of the text.
struct StreamCodeTable {
  bool code[256];
  constexpr StreamCodeTable() : code() {
    for (unsigned char c : {'\0', '\r', '\n', '~', '<', '>', '\\', '*', '='}) code[c] = true;
  }
};
constexpr StreamCodeTable kStreamCode;

// Reads the next value of a grid text at p and applies it to the template.
// An empty value owed by the last terminator, and a value of plain
// characters ended by one of '~' '<' '>' '\' (nearly every one), are taken
// straight from the text; anything else goes through the stream reader.
// Either way the template, p and pending end up as ReadString and
// applyDigits leave them.
template <int width>
__attribute__((always_inline)) inline void applyNextValue(char *tmpl, const char *&p, int16_t &pending) {
  if (pending > 0) {
    pending--;                                        // an empty value changes nothing
    return;
  }
  // The leading characters go into the template as they are scanned: any
  // value starting with them writes them there (the stream reader hands
  // out the same characters first).  One character more than the
  // template is read and not applied.  (The scan of at most `width`
  // characters is laid out straight, without a loop.)
  int k = 0;
#pragma GCC unroll 8
  for (; k < width; k++) {
    if (kStreamCode.code[static_cast<unsigned char>(p[k])]) break;
    tmpl[width - 1 - k] = p[k];
  }
  if (k == width && !kStreamCode.code[static_cast<unsigned char>(p[k])]) k++;
  int16_t follow;
  switch (p[k]) {
    case '~': follow = 0; break;
    case '<': follow = 1; break;
    case '>': follow = 2; break;
    case '\\': follow = 255; break;
    default: {
      // Copies of p and pending, so that the caller's loop keeps its own
      // in registers.
      const char *q = p;
      int16_t owed = pending;
      applyValueRead(tmpl, width, q, owed);
      p = q;
      pending = owed;
      return;
    }
  }
  p += k + 1;
  pending = follow;
}

// Puts a grid cursor on the start of a text (none: the sector has no such
// text), with templates of Width '0' characters and no rows decoded.
template <int Width>
void startGridText(GridCursor &c, const char *text) {
  c = GridCursor{};
  c.pos = text;
  std::memset(c.first, '0', Width);
  std::memset(c.second, '0', Width);
}

// Decodes the rows of one grid text from where its cursor stands up to row
// `end` (not included) into one pair of fields of the entries (easting and
// northing, or latitude and longitude).  Without a text the fields are
// emptied (zeroed).
template <int Width>
void advanceGridText(GridCursor &c, GridEntry *entries, int end,
                     char (GridEntry::*first)[Width + 1], char (GridEntry::*second)[Width + 1]) {
  int i = c.rows;
  if (i >= end) return;
  if (!c.pos) {
    for (; i < end; i++) {
      std::memset(entries[i].*first, 0, Width + 1);
      std::memset(entries[i].*second, 0, Width + 1);
    }
  } else {
    const char *p = c.pos;
    int16_t pending = c.pending;
    for (; i < end; i++) {
      applyNextValue<Width>(c.first, p, pending);
      applyNextValue<Width>(c.second, p, pending);
      std::memcpy(entries[i].*first, c.first, Width + 1);
      std::memcpy(entries[i].*second, c.second, Width + 1);
    }
    c.pos = p;
    c.pending = pending;
  }
  c.rows = static_cast<uint16_t>(end);
}

// Puts a sector's data back to the state getNewSector gives, keeping its
// text buffers (and their contents, which nothing reads before they are
// filled again).
void resetSector(SectorData *s, LookupContext *ctx) {
  for (PcContext &list : s->valueLists) unbindPcContext(&list);
  initContexts(s, ctx);
  dropGridTable(s);
  freeUdprnList(&s->udprnList);
  s->addressOffsets = s->extraAddressOffsets = nullptr;   // their store is kept
  clearColumns(s);
  std::memset(s->sectorName, 0, sizeof s->sectorName);
  s->recordCount = 0;
  s->currentDeliveryPoints = 0;
  s->aliasLocalityCount = 0;
  s->aliasLocalityText[0] = '\0';
  s->hasExtraAddressText = 0;
  s->hasBlockD = s->hasBlockE = s->hasBlockF = 0;
  s->loadedOffset = -1;
  s->gridText = s->latLongText = -1;
  s->blockDOffset = s->blockEOffset = -1;
  s->ordinalRow = 0;
  s->ordinalBase = 0;
}

}  // namespace

extern "C" {

SectorData *getNewSector(LookupContext *ctx) {
  auto *s = static_cast<SectorData *>(std::calloc(1, sizeof(SectorData)));
  if (!s) return nullptr;
  s->loadedOffset = -1;
  s->gridText = s->latLongText = -1;
  s->blockDOffset = s->blockEOffset = -1;
  clearColumns(s);
  initContexts(s, ctx);
  return s;
}

void freeSector(SectorData *s) {
  if (!s) return;
  TextBuffer *buffers[] = {&s->blockA, &s->blockB, &s->blockC, &s->blockD,
                           &s->addressBlock, &s->extraAddressBlock, &s->blockE, &s->blockF};
  for (TextBuffer *b : buffers) freeBuffer(b);
  freePackedBlock(&s->packedC);
  freePackedBlock(&s->packedE);
  for (PcContext &list : s->valueLists) unbindPcContext(&list);
  std::free(s->offsetStore);
  dropGridTable(s);
  freeUdprnList(&s->udprnList);
  std::free(s);
}

void freeUdprnList(UdprnList *list) {
  std::free(list->values);
  std::free(list->text);
  *list = UdprnList{};
}

void freeSectorList(SectorData **sectors, long count) {
  if (!sectors) return;
  for (long i = 0; i < count; i++) freeSector(sectors[i]);
  std::free(sectors);
}

int getSavedSector(const SectorIndexEntry *, LookupContext *ctx) {
  const int32_t number = ctx->currentSectorNumber;
  if (ctx->sector && ctx->sector->sectorNumber != number) {
    // The sector data goes over to the next sector, put back to the state
    // of a new one; its text buffers are kept (each is filled afresh, and
    // its flag set, before anything reads it), which spares an allocation
    // of a block's size for each of them at every change of sector.
    resetSector(ctx->sector, ctx);
    forgetPositions(ctx);
    ctx->parsedAddressBlock = -1;
    ctx->sector->sectorNumber = number;
  }
  if (!ctx->sector) {
    ctx->sector = getNewSector(ctx);
    if (!ctx->sector) return 0;
    ctx->sector->sectorNumber = number;
  }
  return 1;
}

int doGetSector(const SectorIndexEntry *record, LookupContext *ctx) {
  const int64_t offset = record ? record->offset : ctx->sectorOffset;
  ctx->requestedOffset = offset;
  // On any failure the caller's note of the sector it last fetched is
  // dropped too, so that the next request comes back here.
  if (!getSavedSector(record, ctx)) {
    ctx->cachedSector = -1;
    return 0;
  }
  SectorData *s = ctx->sector;
  const bool full = fullRequest(ctx);
  if (s->loadedOffset == offset) {
    if (!full) return 1;
    if (!s->hasBlockD && !readBlockD(ctx)) {
      ctx->cachedSector = -1;
      return 0;
    }
    // A sector decoded by a basic request has no block E yet; a full
    // request needs it for the address text.
    if (everyBlockHasE(ctx) && !s->hasBlockE) {
      if (!readBlockE(ctx)) {
        ctx->cachedSector = -1;
        return 0;
      }
      ctx->parsedAddressBlock = -1;
    }
    return 1;
  }
  if (!readSector(ctx, offset, full)) {
    s->loadedOffset = -1;
    ctx->cachedSector = -1;
    return 0;
  }
  s->loadedOffset = offset;
  if (!readPostcodeBuffer(ctx)) {
    s->loadedOffset = -1;
    ctx->decodedColumnsOffset = -1;
    ctx->cachedSector = -1;
    return 0;
  }
  getGridData(ctx);
  return 1;
}

int getSector(const SectorIndexEntry *record, LookupContext *ctx) { return doGetSector(record, ctx); }

int ensureExtraAddressText(LookupContext *ctx) {
  SectorData *s = ctx->sector;
  if (!s || s->loadedOffset < 0 || !everyBlockHasE(ctx) || s->hasBlockE) return 1;
  if (!s->hasBlockD && !readBlockD(ctx)) return 0;
  if (!readBlockE(ctx)) return 0;
  ctx->parsedAddressBlock = -1;
  return 1;
}

void GetAddressOffsets(LookupContext *ctx) { readOffsets(ctx, 0); }

void GetAddressExtraOffsets(LookupContext *ctx) { readOffsets(ctx, 1); }

int readPostcodeBuffer(LookupContext *ctx) {
  SectorData *s = ctx->sector;
  if (!s) return 0;
  ctx->lauaFromData = 0;
  ctx->hasSixthDigits = 0;
  clearColumns(s);
  s->ordinalRow = 0;
  s->gridText = s->latLongText = -1;
  s->recordCount = 0;

  // Block A.
  const char *a = s->blockA.text ? s->blockA.text : kNoText;
  pointStream(ctx, a);
  ReadString(s->sectorName, TVX_SECTOR_NAME, &ctx->streamPos, &ctx->pending);
  ReadNumber(ctx);                                    // A2, not used
  const long records = ReadNumber(ctx);
  if (records < 0 || records > TVX_SECTOR_RECORDS) return 0;
  s->recordCount = static_cast<uint16_t>(records);
  if (!allocateOffsets(s)) return 0;
  readColumnInto(ctx, COL_UNIT_NUMBERS, 1);
  ctx->unitsEnd = ctx->streamPos;
  readColumnInto(ctx, COL_STREET);
  readColumnInto(ctx, COL_LOCALITY);
  readColumnInto(ctx, COL_WARD);
  readColumnInto(ctx, COL_NHS);
  GetAddressOffsets(ctx);
  s->gridText = ctx->streamPos - a;
  skipPast(ctx, 'z');
  readColumnInto(ctx, COL_CONSTITUENCY);
  readColumnInto(ctx, COL_TV_REGION);
  if (ctx->index && ctx->index->censusTextLength != 0) {
    skipPast(ctx, 'z');
    readColumnInto(ctx, COL_CENSUS);
  }
  if (passPairAt(ctx, 'z', false)) {
    readColumnInto(ctx, COL_OCCUPANCY_TYPE);
    readColumnInto(ctx, COL_ADDRESS_TYPE);
  }
  if (passPairAt(ctx, 'z', true)) readColumnInto(ctx, COL_PCT);
  if (passPairAt(ctx, 'z', true)) {
    readColumnInto(ctx, COL_EER);
    readColumnInto(ctx, COL_URBAN_RURAL);
    readColumnInto(ctx, COL_LEA);
  }
  if (passPairAt(ctx, 'z', true)) s->latLongText = ctx->streamPos - a;
  // The chain A19-A25: each row is read only when the one before it was.
  if (moveAfter(ctx, 'z') && ctx->streamPos[0] == '~' && !blankOrEnd(ctx->streamPos + 1)) {
    ctx->streamPos++;
    readColumnInto(ctx, COL_LAUA);
    ctx->lauaFromData = 1;
    if (passPairAt(ctx, 'g', true)) {
      skipPast(ctx, 'l');                             // alternative texts, not kept
      if (skipPast(ctx, 'e')) {
        ctx->hasSixthDigits = 1;
        if (!blankOrEnd(ctx->streamPos)) {
          readColumnInto(ctx, COL_SIXTH_DIGITS);
          if (skipPast(ctx, 'g') && !blankOrEnd(ctx->streamPos)) {
            readColumnInto(ctx, COL_WARD_CODE9);
            readColumnInto(ctx, COL_PCT_CODE9);
            readColumnInto(ctx, COL_CONSTITUENCY_CODE9);
            readColumnInto(ctx, COL_EER_CODE9);
            readColumnInto(ctx, COL_AUTHORITY_CODE9);
            if (skipPast(ctx, 'o') && !blankOrEnd(ctx->streamPos)) {
              readColumnInto(ctx, COL_SUB_COUNTRY);
              if (skipPast(ctx, 'k') && !blankOrEnd(ctx->streamPos)) {
                GetAddressExtraOffsets(ctx);
                skipPast(ctx, 'y');
              }
            }
          }
        }
      }
    }
  }

  // Block B.
  ctx->parsedAddressBlock = -1;
  if (ctx->decodedColumnsOffset != s->loadedOffset) {
    readLists(ctx);
    ctx->decodedColumnsOffset = s->loadedOffset;
  }
  ctx->extraInfoRead = 0;
  GetPostcodes2(ctx);
  return 1;
}

int GetPostcodes2(LookupContext *ctx) {
  if (ctx->extraInfoRead) return 0;
  readExtraInfo(ctx);
  pointStream(ctx, ctx->unitsEnd);
  ctx->extraInfoRead = 1;
  return 0;
}

int readExtraInfo(LookupContext *ctx) {
  SectorData *s = ctx->sector;
  if (!s) return 0;
  s->aliasLocalityCount = 0;
  s->aliasLocalityText[0] = '\0';
  if (!fullRequest(ctx)) {
    if (!s->hasBlockD && !readBlockD(ctx)) return 0;
    pointStream(ctx, s->blockD.text);
  } else {
    const char *tail = ctx->listsEnd;
    if (tail && pairAt(tail, 'Z')) {
      ctx->streamPos = tail + 2;
    } else if (tail && pairAt(tail, 'E') && s->hasBlockD) {
      pointStream(ctx, s->blockD.text);
    } else {
      return 0;
    }
  }
  ReadString(s->aliasLocalityText, TVX_ALIAS_TEXT - 1, &ctx->streamPos, &ctx->pending);
  splitAliasLocalities(s);

  PcContext *list = s->valueLists;
  if (passPairAt(ctx, 'Z', false)) setPcContext(&list[PC_CENSUSCODE], 0, ctx);
  if (passPairAt(ctx, 'Z', false)) setPcContext(&list[PC_PCT], 0, ctx);
  if (passPairAt(ctx, 'Z', false)) {
    setPcContext(&list[PC_EER], 0, ctx);
    setPcContext(&list[PC_URBANRURAL], 0, ctx);
    setPcContext(&list[PC_LEA], 0, ctx);
  }
  ctx->lauaFromData = 0;
  if (passPairAt(ctx, 'Z', false)) {
    setPcContext(&list[PC_LAUA], 0, ctx);
    ctx->lauaFromData = 1;
  }
  if (passPairAt(ctx, 'Z', false))
    for (int slot : {PC_WARDCODE9, PC_PCTCODE9, PC_CONSTITUENCYCODE9, PC_EERCODE9, PC_AUTHORITYCODE9})
      setPcContext(&list[slot], 0, ctx);
  if (passPairAt(ctx, 'D', false)) setPcContext(&list[PC_SUBCOUNTRY], 0, ctx);

  if (ctx->dataset && ctx->dataset->hasSoa && s->hasBlockF) {
    // A new text: nothing owed from the extra info carries over.
    pointStream(ctx, s->blockF.text);
    setPcContext(&list[PC_SOALOWER], s->recordCount, ctx);
    setPcContext(&list[PC_SOAMIDDLE], s->recordCount, ctx);
  }
  return 0;
}

void getGridData(LookupContext *ctx) {
  SectorData *s = ctx->sector;
  if (!s) return;
  GridTable &grid = s->gridTable;
  const int n = s->recordCount;
  std::free(grid.entries);
  const size_t size = sizeof(GridEntry) * static_cast<size_t>(n > 0 ? n : 1);
  grid.entries = static_cast<GridEntry *>(std::malloc(size));
  grid.count = grid.entries ? static_cast<uint16_t>(n) : 0;
  grid.altGrid = ctx->altGrid;
  ctx->sixthDigitsInUse = ctx->hasSixthDigits;
  // The entries are decoded when first read (sectorGridEntry); without a
  // grid text every field is empty, without a lat/long text the latitude
  // and longitude are.
  const bool text = s->gridText >= 0 && s->blockA.text;
  startGridText<TVX_GRID_DIGITS>(grid.grid, text ? s->blockA.text + s->gridText : nullptr);
  startGridText<TVX_LATLONG_DIGITS>(grid.latLong, nullptr);
  if (text && s->latLongText >= 0) getLatLongData(s->blockA.text + s->latLongText, ctx);
}

void getLatLongData(const char *text, LookupContext *ctx) {
  SectorData *s = ctx->sector;
  if (!s || !text || !s->gridTable.entries) return;
  startGridText<TVX_LATLONG_DIGITS>(s->gridTable.latLong, text);
}

int sectorColumnDecode(SectorData *s, int column, int row) {
  if (!s || column < 0 || column >= TVX_SECTOR_COLUMNS || row < 0 || row >= TVX_SECTOR_RECORDS)
    return 0;
  NumberColumn &c = s->columns[column];
  if (row >= c.count) return 0;
  if (row >= c.rows) {
    // A column read row after row (a search along it) is decoded a stretch
    // ahead, so that most of its rows are found decoded already.
    const int upto = row == c.rows ? row + kColumnStretch : row + 1;
    NumberColumnDecode(&c, upto, s->columnValues[column], columnMask(column));
  }
  return s->columnValues[column][row];
}

uint64_t sectorAddressOffset(SectorData *s, int extra, int i) {
  if (!s || (extra != 0 && extra != 1)) return 0;
  uint64_t *offsets = extra ? s->extraAddressOffsets : s->addressOffsets;
  if (!offsets || i < 0 || i > s->recordCount) return 0;
  int known = s->offsetsKnown[extra];
  if (i < known || known == 0) return offsets[i];
  uint32_t *lengths = s->offsetLengths[extra];
  NumberColumnDecode32(&s->offsetColumns[extra], i, lengths);
  for (; known <= i; known++) {
    const int32_t length = static_cast<int32_t>(lengths[known - 1]);
    offsets[known] = offsets[known - 1] + static_cast<uint64_t>(length > 0 ? length : 0);
  }
  s->offsetsKnown[extra] = static_cast<uint16_t>(known);
  return offsets[i];
}

const GridEntry *sectorGridEntry(SectorData *s, int row) {
  static const GridEntry kEmpty = {};
  if (!s) return &kEmpty;
  GridTable &t = s->gridTable;
  if (!t.entries || row < 0 || row >= t.count) return &kEmpty;
  advanceGridText<TVX_GRID_DIGITS>(t.grid, t.entries, row + 1, &GridEntry::easting,
                                   &GridEntry::northing);
  advanceGridText<TVX_LATLONG_DIGITS>(t.latLong, t.entries, row + 1, &GridEntry::latitude,
                                      &GridEntry::longitude);
  return &t.entries[row];
}

void getGridDataToUse(const char **gridOut, const char **latLongOut, LookupContext *ctx) {
  const SectorData *s = ctx->sector;
  const bool text = s && s->blockA.text;
  if (gridOut) *gridOut = text && s->gridText >= 0 ? s->blockA.text + s->gridText : nullptr;
  if (latLongOut) *latLongOut = text && s->latLongText >= 0 ? s->blockA.text + s->latLongText : nullptr;
}

void checkCorrectGridDataLoaded(LookupContext *ctx) {
  const SectorData *s = ctx->sector;
  if (!s || s->loadedOffset < 0) return;
  if (!s->gridTable.entries || s->gridTable.altGrid != ctx->altGrid) getGridData(ctx);
}

// Whether the stretch [offset, offset + n) lies within the block's text.
// The row offsets of a whole sector never point past it: one that does was
// read from a damaged block, and its stretch would read as an empty address
// or fail only as the buffer's size, left by earlier sectors, happens to be.
static bool insideBlockText(const PackedBlock *packed, int64_t offset, int64_t n) {
  return !packed->valid || (offset >= 0 && n >= 0 && offset <= packed->textLength - n);
}

int ReadAddrBuff(TextBuffer *buf, int64_t offset, int64_t n, int, int, LookupContext *ctx) {
  SectorData *s = ctx->sector;
  if (!s || !buf || s->loadedOffset < 0) return 0;
  if (!insideBlockText(&s->packedC, offset, n)) return 0;
  releaseBuffer(ctx, s, buf);
  const int64_t from = unpackAddressStretch(&s->packedC, &s->blockC, offset, n);
  return ReadAddrBuffFrom(buf, &s->blockC, from, n);
}

int ReadAddrBuffExtra(TextBuffer *buf, int64_t offset, int64_t n, int, int, LookupContext *ctx) {
  SectorData *s = ctx->sector;
  if (!s || !buf || s->loadedOffset < 0 || !s->hasBlockE) return 0;
  if (!insideBlockText(&s->packedE, offset, n)) return 0;
  releaseBuffer(ctx, s, buf);
  const int64_t from = unpackAddressStretch(&s->packedE, &s->blockE, offset, n);
  return ReadAddrBuffFrom(buf, &s->blockE, from, n);
}

const char *sectorBlockText(SectorData *s, char which) {
  if (!s || (which != 'C' && which != 'E')) return nullptr;
  PackedBlock *packed = which == 'C' ? &s->packedC : &s->packedE;
  TextBuffer *text = which == 'C' ? &s->blockC : &s->blockE;
  unpackStretch(packed, text, 0, packed->textLength);
  return text->text;
}

}  // extern "C"
