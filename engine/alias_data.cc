// Alias lists of the current address and alias localities of the decoded
// sector.
#include "alias_data.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "capitalise.h"
#include "entry_step.h"
#include "sector_decoder.h"
#include "tarvix.h"
#include "text_stream.h"
#include "text_utils.h"
#include "value_lists.h"

namespace {

// List i is read from value-list slot i of the decoded sector.
const int kAliasListSlots[TVX_ALIAS_LISTS] = {PC_ALIAS1, PC_ALIAS2, PC_ALIAS3};

// Leaves null pointers and a zero count, so emptying an already empty list frees only nulls.
void emptyList(AliasList *list) {
  std::free(list->entries);
  std::free(list->text);
  list->entries = nullptr;
  list->text = nullptr;
  list->count = 0;
}

// The context's lists, allocated on first use; none when that fails.
AliasLists *aliasLists(LookupContext *ctx) {
  if (!ctx->aliases)
    ctx->aliases = static_cast<AliasLists *>(std::calloc(1, sizeof(AliasLists)));
  return ctx->aliases;
}

}  // namespace

extern "C" {

// The lists themselves stay allocated for reuse.
void deleteAliasData(LookupContext *ctx) {
  if (ctx->aliases)
    for (AliasList &list : ctx->aliases->list) emptyList(&list);
  ctx->aliasesUnpacked = 0;
}

void freeAliasData(LookupContext *ctx) {
  deleteAliasData(ctx);
  std::free(ctx->aliases);
  ctx->aliases = nullptr;
}

void unpackAliasField(AliasList *list, const char *text, LookupContext *) {
  emptyList(list);
  // Only one leading blank is dropped.
  if (*text == ' ') text++;
  const size_t length = std::strlen(text);
  list->entries = static_cast<char **>(std::calloc(TVX_ALIAS_ENTRIES, sizeof(char *)));
  list->text = static_cast<char *>(std::malloc(length + 1));
  // Either allocation failing leaves the list empty.
  if (!list->entries || !list->text) {
    emptyList(list);
    return;
  }
  std::memcpy(list->text, text, length + 1);
  char *p = list->text;
  list->entries[0] = p;
  // Starts at one: text without a '|' is one name, empty text one empty name; "A|B|" gives "A",
  // "B" and "" with count 3.
  int64_t count = 1;
  while (*p) {
    if (*p != '|') {
      p++;
      continue;
    }
    *p = '\0';
    // The separator just replaced is the last name's terminator; the text after it is never split.
    if (count == TVX_ALIAS_ENTRIES) break;  // the list is full: the rest is dropped
    // The character after a separator belongs to the new name, whatever
    // it is (a '|' there is text, not a separator).
    list->entries[count++] = ++p;
    if (*p) p++;
  }
  list->count = count;
  for (int64_t i = 0; i < count; i++) {
    char *name = list->entries[i];
    Capitalise(name, static_cast<int>(std::strlen(name)));
  }
}

// All three values are read even when the lists could not be allocated, so the stream moves past
// the three texts either way; an empty value leaves its list as it was.
void getLargeUserAliasData(LookupContext *ctx) {
  AliasLists *lists = aliasLists(ctx);
  std::vector<char> value(TVX_ALIAS_TEXT_MAX + 1);
  for (int i = 0; i < TVX_ALIAS_LISTS; i++) {
    ReadString(value.data(), TVX_ALIAS_TEXT_MAX, &ctx->streamPos, &ctx->pending);
    if (lists && value[0]) unpackAliasField(&lists->list[i], value.data(), ctx);
  }
}

// Lists are emptied first, so a list whose value is empty stays empty.
void unpackAliasData(LookupContext *ctx) {
  deleteAliasData(ctx);
  SectorData *sector = ctx->sector;
  AliasLists *lists = aliasLists(ctx);
  if (!sector || !lists) return;
  // One byte more than the list's width: an entry of the full width is
  // still terminated.
  std::vector<char> value(TVX_ALIAS_TEXT_MAX + 1, '\0');
  for (int i = 0; i < TVX_ALIAS_LISTS; i++) {
    PcContext *source = &sector->valueLists[kAliasListSlots[i]];
    std::fill(value.begin(), value.end(), '\0');
    ctx->rawValues = 1;
    getPcContextItem(value.data(), ctx->lastAddressNumber - 1, source, ctx);
    ctx->rawValues = 0;
    value[TVX_ALIAS_TEXT_MAX] = '\0';
    if (value[0]) unpackAliasField(&lists->list[i], value.data(), ctx);
  }
}

long getAliasData(char *out, long which, unsigned long n, LookupContext *ctx) {
  // The list number is checked before any unpacking.
  if (which < 1 || which > TVX_ALIAS_LISTS) return -3;
  if (!ctx->aliasesUnpacked) unpackAliasData(ctx);
  const AliasList *list = ctx->aliases ? &ctx->aliases->list[which - 1] : nullptr;
  const int64_t count = list ? list->count : 0;
  // The entry number is taken whole: 0 and anything beyond the list are
  // out of range (65537 is not entry 1).
  if (n < 1 || n > static_cast<uint64_t>(count)) return -3;
  std::strncpy(out, list->entries[n - 1], TVX_ALIAS_OUT);
  return static_cast<long>(count);
}

long doGetAliasData(char *out, long which, unsigned long n) {
  if (which < 1 || which > TVX_ALIAS_LISTS) return -3;
  uint32_t flags = 0;
  LookupContext *ctx = nullptr;
  long rc = entryPointInit(&flags, 1, &ctx);
  if (rc < 0) return rc;
  if (gMem.debug) debugGetAliasData(which, static_cast<long>(n), ctx);
  // With no current address, -3 is returned before `out` is touched.
  if (ctx->lastAddressNumber == -1) return -3;
  out[0] = '\0';
  long r = getAliasData(out, which, n, ctx);
  // Whatever was copied is then blank-padded to the full 60.
  Pad(out, TVX_ALIAS_OUT);
  if (gMem.debug) debugGetAliasDataReturn(out, r);
  return r;
}

long _getAliasLocality(char *out, long n, LookupContext *ctx) {
  const SectorData *sector = ctx->sector;
  // -3 when no sector is decoded, none is loaded, or n is outside 1..count.
  if (!sector || sector->loadedOffset < 0 || n <= 0 || n > sector->aliasLocalityCount) return -3;
  const char *name = sector->aliasLocalities[n - 1];
  // A missing name comes out as 35 blanks.
  if (!name) name = "";
  char padded[TVX_ALIAS_LOCALITY_OUT + 1];
  std::strncpy(padded, name, TVX_ALIAS_LOCALITY_OUT);
  padded[TVX_ALIAS_LOCALITY_OUT] = '\0';
  Pad(padded, TVX_ALIAS_LOCALITY_OUT);
  std::memcpy(out, padded, TVX_ALIAS_LOCALITY_OUT);
  return sector->aliasLocalityCount;
}

long doGetAliasLocality(char *out, unsigned long n) {
  // The number travels in the flag word through entryPointInit and is read back from it afterwards
  // as the locality number.
  uint32_t flags = static_cast<uint32_t>(n);
  LookupContext *ctx = nullptr;
  long rc = entryPointInit(&flags, 1, &ctx);
  if (rc < 0) return rc;
  if (gMem.debug) debugGetAliasLocality(static_cast<long>(flags), ctx);
  long r = _getAliasLocality(out, static_cast<int32_t>(flags), ctx);
  if (gMem.debug) debugGetAliasLocalityReturn(out, r);
  return r;
}

long GetAliasData(char *out, long which, unsigned long n) { return doGetAliasData(out, which, n); }

long GetAliasLocality(char *out, unsigned long n) { return doGetAliasLocality(out, n); }

}  // extern "C"
