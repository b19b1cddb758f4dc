// UDPRN file "tvxudprn.kvo" / "udprn.kvo" (file slot 4; numbers
// little-endian):
//     0            24  header: u32 T (bytes of the offset table), u32 L
//                      (bytes of the list area), u32 D (bytes of the
//                      directory), u32 not used, 4 x u16 not used
//     24           T   sector offset table: T / 4 x u32, entry s = offset of
//                      sector s's UDPRN list within the list area
//     24 + T       L   list area: the list of sector s runs from its offset
//                      up to the offset of sector s + 1 (the last one up to
//                      L); it is a text stream of two values: the count, then
//                      a number column (running values) of that many UDPRNs,
//                      the sector's addresses in address order (rows in
//                      order, within a row by address number; a large user
//                      is one address)
//     24 + T + L   D   directory: D / 6 x {u16 high part, u32 offset within
//                      the chain area}, one per high part (UDPRN >> 16)
//     24 + T + L + D   chain area: 4-byte entries {i16 high part, u16 sector
//                      number}; the chain of a high part is the run of
//                      entries from its directory offset that carry it, one
//                      per sector holding a UDPRN of that high part
// Sector numbers are positions in the index file's sector index.  A list
// entry 0 stands for an address that has no UDPRN.
//
// A file cut short shows in its own tables: the header's three parts no
// longer fit, the chain area is no whole number of entries, or a directory
// offset points past its end.  Such a file is noted damaged and the
// context is not set up, as for a file that cannot be read.  Only a cut
// of whole entries off the end of the last chain (4, 8, ... bytes, short
// of that chain's first entry) leaves every table whole: it cannot be
// seen, and the UDPRNs of the sectors it lost are not found.
#include "udprn_lookup.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "datasets.h"
#include "entry_step.h"
#include "file_slots.h"
#include "fixed_field.h"
#include "match_step.h"
#include "postcode_lookup.h"
#include "search_clauses.h"
#include "search_setup.h"
#include "search_state.h"
#include "sector_decoder.h"
#include "sector_index.h"
#include "tarvix.h"
#include "text_stream.h"

