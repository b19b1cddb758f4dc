// Search set-up: InitiateSearch and its standard, street-first, wide and
// no-text modes, the building pair of the standard mode, the per-sector
// step GetNextSector, and WhatIs.
#include "search_setup.h"

#include <cstring>
#include <vector>

#include "distance_filter.h"
#include "entry_step.h"
#include "fixed_field.h"
#include "free_text_search.h"
#include "records.h"
#include "search_clauses.h"
#include "search_state.h"
#include "sector_index.h"
#include "tarvix.h"
#include "text_cleanup.h"
#include "wide_search.h"
#include "word_index.h"

namespace {

// Bits 7 to 9 of a clause's types found, which cover the town row (0x80) and the county row
// (0x300) of the standard table; in GetNextSector a clause found under any of them opens every
// postcode of its group without a postcode lookup.
const uint64_t kSectorWideTypes = 0x380;  // town and counties mark whole sectors
// The standard table and matchBuilding share this group number, so the building pair of clauses
// forms one group.
const int kBuildingGroup = 8;

// A text field of the search record copy, by its record offset.
const char *recordField(const LookupContext *ctx, int recordOffset) {
  // Record offsets count the vli in front of the data, as doWhatIs writes at record +
  // SRCH_ORG_OFF. The copy starts after the vli, so the vli width is taken off.
  return ctx->searchRecord + (recordOffset - REC_VLI_WIDTH);
}

// A null cleanup makes makeClauses call matchBuilding for the row instead of a single InitSC.
struct ClauseRow {
  int group;
  int recordOffset;
  uint64_t typeMask;
  CleanupFunction cleanup;  // none: the building pair
};

// Rows run in order and each ANDs its sectors into the candidates, so the first row that finds no
// sector ends the set-up with -2.
const ClauseRow kStandardClauses[] = {
    {1, SRCH_TOWN_OFF, 0x80, CleanupAll},
    {2, SRCH_COUNTY_OFF, 0x300, CleanupAll},
    {3, SRCH_DEPLOC_OFF, 0x460, CleanupAll},
    {4, SRCH_DBLDEPLOC_OFF, 0x460, CleanupAll},
    {5, SRCH_DEPSTREET_OFF, 0x18, CleanupStr},
    {6, SRCH_STREET_OFF, 0x18, CleanupStr},
    {7, SRCH_ORG_OFF, 0x1, CleanupOrg},
    {kBuildingGroup, SRCH_BUILDING_OFF, 0x6, nullptr},
};

// Here the building row has a clean-up, so it is one clause, not the pair of the standard mode.
const ClauseRow kStreetFirstClauses[] = {
    {1, SRCH_DEPSTREET_OFF, 0x18, CleanupStr},
    {2, SRCH_STREET_OFF, 0x18, CleanupStr},
    {3, SRCH_ORG_OFF, 0x3, CleanupOrg},
    {4, SRCH_BUILDING_OFF, 0x7, CleanupBuilding},
    {5, SRCH_DEPLOC_OFF, 0x4E0, CleanupAll},
    {6, SRCH_DBLDEPLOC_OFF, 0x4E0, CleanupAll},
    {7, SRCH_TOWN_OFF, 0x4E0, CleanupAll},
    {8, SRCH_COUNTY_OFF, 0x300, CleanupAll},
};

// Makes and evaluates the clauses of one table, each its own group; -2 as
// soon as one finds no sector, else 0.
long makeClauses(const ClauseRow *rows, size_t count, LookupContext *ctx) {
  for (size_t i = 0; i < count; i++) {
    const ClauseRow &row = rows[i];
    const char *text = recordField(ctx, row.recordOffset);
    const int r = row.cleanup ? InitSC(text, row.group, SEARCH_TEXT_WIDTH, row.typeMask,
                                       row.cleanup, 1, 1, ctx)
                              : matchBuilding(text, SEARCH_TEXT_WIDTH, ctx);
    // Only CLAUSE_NO_SECTOR stops the loop; an empty field, a number-only field or a wildcard goes
    // on to the next row.
    if (r == CLAUSE_NO_SECTOR) return -2;
  }
  return 0;
}

// Bits run low bit first within a byte (sector 10 is bit 2 of byte 1); a sector outside the bitmap
// reads as not set.
bool testBit(const unsigned char *bitmap, uint32_t size, long n) {
  return n >= 0 && static_cast<uint32_t>(n / 8) < size && ((bitmap[n / 8] >> (n % 8)) & 1);
}

void clearBit(unsigned char *bitmap, uint32_t size, long n) {
  if (n >= 0 && static_cast<uint32_t>(n / 8) < size)
    bitmap[n / 8] = static_cast<unsigned char>(bitmap[n / 8] & ~(1u << (n % 8)));
}

// Takes the newest clause off the list when it is `clause`.
void unlinkHead(SearchContext *clause, LookupContext *ctx) {
  SearchState *s = ctx->search;
  // Only the list head is taken off; a clause lower in the list stays linked, and poolCount is not
  // touched here.
  if (s->clauses == clause) s->clauses = clause->next;
}

}  // namespace

