// Datasets and lookup contexts.  A dataset is found by listing its folder and
// matching the data-file table case-blind; the record keeps one path per
// table row.  A standard dataset whose folder also holds the Welsh main and
// index files gets a companion record, and each context on it a twin.
#include "datasets.h"

#include <dirent.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "file_slots.h"
#include "index_directory.h"
#include "search_state.h"
#include "tarvix.h"
#include "tvx_modules.h"

extern "C" {

SourceFile tarvixSourceFiles[TVX_SOURCE_FILES + 1] = {
    {"tarvix.kvo", -1, ""},   {"tarvixi.kvo", -1, ""},  {"tarvixo.kvo", -1, ""},
    {"tvxudprn.kvo", -1, ""}, {"grids1m.kvo", -1, ""},  {"soa.kvo", -1, ""},
    {"changes.kvo", -1, ""},  {"thedx.kvo", -1, ""},    {"wtarvix.kvo", -1, ""},
    {"wtarvixi.kvo", -1, ""}, {"wtarvixo.kvo", -1, ""}, {"udprn.kvo", -1, ""},
    {"", -1, ""}};
SourceFile *sourceFiles = tarvixSourceFiles;

static const char *const kTableNames[TVX_SOURCE_FILES] = {
    "tarvix.kvo",  "tarvixi.kvo", "tarvixo.kvo",  "tvxudprn.kvo", "grids1m.kvo",  "soa.kvo",
    "changes.kvo", "thedx.kvo",   "wtarvix.kvo",  "wtarvixi.kvo", "wtarvixo.kvo", "udprn.kvo"};

long long tvxNow(void) { return static_cast<long long>(std::time(nullptr)); }

const char *getFolder(void) { return TVXDir; }

static void boundedCopy(char *dst, size_t cap, const char *src) {
  size_t n = src ? std::strlen(src) : 0;
  if (n >= cap) n = cap - 1;
  if (n) std::memmove(dst, src, n);
  dst[n] = '\0';
}

int getSourceFileLocations(const char *folder) {
  sourceFiles = tarvixSourceFiles;
  // The marks of a listing belong to the folder listed: start afresh, so a
  // file that has since appeared (or gone) is seen as it is now.
  for (int i = 0; i < TVX_SOURCE_FILES; i++) {
    boundedCopy(tarvixSourceFiles[i].name, sizeof tarvixSourceFiles[i].name, kTableNames[i]);
    tarvixSourceFiles[i].present = -1;
    tarvixSourceFiles[i].folder[0] = '\0';
  }
  DIR *dir = opendir(folder && folder[0] ? folder : ".");
  if (!dir) return -1;
  while (struct dirent *e = readdir(dir)) {
    for (int i = 0; i < TVX_SOURCE_FILES; i++) {
      if (strcasecmp(e->d_name, kTableNames[i]) == 0 &&
          std::strlen(e->d_name) < sizeof tarvixSourceFiles[i].name) {
        boundedCopy(tarvixSourceFiles[i].name, sizeof tarvixSourceFiles[i].name, e->d_name);
        tarvixSourceFiles[i].present = 0;
        boundedCopy(tarvixSourceFiles[i].folder, sizeof tarvixSourceFiles[i].folder, folder);
      }
    }
  }
  closedir(dir);
  return 0;
}

void getName(char *out, const char *folder, const char *name) {
  if (name && name[0]) {
    boundedCopy(out, TVX_NAME_MAX + 1, name);
    return;
  }
  char tmp[TVX_PATH_MAX + 1];
  boundedCopy(tmp, sizeof tmp, folder ? folder : "");
  size_t n = std::strlen(tmp);
  if (n > 0 && tmp[n - 1] == '\\') tmp[--n] = '\0';
  const char *slash = std::strrchr(tmp, '\\');
  boundedCopy(out, TVX_NAME_MAX + 1, slash ? slash + 1 : tmp);
}

DatasetRecord *getNewBlankDataset(int isWelsh) {
  auto *d = static_cast<DatasetRecord *>(std::calloc(1, sizeof(DatasetRecord)));
  if (!d) return nullptr;
  if (!isWelsh) {
    d->next = gMem.datasets;
    gMem.datasets = d;
  }
  return d;
}

// Builds each present row's path and the role pointers from the listing in
// tarvixSourceFiles.  The empty folder is the working directory (the data
// directory when none was found): its paths are the bare file names, not
// "/name" at the root.
static void buildPaths(DatasetRecord *d) {
  for (int i = 0; i < TVX_SOURCE_FILES; i++) {
    d->paths[i][0] = '\0';
    if (tarvixSourceFiles[i].present != 0) continue;
    const char *f = tarvixSourceFiles[i].folder;
    size_t fl = std::strlen(f);
    const char *sep = (fl == 0 || f[fl - 1] == '/') ? "" : "/";
    size_t need = fl + std::strlen(sep) + std::strlen(tarvixSourceFiles[i].name);
    if (need > TVX_PATH_MAX) continue;  // a path that cannot be held is absent
    std::strcpy(d->paths[i], f);
    std::strcat(d->paths[i], sep);
    std::strcat(d->paths[i], tarvixSourceFiles[i].name);
  }
  auto has = [d](int row) { return d->paths[row][0] != '\0'; };
  d->mainPath = d->indexPath = d->trigramPath = d->soaPath = d->udprnPath = d->gridPath = nullptr;
  d->hasTrigram = d->hasUdprn = d->hasSoa = d->hasGrid = d->welshCapable = 0;
  if (d->isWelsh) {
    d->mainPath = d->paths[SRC_WELSH_MAIN];
    d->indexPath = d->paths[SRC_WELSH_INDEX];
    if (has(SRC_WELSH_TRIGRAM)) d->trigramPath = d->paths[SRC_WELSH_TRIGRAM];
  } else {
    d->mainPath = d->paths[SRC_MAIN];
    d->indexPath = d->paths[SRC_INDEX];
    if (has(SRC_TRIGRAM)) d->trigramPath = d->paths[SRC_TRIGRAM];
    d->welshCapable = has(SRC_WELSH_MAIN) && has(SRC_WELSH_INDEX);
  }
  d->hasTrigram = d->trigramPath != nullptr;
  if (has(SRC_TVXUDPRN))
    d->udprnPath = d->paths[SRC_TVXUDPRN];
  else if (has(SRC_UDPRN))
    d->udprnPath = d->paths[SRC_UDPRN];
  d->hasUdprn = d->udprnPath != nullptr;
  if (has(SRC_SOA)) d->soaPath = d->paths[SRC_SOA];
  d->hasSoa = d->soaPath != nullptr;
  if (has(SRC_GRID1M)) d->gridPath = d->paths[SRC_GRID1M];
  d->hasGrid = d->gridPath != nullptr;
}

DatasetRecord *initializeDataset(const char *folder, const char *name, int isWelsh) {
  if (getSourceFileLocations(folder) != 0) return nullptr;
  DatasetRecord *d = getNewBlankDataset(isWelsh);
  if (!d) return nullptr;
  boundedCopy(d->folder, sizeof d->folder, folder);
  boundedCopy(d->name, sizeof d->name, name);
  d->isWelsh = isWelsh ? 1 : 0;
  buildPaths(d);
  return d;
}

DatasetRecord *getDataset(const char *folder, const char *name) {
  for (DatasetRecord *d = gMem.datasets; d; d = d->next)
    if (strcasecmp(d->name, name) == 0) return d;
  DatasetRecord *d = initializeDataset(folder, name, 0);
  if (!d) return nullptr;
  if (d->welshCapable) {
    DatasetRecord *w = initializeDataset(folder, name, 1);
    // The second listing overwrote the table; the standard record keeps the
    // paths it built from the first.
    d->welsh = w;
  }
  if (!gMem.defaultDataset) {
    gMem.defaultDataset = d;
    d->isDefault = 1;
  }
  return d;
}

LookupContext *loadDatasetFDLocal(DatasetRecord *dataset, ThreadMemory *thread) {
  auto *ctx = static_cast<LookupContext *>(std::calloc(1, sizeof(LookupContext)));
  if (!ctx) return nullptr;
  ctx->thread = thread;
  ctx->dataset = dataset;
  ctx->index = &dataset->index;
  ctx->lastAddressNumber = -1;
  ctx->cachedSector = -1;
  ctx->requestedOffset = -1;
  ctx->decodedColumnsOffset = -1;
  ctx->parsedAddressBlock = -1;
  ctx->cachedSectorEntry = -1;
  ctx->search = static_cast<SearchState *>(std::calloc(1, sizeof(SearchState)));
  if (!ctx->search || initialize(ctx) != 0 || !tvxOpenContextModules(ctx)) {
    closeDataset(ctx);
    std::free(ctx);
    return nullptr;
  }
  return ctx;
}

static LookupContext *findContext(ThreadMemory *thread, const char *name) {
  for (LookupContext *c = thread->contexts; c; c = c->next)
    if (c->dataset && strcasecmp(c->dataset->name, name) == 0) return c;
  return nullptr;
}

long loadDatasetLocal(const char *folder, const char *name, ThreadMemory *thread) {
  if (!folder) {
    if (thread->current) return 0;
    folder = getFolder();
  }
  static char derived[TVX_NAME_MAX + 1];
  getName(derived, folder, name);
  DatasetRecord *d = getDataset(folder, derived);
  if (!d) return -4;
  if (LookupContext *c = findContext(thread, derived)) {
    thread->current = c;
    return 0;
  }
  d->refCount++;
  LookupContext *ctx = loadDatasetFDLocal(d, thread);
  if (!ctx) {
    // The failed set-up closed what it opened and gave the count back; a
    // standard dataset left without contexts is freed, so the next call
    // lists the folder afresh and sees files that have appeared since.
    return -4;
  }
  ctx->next = thread->contexts;
  thread->contexts = ctx;
  thread->current = ctx;
  // The Welsh twin is set up by the first call that asks for it
  // (switchToWelshData): most requests never do, and its index set-up costs
  // as much as the standard context's.
  return 0;
}

LookupContext *switchToWelshData(LookupContext *ctx) {
  if (!ctx) return ctx;
  DatasetRecord *d = ctx->dataset;
  if (!ctx->welsh && !ctx->welshTried && d && !d->isWelsh && d->welshCapable && d->welsh) {
    // Tried once: a companion that cannot be set up leaves the context
    // without a twin, and the Welsh bit then uses the standard data.
    ctx->welshTried = 1;
    d->welsh->refCount++;
    ctx->welsh = loadDatasetFDLocal(d->welsh, ctx->thread);
  }
  return ctx->welsh ? ctx->welsh : ctx;
}

void deleteFDmem(IndexDirectory *dir) {
  std::free(dir->sectorDir);
  std::free(dir->sectorIndex);
  std::free(dir->metaphoneDir);
  std::free(dir->stdCodeDir);
  std::free(dir->wordLetters);
  std::free(dir->censusText);
  std::free(dir->sectorGrid);
  dir->sectorDir = nullptr;
  dir->sectorIndex = nullptr;
  dir->metaphoneDir = nullptr;
  dir->stdCodeDir = nullptr;
  dir->wordLetters = nullptr;
  dir->censusText = nullptr;
  dir->sectorGrid = nullptr;
  dir->sectorGridCount = 0;
  dir->metaphoneDirCount = dir->stdCodeDirCount = 0;
  dir->wordLetterCount = 0;
  dir->loaded = 0;
}

void removedDatasetFromList(DatasetRecord *dataset) {
  for (DatasetRecord **p = &gMem.datasets; *p; p = &(*p)->next) {
    if (*p == dataset) {
      *p = dataset->next;
      dataset->next = nullptr;
      return;
    }
  }
}

static void freeDatasetRecord(DatasetRecord *d) {
  deleteFDmem(&d->index);
  std::free(d->soaOffsets);
  d->soaOffsets = nullptr;
  std::free(d);
}

void deleteGlobalDataset(DatasetRecord *dataset) {
  if (!dataset || dataset->refCount > 0) return;
  removedDatasetFromList(dataset);
  if (gMem.defaultDataset == dataset) gMem.defaultDataset = nullptr;
  // The Welsh companion belongs to this folder's record: it goes with it
  // once no context uses it, so a reload does not pile up companions.
  if (dataset->welsh && dataset->welsh->refCount <= 0) freeDatasetRecord(dataset->welsh);
  freeDatasetRecord(dataset);
}

void closeDataset(LookupContext *ctx) {
  if (!ctx) return;
  if (ctx->search) {
    std::free(ctx->search->candidateBitmap);
    std::free(ctx->search);
    ctx->search = nullptr;
  }
  tvxFreeSectorModules(ctx);
  // Slots may have been opened by a set-up that failed half-way: close them
  // whatever the open flag says, so nothing leaks on a retry.
  tvxCloseContextModules(ctx);
  static const int order[] = {SLOT_INDEX, SLOT_MAIN, SLOT_TRIGRAM, SLOT_SOA, SLOT_UDPRN};
  for (int s : order) fileClose(s, 0, ctx);
  std::free(ctx->sectorBitmap);
  ctx->sectorBitmap = nullptr;
  ctx->open = 0;
  DatasetRecord *d = ctx->dataset;
  if (!d) return;
  d->refCount--;
  if (!d->isWelsh && d->refCount <= 0) {
    deleteGlobalDataset(d);
    ctx->dataset = nullptr;
  }
}

static void closeAndFree(LookupContext *ctx) {
  if (!ctx) return;
  if (ctx->welsh) {
    closeDataset(ctx->welsh);
    std::free(ctx->welsh);
    ctx->welsh = nullptr;
  }
  closeDataset(ctx);
  std::free(ctx);
}

void closeDatasets(ThreadMemory *thread) {
  if (!thread) return;
  LookupContext *c = thread->contexts;
  while (c) {
    LookupContext *next = c->next;
    closeAndFree(c);
    c = next;
  }
  thread->contexts = nullptr;
  thread->current = nullptr;
}

void deleteDataset(DatasetRecord *dataset, ThreadMemory *thread) {
  LookupContext **link = &thread->contexts;
  while (*link && (*link)->dataset != dataset) link = &(*link)->next;
  LookupContext *victim = *link;
  if (!victim) return;
  if (thread->current == victim) {
    thread->current = nullptr;
    for (LookupContext *c = thread->contexts; c; c = c->next)
      if (c != victim && c->dataset && c->dataset == gMem.defaultDataset) thread->current = c;
  }
  *link = victim->next;
  closeAndFree(victim);
}

int unloadUnusedDataset(LookupContext *ctx) {
  if (!ctx || !ctx->thread) return 0;
  long long now = tvxNow();
  for (LookupContext *c = ctx->thread->contexts; c; c = c->next) {
    DatasetRecord *d = c->dataset;
    if (!d || d->isWelsh || d->isDefault) continue;
    if (now - d->lastUsed > TVX_IDLE_SECONDS) {
      deleteDataset(d, ctx->thread);
      return 1;
    }
  }
  return 0;
}

long unloadUnusedDatasets(LookupContext *ctx) {
  while (unloadUnusedDataset(ctx)) {
  }
  return 0;
}

long _getCurrentDataset(char *out, LookupContext *ctx) {
  if (!out) return 0;
  // The caller's buffer holds a name field of 31 characters and its
  // terminator; longer names are cut there rather than spilled.
  boundedCopy(out, TVX_CURRENT_DATASET_OUT, "No current dataset");
  ThreadMemory *t = ctx ? ctx->thread : tMem;
  if (t && t->current && t->current->dataset)
    boundedCopy(out, TVX_CURRENT_DATASET_OUT, t->current->dataset->name);
  return 0;
}

int tvxHasCurrentDataset(void) { return tMem && tMem->current ? 1 : 0; }

long switchToDefaultDataset(LookupContext *ctx) {
  ThreadMemory *t = ctx ? ctx->thread : tMem;
  if (!t || !gMem.defaultDataset) return -4;
  if (t->current && t->current->dataset == gMem.defaultDataset) return 0;
  DatasetRecord *d = gMem.defaultDataset;
  return loadDatasetLocal(d->folder, d->name, t) == 0 ? 0 : -4;
}

}  // extern "C"
