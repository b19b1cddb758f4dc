// Word and phonetic index readers (layout in word_index.h).  S6 and S10
// are held in memory by the index directory; S4, S5, S8 and S9 are read
// through the index file's slot.  Every offset and length taken from the
// file is checked against its section before it is used: a corrupt section
// finds nothing, it never reads outside the section it names.
#include "word_index.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "file_slots.h"
#include "postcode_lookup.h"
#include "sector_decoder.h"
#include "sector_index.h"
#include "text_cleanup.h"
#include "text_utils.h"

namespace {

// Location codes of this module's file operations.
enum {
  LOC_WORD_PREFIX = 140,
  LOC_WORD_LIST = 141,
  LOC_KEYS = 142,
  LOC_INDEX_DATA = 143,
  LOC_SKIP = 144,
  LOC_RESTORE = 145
};

enum { S4 = 4, S5 = 5, S8 = 8, S9 = 9 };
enum { kPrefixEntry = 8, kKeyRecord = 9, kKeyLength = 8, kDirKey = 3, kPrefixChars = 4 };

int64_t sectionLength(const IndexDirectory *dir, int section) { return dir->sectionLength[section]; }

bool seekSection(LookupContext *ctx, int section, int64_t offset, int loc) {
  const int64_t pos = static_cast<int64_t>(ctx->index->sectionOffset[section]) + offset;
  if (offset < 0 || pos > LONG_MAX) return false;
  return fileSeek(SLOT_INDEX, static_cast<long>(pos), 0, loc, ctx) != 0;
}

size_t textLength(const SearchContext *clause) { return strnlen(clause->text, TVX_CLAUSE_TEXT - 1); }

// The clause's index-data end, held inside S4.
int64_t dataEndOf(const SearchContext *clause, const IndexDirectory *dir) {
  const int64_t end = clause->dataEnd;
  return end < 0 ? 0 : std::min(end, sectionLength(dir, S4));
}

void setBit(unsigned char *bits, size_t n) {
  bits[n / 8] = static_cast<unsigned char>(bits[n / 8] | (1u << (n % 8)));
}
bool testBit(const unsigned char *bits, size_t n) { return (bits[n / 8] >> (n % 8)) & 1; }

// One occurrence entry of S4.
struct Entry {
  unsigned type, extra, item, sector;
  bool last;
  uint16_t firstExtra;  // 0 when the entry has no extra word
};

void parseHead(const unsigned char *b, Entry *e) {
  const uint16_t head = readLE16(b), tail = readLE16(b + 2);
  e->type = head >> 11;
  e->extra = (head >> 9) & 3u;
  e->item = head & 0x1FFu;
  e->last = (tail & 0x8000u) != 0;
  e->sector = tail & 0x7FFFu;
  e->firstExtra = 0;
}

// Reads the entry at the index-data position (where the file stands) and
// moves the position past it.  False when the entry does not lie inside S4
// or cannot be read.
bool readEntry(LookupContext *ctx, Entry *e) {
  const int64_t s4 = sectionLength(ctx->index, S4);
  const int64_t pos = ctx->indexDataPos;
  if (pos < 0 || pos + 4 > s4) return false;
  unsigned char b[TVX_LARGEST_ENTRY];
  if (!fileRead(SLOT_INDEX, b, 4, LOC_INDEX_DATA, ctx)) return false;
  parseHead(b, e);
  ctx->indexDataPos = pos + 4;
  const int64_t size = 4 + 2 * static_cast<int64_t>(e->extra);
  if (pos + size > s4) return false;
  if (e->extra) {
    if (!fileRead(SLOT_INDEX, b + 4, static_cast<long>(2 * e->extra), LOC_INDEX_DATA, ctx))
      return false;
    e->firstExtra = readLE16(b + 4);
  }
  ctx->indexDataPos = pos + size;
  return true;
}

bool typeIn(uint64_t mask, unsigned type) { return type < 64 && ((mask >> type) & 1u) != 0; }

// Reads one line of the word list at S8 offset `offset`, where the file
// stands: at most TVX_WORD_LINE characters, up to and with its line feed,
// never past the end of S8.  Returns the bytes taken; 0 when none could be
// read.  `line` holds TVX_WORD_LINE + 1 bytes.
size_t readLine(LookupContext *ctx, int64_t offset, int64_t s8, char *line) {
  size_t n = 0;
  while (n < TVX_WORD_LINE && offset + static_cast<int64_t>(n) < s8) {
    char c;
    if (!fileRead(SLOT_INDEX, &c, 1, LOC_WORD_LIST, ctx)) break;
    line[n++] = c;
    if (c == '\n') break;
  }
  line[n] = '\0';
  return n;
}

// Rebuilds the word of a line from the previous word; true when the line
// is front-coded.  Words are held to TVX_WORD_LINE characters.
bool rebuildWord(const char *line, std::string *word) {
  bool frontCoded = false;
  if (line[0] == ' ') {
    *word = line + 1;
  } else if (std::isdigit(static_cast<unsigned char>(line[0]))) {
    size_t n = 0;
    const char *p = line;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
      if (n <= TVX_WORD_LINE) n = n * 10 + static_cast<size_t>(*p - '0');
    if (*p == '+') ++p;
    word->resize(std::min(n, word->size()));
    *word += p;
    frontCoded = true;
  } else {
    *word = line;
  }
  if (word->size() > TVX_WORD_LINE) word->resize(TVX_WORD_LINE);
  return frontCoded;
}

// Compares the first n characters of a fixed field with the text (which
// has at least n characters), as unsigned bytes.
int compareField(const char *field, const char *text, size_t n) {
  return std::memcmp(field, text, n);
}

// Makes the sector under the cursor the decoded sector and puts the index
// file back at the index-data position.  1 loaded, 0 not loaded, -1 the
// file could not be put back.
int loadCursorSector(LookupContext *ctx, int16_t cursor) {
  GetSectorIndexRec(cursor, ctx);
  const int rc = GetPostcodes(nullptr, ctx);
  if (!seekSection(ctx, S4, ctx->indexDataPos, LOC_RESTORE)) return -1;
  return rc >= 0 && ctx->sector ? 1 : 0;
}

// What one entry of the cursor's sector adds to the group postcode mask:
// 1 marked something, 0 nothing, -1 the index file was lost.  A street or
// locality entry whose sector cannot be read marks nothing and notes the
// failure in the search state, so that the sector is reported, not taken
// for one without a match.
int applyEntry(const Entry &e, SearchContext *clause, LookupContext *ctx) {
  unsigned char *group = ctx->groupMask;
  const unsigned type = e.type;
  if (type <= TVX_TYPE_BUILDING2) {
    if (e.item >= TVX_POSTCODE_BITS) return 0;  // no such postcode position
    setBit(group, e.item);
    return 1;
  }
  if (type >= TVX_TYPE_TOWN && type <= TVX_TYPE_ALIAS_LOCALITY) {
    std::memset(group, 0xFF, TVX_POSTCODE_MASK);
    return 1;
  }
  if (type > TVX_TYPE_DBLDEPLOC) return 0;  // types 11-31 mean nothing
  const bool street = type <= TVX_TYPE_STREET2;
  if (street && e.extra > 0) {
    // The street's postcodes lie at 2 lo .. 2 hi - 1: when every one of them
    // is already excluded, the sector need not be read.
    const size_t lo = 2u * (e.firstExtra & 0xFFu);
    const size_t hi = std::min<size_t>(2u * (e.firstExtra >> 8), TVX_POSTCODE_BITS);
    bool open = false;
    for (size_t u = lo; u < hi && !open; ++u) open = testBit(ctx->search->sectorMask, u);
    if (!open) return 0;
  }
  const int loaded = loadCursorSector(ctx, ctx->search->sectorCursor);
  if (loaded <= 0) ctx->search->sectorUnreadable = 1;
  if (loaded < 0) return -1;
  if (loaded == 0) return 0;
  SectorData *s = ctx->sector;
  if (type == TVX_TYPE_DEPLOC) return GetPostcodeMatches(&s->valueLists[PC_DEPLOC], clause, ctx);
  if (type == TVX_TYPE_DBLDEPLOC)
    return GetPostcodeMatches(&s->valueLists[PC_DBLDEPLOC], clause, ctx);
  int marked = 0;
  const size_t n = std::min<size_t>(s->recordCount, TVX_POSTCODE_BITS);
  for (size_t u = 0; u < n; ++u) {
    if (static_cast<unsigned>(sectorColumn(s, COL_STREET, static_cast<int>(u))) != e.item) continue;
    setBit(group, u);
    marked = 1;
  }
  return marked;
}

}  // namespace