namespace {

enum {
  LOC_UDPRN_HEADER = 130,
  LOC_UDPRN_OFFSETS,
  LOC_UDPRN_SKIP_LISTS,
  LOC_UDPRN_DIRECTORY,
  LOC_UDPRN_LIST_SEEK,
  LOC_UDPRN_LIST_READ,
  LOC_UDPRN_CHAIN_SEEK,
  LOC_UDPRN_CHAIN_READ,
  LOC_UDPRN_CLOSE,
  LOC_UDPRN_SIZE
};

// The most values a number column can carry (its count is a signed 16-bit
// number).
const long kMaxListCount = 32767;

// Entries a list read entry after entry (a postcode's addresses, a search
// along the list) is decoded ahead by; entries further on than this from
// the last one decoded are reached by passing over the ones between.
const int kListStretch = 32;

// Entry `i` (below the list's count) of the held sector's UDPRN list,
// decoded first when it has not been yet.  A postcode's addresses are a
// run of entries somewhere in the list: the entries before the run are
// passed over, not written, and the run and a stretch after it decoded.
// An entry before the ones held starts the list again from its origin.
uint32_t udprnAt(UdprnList *l, long i) {
  NumberColumn &c = l->column;
  if (i >= l->first && i < c.rows) return l->values[i];
  if (i < l->first) {
    c = l->origin;
    l->first = 0;
  }
  const int row = static_cast<int>(i);
  if (row - c.rows > kListStretch) {
    NumberColumnSkip(&c, row);
    l->first = static_cast<uint16_t>(row);
  }
  NumberColumnDecode32(&c, row + kListStretch, l->values);
  return l->values[i];
}

void freeRecord(UdprnRecord *u) {
  if (!u) return;
  std::free(u->offsets);
  std::free(u->directory);
  std::free(u);
}

// Reads `n` bytes of slot 4 at `pos` into `out`.
bool readBytesAt(int64_t pos, std::vector<unsigned char> *out, size_t n, int seekLoc, int readLoc,
                 LookupContext *ctx) {
  out->assign(n ? n : 1, 0);
  if (pos > LONG_MAX || !fileSeek(SLOT_UDPRN, static_cast<long>(pos), 0, seekLoc, ctx))
    return false;
  return n == 0 || fileRead(SLOT_UDPRN, out->data(), static_cast<long>(n), readLoc, ctx);
}

int64_t chainAreaStart(const UdprnRecord *u) {
  return int64_t{TVX_UDPRN_HEADER} + u->offsetTableBytes + u->listBytes + u->directoryBytes;
}

char *addressUdprnField(LookupContext *ctx) {
  return ctx->addressBuffer + (ADDR_UDPRN_OFF - REC_VLI_WIDTH);
}

// Makes sector `sector` current and decoded: 0, or -5 when it cannot be read.
int loadSector(int sector, LookupContext *ctx) {
  const IndexDirectory *dir = ctx->index;
  if (!dir || !dir->sectorIndex || sector < 0 || sector >= dir->sectorCount) return -5;
  GetSectorIndexRec(sector, ctx);
  ctx->currentSectorNumber = static_cast<int16_t>(sector);
  SectorIndexEntry rec = dir->sectorIndex[sector];
  return GetPostcodes(&rec, ctx);
}

// The value of a UDPRN text, or -1 when it names no UDPRN:
// - a text that starts with 8 or more digits: the value of all those
//   digits, whatever follows them (a blank-padded fixed-width field);
//   "002101718" is 02101718, not 00210171.  A value of more than 8 digits
//   is no UDPRN;
// - a shorter text of digits alone: its value ("5012345" is 05012345:
//   callers often drop the leading zeros);
// - anything else (empty, a blank, a sign or a letter among the first 8
//   characters), and 0: no address has UDPRN 0 (a list entry 0 marks an
//   address without one).
long udprnOfText(const char *text) {
  if (!text) return -1;
  long value = 0;
  int digits = 0;
  for (; text[digits] >= '0' && text[digits] <= '9'; digits++) {
    // Past the largest UDPRN the value stays above it, however long the run.
    if (value <= TVX_UDPRN_MAX) value = value * 10 + (text[digits] - '0');
  }
  if (digits == 0 || (digits < TVX_UDPRN_TEXT_DIGITS && text[digits] != '\0')) return -1;
  return value > 0 && value <= TVX_UDPRN_MAX ? value : -1;
}

// Turns the search state into a search of the one sector `sector` whose
// delivery point at sector-wide position `ordinal` is wanted: no clauses,
// no postcode range, and no distance or build-date filter left from an
// earlier search; GetNextSector then makes the sector current with all its
// postcodes open.  False when it cannot.
bool setUpOneSectorSearch(int sector, int ordinal, LookupContext *ctx) {
  SearchState *ss = ctx->search;
  freeSearchList(ctx);
  if (ctx->sectorBitmap) std::memset(ctx->sectorBitmap, 0, ctx->bitmapSize);
  if (!ss->candidateBitmap || static_cast<uint32_t>(sector / 8) >= ctx->bitmapSize) return false;
  std::memset(ss->candidateBitmap, 0, ctx->bitmapSize);
  ss->candidateBitmap[sector / 8] =
      static_cast<unsigned char>(ss->candidateBitmap[sector / 8] | (1u << (sector % 8)));
  ss->sectorCursor = ss->firstSector = static_cast<int16_t>(sector);
  ss->lastSector = static_cast<int16_t>(sector + 1);
  ss->unitPosition = 0;
  ctx->distanceFilter[0] = ctx->distanceFilter[1] = ctx->distanceFilter[2] = 0;
  std::memset(ctx->searchRecord, ' ', sizeof ctx->searchRecord);
  ss->finished = 0;
  if (GetNextSector(ctx) <= 0) return false;
  ss->udprnSelector = ordinal;
  ss->foundAddressNumber = TVX_NO_SELECTOR;
  ss->needSector = 0;
  ss->finished = 0;
  std::memset(ss->fromInward, 0, sizeof ss->fromInward);
  std::memset(ss->toInward, 0, sizeof ss->toInward);
  return true;
}

}  // namespace

