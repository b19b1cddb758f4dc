// Sector index searches: by key for a postcode lookup, by number for the
// match step, by postcode range and by dialling code for a search.
#include "sector_index.h"

#include <cctype>
#include <cstring>

#include "file_slots.h"
#include "postcode_syntax.h"
#include "search_state.h"

namespace {

enum { LOC_RANGE = 60, LOC_STD = 61 };

void setBit(unsigned char *bitmap, uint32_t size, long n) {
  if (n >= 0 && static_cast<uint32_t>(n / 8) < size)
    bitmap[n / 8] = static_cast<unsigned char>(bitmap[n / 8] | (1u << (n % 8)));
}

// Copies a fixed-width field, cut at its first NUL and trailing blanks.
void fieldText(char *out, const char *field, size_t width) {
  size_t n = 0;
  while (n < width && field[n]) n++;
  while (n > 0 && field[n - 1] == ' ') n--;
  std::memcpy(out, field, n);
  out[n] = '\0';
}

// The 6-character sector key of one range end; false when it is no postcode.
bool rangeKey(const char *end, const char *defaultInward, char *key, char *inwardOut) {
  char pc[9] = {0};
  std::strncpy(pc, end, 8);
  char outward[6] = {0}, inward[4] = {0};
  if (!CheckPostcode(pc, outward, inward)) return false;
  if (!inward[0]) std::strcpy(inward, defaultInward);
  char k[8];
  GetSectorCode(k, outward, inward);
  std::memcpy(key, k, 6);
  std::memcpy(inwardOut, inward, 4);
  return true;
}

}  // namespace

