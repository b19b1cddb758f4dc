// Context set-up: opens the dataset's files in their slots, reads the two
// alphabets, loads the index directory once per dataset and reads the
// trigram class directory.  Every length and offset taken from a file is
// checked against the file's size before it is used: a corrupt or short file
// fails the set-up (the caller answers -4), it never overruns.  A file whose
// own tables show it cut short (an interrupted copy, a full disk) is noted
// as damaged (fileNoteDamaged) for the line that names it.
//
// The main data file and the census-area file end the same way:
//     sector blocks, back to back | alphabet: the last 64 bytes
// so the block that lies furthest into the file ends at or before the
// alphabet.  In a file cut short it does not: the bytes read as the
// alphabet are the end of that block (or of the blocks before it).
#include "index_directory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "file_slots.h"
#include "search_state.h"
#include "datasets.h"

namespace {

// Location codes of this module's file operations.
enum {
  LOC_OPEN_MAIN = 1, LOC_OPEN_INDEX, LOC_OPEN_TRIGRAM, LOC_OPEN_SOA, LOC_OPEN_UDPRN,
  LOC_ALPHABET = 10, LOC_SOA_ALPHABET, LOC_MAIN_LAST_BLOCK, LOC_TRAILER = 20, LOC_SECTOR_DIR, LOC_SECTOR_INDEX,
  LOC_METAPHONE, LOC_STDCODE_DIR, LOC_WORD_LETTERS, LOC_CENSUS, LOC_GRID_TABLE,
  LOC_SOA_TABLE = 30, LOC_SOA_LAST_BLOCK, LOC_TRIGRAM = 40
};

// Bytes read from a file: grows without clearing, since every byte is
// read over before it is used.
class Bytes {
 public:
  bool resize(size_t n) {
    if (n > capacity_) {
      bytes_.reset(new (std::nothrow) unsigned char[n]);
      capacity_ = bytes_ ? n : 0;
      if (!bytes_) return false;
    }
    return true;
  }
  unsigned char *data() { return bytes_.get(); }
  unsigned char &operator[](size_t i) { return bytes_[i]; }

