// The engine's working state: the process record (gMem), the thread record
// (tMem), one DatasetRecord per data folder and language, its loaded index
// directory, and one LookupContext per thread and dataset.  Module state that
// only one module reads (decoded sector, search state, grid file, UDPRN
// directory, alias lists) hangs off the context as a pointer to that
// module's own type.
#ifndef TVX_LOOKUP_CONTEXT_H
#define TVX_LOOKUP_CONTEXT_H

#include <stdint.h>
#include <stdio.h>

#include "records.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  TVX_PATH_MAX = 4095,
  TVX_SOURCE_FILES = 12,
  TVX_FILE_SLOTS = 12,
  TVX_NAME_MAX = 4095,
  TVX_TRIGRAM_CLASSES = 10
};

// Rows of the data-file table.
enum SourceFileRow {
  SRC_MAIN = 0,
  SRC_INDEX = 1,
  SRC_TRIGRAM = 2,
  SRC_TVXUDPRN = 3,
  SRC_GRID1M = 4,
  SRC_SOA = 5,
  SRC_CHANGES = 6,
  SRC_DX = 7,
  SRC_WELSH_MAIN = 8,
  SRC_WELSH_INDEX = 9,
  SRC_WELSH_TRIGRAM = 10,
  SRC_UDPRN = 11
};

// File slots of a context.
enum FileSlot {
  SLOT_MAIN = 0,
  SLOT_INDEX = 1,
  SLOT_TRIGRAM = 2,
  SLOT_UDPRN = 4,
  SLOT_SOA = 5
};

typedef struct SourceFile {
  char name[32];               // file name, as spelled by the last listing
  int present;                 // -1 until a listing finds it, then 0
  char folder[TVX_PATH_MAX + 1];
} SourceFile;

extern SourceFile tarvixSourceFiles[TVX_SOURCE_FILES + 1];
extern SourceFile *sourceFiles;

typedef struct SectorIndexDirEntry {
  char key[2];
  uint32_t offset;
} SectorIndexDirEntry;

typedef struct SectorIndexEntry {
  char key[6];                 // sector key
  uint32_t offset;             // block offset in the main data file
} SectorIndexEntry;

typedef struct MetaphoneDirEntry {
  char key[3];
  uint32_t offset;
} MetaphoneDirEntry;

typedef struct StdCodeDirEntry {
  uint32_t code;
  uint32_t offset;
} StdCodeDirEntry;

typedef struct WordLetterEntry {
  char letter;
  uint32_t offset;
} WordLetterEntry;

typedef struct SectorGridEntry {
  uint32_t easting;
  uint32_t northing;
  uint32_t radius;
} SectorGridEntry;

typedef struct IndexDirectory {
  int loaded;
  unsigned char trailerHead[2];
  uint32_t trailerU1, trailerU2;
  unsigned char trailerPad[8];
  unsigned char flags;         // bit 0: every sector block carries block E
  unsigned char trailerRest[15];
  uint32_t gridTableLength;    // X0
  uint32_t censusTextLength;   // X1
  uint32_t sectionLength[11];  // S0..S10
  uint32_t censusTextOffset;
  uint32_t sectionOffset[11];
  uint16_t sectorDirCount;     // S3 / 6
  uint16_t sectorCount;        // S2 / 10 - 1
  SectorIndexDirEntry *sectorDir;
  char *censusText;            // X1 characters and a terminator
  SectorIndexEntry *sectorIndex;
  MetaphoneDirEntry *metaphoneDir;
  int64_t metaphoneDirCount;
  StdCodeDirEntry *stdCodeDir;
  int64_t stdCodeDirCount;
  WordLetterEntry *wordLetters;
  uint32_t wordLetterCount;
  SectorGridEntry *sectorGrid;
  uint32_t sectorGridCount;
  uint32_t lastBlockOffset;    // the largest block offset of the sector index
} IndexDirectory;

typedef struct DatasetRecord {
  char paths[TVX_SOURCE_FILES][TVX_PATH_MAX + 1];
  struct DatasetRecord *next;
  struct DatasetRecord *welsh;
  char name[TVX_NAME_MAX + 1];
  char folder[TVX_PATH_MAX + 1];
  IndexDirectory index;
  int64_t refCount;
  int64_t lastUsed;
  int isDefault;
  int hasSoa, hasUdprn, hasGrid, soaTableLoaded, hasTrigram, welshCapable, isWelsh;
  const char *mainPath, *indexPath, *trigramPath, *soaPath, *udprnPath, *gridPath;
  uint32_t soaDataStart;
  uint32_t *soaOffsets;        // one per sector
  uint32_t soaOffsetCount;
} DatasetRecord;