namespace tvx {

bool readGroupWord(SearchContext *clause, LookupContext *ctx, int32_t *word) {
  const IndexDirectory *dir = ctx->index;
  if (!dir) return false;
  const int64_t pos = ctx->indexDataPos;
  if (pos < 0 || pos >= dataEndOf(clause, dir) || pos + 4 > sectionLength(dir, S4)) return false;
  unsigned char b[4];
  if (!fileRead(SLOT_INDEX, b, 4, LOC_INDEX_DATA, ctx)) return false;
  ctx->indexDataPos = pos + 4;
  *word = static_cast<int32_t>(readLE32(b));
  return true;
}

}  // namespace tvx

extern "C" {

int GetDataStartEnd(SearchContext *clause, LookupContext *ctx) {
  clause->wordFirst = TVX_NO_WORD;
  clause->wordLast = 0;
  const IndexDirectory *dir = ctx->index;
  const size_t length = textLength(clause);
  if (!dir || length == 0 || !dir->wordLetters) return 0;
  const char *text = clause->text;

  const WordLetterEntry *letter = nullptr;
  for (uint32_t i = 0; i < dir->wordLetterCount && !letter; ++i)
    if (dir->wordLetters[i].letter == text[0]) letter = &dir->wordLetters[i];
  if (!letter) return 0;

  // The prefix blocks: the last one before the text, or the first whose
  // prefix begins with it.
  const int64_t s9 = sectionLength(dir, S9);
  const size_t n = std::min<size_t>(length, kPrefixChars);
  bool haveStart = false;
  int64_t start = 0;
  int64_t at = letter->offset;
  if (at + kPrefixEntry <= s9) {
    if (!seekSection(ctx, S9, at, LOC_WORD_PREFIX)) return 0;
    for (; at + kPrefixEntry <= s9; at += kPrefixEntry) {
      unsigned char entry[kPrefixEntry];
      if (!fileRead(SLOT_INDEX, entry, kPrefixEntry, LOC_WORD_PREFIX, ctx)) return 0;
      const int c = compareField(reinterpret_cast<const char *>(entry), text, n);
      if (c > 0) break;
      start = readLE32(entry + 4);
      haveStart = true;
      if (c == 0) break;
    }
  }
  if (!haveStart) return 0;

  // The words from the block's first full line on.
  const int64_t s8 = sectionLength(dir, S8);
  if (start >= s8 || !seekSection(ctx, S8, start, LOC_WORD_LIST)) return 0;
  bool found = false;
  std::string word;
  int64_t lastFull = start, run = 0;
  char line[TVX_WORD_LINE + 1];
  char cleaned[TVX_WORD_LINE + 3];
  for (int64_t offset = start; offset < s8;) {
    const size_t taken = readLine(ctx, offset, s8, line);
    if (taken == 0) break;
    const int64_t lineOffset = offset;
    offset += static_cast<int64_t>(taken);
    line[strcspn(line, "\n")] = '\0';
    if (rebuildWord(line, &word)) {
      ++run;
    } else {
      lastFull = lineOffset;
      run = 0;
    }
    const int64_t number = 16 * lastFull + run;
    if (number > INT32_MAX) break;  // beyond what a word number can say

    std::memcpy(cleaned, word.c_str(), word.size() + 1);
    CleanupAll(cleaned);
    const int c = std::strncmp(cleaned, text, length);
    if (c == 0) {
      found = true;
      clause->wordFirst = std::min(clause->wordFirst, static_cast<int32_t>(number));
      clause->wordLast = std::max(clause->wordLast, static_cast<int32_t>(number));
    } else if (c > 0 && std::strncmp(word.c_str(), text, length) > 0) {
      break;
    }
  }
  // Any word found counts, the list's first one (number 0) too.
  return found ? 1 : 0;
}

int LookupMetaphone(const char *key, int32_t *start, int32_t *end, LookupContext *ctx) {
  const IndexDirectory *dir = ctx->index;
  if (!dir || !dir->metaphoneDir || dir->metaphoneDirCount <= 0) return 0;
  const size_t length = strnlen(key, kKeyLength);
  const size_t dirLength = std::min<size_t>(length, kDirKey);
  const int64_t s4 = sectionLength(dir, S4), s5 = sectionLength(dir, S5);
  const int64_t count = dir->metaphoneDirCount;

  bool haveStart = false, haveEnd = false;
  int64_t first = 0, last = 0;
  bool scanned = false, stopped = false;  // of the last block scanned
  int64_t stopOffset = 0;
  for (int64_t k = 0; k < count; ++k) {
    const MetaphoneDirEntry &entry = dir->metaphoneDir[k];
    const int c = std::strncmp(entry.key, key, dirLength);
    if (c < 0) continue;
    if (c > 0) {
      if (scanned && !stopped) {
        // The last block was read to its end: the range ends where entry
        // k's block begins.
        last = s4;
        const int64_t next = entry.offset;
        if (k != count - 1 && next + kKeyRecord <= s5) {
          unsigned char rec[kKeyRecord];
          if (!seekSection(ctx, S5, next, LOC_KEYS) ||
              !fileRead(SLOT_INDEX, rec, kKeyRecord, LOC_KEYS, ctx))
            return 0;
          last = readLE32(rec + 5);
        }
      } else {
        last = stopOffset;
      }
      haveEnd = true;
      break;
    }
    // Entry k's block: its records up to the next entry's block.
    const int64_t from = entry.offset;
    const int64_t to = std::min<int64_t>(k + 1 < count ? dir->metaphoneDir[k + 1].offset : s5, s5);
    if (from > to) return 0;
    if (!seekSection(ctx, S5, from, LOC_KEYS)) return 0;
    scanned = true;
    stopped = false;
    for (int64_t at = from; at + kKeyRecord <= to; at += kKeyRecord) {
      unsigned char rec[kKeyRecord];
      if (!fileRead(SLOT_INDEX, rec, kKeyRecord, LOC_KEYS, ctx)) return 0;
      char full[kKeyLength + 1];
      std::memcpy(full, entry.key, kDirKey);
      std::memcpy(full + kDirKey, rec, kKeyLength - kDirKey);
      full[kKeyLength] = '\0';
      const int r = std::strncmp(key, full, length);
      const int64_t offset = readLE32(rec + 5);
      if (r < 0) {
        stopped = true;
        stopOffset = offset;
        break;
      }
      if (r == 0 && !haveStart) {
        haveStart = true;
        first = offset;
      }
    }
  }
  if (!haveStart) return 0;
  if (!haveEnd) last = s4;
  if (first > s4 || last > s4 || last < first) return 0;  // a corrupt key table
  if (!seekSection(ctx, S4, first, LOC_KEYS)) return 0;
  ctx->indexDataPos = first;
  *start = static_cast<int32_t>(first);
  *end = static_cast<int32_t>(last);
  return 1;
}

int LookupMetaphones(SearchContext *clause, LookupContext *ctx) {
  if (clause->phonetic) {
    clause->wordFirst = 0;
    clause->wordLast = TVX_NO_WORD;
  } else if (!GetDataStartEnd(clause, ctx)) {
    return 0;
  }
  clause->dataStart = TVX_NO_WORD;
  clause->dataEnd = -1;
  bool found = false;
  for (int i = 0; i < TVX_METAPHONE_KEYS; ++i) {
    char key[kKeyLength + 1] = {0};
    std::memcpy(key, clause->metaphones[i], strnlen(clause->metaphones[i], kKeyLength));
    if (!key[0]) break;
    int32_t start = -1, end = -1;
    if (!LookupMetaphone(key, &start, &end, ctx)) continue;
    found = true;
    clause->dataStart = std::min(clause->dataStart, start);
    clause->dataEnd = std::max(clause->dataEnd, end);
  }
  if (!found) return 0;
  if (!seekSection(ctx, S4, clause->dataStart, LOC_KEYS)) return 0;
  ctx->indexDataPos = clause->dataStart;
  return 1;
}

int SkipToNextIndexData(SearchContext *clause, LookupContext *ctx) {
  const IndexDirectory *dir = ctx->index;
  if (!dir) return 0;
  const int64_t s4 = sectionLength(dir, S4);
  const int64_t end = dataEndOf(clause, dir);
  const int64_t start = ctx->indexDataPos;
  if (start < 0 || start > s4) return 0;

  // A read-ahead buffer, refilled when less than one largest entry is left
  // in it.  Reads stop at the end of S4, where every entry ends.
  unsigned char buf[TVX_SKIP_BUFFER];
  size_t have = 0, at = 0;
  int64_t filePos = start;
  auto refill = [&]() {
    std::memmove(buf, buf + at, have - at);
    have -= at;
    at = 0;
    const int64_t want = std::min<int64_t>(TVX_SKIP_BUFFER - static_cast<int64_t>(have), s4 - filePos);
    if (want <= 0) return true;
    if (!fileRead(SLOT_INDEX, buf + have, static_cast<long>(want), LOC_SKIP, ctx)) return false;
    have += static_cast<size_t>(want);
    filePos += want;
    return true;
  };
  auto fail = [&]() {
    // The position stays where it was; the file is put back there.
    seekSection(ctx, S4, start, LOC_SKIP);
    return 0;
  };

  if (!refill()) return fail();
  int64_t pos = start;
  int result = 0;
  while (pos < end) {
    if (have - at < TVX_LARGEST_ENTRY && !refill()) return fail();
    if (have - at < 4) break;  // S4 ends inside an entry
    Entry e;
    parseHead(buf + at, &e);
    const size_t size = 4 + 2 * e.extra;
    if (have - at < size) break;
    at += size;
    pos += static_cast<int64_t>(size);
    if (e.last) {
      result = 1;
      break;
    }
  }
  ctx->indexDataPos = pos;
  if (!seekSection(ctx, S4, pos, LOC_SKIP)) return 0;
  return result;
}

int GetIndexSectors(SearchContext *clause, unsigned char *bitmap, LookupContext *ctx) {
  const IndexDirectory *dir = ctx->index;
  if (!dir) return 0;
  const int64_t end = dataEndOf(clause, dir);
  const size_t bits = static_cast<size_t>(ctx->bitmapSize) * 8;
  int found = 0;
  while (ctx->indexDataPos < end) {
    Entry e;
    if (!readEntry(ctx, &e)) return 0;
    // A sector number outside the index is corrupt data: passed over.
    if (typeIn(clause->typeMask, e.type) && e.sector < dir->sectorCount && e.sector < bits) {
      clause->typesFound |= uint64_t(1) << e.type;
      setBit(bitmap, e.sector);
      found = 1;
    }
    if (e.last) break;
  }
  return found;
}

int GetPostcodeMask(SearchContext *clause, LookupContext *ctx) {
  const IndexDirectory *dir = ctx->index;
  if (!dir || !ctx->search) return 0;
  const int64_t end = dataEndOf(clause, dir);
  const int16_t cursor = ctx->search->sectorCursor;
  const bool cursorValid = cursor >= 0 && cursor < dir->sectorCount;
  int marked = 0;
  while (ctx->indexDataPos < end) {
    Entry e;
    if (!readEntry(ctx, &e)) return 0;
    if (cursorValid && typeIn(clause->typesFound, e.type) &&
        e.sector == static_cast<unsigned>(cursor)) {
      const int r = applyEntry(e, clause, ctx);
      if (r < 0) return 0;
      if (r > 0) marked = 1;
    }
    if (e.last) break;
  }
  return marked;
}

int LookupPostcodes(SearchContext *clause, LookupContext *ctx) {
  const IndexDirectory *dir = ctx->index;
  if (!dir) return 0;
  const int64_t start = clause->dataStart;
  if (start < 0 || start > sectionLength(dir, S4)) return 0;
  if (!seekSection(ctx, S4, start, LOC_INDEX_DATA)) return 0;
  ctx->indexDataPos = start;
  const int64_t end = dataEndOf(clause, dir);
  int marked = 0;
  while (ctx->indexDataPos < end) {
    int32_t word;
    if (!tvx::readGroupWord(clause, ctx, &word)) return 0;
    if (!clause->phonetic && (word < clause->wordFirst || word > clause->wordLast)) {
      if (!SkipToNextIndexData(clause, ctx)) break;
    } else if (GetPostcodeMask(clause, ctx)) {
      marked = 1;
    }
  }
  return marked;
}

int GetPostcodeMatches(PcContext *list, SearchContext *clause, LookupContext *ctx) {
  SectorData *s = ctx->sector;
  if (!s || !list) return 0;
  const size_t length = textLength(clause);
  const size_t width = list->width;
  const size_t from = list->capitaliseFrom > 0 ? static_cast<size_t>(list->capitaliseFrom) : 0;
  const size_t records = std::min<size_t>(s->recordCount, TVX_POSTCODE_BITS);
  std::vector<char> item(width + 3);
  int marked = 0;
  for (long i = 0; i < list->count; ++i) {
    if (!clause->phonetic) {
      std::fill(item.begin(), item.end(), '\0');
      getPcContextItem(item.data(), i, list, ctx);
      item[width] = '\0';
      CleanupAll(item.data());
      RemoveSpaces(item.data());
      if (std::strlen(item.data()) < from ||
          std::strncmp(item.data() + from, clause->text, length) != 0)
        continue;
    }
    for (size_t u = 0; u < records; ++u) {
      if (sectorColumn(s, COL_LOCALITY, static_cast<int>(u)) != i) continue;
      setBit(ctx->groupMask, u);
      marked = 1;
    }
  }
  return marked;
}

}  // extern "C"
