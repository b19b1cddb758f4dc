// Instring lookup on the triples file (layout in trigram_index.h).
//
// Per class the trigram table and the item table are read once; then every
// item is read and decoded in turn.  A class the file does not hold, or
// whose tables cannot be read, does not narrow the sectors (every sector is
// kept), and neither does one item that cannot be read or is longer than
// an item can be: the trigram index only ever narrows the search, the
// match step still tests every address.
#include "trigram_index.h"

#include <climits>
#include <cstring>
#include <vector>

#include "file_slots.h"
#include "index_directory.h"
#include "vl_bitmap.h"

namespace {

enum { LOC_TRIGRAM_TABLE = 150, LOC_ITEM_TABLE = 151, LOC_ITEM = 152 };

// Which class a type mask reaches, in the order the classes are consulted,
// and which bits it takes: those of `bits` present in the mask, or all of
// them.
struct ClassRule {
  uint64_t bits;
  uint32_t cls;
  bool presentOnly;
};
const ClassRule kRules[] = {
    {0x001, 4, false},  // organisation
    {0x006, 5, true},   // buildings
    {0x018, 0, true},   // streets
    {0x460, 1, true},   // localities and alias localities
    {0x080, 2, false},  // town
    {0x300, 3, false},  // counties
};

bool readAt(uint64_t pos, void *buf, size_t n, int loc, LookupContext *ctx) {
  if (pos > LONG_MAX) return false;
  return fileSeek(SLOT_TRIGRAM, static_cast<long>(pos), 0, loc, ctx) &&
         fileRead(SLOT_TRIGRAM, buf, static_cast<long>(n), loc, ctx);
}

// The trigram codes of the text with its blanks removed, at every position
// where three letters follow one another.
std::vector<uint32_t> trigramCodes(const char *text) {
  std::vector<char> letters;
  for (const char *p = text; *p; ++p)
    if (*p != ' ') letters.push_back(*p);
  auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  std::vector<uint32_t> codes;
  for (size_t i = 0; i + 2 < letters.size(); ++i) {
    if (!letter(letters[i]) || !letter(letters[i + 1]) || !letter(letters[i + 2])) continue;
    codes.push_back(static_cast<uint32_t>(letters[i] - 'A') * 676 +
                    static_cast<uint32_t>(letters[i + 1] - 'A') * 26 +
                    static_cast<uint32_t>(letters[i + 2] - 'A'));
  }
  return codes;
}

void setBit(unsigned char *bits, size_t n) {
  bits[n / 8] = static_cast<unsigned char>(bits[n / 8] | (1u << (n % 8)));
}

// Marks the sectors of one class in `result` (bitmap size bytes, cleared);
// false when the class's tables cannot be read.
bool lookupClass(const TrigramClass &c, const std::vector<uint32_t> &codes, uint64_t taken,
                 SearchContext *clause, std::vector<unsigned char> &result, LookupContext *ctx) {
  const uint64_t n = c.itemCount;
  if (4 * n + 8 != c.itemTableSize || c.trigramTableSize != TVX_TRIGRAM_TABLE_SIZE) return false;
  std::vector<unsigned char> table(TVX_TRIGRAM_TABLE_SIZE), items(c.itemTableSize);
  if (!readAt(c.trigramTablePos, table.data(), table.size(), LOC_TRIGRAM_TABLE, ctx) ||
      !readAt(c.itemTablePos, items.data(), items.size(), LOC_ITEM_TABLE, ctx))
    return false;
  std::vector<uint32_t> bitOf;
  for (uint32_t code : codes) bitOf.push_back(readLE16(&table[2 * code]));

  const uint32_t areaLength = readLE32(&items[4 * n]);
  const size_t resultBits = result.size() * 8;
  unsigned char compressed[TVX_TRIGRAM_BITMAP];
  unsigned char decoded[TVX_TRIGRAM_BITMAP];
  uint64_t filePos = UINT64_MAX;  // where the file stands in the data area
  for (uint64_t i = 0; i < n; ++i) {
    const uint32_t from = readLE32(&items[4 * i]), to = readLE32(&items[4 * (i + 1)]);
    bool keep = true;
    if (from <= to && to <= areaLength && to - from <= TVX_TRIGRAM_BITMAP) {
      const uint64_t at = uint64_t(c.dataPos) + from;
      bool read = true;
      if (to > from) {
        read = at == filePos ? fileRead(SLOT_TRIGRAM, compressed, static_cast<long>(to - from),
                                        LOC_ITEM, ctx) != 0
                             : readAt(at, compressed, to - from, LOC_ITEM, ctx);
        filePos = read ? uint64_t(c.dataPos) + to : UINT64_MAX;
      }
      if (read) {
        tvx::uncompressBounded(decoded, sizeof decoded, compressed, to - from);
        for (uint32_t bit : bitOf)
          if (bit >= TVX_TRIGRAMS || !((decoded[bit / 8] >> (bit % 8)) & 1)) keep = false;
      }
    }
    if (!keep) continue;
    if (i < resultBits) setBit(result.data(), static_cast<size_t>(i));
    clause->typesFound |= taken;
  }
  return true;
}

}  // namespace

extern "C" {

int instringLookup(SearchContext *clause, int clear, LookupContext *ctx) {
  if (strnlen(clause->text, TVX_CLAUSE_TEXT) < 3) return 0;
  const std::vector<uint32_t> codes = trigramCodes(clause->text);
  const size_t size = ctx->bitmapSize;
  unsigned char *working = ctx->sectorBitmap;
  uint64_t mask = clause->typeMask;
  for (const ClassRule &rule : kRules) {
    if (!(mask & rule.bits)) continue;
    const uint64_t taken = rule.presentOnly ? mask & rule.bits : rule.bits;
    mask &= ~rule.bits;
    const bool held = rule.cls < ctx->trigramClassCount && rule.cls < TVX_TRIGRAM_CLASSES &&
                      ctx->trigramClasses[rule.cls].dataPos != 0;
    std::vector<unsigned char> result(size, 0);
    if (!held || !lookupClass(ctx->trigramClasses[rule.cls], codes, taken, clause, result, ctx)) {
      // Not narrowed by this class.
      clause->typesFound |= taken;
      std::memset(working, 0xFF, size);
      continue;
    }
    for (size_t b = 0; b < size; ++b) working[b] |= result[b];
  }
  if (clear && ctx->search && ctx->search->candidateBitmap)
    for (size_t b = 0; b < size; ++b) ctx->search->candidateBitmap[b] &= working[b];
  return 0;
}

}  // extern "C"