extern "C" {

// Example: field "  AB12 " with width 8 gives "AB12"; an all-blank field gives an empty text. The
// out buffer needs width + 1 characters.
void searchFieldText(char *out, const char *field, int width) {
  int n = 0;
  while (n < width && field[n]) n++;
  int from = 0;
  while (from < n && field[from] == ' ') from++;
  while (n > from && field[n - 1] == ' ') n--;
  std::memcpy(out, field + from, static_cast<size_t>(n - from));
  out[n - from] = '\0';
}

// B2 is pushed with groupEnd 0 ahead of B1, which has groupEnd 1, so in list order the two form
// one group of alternatives. Here B2 is made but not ANDed by InitSC; the merge below does the
// narrowing.
int matchBuildingAndMerge(const char *text, int width, LookupContext *ctx) {
  // B1's sectors, kept while B2 is evaluated.
  const std::vector<unsigned char> first(ctx->sectorBitmap, ctx->sectorBitmap + ctx->bitmapSize);
  const int r = InitSC(text, kBuildingGroup, width, 0x6, CleanupBuilding2, 0, 0, ctx);
  // With no second text the candidates are left as they were.
  if (r == CLAUSE_NUMBER_ONLY || r == CLAUSE_EMPTY) return r;
  SearchContext *second = ctx->search->clauses;
  const int found = GetSearchContext(second, 1, ctx) == 0;
  unsigned char *candidates = ctx->search->candidateBitmap;
  for (uint32_t b = 0; b < ctx->bitmapSize; b++) {
    // When B2 finds sectors the candidates keep those of B1 or B2; when it finds none, only those
    // of B1.
    const unsigned char either = found ? static_cast<unsigned char>(first[b] | ctx->sectorBitmap[b])
                                       : first[b];
    candidates[b] &= either;
  }
  return CLAUSE_MADE;
}

int matchBuilding(const char *text, int width, LookupContext *ctx) {
  // The first clause is made without being evaluated, so its sectors only reach the candidates
  // through the merge or are dropped.
  const int r = InitSC(text, kBuildingGroup, width, 0x6, CleanupBuilding, 1, 0, ctx);
  if (r == CLAUSE_NUMBER_ONLY || r == CLAUSE_EMPTY) return r;
  SearchContext *first = ctx->search->clauses;
  // A lone '*' or '+' matches any building and narrows nothing.
  if (first->wildcardOnly) return CLAUSE_MADE;
  // When B1 finds no sector it is unlinked and B2 alone is made and evaluated. Its
  // CLAUSE_NO_SECTOR then reaches makeClauses and ends the search.
  if (GetSearchContext(first, 1, ctx) != 0) {
    unlinkHead(first, ctx);
    return InitSC(text, kBuildingGroup, width, 0x6, CleanupBuilding2, 1, 1, ctx);
  }
  return matchBuildingAndMerge(text, width, ctx);
}

long _doInitiateSearch(char *record, uint32_t flags, LookupContext *ctx) {
  SearchState *s = ctx->search;
  ctx->aliasLocalitySwitch = (flags & SEARCH_NO_ALIAS) ? 0 : 1;
  ctx->irishGridOrigin = (flags & SEARCH_IRISH_ORIGIN) ? 1 : 0;
  // A free-text line skips the record copy and every step below.
  if (flags & SEARCH_FREE_TEXT) return Find(record, ctx);

  char *data = record;
  const uint16_t length = getVli(&data, &ctx->vli.search, &ctx->vli);
  // Blank-filling first makes a short record read as blank fields past its length.
  std::memset(ctx->searchRecord, ' ', sizeof ctx->searchRecord);
  std::memcpy(ctx->searchRecord, data,
              length < sizeof ctx->searchRecord ? length : sizeof ctx->searchRecord);

  s->udprnSelector = TVX_NO_SELECTOR;
  s->foundAddressNumber = TVX_NO_SELECTOR;
  freeSearchList(ctx);
  // The search stays finished on every early return below. Only the end of the set-up opens it.
  s->finished = 1;

  const long range = GetSectorRange(recordField(ctx, SRCH_PCFROM_OFF), ctx);
  if (range != 0) return range;
  char code[SRCH_STDCODE_W + 1];
  searchFieldText(code, recordField(ctx, SRCH_STDCODE_OFF), SRCH_STDCODE_W);
  // A non-blank code that getSTDCode rejects means nothing can be found.
  if (code[0] && !getSTDCode(code, ctx)) return -2;
  // No clause is made when no sector is left.
  if (countCandidates(ctx) == 0) return 0;

  switch (flags & SEARCH_MODE_MASK) {
    case SEARCH_MODE_STANDARD:
      if (makeClauses(kStandardClauses, sizeof kStandardClauses / sizeof kStandardClauses[0],
                      ctx) < 0)
        return -2;
      break;
    case SEARCH_MODE_WIDE:
      wideSearch(ctx->searchRecord, ctx);
      break;
    case SEARCH_MODE_STREET_FIRST:
      if (makeClauses(kStreetFirstClauses,
                      sizeof kStreetFirstClauses / sizeof kStreetFirstClauses[0], ctx) < 0)
        return -2;
      break;
    // SEARCH_MODE_NO_TEXT lands here and makes no clauses.
    default:
      break;
  }

  GetDistanceParams(ctx);
  MatchDistanceParams(ctx);
  s->sectorCursor = 0;
  // The first GetMatch then moves to a sector through GetNextSector, starting the scan at sector
  // 0.
  s->needSector = 1;
  s->finished = 0;
  return countCandidates(ctx);
}

long doInitiateSearch(char *record, unsigned long flags) {
  uint32_t word = static_cast<uint32_t>(flags);
  LookupContext *ctx = nullptr;
  const long rc = entryPointInit(&word, 1, &ctx);
  if (rc < 0) return rc;
  if (gMem.debug) debugInitiateSearch(record, static_cast<long>(word));
  ctx->lastAddressNumber = -1;
  const long r = _doInitiateSearch(record, word, ctx);
  // A result of 0 or below, from any path including free text, leaves GetMatch answering -6.
  ctx->search->finished = r <= 0 ? 1 : 0;
  if (gMem.debug) debugInitiateSearchReturn(r);
  return r;
}

long InitiateSearch(char *record, unsigned long flags) { return doInitiateSearch(record, flags); }

long GetNextSector(LookupContext *ctx) {
  SearchState *s = ctx->search;
  const long count = ctx->index ? ctx->index->sectorCount : 0;
  long cursor = s->sectorCursor < 0 ? 0 : s->sectorCursor;
  while (cursor < count && !testBit(s->candidateBitmap, ctx->bitmapSize, cursor)) cursor++;
  if (cursor >= count) {
    s->finished = 1;
    return -6;
  }
  s->sectorCursor = static_cast<int16_t>(cursor);
  ctx->currentSectorNumber = static_cast<int16_t>(cursor);
  // The sector is taken off the candidates before its mask is worked out, so it is visited once
  // even when the answer is 0 or -5.
  clearBit(s->candidateBitmap, ctx->bitmapSize, cursor);

  // Every group ANDs into an all-ones mask, so with no evaluable clause every position may match.
  std::memset(s->sectorMask, 0xff, sizeof s->sectorMask);
  std::memset(ctx->groupMask, 0, sizeof ctx->groupMask);
  s->sectorUnreadable = 0;
  SearchContext *c = s->clauses;
  while (c) {
    if (!c->text[0]) {
      // An empty text restricts no postcode: its group is passed over.
      const uint16_t group = c->group;
      while (c && c->group == group) c = c->next;
      continue;
    }
    // Instring clauses leave both masks untouched.
    if (c->instringMode == INSTRING_NONE) {
      if (c->typesFound & kSectorWideTypes)
        std::memset(ctx->groupMask, 0xff, sizeof ctx->groupMask);
      else
        LookupPostcodes(c, ctx);
      // groupMask gathers the clauses of a group until the one flagged groupEnd. It is then ANDed
      // in and cleared for the next group.
      if (c->groupEnd) {
        for (size_t b = 0; b < sizeof s->sectorMask; b++) s->sectorMask[b] &= ctx->groupMask[b];
        std::memset(ctx->groupMask, 0, sizeof ctx->groupMask);
      }
    }
    c = c->next;
  }
  // A sector whose streets or localities could not be read may hold
  // matches that no mask shows: it is reported, not passed over as empty.
  if (s->sectorUnreadable) return -5;
  for (unsigned char byte : s->sectorMask)
    if (byte) return 1;
  return 0;
}

long doWhatIs(const char *text) {
  uint32_t flags = 0;
  LookupContext *ctx = nullptr;
  const long rc = entryPointInit(&flags, 1, &ctx);
  if (rc < 0) return rc;
  freeSearchList(ctx);
  char record[PCSEARCHREC_LEN];
  std::memset(record, ' ', sizeof record);
  // The vli gives the record length as four digits, 546 (SEARCH_RECORD_COPY).
  std::memcpy(record, "0546", REC_VLI_WIDTH);
  tvx::putField(record + SRCH_ORG_OFF, SRCH_ORG_W, text ? text : "");
  InitiateSearch(record, SEARCH_MODE_WIDE);
  uint64_t types = 0;
  for (const SearchContext *c = ctx->search->clauses; c; c = c->next)
    if (c->typesFound != TVX_CLAUSE_DELETED) types |= c->typesFound;
  return static_cast<long>(types);
}

long WhatIs(const char *text) { return doWhatIs(text); }

}  // extern "C"
