// The engine's call interface.  Every name here has C linkage; callers own
// all buffers.  Results: zero or positive is success; -1 invalid postcode,
// -2 not found, -3 number out of range or nothing current, -4 dataset
// unavailable, -5 read error, -6 search exhausted, -7 no thread record.
#ifndef TARVIX_H
#define TARVIX_H

#ifdef __cplusplus
extern "C" {
#endif

struct LookupContext;

// Flag bits of the numeric argument (the low 32 bits are used).
enum {
  TVX_FLAG_WELSH = 0x10000000,
  TVX_FLAG_RESET = 0x02000000,
  TVX_FLAG_ALTGRID = 0x01000000
};

long InitiateSearch(char *rec, unsigned long flags);
long GetPostcode(char *locrec, unsigned long n);
long GetMatch(char *locrec, unsigned long v);
long GetAddress(char *addrrec, unsigned long n);
long LookupUdprn(char *locrec, char *addrrec, const char *udprn);
long GetAliasData(char *out, long which, unsigned long n);
long GetAliasLocality(char *out, unsigned long n);
long LookupGrid1m(char *rec);
long Startup(void);
long Start(char *defs, int n);
long CloseDown(void);
long WhatIs(const char *text);
// pc: up to 8 characters, rewritten in normal form on results 1 and -2.
long GetChange(char *pc, char *out);
long GetChangedPostcode(char *pc, char *out, const char *folder);

// Dataset control calls.
long _getCurrentDataset(char *out, struct LookupContext *ctx);
long switchToDefaultDataset(struct LookupContext *ctx);
long loadDatasetFolder(const char *folder, const char *name, int makeDefault, int skipCheck);
long unloadUnusedDatasets(struct LookupContext *ctx);

// Text helpers used by callers outside the engine.
char *Trim(char *s);
char *ToUpper(char *s);

// The data directory: defined and filled by each program (or library) that
// links the engine; the engine only reads it.  It ends with '/' or is empty.
extern char TVXDir[];

// The record definitions handed out by Start (1280 characters + NUL).
extern const char recorddefs[];

#ifdef __cplusplus
}
#endif

#endif
