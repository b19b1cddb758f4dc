// Wide search: the five clauses of one text, merged where their clean-ups
// leave the same text, evaluated into the working sector bitmap; and the
// wide mode of the set-up over the eight text fields of a search record.
#include "wide_search.h"

#include <cstring>

#include "records.h"
#include "search_clauses.h"
#include "search_setup.h"
#include "search_state.h"
#include "text_cleanup.h"

namespace {

struct WideClause {
  uint64_t typeMask;
  CleanupFunction cleanup;
};

// In the order made: organisation, building (two forms), street, and any
// locality, town, county or alias locality.
const WideClause kWideClauses[] = {
    {0x1, CleanupOrg},
    {0x6, CleanupBuilding},
    {0x6, CleanupBuilding2},
    {0x18, CleanupStr},
    {0x7E0, CleanupAll},
};

const int kWideFields[] = {SRCH_ORG_OFF,       SRCH_BUILDING_OFF, SRCH_DEPSTREET_OFF,
                           SRCH_STREET_OFF,    SRCH_DBLDEPLOC_OFF, SRCH_DEPLOC_OFF,
                           SRCH_TOWN_OFF,      SRCH_COUNTY_OFF};

bool hasHouse(const SearchContext *c) { return c->houseForm != HOUSE_NONE; }

void takeHouse(SearchContext *to, const SearchContext *from) {
  to->number = from->number;
  to->suffix = from->suffix;
  to->number2 = from->number2;
  to->suffix2 = from->suffix2;
  to->houseForm = from->houseForm;
  std::memcpy(to->houseText, from->houseText, sizeof to->houseText);
}

void markDeleted(SearchContext *c) { c->typesFound = TVX_CLAUSE_DELETED; }

// Where two clauses of the newest group hold the same text, the older one
// is folded into the newer: type masks joined, house number kept once.
void mergeDuplicates(LookupContext *ctx) {
  for (SearchContext *a = ctx->search->clauses; a && !a->groupEnd; a = a->next) {
    for (SearchContext *b = a->next; b; b = b->next) {
      if (a->bfpo || b->bfpo) continue;
      if (std::strcmp(a->text, b->text) != 0) {
        if (b->groupEnd) break;
        continue;
      }
      if (hasHouse(a) && hasHouse(b)) {
        if (std::strcmp(a->houseText, b->houseText) != 0) continue;
        if (a->typeMask && b->typeMask) {
          a->typeMask |= b->typeMask;
          markDeleted(b);
        } else if (!a->typeMask && !b->typeMask) {
          markDeleted(b);
        }
        continue;
      }
      if (!hasHouse(a)) takeHouse(a, b);
      a->typeMask |= b->typeMask;
      markDeleted(b);
      if (b->groupEnd) break;
    }
  }
}

}  // namespace

extern "C" {

int wideSearchField(const char *text, int group, LookupContext *ctx) {
  SearchState *s = ctx->search;
  std::memset(ctx->sectorBitmap, 0, ctx->bitmapSize);
  const int length = static_cast<int>(strnlen(text, SEARCH_TEXT_WIDTH));
  int result = WIDE_FIELD_NONE;
  int groupEnd = 1;
  for (const WideClause &w : kWideClauses) {
    const int r = InitSC(text, group, length, w.typeMask, w.cleanup, groupEnd, 0, ctx);
    if (r == CLAUSE_MADE || r == CLAUSE_NUMBER_ONLY) {
      result = r;
      groupEnd = 0;
    }
  }

  if (result == WIDE_FIELD_FOUND) {
    mergeDuplicates(ctx);
    removeDeletedEntries(ctx);
    for (SearchContext *c = s->clauses; c; c = c->next)
      if ((c->text[0] || c->metaphones[0][0]) && c->typesFound != TVX_CLAUSE_DELETED &&
          GetSC(c, 0, ctx) != 0)
        markDeleted(c);
    removeDeletedEntries(ctx);
    if (!s->clauses) return WIDE_FIELD_NONE;
    for (const SearchContext *c = s->clauses; c; c = c->next)
      if (!c->text[0] && c->prefix[0]) std::memset(ctx->sectorBitmap, 0xff, ctx->bitmapSize);
  }

  if (s->clauses && !s->clauses->next && s->clauses->typeMask == 0) result = WIDE_FIELD_NUMBER_ONLY;
  for (const SearchContext *c = s->clauses; c; c = c->next)
    if (!c->text[0] && (c->prefix[0] || c->houseForm != HOUSE_NONE))
      std::memset(ctx->sectorBitmap, 0xff, ctx->bitmapSize);
  return result;
}

long wideSearch(const char *data, LookupContext *ctx) {
  SearchState *s = ctx->search;
  // The clauses of the fields done so far, first field first.
  SearchContext *joined = s->clauses;
  SearchContext **tail = &joined;
  while (*tail) tail = &(*tail)->next;
  int k = 0;
  for (int recordOffset : kWideFields) {
    char text[SEARCH_TEXT_WIDTH + 1];
    searchFieldText(text, data + (recordOffset - REC_VLI_WIDTH), SEARCH_TEXT_WIDTH);
    if (!text[0]) continue;
    s->clauses = nullptr;
    wideSearchField(text, k++, ctx);
    andWorkingIntoCandidates(ctx);
    *tail = s->clauses;
    while (*tail) tail = &(*tail)->next;
  }
  s->clauses = joined;
  return countCandidates(ctx);
}

}  // extern "C"
