// Datasets (the data files of one folder) and lookup contexts: discovery of
// the files by a case-blind listing, the process-wide dataset list with the
// Welsh-language companions, reference counts, the default dataset, idle
// unloading and closing.
#ifndef TVX_DATASETS_H
#define TVX_DATASETS_H

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { TVX_IDLE_SECONDS = 60, TVX_CURRENT_DATASET_OUT = 32 };

const char *getFolder(void);
int getSourceFileLocations(const char *folder);
void getName(char *out, const char *folder, const char *name);
DatasetRecord *getNewBlankDataset(int isWelsh);
DatasetRecord *initializeDataset(const char *folder, const char *name, int isWelsh);
DatasetRecord *getDataset(const char *folder, const char *name);
LookupContext *loadDatasetFDLocal(DatasetRecord *dataset, ThreadMemory *thread);
long loadDatasetLocal(const char *folder, const char *name, ThreadMemory *thread);
// The Welsh twin of `ctx`, set up on the first call that asks for it (once:
// a twin that cannot be set up is not tried again), or `ctx` itself when
// there is none.
LookupContext *switchToWelshData(LookupContext *ctx);
void closeDataset(LookupContext *ctx);
void closeDatasets(ThreadMemory *thread);
void deleteDataset(DatasetRecord *dataset, ThreadMemory *thread);
void deleteGlobalDataset(DatasetRecord *dataset);
void removedDatasetFromList(DatasetRecord *dataset);
void deleteFDmem(IndexDirectory *dir);
int unloadUnusedDataset(LookupContext *ctx);
// 1 when the thread record has a current lookup context, that is once a
// call has opened a dataset (its files stay open until CloseDown); 0 before
// the first call and while every call so far failed to set one up.  Creates
// nothing.  A host that fills TVXDir asks this before changing it: once a
// dataset is current the engine keeps reading that folder's files, whatever
// TVXDir names later.
int tvxHasCurrentDataset(void);

// Current time in seconds, the clock of last-used stamps.
long long tvxNow(void);

#ifdef __cplusplus
}
#endif

#endif