extern "C" {

int GetSectorIndex(const char *key, LookupContext *ctx) {
  ctx->cachedSectorEntry = -1;
  const IndexDirectory *dir = ctx->index;
  const long count = dir ? dir->sectorCount : 0;
  long found = -1;
  if (count > 0 && dir->sectorIndex) {
    // The first entry whose key is not below `key`: the index is sorted by
    // key, so a binary search finds the entry a walk from the start (in
    // steps of 64 by first character, then one by one) would stop at.
    const SectorIndexEntry *idx = dir->sectorIndex;
    long low = 0, high = count;
    while (low < high) {
      const long mid = low + (high - low) / 2;
      if (std::memcmp(idx[mid].key, key, 6) < 0)
        low = mid + 1;
      else
        high = mid;
    }
    if (low < count && std::memcmp(idx[low].key, key, 6) == 0) found = low;
  }
  if (found < 0) {
    std::memset(ctx->sectorKey, 0, sizeof ctx->sectorKey);
    ctx->sectorOffset = 0;
    ctx->currentSectorNumber = 0;
    return 0;
  }
  std::memcpy(ctx->sectorKey, dir->sectorIndex[found].key, 6);
  ctx->sectorOffset = dir->sectorIndex[found].offset;
  ctx->currentSectorNumber = static_cast<int16_t>(found);
  return 1;
}

int GetSectorIndexRec(long n, LookupContext *ctx) {
  if (n == ctx->cachedSectorEntry) return 1;
  const IndexDirectory *dir = ctx->index;
  if (!dir || !dir->sectorIndex || n < 0 || n >= dir->sectorCount) return 1;
  ctx->cachedSectorEntry = n;
  std::memcpy(ctx->sectorKey, dir->sectorIndex[n].key, 6);
  ctx->sectorOffset = dir->sectorIndex[n].offset;
  return 1;
}

long GetSectorRange(const char *pcrange, LookupContext *ctx) {
  SearchState *s = ctx->search;
  s->firstSector = s->lastSector = s->sectorCursor = -1;
  s->unitPosition = 0;
  std::strcpy(s->fromInward, "0AA");
  std::strcpy(s->toInward, "9ZZ");
  ctx->cachedSectorEntry = -1;

  char from[9], to[9];
  fieldText(from, pcrange, 8);
  fieldText(to, pcrange + 8, 8);
  if (!from[0] && !to[0]) {
    std::memset(s->candidateBitmap, 0xff, ctx->bitmapSize);
    return 0;
  }
  char fromKey[6], toKey[6];
  if (!rangeKey(from, "0AA", fromKey, s->fromInward)) return -1;
  if (!rangeKey(to, "9ZZ", toKey, s->toInward)) return -1;

  const IndexDirectory *dir = ctx->index;
  const long count = dir->sectorCount;
  if (!fileSeek(SLOT_INDEX, static_cast<long>(dir->sectionOffset[2]), 0, LOC_RANGE, ctx))
    return -5;
  unsigned char rec[10];
  long i = 0;
  long first = -1, last = -1;
  bool fromOwnSector = false, toOwnSector = false;
  for (; i < count; i++) {
    if (!fileRead(SLOT_INDEX, rec, 10, LOC_RANGE, ctx)) return -2;
    std::memcpy(ctx->sectorKey, rec, 6);
    ctx->sectorOffset = readLE32(rec + 6);
    const int cmp = std::memcmp(rec, fromKey, 6);
    if (cmp >= 0) {
      first = i;
      fromOwnSector = cmp == 0;
      break;
    }
  }
  if (first < 0) return -2;
  while (i < count) {
    int cmp = std::memcmp(toKey, rec, 6);
    if (cmp < 0) break;
    last = i;
    toOwnSector = cmp == 0;
    if (toOwnSector) break;
    i++;
    if (i >= count || !fileRead(SLOT_INDEX, rec, 10, LOC_RANGE, ctx)) break;
    std::memcpy(ctx->sectorKey, rec, 6);
    ctx->sectorOffset = readLE32(rec + 6);
  }
  if (last < 0 || last < first) return -2;
  // An end's inward code bounds the postcodes of that end's own sector.  An
  // end whose sector the dataset lacks lies wholly outside the first (or
  // last) sector found, so that sector is taken whole: applied there, the
  // inward code would cut postcodes that lie inside the range.
  if (!fromOwnSector) std::strcpy(s->fromInward, "0AA");
  if (!toOwnSector) std::strcpy(s->toInward, "9ZZ");
  std::memset(s->candidateBitmap, 0, ctx->bitmapSize);
  for (long n = first; n <= last; n++) setBit(s->candidateBitmap, ctx->bitmapSize, n);
  s->firstSector = static_cast<int16_t>(first);
  s->lastSector = static_cast<int16_t>(last);
  s->sectorCursor = static_cast<int16_t>(first);
  return 0;
}

int getSTDCode(const char *code, LookupContext *ctx) {
  char text[9] = {0};
  std::strncpy(text, code, 8);
  if (text[0] != '0') return 0;
  uint32_t number = 0;
  for (int i = 0; i < 8 && std::isdigit(static_cast<unsigned char>(text[i])); i++)
    number = number * 10 + static_cast<uint32_t>(text[i] - '0');
  if (number == 0) return 0;

  const IndexDirectory *dir = ctx->index;
  const int64_t entries = dir->stdCodeDirCount;
  if (entries <= 0 || !dir->stdCodeDir) return 0;
  int64_t e = 0;
  while (e < entries && dir->stdCodeDir[e].code < number) e++;
  if (e > 0) e--;
  const uint32_t blockOffset = dir->stdCodeDir[e].offset;
  const uint32_t s0 = dir->sectionLength[0];
  if (blockOffset > s0) return 0;
  if (!fileSeek(SLOT_INDEX, static_cast<long>(dir->sectionOffset[0] + blockOffset), 0, LOC_STD,
                ctx))
    return 0;
  std::memset(ctx->sectorBitmap, 0, ctx->bitmapSize);
  bool matched = false;
  // The scan is bounded by the end of S0.
  for (uint32_t pos = blockOffset; pos + 6 <= s0; pos += 6) {
    unsigned char rec[6];
    if (!fileRead(SLOT_INDEX, rec, 6, LOC_STD, ctx)) return 0;
    uint32_t c = readLE32(rec);
    if (c > number) break;
    if (c != number) continue;
    uint16_t sector = readLE16(rec + 4);
    // A sector number outside the index is corrupt data: ignore it.
    if (sector >= dir->sectorCount) continue;
    setBit(ctx->sectorBitmap, ctx->bitmapSize, sector);
    matched = true;
  }
  for (uint32_t b = 0; b < ctx->bitmapSize; b++) ctx->search->candidateBitmap[b] &= ctx->sectorBitmap[b];
  return matched ? 1 : 0;
}

}  // extern "C"
