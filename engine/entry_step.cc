// Process and thread records, the common entry step, start-up and
// close-down.  There is no explicit start: the first call of any kind
// creates the records and loads the dataset of the data directory.
#include "entry_step.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "datasets.h"
#include "records.h"
#include "tarvix.h"

extern "C" {

// The process record. initGmem stamps its start time once, deleteGmem empties its dataset list and
// loadDatasetFolder moves its default dataset.
GlobalMemory gMem;
// The one thread record of the process, made by the first getThreadMemory; every later call hands
// out the same record.
ThreadMemory *tMem;

// Room for one lookup context that nothing reads (kept for the interface).
static unsigned char dstMem[64];
unsigned char *dst;

long getInfo(void) { return 0; }

long redoStartup(int, int) { return getInfo(); }

// The first call writes the current time into startTime, as empty text when ctime_r fails, cut to
// the field and terminated. It then marks the record initialised and keeps redoStartup's result in
// `status`; every later call only returns that kept result.
long initGmem(void) {
  static long status;
  if (gMem.initialised) return status;
  std::time_t now = std::time(nullptr);
  char buf[64];
  if (ctime_r(&now, buf) == nullptr) buf[0] = '\0';
  std::strncpy(gMem.startTime, buf, sizeof gMem.startTime - 1);
  gMem.startTime[sizeof gMem.startTime - 1] = '\0';
  gMem.initialised = 1;
  status = redoStartup(0, 0);
  return status;
}

// calloc zeroes the record, so each pointer in it, the current context among them, starts null.
// The result is -4 when memory runs out, with tMem left as it was.
long allocateThreadMemory(ThreadMemory **out) {
  auto *t = static_cast<ThreadMemory *>(std::calloc(1, sizeof(ThreadMemory)));
  if (!t) return -4;
  tMem = t;
  if (out) *out = t;
  return 0;
}

// The first call sets up both the process record and the thread record. If the allocation fails,
// -4 is returned and tMem stays null, so the next call tries again.
long getThreadMemory(ThreadMemory **out) {
  if (!tMem) {
    initGmem();
    if (allocateThreadMemory(nullptr) != 0) return -4;
  }
  if (out) *out = tMem;
  return 0;
}

long entryPointInit(uint32_t *flags, int stamp, LookupContext **out) {
  *out = nullptr;
  ThreadMemory *t = nullptr;
  // Any failure in these steps, or no current context after loading, gives -4 with *out left null.
  if (getThreadMemory(&t) != 0) return -4;
  if (loadDatasetLocal(nullptr, nullptr, t) != 0) return -4;
  LookupContext *ctx = t->current;
  if (!ctx) return -4;
  if (stamp && ctx->dataset) ctx->dataset->lastUsed = tvxNow();
  if (flags) {
    // The Welsh bit is acted on and then taken out of *flags, so the caller sees only the bits the
    // entry step did not consume; the reset bit is only taken out.
    if (*flags & TVX_FLAG_WELSH) {
      ctx = switchToWelshData(ctx);
      *flags &= ~static_cast<uint32_t>(TVX_FLAG_WELSH);
    }
    if (*flags & TVX_FLAG_RESET) *flags &= ~static_cast<uint32_t>(TVX_FLAG_RESET);
  }
  *out = ctx;
  return 0;
}

long doStartup(void) {
  LookupContext *ctx;
  return entryPointInit(nullptr, 1, &ctx);
}

// defs needs room for RECORDDEFS_LEN + 1 bytes; the second argument is not used.
long doStart(char *defs, int) {
  if (defs) std::memcpy(defs, recorddefs, RECORDDEFS_LEN + 1);
  LookupContext *ctx;
  return entryPointInit(nullptr, 1, &ctx);
}

long Close(ThreadMemory *thread) {
  closeDatasets(thread);
  return 0;
}

// When no thread record exists yet, getThreadMemory makes one before its datasets are closed; the
// result is always 0.
long doCloseDown(void) {
  ThreadMemory *t = nullptr;
  if (getThreadMemory(&t) == 0) Close(t);
  return 0;
}

long doClosedown(void) { return 0; }

// The loop reads the list head afresh each time, so it ends only once deleteGlobalDataset has
// taken every record off gMem.datasets. Each record's reference count is forced to 0 first,
// whatever users it had.
long deleteGmem(void) {
  while (gMem.datasets) {
    DatasetRecord *d = gMem.datasets;
    d->refCount = 0;
    deleteGlobalDataset(d);
  }
  gMem.defaultDataset = nullptr;
  doClosedown();
  return 0;
}

// Points dst at the static area, zeroes its first 16 bytes and puts the 4-byte marker at its start
// in host byte order; always 1.
long allocMem(void) {
  dst = dstMem;
  std::memset(dstMem, 0, 16);
  const unsigned marker = 0x54565831u;
  std::memcpy(dstMem, &marker, sizeof marker);
  return 1;
}

// The generator is reseeded from the current second on every call, so two calls within the same
// second return the same value.
long getFlagValue(void) {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  return std::rand();
}

void debugGetPostcode(char *, long, LookupContext *) {}
void debugGetPostcodeReturn(char *, long) {}
void debugGetAddress(long) {}
void debugGetAddressReturn(char *, long) {}
void debugGetAliasLocality(long, LookupContext *) {}
void debugGetAliasLocalityReturn(char *, long) {}
void debugGetAliasData(long, long, LookupContext *) {}
void debugGetAliasDataReturn(char *, long) {}
void debugGetMatch(long, LookupContext *) {}
void debugGetMatchReturn(char *, long) {}
void debugInitiateSearch(char *, long) {}
void debugInitiateSearchReturn(long) {}
void debugLookupUdprnReturn(long, const char *, char *, char *, LookupContext *) {}
void debugGetChange(void) {}
void debugGetChangeReturn(void) {}
void debugLookupGrid1m(void) {}
void debugLookupUdprn(void) {}
void debugGetDXRecord(void) {}
void debugGetDXRecordReturn(void) {}
void debugSearchDXRecordsReturn(void) {}
void debugStartup(void) {}
void debugStart(void) {}

void initializeVliData(LookupContext *ctx) { initializeVliCaches(&ctx->vli); }

long Startup(void) { return doStartup(); }
long Start(char *defs, int n) { return doStart(defs, n); }
long CloseDown(void) { return doCloseDown(); }

// getName derives the name into a buffer of TVX_NAME_MAX + 1, and a null folder falls back to
// getFolder(). With makeDefault, the old default's isDefault is cleared before the new one is set,
// so the flag moves to the loaded dataset rather than being added.
long loadDatasetFolder(const char *folder, const char *name, int makeDefault, int skipCheck) {
  ThreadMemory *t = nullptr;
  if (getThreadMemory(&t) != 0 || !t) {
    // Without a thread record there is nowhere to load into, whether or not
    // the caller asked to skip the check.
    (void)skipCheck;
    return -7;
  }
  char derived[TVX_NAME_MAX + 1];
  getName(derived, folder, name);
  if (loadDatasetLocal(folder ? folder : getFolder(), derived, t) != 0) return -4;
  if (makeDefault && t->current && t->current->dataset) {
    if (gMem.defaultDataset) gMem.defaultDataset->isDefault = 0;
    gMem.defaultDataset = t->current->dataset;
    gMem.defaultDataset->isDefault = 1;
  }
  return 0;
}

}  // extern "C"