extern "C" {

int initUdprnFile(UdprnRecord **file, LookupContext *ctx) {
  if (!file || !ctx) return 0;
  closeUdprnFile(file, ctx);
  const DatasetRecord *d = ctx->dataset;
  if (!d || !d->hasUdprn || !d->udprnPath || !d->udprnPath[0]) return 0;

  auto *u = static_cast<UdprnRecord *>(std::calloc(1, sizeof(UdprnRecord)));
  bool ok = u != nullptr;
  bool damaged = false;
  std::vector<unsigned char> bytes;
  if (ok) {
    u->fileSize = fileSize(SLOT_UDPRN, LOC_UDPRN_SIZE, ctx);
    damaged = u->fileSize >= 0 && u->fileSize < TVX_UDPRN_HEADER;
    ok = u->fileSize >= TVX_UDPRN_HEADER &&
         readBytesAt(0, &bytes, TVX_UDPRN_HEADER, LOC_UDPRN_HEADER, LOC_UDPRN_HEADER, ctx);
  }
  if (ok) {
    u->offsetTableBytes = readLE32(&bytes[0]);
    u->listBytes = readLE32(&bytes[4]);
    u->directoryBytes = readLE32(&bytes[8]);
    u->unused1 = readLE32(&bytes[12]);
    for (int i = 0; i < 4; i++) u->unused2[i] = readLE16(&bytes[16 + 2 * i]);
    // The three parts must lie within the file before anything is
    // allocated for them, each a whole number of its entries, and the
    // chain area after them a whole number of chain entries.
    const int64_t chains = chainAreaStart(u);
    damaged = chains > u->fileSize || u->offsetTableBytes % 4 != 0 ||
              u->directoryBytes % TVX_UDPRN_DIRECTORY_ENTRY != 0 ||
              (u->fileSize - chains) % TVX_UDPRN_CHAIN_ENTRY != 0;
    ok = !damaged;
  }
  if (ok) {
    u->offsetCount = u->offsetTableBytes / 4;
    // The little-endian offsets are read straight into the table.
    u->offsets = static_cast<uint32_t *>(std::malloc(4ull * (u->offsetCount ? u->offsetCount : 1)));
    ok = u->offsets && fileSeek(SLOT_UDPRN, TVX_UDPRN_HEADER, 0, LOC_UDPRN_OFFSETS, ctx) &&
         (u->offsetCount == 0 ||
          fileRead(SLOT_UDPRN, u->offsets, 4l * u->offsetCount, LOC_UDPRN_OFFSETS, ctx));
  }
  if (ok) {
    if (isBigEndian())
      for (uint32_t i = 0; i < u->offsetCount; i++) tvxSwapLong(&u->offsets[i]);
    u->directoryCount = u->directoryBytes / TVX_UDPRN_DIRECTORY_ENTRY;
    u->directory = static_cast<UdprnDirectoryEntry *>(
        std::calloc(u->directoryCount ? u->directoryCount : 1, sizeof(UdprnDirectoryEntry)));
    const int64_t at = int64_t{TVX_UDPRN_HEADER} + u->offsetTableBytes + u->listBytes;
    ok = u->directory && readBytesAt(at, &bytes, u->directoryBytes, LOC_UDPRN_SKIP_LISTS,
                                     LOC_UDPRN_DIRECTORY, ctx);
  }
  if (ok) {
    // Every chain starts inside the chain area.
    uint32_t furthest = 0;
    for (uint32_t i = 0; i < u->directoryCount; i++) {
      const unsigned char *e = &bytes[TVX_UDPRN_DIRECTORY_ENTRY * i];
      u->directory[i].high = readLE16(e);
      u->directory[i].offset = readLE32(e + 2);
      furthest = std::max(furthest, u->directory[i].offset);
    }
    damaged = u->directoryCount > 0 &&
              int64_t{furthest} + TVX_UDPRN_CHAIN_ENTRY > u->fileSize - chainAreaStart(u);
    ok = !damaged;
  }
  if (!ok) {
    if (damaged) fileNoteDamaged(SLOT_UDPRN, LOC_UDPRN_SIZE, ctx);
    freeRecord(u);
    fileClose(SLOT_UDPRN, LOC_UDPRN_CLOSE, ctx);
    return 0;
  }
  *file = u;
  return 1;
}

void closeUdprnFile(UdprnRecord **file, LookupContext *ctx) {
  if (ctx) fileClose(SLOT_UDPRN, LOC_UDPRN_CLOSE, ctx);
  if (!file) return;
  freeRecord(*file);
  *file = nullptr;
}

int loadUdprnData(LookupContext *ctx) {
  SectorData *s = ctx->sector;
  const UdprnRecord *u = ctx->udprn;
  if (!s || !u || !fileIsOpen(SLOT_UDPRN, 0, ctx)) return 0;
  // The list belongs to the sector the SectorData holds.
  const long sector = s->sectorNumber;
  if (sector < 0 || static_cast<uint64_t>(sector) >= u->offsetCount) return 0;
  const uint32_t start = u->offsets[sector];
  const uint32_t end =
      static_cast<uint64_t>(sector) + 1 == u->offsetCount ? u->listBytes : u->offsets[sector + 1];
  if (start > end || end > u->listBytes) return 0;

  // The stored list ends without a terminator: '~' ends its last value.
  const size_t size = end - start;
  char *text = static_cast<char *>(std::malloc(size + 2));
  const int64_t at = int64_t{TVX_UDPRN_HEADER} + u->offsetTableBytes + start;
  if (!text || at > LONG_MAX ||
      !fileSeek(SLOT_UDPRN, static_cast<long>(at), 0, LOC_UDPRN_LIST_SEEK, ctx) ||
      (size && !fileRead(SLOT_UDPRN, text, static_cast<long>(size), LOC_UDPRN_LIST_READ, ctx))) {
    std::free(text);
    return 0;
  }
  text[size] = '~';
  text[size + 1] = '\0';
  const char *pos = text;
  int16_t pending = 0;
  const long count = ReadNum(&pos, &pending);
  const size_t entries = static_cast<size_t>(count > 0 ? count : 1);
  auto *list = count < 0 || count > kMaxListCount
                   ? nullptr
                   : static_cast<uint32_t *>(std::malloc(entries * sizeof(uint32_t)));
  if (!list) {
    std::free(text);
    return 0;
  }
  freeUdprnList(&s->udprnList);
  UdprnList &l = s->udprnList;
  l.values = list;
  l.count = static_cast<uint16_t>(count);
  // A list standing as plain text is decoded when read (udprnAt), as far
  // as the entry asked for; any other is decoded whole now (int32_t and
  // uint32_t share their representation).
  if (NumberColumnStart(&l.column, static_cast<int>(count), 1, &pos, &pending)) {
    l.text = text;
    l.origin = l.column;
    return 1;
  }
  StringToNumArray(static_cast<int16_t>(count), 1, reinterpret_cast<int32_t *>(list),
                   static_cast<uint16_t>(entries), &pos, &pending);
  std::free(text);
  l.column.count = l.column.rows = static_cast<uint16_t>(entries);
  l.origin = l.column;
  return 1;
}

int getUdprn(long ordinal, LookupContext *ctx) {
  char *field = addressUdprnField(ctx);
  tvx::blankField(field, ADDR_UDPRN_W);
  SectorData *s = ctx->sector;
  if (!s) return 0;
  if (!s->udprnList.values && !loadUdprnData(ctx)) return 0;
  if (ordinal < 0 || ordinal >= s->udprnList.count) return 0;
  const uint32_t udprn = udprnAt(&s->udprnList, ordinal);
  if (udprn == 0) return 0;
  // A value of more than 8 digits is refused: the field stays blank.
  return putUdprnField(field, static_cast<long>(udprn));
}

long _lookupUdprn(UdprnRecord *file, int *sector, int *index, long udprn, LookupContext *ctx) {
  if (!file || !file->directory || udprn < 0 || udprn > TVX_UDPRN_MAX) return -2;
  const long high = udprn >> 16;
  const UdprnDirectoryEntry *entry = nullptr;
  for (uint32_t i = 0; i < file->directoryCount && !entry; i++)
    if (file->directory[i].high == high) entry = &file->directory[i];
  if (!entry) return -2;

  // Each pass reads one chain entry and moves 4 bytes on, so the walk ends
  // at the end of the file at the latest.  A chained sector or UDPRN list
  // that cannot be read is passed over: the UDPRN may be in a later one.
  // Not found after that is -5, since it may be in what could not be read.
  int64_t pos = chainAreaStart(file) + entry->offset;
  std::vector<unsigned char> bytes;
  long notFound = -2;
  while (pos + TVX_UDPRN_CHAIN_ENTRY <= file->fileSize) {
    if (!readBytesAt(pos, &bytes, TVX_UDPRN_CHAIN_ENTRY, LOC_UDPRN_CHAIN_SEEK, LOC_UDPRN_CHAIN_READ,
                     ctx))
      return -5;
    const int16_t entryHigh = static_cast<int16_t>(readLE16(&bytes[0]));
    const int entrySector = readLE16(&bytes[2]);
    if (entryHigh != high) return notFound;
    pos += TVX_UDPRN_CHAIN_ENTRY;
    // A sector beyond the offset table or the sector index, or one whose
    // successor has no sector number, cannot be a UDPRN's sector.
    if (static_cast<uint32_t>(entrySector) >= file->offsetCount || entrySector >= INT16_MAX)
      return -5;
    if (loadSector(entrySector, ctx) < 0) {
      notFound = -5;
      continue;
    }
    SectorData *s = ctx->sector;
    if (!s->udprnList.values && !loadUdprnData(ctx)) {
      notFound = -5;
      continue;
    }
    for (int i = 0; i < s->udprnList.count; i++)
      if (udprnAt(&s->udprnList, i) == static_cast<uint32_t>(udprn)) {
        *sector = entrySector;
        *index = i;
        return 0;
      }
  }
  return notFound;
}

long _doLookupUdprn(char *locrec, char *addrrec, const char *text, LookupContext *ctx) {
  SearchState *ss = ctx->search;
  long result = -2;
  const long udprn = udprnOfText(text);
  int sector = -1, index = -1;
  const long found =
      ss && locrec && addrrec && udprn > 0 ? _lookupUdprn(ctx->udprn, &sector, &index, udprn, ctx) : -2;
  // A sector or a UDPRN list that cannot be read: the file is damaged, and
  // the UDPRN may be in what could not be read.
  if (found == -5) result = -5;
  if (found == 0) {
    const long r = setUpOneSectorSearch(sector, index, ctx) ? _doGetMatch(locrec, 0, ctx) : 0;
    // A list longer than the sector's addresses selects none: not found.
    const long address = ss->foundAddressNumber;
    if (r > 0 && address != TVX_NO_SELECTOR &&
        GetAddr(addrrec, static_cast<int32_t>(address), ctx) >= 0)
      result = r * 256 + address;
  }
  // A failed lookup may have decoded other sectors: no location record is
  // current afterwards.
  if (result < 0) ctx->currentLocation = nullptr;
  return result;
}

long doLookupUdprn(char *locrec, char *addrrec, const char *text) {
  uint32_t flags = 0;
  LookupContext *ctx = nullptr;
  const long rc = entryPointInit(&flags, 1, &ctx);
  if (rc < 0) return rc;
  const char *digits = text;
  if (digits && (digits[0] == 'W' || digits[0] == 'w')) {
    ctx = switchToWelshData(ctx);
    digits++;
  }
  ctx->lastAddressNumber = -1;
  const long r = _doLookupUdprn(locrec, addrrec, digits, ctx);
  if (gMem.debug) debugLookupUdprnReturn(r, text, locrec, addrrec, ctx);
  return r;
}

long LookupUdprn(char *locrec, char *addrrec, const char *udprn) {
  return doLookupUdprn(locrec, addrrec, udprn);
}

}  // extern "C"
