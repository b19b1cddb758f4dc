// The process record, the thread record and the common entry step that
// every call of the interface runs first.
#ifndef TVX_ENTRY_STEP_H
#define TVX_ENTRY_STEP_H

#include <stdint.h>

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

// Runs the entry step: creates the records on the first call, makes the
// dataset of TVXDir current when none is, stamps its last-used time (when
// `stamp`), takes the Welsh and reset bits out of *flags and hands out the
// context (the Welsh twin for a Welsh call).  0 or a negative result code.
long entryPointInit(uint32_t *flags, int stamp, LookupContext **out);

long getThreadMemory(ThreadMemory **out);
long allocateThreadMemory(ThreadMemory **out);
long initGmem(void);
long redoStartup(int a, int b);
long getInfo(void);
long doStartup(void);
long doStart(char *defs, int n);
long doCloseDown(void);
long Close(ThreadMemory *thread);
long deleteGmem(void);
long doClosedown(void);
long allocMem(void);
long getFlagValue(void);

// Debug hooks: empty, called only while gMem.debug is on.
void debugGetPostcode(char *locrec, long n, LookupContext *ctx);
void debugGetPostcodeReturn(char *locrec, long result);
void debugGetAddress(long n);
void debugGetAddressReturn(char *addrrec, long result);
void debugGetAliasLocality(long n, LookupContext *ctx);
void debugGetAliasLocalityReturn(char *out, long result);
void debugGetAliasData(long which, long n, LookupContext *ctx);
void debugGetAliasDataReturn(char *out, long result);
void debugGetMatch(long v, LookupContext *ctx);
void debugGetMatchReturn(char *locrec, long result);
void debugInitiateSearch(char *rec, long flags);
void debugInitiateSearchReturn(long result);
void debugLookupUdprnReturn(long result, const char *udprn, char *locrec, char *addrrec,
                            LookupContext *ctx);
void debugGetChange(void);
void debugGetChangeReturn(void);
void debugLookupGrid1m(void);
void debugLookupUdprn(void);
void debugGetDXRecord(void);
void debugGetDXRecordReturn(void);
void debugSearchDXRecordsReturn(void);
void debugStartup(void);
void debugStart(void);

#ifdef __cplusplus
}
#endif

#endif
