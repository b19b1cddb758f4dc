// UDPRN lookup: the UDPRN file of a dataset ("tvxudprn.kvo", or
// "udprn.kvo"; file slot 4), the udprn field of address records, and the
// body of LookupUdprn.  The file's layout is drawn in udprn_lookup.cc.
#ifndef TVX_UDPRN_LOOKUP_H
#define TVX_UDPRN_LOOKUP_H

#include <stdint.h>

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  TVX_UDPRN_HEADER = 24,             // bytes of the file header
  TVX_UDPRN_DIRECTORY_ENTRY = 6,     // {u16 high part, u32 chain offset}
  TVX_UDPRN_CHAIN_ENTRY = 4,         // {i16 high part, u16 sector number}
  TVX_UDPRN_TEXT_DIGITS = 8,         // digits of a UDPRN text
  TVX_UDPRN_MAX = 99999999
};

typedef struct UdprnDirectoryEntry {
  uint16_t high;                     // UDPRN >> 16
  uint32_t offset;                   // first chain entry, within the chain area
} UdprnDirectoryEntry;

// The UDPRN file of one lookup context: the header values, the sector
// offset table and the directory, read when the context is set up.
// Allocated by initUdprnFile, freed by closeUdprnFile.
typedef struct UdprnRecord {
  uint32_t offsetTableBytes;         // T
  uint32_t listBytes;                // L
  uint32_t directoryBytes;           // D
  uint32_t unused1;
  uint16_t unused2[4];
  uint32_t *offsets;                 // T / 4 entries: list offsets within the list area
  uint32_t offsetCount;
  UdprnDirectoryEntry *directory;    // D / 6 entries
  uint32_t directoryCount;
  long fileSize;
} UdprnRecord;

// Reads the UDPRN file's header, offset table and directory into a new
// record in *file: 1 loaded; 0 when the dataset has no UDPRN file or the
// file is too short or malformed for them (slot 4 is then closed and
// *file left none, so the dataset works without UDPRNs).
int initUdprnFile(UdprnRecord **file, LookupContext *ctx);
// Closes slot 4 and frees the record in *file (left none).
void closeUdprnFile(UdprnRecord **file, LookupContext *ctx);
// Loads the UDPRN list of the decoded sector into it: 1, or 0 when slot 4
// is not open, there is no UDPRN record, or the list cannot be read or is
// malformed.
int loadUdprnData(LookupContext *ctx);
// Writes the udprn field of the context's address buffer for the 0-based
// address ordinal within the decoded sector: 1 written ("%08ld"), 0 left
// blank (no list, ordinal beyond it, an address without UDPRN, or a value
// of more than 8 digits).
int getUdprn(long ordinal, LookupContext *ctx);
// Finds `udprn`: 0 with its sector number and its 0-based position in that
// sector's list (the sector is then decoded and current); -2 not found;
// -5 not found in the chained sectors that could be read, and one of them
// or its UDPRN list could not be, or the chain itself cannot be read.
long _lookupUdprn(UdprnRecord *file, int *sector, int *index, long udprn, LookupContext *ctx);
// The lookup in a given context; `text` starts with 8 or more digits,
// read as one value whatever follows them ("002101718" finds 02101718; a
// value of more than 8 digits finds nothing), or is 1 to 7 digits read as
// their value ("5012345" finds 05012345).  Any other text finds nothing.
// Record number x 256 + address number, or -2.
long _doLookupUdprn(char *locrec, char *addrrec, const char *text, LookupContext *ctx);
// Body of LookupUdprn: `text` as for _doLookupUdprn, optionally behind a
// 'W' or 'w' that asks for the Welsh-language data.
long doLookupUdprn(char *locrec, char *addrrec, const char *text);

#ifdef __cplusplus
}
#endif

#endif