typedef struct FileSlotState {
  FILE *fp;                    // the open stream; its bytes are read by
                               // position through the window below
  char *buffer;                // the stream's 16384-byte buffer
  long windowStart;            // file offset of buffer[0]
  long windowLength;           // bytes of the file held in the buffer
  long windowSize;             // bytes a refill reads (at most the buffer)
  long bufferSize;             // bytes of the buffer (a read-ahead grows it)
  long position;               // the stream's position
  long refills;                // window refills since the stream opened
  int atEnd;                   // a read has met the end of the file
  int holdTried;               // the whole file was looked at for holding
  int held;                    // the window holds the whole file
  char path[TVX_PATH_MAX + 1];
} FileSlotState;

typedef struct ErrorRecord {
  uint32_t flag;
  uint32_t errnum;
  uint32_t location;
  uint32_t slot;
  char text[41];
} ErrorRecord;

typedef struct TrigramClass {
  uint32_t itemCount;
  uint32_t trigramTablePos;
  uint32_t itemTablePos;
  uint32_t dataPos;
  uint16_t itemTableSize;      // n * 4 + 8
  uint16_t trigramTableSize;   // 35156
} TrigramClass;

struct ThreadMemory;
struct SectorData;
struct SearchState;
struct GridRecord;
struct UdprnRecord;
struct AliasLists;

typedef struct AddressEntry {
  uint8_t mailcode;
  uint16_t number;
  uint16_t households;
  uint16_t censusNumber;
} AddressEntry;

enum { TVX_ADDRESS_TABLE = 256, TVX_FREETEXT_SLOTS = 24 };

typedef struct LookupContext {
  struct LookupContext *next;
  struct ThreadMemory *thread;
  DatasetRecord *dataset;
  struct LookupContext *welsh;  // set up on the first Welsh-language call
  int welshTried;               // that set-up has been tried
  char freeTextFields[TVX_FREETEXT_SLOTS][128];
  uint16_t freeTextFieldCount;
  IndexDirectory *index;
  struct SearchState *search;
  FileSlotState slots[TVX_FILE_SLOTS];
  uint16_t lastLocationLength;
  struct GridRecord *grid;
  int irishGridOrigin;
  char *currentLocation;       // the location buffer when a record is current
  char *currentAddress;
  char locationBuffer[1465];
  char addressBuffer[722];
  VliData vli;
  char sectorKey[6];           // current sector index record
  uint32_t sectorOffset;
  int searchMode;
  int rawValues;
  int64_t lastAddressNumber;   // -1 = none
  int aliasLocalitySwitch;
  const char *unitsEnd;
  int64_t decodedColumnsOffset;
  const char *listsEnd;
  int extraInfoRead;
  int64_t cachedSector;        // -1 = none
  int64_t requestedOffset;
  int lauaFromData;
  int matchMode;
  int16_t currentSectorNumber;
  int16_t pending;             // text stream: empty values still owed
  uint32_t blockLength;
  const char *streamPos;       // text stream read position
  uint16_t row[19];            // current row and its list indexes
  uint64_t addressRange[4];
  uint32_t blockLengthC, blockLengthE;
  int64_t parsedAddressBlock;  // -1 = none
  AddressEntry addressTable[TVX_ADDRESS_TABLE];
  struct SectorData *sector;
  struct UdprnRecord *udprn;
  int altGrid;
  int hasSixthDigits;
  int sixthDigitsInUse;
  int aliasesUnpacked;
  struct AliasLists *aliases;
  int64_t cachedSectorEntry;   // -1 = none
  char searchRecord[546];
  int64_t distanceFilter[3];
  uint32_t bitmapSize;
  unsigned char *sectorBitmap;
  unsigned char groupMask[50];
  ErrorRecord error;
  int open;
  char mainAlphabet[64];
  int64_t mainDataEnd;         // where the main file's alphabet begins; 0: not known
  char soaAlphabet[64];
  uint32_t trigramClassCount;
  TrigramClass trigramClasses[TVX_TRIGRAM_CLASSES];
  int64_t indexDataPos;
} LookupContext;

typedef struct GlobalMemory {
  DatasetRecord *datasets;
  DatasetRecord *defaultDataset;
  int initialised;
  int debug;
  char startTime[32];
} GlobalMemory;

typedef struct ThreadMemory {
  LookupContext *current;
  LookupContext *contexts;
} ThreadMemory;

extern GlobalMemory gMem;
extern ThreadMemory *tMem;

#ifdef __cplusplus
}
#endif

#endif