 private:
  std::unique_ptr<unsigned char[]> bytes_;
  size_t capacity_ = 0;
};

// Reads n bytes at pos of a slot into out, in pieces the slot accepts.
bool readInto(int slot, uint64_t pos, uint64_t n, void *out, int loc, LookupContext *ctx) {
  if (pos > 0x7fffffffu || n > 0x7fffffffu) return false;
  if (!fileSeek(slot, static_cast<long>(pos), 0, loc, ctx)) return false;
  auto *bytes = static_cast<unsigned char *>(out);
  uint64_t done = 0;
  while (done < n) {
    uint64_t piece = n - done < uint64_t(TVX_MAX_READ) ? n - done : uint64_t(TVX_MAX_READ);
    if (!fileRead(slot, bytes + done, static_cast<long>(piece), loc, ctx)) return false;
    done += piece;
  }
  return true;
}

bool readAt(int slot, uint64_t pos, uint64_t n, Bytes &out, int loc, LookupContext *ctx) {
  if (n > 0x7fffffffu || !out.resize(static_cast<size_t>(n))) return false;
  return readInto(slot, pos, n, out.data(), loc, ctx);
}

// The last 64 bytes of a file of `size` bytes (-1: its size could not be
// had) into alphabet.
bool readAlphabet(int slot, char *alphabet, long size, int loc, LookupContext *ctx) {
  if (size < 0) return false;
  if (size < TVX_ALPHABET_SIZE) {
    fileNoteDamaged(slot, loc, ctx);
    return false;
  }
  const long at = size - TVX_ALPHABET_SIZE;
  Bytes bytes;
  if (!readAt(slot, static_cast<uint64_t>(at), TVX_ALPHABET_SIZE, bytes, loc, ctx))
    return false;
  std::memcpy(alphabet, bytes.data(), TVX_ALPHABET_SIZE);
  return true;
}

// Fetches the stretch from `from` to the end of the file (its last blocks
// and its alphabet) into the slot's window in one read, when it fits one:
// the set-up's reads there then cost no more system calls.
void readAheadToEnd(int slot, uint64_t from, long size, LookupContext *ctx) {
  if (size > 0 && from < static_cast<uint64_t>(size) &&
      static_cast<uint64_t>(size) - from <= static_cast<uint64_t>(TVX_READ_AHEAD_MAX))
    fileReadAhead(slot, static_cast<long>(from), static_cast<long>(static_cast<uint64_t>(size) - from), ctx);
}

// Where the `blocks` packed blocks that start at `pos` end, walked by their
// u32 length words; the walk stops once it passes `end`.  -1 when a length
// word cannot be read.
int64_t blocksEnd(int slot, uint64_t pos, int blocks, uint64_t end, int loc, LookupContext *ctx) {
  for (int b = 0; b < blocks && pos <= end; b++) {
    unsigned char word[4];
    if (pos + 4 > end) return static_cast<int64_t>(pos + 4);
    if (!readInto(slot, pos, 4, word, loc, ctx)) return -1;
    pos += 4ull + readLE32(word);
  }
  return static_cast<int64_t>(pos);
}

// The last sector's blocks of the main data file (A to D, and E when the
// index says every sector has one) must end at or before the alphabet,
// which begins at dataEnd.  A file cut short fails: it is noted damaged.
bool mainBlocksFit(LookupContext *ctx, int64_t dataEnd) {
  const IndexDirectory *dir = ctx->index;
  if (dir->sectorCount == 0) return true;
  const int blocks = (dir->flags & 1) ? 5 : 4;
  const int64_t end = blocksEnd(SLOT_MAIN, dir->lastBlockOffset, blocks, static_cast<uint64_t>(dataEnd),
                                LOC_MAIN_LAST_BLOCK, ctx);
  if (end < 0) return false;
  if (end > dataEnd) {
    fileNoteDamaged(SLOT_MAIN, LOC_MAIN_LAST_BLOCK, ctx);
    return false;
  }
  return true;
}

template <typename T>
T *allocArray(uint64_t count) {
  return static_cast<T *>(std::calloc(count ? count : 1, sizeof(T)));
}

bool loadSoaTable(LookupContext *ctx, DatasetRecord *d, uint16_t sectors) {
  long size = fileSize(SLOT_SOA, LOC_SOA_TABLE, ctx);
  if (size < 0) return false;
  uint64_t need = TVX_SOA_HEADER_SIZE + 4ull * sectors;
  // The table lies between the header and the blocks, which end before the
  // file's 64-byte alphabet.
  const uint64_t dataEnd = static_cast<uint64_t>(size) - TVX_ALPHABET_SIZE;
  if (static_cast<uint64_t>(size) < need + TVX_ALPHABET_SIZE) {
    fileNoteDamaged(SLOT_SOA, LOC_SOA_TABLE, ctx);
    return false;
  }
  // The little-endian offsets are read straight into the table.
  auto *table = static_cast<uint32_t *>(std::malloc(4u * (sectors ? sectors : 1u)));
  if (!table) return false;
  if (!readInto(SLOT_SOA, TVX_SOA_HEADER_SIZE, 4ull * sectors, table, LOC_SOA_TABLE, ctx)) {
    std::free(table);
    return false;
  }
  if (isBigEndian())
    for (uint16_t i = 0; i < sectors; i++) tvxSwapLong(&table[i]);
  // The block with the largest offset lies furthest into the file.
  uint32_t last = 0;
  for (uint16_t i = 0; i < sectors; i++)
    if (table[i] > last) last = table[i];
  readAheadToEnd(SLOT_SOA, need + last, size, ctx);
  const int64_t end = sectors ? blocksEnd(SLOT_SOA, need + last, 1, dataEnd, LOC_SOA_LAST_BLOCK, ctx)
                              : static_cast<int64_t>(need);
  if (end < 0 || static_cast<uint64_t>(end) > dataEnd) {
    if (end >= 0) fileNoteDamaged(SLOT_SOA, LOC_SOA_LAST_BLOCK, ctx);
    std::free(table);
    return false;
  }
  std::free(d->soaOffsets);
  d->soaOffsets = table;
  d->soaOffsetCount = sectors;
  d->soaDataStart = static_cast<uint32_t>(need);
  d->soaTableLoaded = 1;
  return true;
}

}  // namespace

