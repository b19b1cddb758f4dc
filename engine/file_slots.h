// Numbered file slots of a lookup context and little-endian number access.
// A slot keeps the path it was opened from; every operation but close,
// is-open and eof reopens a closed slot by itself.  Failures are noted in
// the context's error record with the caller's location code.
#ifndef TVX_FILE_SLOTS_H
#define TVX_FILE_SLOTS_H

#include <stdint.h>

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { TVX_SLOT_BUFFER = 16384, TVX_MAX_READ = 262144, TVX_LOC_SETVBUF = 32, TVX_READ_AHEAD_MAX = 262144 };

int fileOpen(const char *path, int slot, int loc, LookupContext *ctx);
int fileRead(int slot, void *buf, long n, int loc, LookupContext *ctx);
uint32_t fileReadLittleEndianLong(int slot, int loc, LookupContext *ctx);
uint16_t fileReadLittleEndianShort(int slot, int loc, LookupContext *ctx);
int fileGets(int slot, char *buf, int size, int loc, LookupContext *ctx);
int fileSeek(int slot, long offset, int whence, int loc, LookupContext *ctx);
long fileTell(int slot, int loc, LookupContext *ctx);
int fileClose(int slot, int loc, LookupContext *ctx);
int fileIsOpen(int slot, int ignored, LookupContext *ctx);
int fileEof(int slot, int ignored, LookupContext *ctx);
void fileError(int slot, int loc, LookupContext *ctx);
// Fills the slot's window with the `length` bytes at `offset` (at most
// TVX_READ_AHEAD_MAX) in one read, for a stretch the caller is about to read
// piece by piece: 1 done; 0 nothing done (the reads then fetch their bytes
// as usual, and meet any error themselves).  Notes no error.
int fileReadAhead(int slot, long offset, long length, LookupContext *ctx);
// Size of the file behind a slot (reopening it when closed); -1 on failure.
long fileSize(int slot, int loc, LookupContext *ctx);

// The data file that the engine last found damaged (cut short, or its own
// tables pointing outside it) while setting up a dataset or reading the
// changes file: its path as opened, "" for none.  One note for the
// process, which the front end reads after an "Error Opening Files" answer
// to say which file was at fault.  fileNoteDamaged notes the file behind
// a slot and puts the fault in the context's error record; a new set-up
// clears the note.
void fileNoteDamaged(int slot, int loc, LookupContext *ctx);
void noteDamagedFile(const char *path);
void clearDamagedFile(void);
const char *damagedFile(void);

// Notes `value` as error number and `loc` as location in the error record.
void miscError(int loc, int value, LookupContext *ctx);

int isBigEndian(void);
void correctEndianShort(void *p);
void correctEndianLong(void *p);
// The byte swaps that the two above apply on a big-endian host.
void tvxSwapShort(void *p);
void tvxSwapLong(void *p);
// Decoding of little-endian numbers held in memory.
uint16_t readLE16(const unsigned char *p);
uint32_t readLE32(const unsigned char *p);

extern uint32_t ValueTable[256];
uint32_t crc32calc(const unsigned char *data, uint32_t len, uint32_t crc);
uint32_t crc32finalize(uint32_t crc);

#ifdef __cplusplus
}
#endif

#endif