extern "C" {

int initIndex(LookupContext *ctx) {
  DatasetRecord *d = ctx->dataset;
  IndexDirectory *dir = &d->index;
  if (dir->loaded) return 1;

  long size = fileSize(SLOT_INDEX, LOC_TRAILER, ctx);
  if (size < 0) return 0;
  // The index file's trailer and the tables it gives the lengths of, read
  // as they stand, do not fit together: the file is damaged.
  auto damaged = [ctx]() {
    fileNoteDamaged(SLOT_INDEX, LOC_TRAILER, ctx);
    return 0;
  };
  if (size < TVX_TRAILER_SIZE) return damaged();
  Bytes t;
  if (!readAt(SLOT_INDEX, static_cast<uint64_t>(size - TVX_TRAILER_SIZE), TVX_TRAILER_SIZE, t,
              LOC_TRAILER, ctx))
    return 0;
  IndexDirectory fresh;
  std::memset(&fresh, 0, sizeof fresh);
  std::memcpy(fresh.trailerHead, &t[0], 2);
  fresh.trailerU1 = readLE32(&t[2]);
  fresh.trailerU2 = readLE32(&t[6]);
  std::memcpy(fresh.trailerPad, &t[10], 8);
  fresh.flags = t[18];
  std::memcpy(fresh.trailerRest, &t[19], 15);
  fresh.gridTableLength = readLE32(&t[34]);
  fresh.censusTextLength = readLE32(&t[38]);
  uint64_t offset = 0;
  for (int i = 0; i < 11; i++) {
    fresh.sectionLength[i] = readLE32(&t[42 + 4 * i]);
    fresh.sectionOffset[i] = static_cast<uint32_t>(offset);
    offset += fresh.sectionLength[i];
  }
  // Every section, the census text and the grid table must lie before the
  // trailer.
  uint64_t body = static_cast<uint64_t>(size) - TVX_TRAILER_SIZE;
  if (offset + fresh.censusTextLength + fresh.gridTableLength > body) return damaged();
  fresh.censusTextOffset = static_cast<uint32_t>(offset);

  const uint32_t s1 = fresh.sectionLength[1], s2 = fresh.sectionLength[2],
                 s3 = fresh.sectionLength[3], s6 = fresh.sectionLength[6],
                 s10 = fresh.sectionLength[10];
  // A sector index needs its spare record, and its directory an entry.
  if (s2 < 10 || s3 < 6) return damaged();
  uint64_t sectors = s2 / 10 - 1;
  if (sectors > TVX_MAX_SECTORS - 1) return damaged();
  fresh.sectorCount = static_cast<uint16_t>(sectors);
  if (s3 / 6 > 0xffff) return damaged();
  fresh.sectorDirCount = static_cast<uint16_t>(s3 / 6);

  Bytes b;
  IndexDirectory &f = fresh;
  auto fail = [&f]() {
    deleteFDmem(&f);
    return 0;
  };
  if (!readAt(SLOT_INDEX, f.sectionOffset[3], 6ull * f.sectorDirCount, b, LOC_SECTOR_DIR, ctx))
    return fail();
  f.sectorDir = allocArray<SectorIndexDirEntry>(f.sectorDirCount);
  if (!f.sectorDir) return fail();
  for (uint32_t i = 0; i < f.sectorDirCount; i++) {
    std::memcpy(f.sectorDir[i].key, &b[6 * i], 2);
    f.sectorDir[i].offset = readLE32(&b[6 * i + 2]);
  }

  uint64_t start = f.sectorDir[0].offset;
  if (start + 10ull * f.sectorCount > s2) {
    fileNoteDamaged(SLOT_INDEX, LOC_SECTOR_DIR, ctx);
    return fail();
  }
  if (!readAt(SLOT_INDEX, f.sectionOffset[2] + start, 10ull * f.sectorCount, b,
              LOC_SECTOR_INDEX, ctx))
    return fail();
  f.sectorIndex = allocArray<SectorIndexEntry>(f.sectorCount);
  if (!f.sectorIndex) return fail();
  f.lastBlockOffset = 0;
  for (uint32_t i = 0; i < f.sectorCount; i++) {
    std::memcpy(f.sectorIndex[i].key, &b[10 * i], 6);
    f.sectorIndex[i].offset = readLE32(&b[10 * i + 6]);
    if (f.sectorIndex[i].offset > f.lastBlockOffset) f.lastBlockOffset = f.sectorIndex[i].offset;
  }

  if (s6 >= 7) {
    f.metaphoneDirCount = s6 / 7;
    f.metaphoneDir = allocArray<MetaphoneDirEntry>(static_cast<uint64_t>(f.metaphoneDirCount));
    if (!f.metaphoneDir) {
      miscError(TVX_LOC_METAPHONE_ALLOC, 0, ctx);
      return fail();
    }
    if (!readAt(SLOT_INDEX, f.sectionOffset[6], 7ull * f.metaphoneDirCount, b, LOC_METAPHONE, ctx))
      return fail();
    for (int64_t i = 0; i < f.metaphoneDirCount; i++) {
      std::memcpy(f.metaphoneDir[i].key, &b[7 * i], 3);
      f.metaphoneDir[i].offset = readLE32(&b[7 * i + 3]);
    }
  }
  if (s1 >= 8) {
    f.stdCodeDirCount = s1 / 8;
    f.stdCodeDir = allocArray<StdCodeDirEntry>(static_cast<uint64_t>(f.stdCodeDirCount));
    if (!f.stdCodeDir) return fail();
    if (!readAt(SLOT_INDEX, f.sectionOffset[1], 8ull * f.stdCodeDirCount, b, LOC_STDCODE_DIR, ctx))
      return fail();
    for (int64_t i = 0; i < f.stdCodeDirCount; i++) {
      f.stdCodeDir[i].code = readLE32(&b[8 * i]);
      f.stdCodeDir[i].offset = readLE32(&b[8 * i + 4]);
    }
  }
  if (s10 >= 6) {
    f.wordLetterCount = s10 / 6;
    f.wordLetters = allocArray<WordLetterEntry>(f.wordLetterCount);
    if (!f.wordLetters) return fail();
    if (!readAt(SLOT_INDEX, f.sectionOffset[10], 6ull * f.wordLetterCount, b, LOC_WORD_LETTERS, ctx))
      return fail();
    for (uint32_t i = 0; i < f.wordLetterCount; i++) {
      f.wordLetters[i].letter = static_cast<char>(b[6 * i]);
      f.wordLetters[i].offset = readLE32(&b[6 * i + 2]);
    }
  }
  // The census text and the grid table are read from their own offsets,
  // whatever the sections before them held.
  if (f.censusTextLength) {
    if (!readAt(SLOT_INDEX, f.censusTextOffset, f.censusTextLength, b, LOC_CENSUS, ctx))
      return fail();
    f.censusText = static_cast<char *>(std::malloc(f.censusTextLength + 1ull));
    if (!f.censusText) return fail();
    std::memcpy(f.censusText, b.data(), f.censusTextLength);
    f.censusText[f.censusTextLength] = '\0';
  }
  // The sector grid table X0 is read by loadSectorGridTable when a search
  // first filters by distance.
  if (d->hasSoa && !loadSoaTable(ctx, d, f.sectorCount)) return fail();
  f.loaded = 1;
  *dir = f;
  return 1;
}

int loadSectorGridTable(LookupContext *ctx) {
  IndexDirectory *f = ctx ? ctx->index : nullptr;
  if (!f || !f->loaded) return 0;
  if (f->sectorGrid) return 1;
  if (f->gridTableLength < 12) return 0;
  const uint32_t count = f->gridTableLength / 12;
  Bytes b;
  if (!readAt(SLOT_INDEX, static_cast<uint64_t>(f->censusTextOffset) + f->censusTextLength, 12ull * count, b,
              LOC_GRID_TABLE, ctx))
    return 0;
  SectorGridEntry *grid = allocArray<SectorGridEntry>(count);
  if (!grid) return 0;
  for (uint32_t i = 0; i < count; i++) {
    grid[i].easting = readLE32(&b[12 * i]);
    grid[i].northing = readLE32(&b[12 * i + 4]);
    grid[i].radius = readLE32(&b[12 * i + 8]);
  }
  f->sectorGrid = grid;
  f->sectorGridCount = count;
  return 1;
}

void initTriples(LookupContext *ctx) {
  ctx->trigramClassCount = 0;
  if (!fileIsOpen(SLOT_TRIGRAM, 0, ctx)) return;
  long size = fileSize(SLOT_TRIGRAM, LOC_TRIGRAM, ctx);
  if (size < 4 || !fileSeek(SLOT_TRIGRAM, 0, 0, LOC_TRIGRAM, ctx)) return;
  uint32_t k = fileReadLittleEndianLong(SLOT_TRIGRAM, LOC_TRIGRAM, ctx);
  uint64_t pos = 4;
  uint32_t kept = 0;
  std::vector<TrigramClass> classes;
  // Headers: walk all K of them (the data areas follow the last), keeping
  // at most the context's room; stop at the first header past the end.
  for (uint32_t i = 0; i < k; i++) {
    if (pos + 4 > static_cast<uint64_t>(size)) break;
    if (!fileSeek(SLOT_TRIGRAM, static_cast<long>(pos), 0, LOC_TRIGRAM, ctx)) break;
    uint32_t n = fileReadLittleEndianLong(SLOT_TRIGRAM, LOC_TRIGRAM, ctx);
    uint64_t itemSize = 4ull * n + 8;
    TrigramClass c;
    std::memset(&c, 0, sizeof c);
    c.itemCount = n;
    c.trigramTablePos = static_cast<uint32_t>(pos + 4);
    c.itemTablePos = static_cast<uint32_t>(pos + 4 + TVX_TRIGRAM_TABLE_SIZE);
    c.itemTableSize = static_cast<uint16_t>(itemSize);
    c.trigramTableSize = static_cast<uint16_t>(TVX_TRIGRAM_TABLE_SIZE);
    pos += 4 + TVX_TRIGRAM_TABLE_SIZE + itemSize;
    if (pos > static_cast<uint64_t>(size)) break;
    classes.push_back(c);
  }
  if (classes.size() != k) return;  // a header past the end: no classes
  for (TrigramClass &c : classes) {
    c.dataPos = static_cast<uint32_t>(pos);
    uint32_t length = 0;
    if (!fileSeek(SLOT_TRIGRAM, static_cast<long>(c.itemTablePos + 4ull * c.itemCount), 0,
                  LOC_TRIGRAM, ctx))
      return;
    length = fileReadLittleEndianLong(SLOT_TRIGRAM, LOC_TRIGRAM, ctx);
    pos += length;
    if (pos > static_cast<uint64_t>(size)) return;
  }
  for (const TrigramClass &c : classes) {
    if (kept >= TVX_TRIGRAM_CLASSES) break;
    ctx->trigramClasses[kept++] = c;
  }
  ctx->trigramClassCount = kept;
}

int initialize(LookupContext *ctx) {
  DatasetRecord *d = ctx->dataset;
  if (!d || !d->mainPath || !d->mainPath[0] || !d->indexPath || !d->indexPath[0]) {
    ctx->error.flag = 1;
    return 1;
  }
  clearDamagedFile();
  if (!fileOpen(d->mainPath, SLOT_MAIN, LOC_OPEN_MAIN, ctx)) return 1;
  if (!fileOpen(d->indexPath, SLOT_INDEX, LOC_OPEN_INDEX, ctx)) return 1;
  if (d->hasTrigram && !fileOpen(d->trigramPath, SLOT_TRIGRAM, LOC_OPEN_TRIGRAM, ctx)) return 1;
  if (d->hasSoa && !fileOpen(d->soaPath, SLOT_SOA, LOC_OPEN_SOA, ctx)) return 1;
  if (d->hasUdprn && !fileOpen(d->udprnPath, SLOT_UDPRN, LOC_OPEN_UDPRN, ctx)) return 1;
  // The index first: with the sector index known, the main file's last
  // sector and its alphabet come in one read (the census-area file's last
  // block and its alphabet came in one as the index was loaded).
  if (!initIndex(ctx)) return 1;
  const IndexDirectory *dir = ctx->index;
  const long mainSize = fileSize(SLOT_MAIN, LOC_ALPHABET, ctx);
  if (mainSize >= TVX_ALPHABET_SIZE)
    readAheadToEnd(SLOT_MAIN, dir->sectorCount ? dir->lastBlockOffset : mainSize - TVX_ALPHABET_SIZE,
                   mainSize, ctx);
  if (!readAlphabet(SLOT_MAIN, ctx->mainAlphabet, mainSize, LOC_ALPHABET, ctx)) return 1;
  if (d->hasSoa && !readAlphabet(SLOT_SOA, ctx->soaAlphabet,
                                 fileSize(SLOT_SOA, LOC_SOA_ALPHABET, ctx), LOC_SOA_ALPHABET, ctx))
    return 1;
  ctx->mainDataEnd = mainSize - TVX_ALPHABET_SIZE;
  if (!mainBlocksFit(ctx, ctx->mainDataEnd)) return 1;
  initTriples(ctx);
  ctx->cachedSector = -1;
  ctx->requestedOffset = -1;
  ctx->decodedColumnsOffset = -1;
  ctx->bitmapSize = (static_cast<uint32_t>(d->index.sectorCount) + 16) / 8;
  ctx->sectorBitmap = static_cast<unsigned char *>(std::calloc(ctx->bitmapSize, 1));
  if (!ctx->sectorBitmap) return 1;
  if (ctx->search) {
    std::free(ctx->search->candidateBitmap);
    ctx->search->candidateBitmap = static_cast<unsigned char *>(std::calloc(ctx->bitmapSize, 1));
    if (!ctx->search->candidateBitmap) return 1;
  }
  ctx->open = 1;
  return 0;
}

void GetInfo(char *line, LookupContext *ctx) {
  // Columns 0-34 hold version, date and counters that the engine does not
  // keep: they stay blank.
  char buf[96];
  std::memset(buf, ' ', 84);
  buf[84] = '\0';
  if (ctx) {
    buf[35] = ctx->error.flag ? '1' : '0';
    char num[16];
    std::snprintf(num, sizeof num, "%6u", ctx->error.location % 1000000u);
    std::memcpy(buf + 37, num, 6);
    buf[43] = static_cast<char>('0' + ctx->error.slot % 10);
    size_t n = std::strlen(ctx->error.text);
    std::memcpy(buf + 44, ctx->error.text, n > 40 ? 40 : n);
  }
  std::memcpy(line, buf, 85);
}

}  // extern "C"
