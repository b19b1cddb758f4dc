// Search clauses: making a clause from a field text (InitSC with its house
// number parser), evaluating it against the indexes into sectors, comparing
// it with one address field value, and the upkeep of the clause list.
#include "search_clauses.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "fixed_field.h"
#include "phonetic_keys.h"
#include "text_cleanup.h"
#include "text_utils.h"
#include "trigram_index.h"
#include "word_index.h"

namespace {

const short kMetaphoneLimit = 8;
const size_t kStreetCleanupWidth = 60;  // CleanupStr cleans this many characters
const int kMaxHouseDigits = 15;     // digits of a house number kept in its value

const uint64_t kAliasLocalityBit = 0x400;
// Equals kBuildingTypes | kStreetTypes (0x6 | 0x18).
const uint64_t kBuildingOrStreetTypes = 0x1E;
const uint64_t kBuildingTypes = 0x6;
const uint64_t kStreetTypes = 0x18;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool startsWith(const std::string &s, const std::string &prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string &s, const std::string &suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void trimRight(std::string &s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

void trimBoth(std::string &s) {
  trimRight(s);
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') i++;
  s.erase(0, i);
}

void removeBlanks(std::string &s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  s.swap(out);
}

// Punctuation and blanks removed (RemovePunctuation, then RemoveSpaces).
void compact(std::string &s) {
  // Letters and digits are kept with their case, so "St. Mary's" becomes "StMarys".
  for (char &c : s)
    if (!isLetter(c) && !isDigit(c)) c = ' ';
  removeBlanks(s);
}

// A text run through a clean-up function, from where its significant part
// begins.  The street clean-up works on at least its usual 60 characters
// and on the whole text when that is longer, so that a value of a full
// field width with a blank in front of it is cleaned in full.
std::string cleaned(const char *text, size_t len, CleanupFunction cleanup) {
  const size_t width = len > kStreetCleanupWidth ? len : kStreetCleanupWidth;
  // The buffer is zero-filled and 8 bytes longer than the width, so the copied text is always
  // terminated and the clean-up may write past it.
  std::vector<char> buf(width + 8, '\0');
  std::memcpy(buf.data(), text, len);
  if (!cleanup) return std::string(buf.data());
  if (cleanup == CleanupStr) {
    // CleanupStreet takes an int width, capped at 255. A 20-character value is cleaned over 60
    // characters and an 80-character value over 80.
    const int w = width > 255 ? 255 : static_cast<int>(width);
    CleanupStreet(buf.data(), w);
    buf[static_cast<size_t>(w)] = '\0';
    return std::string(buf.data());
  }
  return std::string(cleanup(buf.data()));
}

// A number of -1 marks "no house number"; InitSC sets the same value on a fresh clause.
void clearHouse(SearchContext *c) {
  c->houseForm = HOUSE_NONE;
  c->number = -1;
  c->number2 = -1;
  c->suffix = '\0';
  c->suffix2 = '\0';
  c->houseText[0] = '\0';
}

// The clause goes to the head of the list, so the list runs newest first. The pool slot is claimed
// only here: a clause that returns without push leaves its slot to the next InitSC.
void push(SearchContext *c, LookupContext *ctx) {
  SearchState *s = ctx->search;
  c->next = s->clauses;
  s->clauses = c;
  s->poolCount++;
}

int64_t readNumber(const std::string &s, size_t *i) {
  int64_t value = 0;
  int digits = 0;
  while (*i < s.size() && isDigit(s[*i])) {
    // Digits past the fifteenth are consumed but not added, so the position still moves past the
    // whole run and the value cannot overflow int64.
    if (digits++ < kMaxHouseDigits) value = value * 10 + (s[*i] - '0');
    (*i)++;
  }
  return value;
}

char at(const std::string &s, size_t i) { return i < s.size() ? s[i] : '\0'; }

}  // namespace

extern "C" {

// Bit n is bit n % 8 of byte n / 8. Only sectors below both sectorCount and bitmapSize * 8 are
// counted; a missing bitmap or index gives 0.
long countCandidates(LookupContext *ctx) {
  const SearchState *s = ctx->search;
  if (!s || !s->candidateBitmap || !ctx->index) return 0;
  long count = 0;
  const long sectors = ctx->index->sectorCount;
  for (long n = 0; n < sectors && static_cast<uint32_t>(n / 8) < ctx->bitmapSize; n++)
    if (s->candidateBitmap[n / 8] & (1u << (n % 8))) count++;
  return count;
}

// Only sectors set in both bitmaps stay candidates, so each cleared evaluation narrows the
// candidates further.
void andWorkingIntoCandidates(LookupContext *ctx) {
  unsigned char *candidates = ctx->search->candidateBitmap;
  if (!candidates || !ctx->sectorBitmap) return;
  for (uint32_t b = 0; b < ctx->bitmapSize; b++) candidates[b] &= ctx->sectorBitmap[b];
}

// Only the count and the head are reset; InitSC zeroes each slot again when it reuses it.
void freeSearchList(LookupContext *ctx) {
  ctx->search->poolCount = 0;
  ctx->search->clauses = nullptr;
}

int getHouseNumber(char *text, int length, SearchContext *clause, LookupContext *) {
  clearHouse(clause);
  if (!isDigit(text[0])) return 0;
  size_t n = 0;
  while (n < static_cast<size_t>(length > 0 ? length : 0) && text[n]) n++;
  std::string copy(text, n);
  for (char &c : copy) c = upper(c);
  // The added blank lets the letter test see an end: for "12A", the character after 'A' is this
  // blank.
  copy += ' ';

  size_t i = 0;
  // Worked case: "12A, HIGH ST" gives number 12, suffix 'a', houseText "12A", and leaves "HIGH ST
  // " in text. "12-14 HIGH ST" gives a range 12 to 14.
  clause->number = readNumber(copy, &i);
  int form = HOUSE_NUMBER;
  if (isLetter(at(copy, i))) {
    const char after = at(copy, i + 1);
    if (after != ' ' && after != ',') {
      // An ordinal (3RD) or letters joined to the number (12AB).
      clearHouse(clause);
      return 0;
    }
    clause->suffix = lower(copy[i]);
    i++;
    form = HOUSE_NUMBER_LETTER;
  }
  tvx::copyTerminated(clause->houseText, sizeof clause->houseText, copy.substr(0, i).c_str());
  if (at(copy, i) == ' ') i++;

  if (at(copy, i) == '-' || at(copy, i) == '/') {
    i++;
    const int64_t second = readNumber(copy, &i);
    form = form == HOUSE_NUMBER ? HOUSE_RANGE : HOUSE_RANGE_AFTER_LETTER;
    if (isLetter(at(copy, i))) {
      clause->suffix2 = lower(copy[i]);
      i++;
      if (at(copy, i + 1) == ' ' || at(copy, i + 1) == ',') i++;
    } else {
      clause->number2 = second;
    }
    tvx::copyTerminated(clause->houseText, sizeof clause->houseText, copy.substr(0, i).c_str());
  }
  clause->houseForm = static_cast<uint16_t>(form);

  if (at(copy, i) == ' ') i++;
  if (at(copy, i) == ',') i++;
  if (at(copy, i) == ' ') i++;
  // The rest is never longer than the text it came from.
  const std::string rest = i < copy.size() ? copy.substr(i) : std::string();
  std::memcpy(text, rest.c_str(), rest.size() + 1);
  return 1;
}

int InitSC(const char *text, int group, int length, uint64_t typeMask, CleanupFunction cleanup,
           int groupEnd, int evaluate, LookupContext *ctx) {
  SearchState *s = ctx->search;
  // A negative count is taken as an empty pool.
  if (s->poolCount < 0) s->poolCount = 0;
  // The pool is full: no clause can be made.
  if (s->poolCount >= TVX_CLAUSE_POOL) return CLAUSE_EMPTY;
  SearchContext *c = &s->pool[s->poolCount];
  std::memset(c, 0, sizeof *c);
  c->number = -1;
  // When the context's switch is off, the clause never covers the kAliasLocalityBit type.
  if (!ctx->aliasLocalitySwitch) typeMask &= ~kAliasLocalityBit;
  c->typeMask = typeMask;
  c->group = static_cast<uint16_t>(group);
  c->groupEnd = groupEnd;

  size_t n = 0;
  while (n < static_cast<size_t>(length > 0 ? length : 0) && text[n]) n++;
  // Room for the clean-up functions: two bytes past the text, and the
  // street clean-up's 60 characters and terminator.
  std::vector<char> buf(n + kStreetCleanupWidth + 8, '\0');
  std::memcpy(buf.data(), text, n);
  RTrim(buf.data());
  char *t = buf.data();

  // '$' makes the clause phonetic. GetSearchContext then skips the word-range test, and checkMatch
  // accepts a value on its sound key alone.
  if (t[0] == '$') {
    c->phonetic = 1;
    t++;
  } else if (t[0] == '*') {
    t++;
    if (!*t) {
      c->wildcardOnly = 1;
    } else {
      Trim(t);
      const size_t len = std::strlen(t);
      if (len && t[len - 1] == '*') {
        t[len - 1] = '\0';
        c->instringMode = INSTRING_STAR_BOTH;
      } else {
        c->instringMode = INSTRING_STAR_START;
      }
      RemoveSpaces(t);
    }
  } else if (t[0] == '+') {
    t++;
    if (!*t) {
      c->wildcardOnly = 1;
    } else {
      const size_t len = std::strlen(t);
      if (t[len - 1] == '+') {
        t[len - 1] = '\0';
        c->instringMode = INSTRING_PLUS_BOTH;
      } else {
        c->instringMode = INSTRING_PLUS_START;
        t[len] = ' ';
        t[len + 1] = '\0';
      }
    }
  } else {
    const size_t len = std::strlen(t);
    // With a trailing '^', checkMatch also requires the compacted value to equal the pattern.
    if (len && t[len - 1] == '^') c->exact = 1;
  }

  bool exempt = false;
  int hadHouse = 0;
  if (typeMask & kBuildingOrStreetTypes) {
    // This one text is uppercased and is neither parsed for a house number nor cleaned.
    if (strcasecmp(t, "125 business park") == 0) {
      ToUpper(t);
      exempt = true;
    } else {
      // Only building and street clauses are parsed; on success t holds what follows the number.
      hadHouse = getHouseNumber(t, static_cast<int>(std::strlen(t)), c, ctx);
    }
  }

  // With nothing left, there are three outcomes. A bare house number makes a clause that covers no
  // types, and a wildcard clause counts as found for all its types. Anything else is dropped
  // without taking a pool slot.
  if (!*t) {
    if (hadHouse) {
      c->typeMask = 0;
      push(c, ctx);
      return CLAUSE_NUMBER_ONLY;
    }
    if (c->wildcardOnly) {
      c->typesFound = c->typeMask;
      push(c, ctx);
      return CLAUSE_MADE;
    }
    return CLAUSE_EMPTY;
  }

  // A house number means t was rewritten from an uppercased copy, so the case-sensitive test is
  // enough. "12 THE GRANGE" then skips the clean-up.
  if ((typeMask & kBuildingTypes) && hadHouse && std::strncmp(t, "THE ", 4) == 0) exempt = true;
  // "BFPO 123" sets bfpo; any non-digit after the blank, as in "BFPO 12A", clears it.
  if ((typeMask & kStreetTypes) && strncasecmp(t, "BFPO ", 5) == 0) {
    c->bfpo = 1;
    for (const char *p = t + 5; *p; p++)
      if (!isDigit(*p)) c->bfpo = 0;
  }

  char *p = t;
  // The clean-up returns where the significant text starts. What comes before it is kept as the
  // prefix, trimmed and without a trailing comma. If nothing follows, the clause is kept only for
  // its prefix, and CLAUSE_EMPTY is still returned.
  if (!exempt && cleanup) {
    p = cleanup(t);
    std::string prefix(t, static_cast<size_t>(p - t));
    trimBoth(prefix);
    if (!prefix.empty() && prefix.back() == ',') prefix.pop_back();
    tvx::copyTerminated(c->prefix, sizeof c->prefix, prefix.c_str());
    if (!*p) {
      c->text[0] = '\0';
      if (c->prefix[0]) push(c, ctx);
      return CLAUSE_EMPTY;
    }
  }

  // Sound keys are taken before punctuation and blanks go. Instring patterns are stored as
  // prepared above.
  if (c->instringMode == INSTRING_NONE) {
    Metaphone(p, &c->metaphones[0][0], kMetaphoneLimit, 1);
    RemovePunctuation(p);
    RemoveSpaces(p);
  }
  tvx::copyTerminated(c->text, sizeof c->text, p);
  push(c, ctx);
  // With evaluate set, the clause is run at once with clear = 1, and GetSC's 0 (found) or 1
  // replaces CLAUSE_MADE.
  return evaluate ? GetSC(c, 1, ctx) : CLAUSE_MADE;
}

int GetSearchContext(SearchContext *clause, int clear, LookupContext *ctx) {
  if (clear && ctx->sectorBitmap) std::memset(ctx->sectorBitmap, 0, ctx->bitmapSize);
  // An instring clause always reports 0 here, whatever instringLookup finds.
  if (clause->instringMode != INSTRING_NONE) {
    instringLookup(clause, clear, ctx);
    return 0;
  }
  if (!LookupMetaphones(clause, ctx)) return 1;
  int found = 0;
  // The clause's range, kept within the index data.
  const int64_t indexDataLength = ctx->index ? ctx->index->sectionLength[4] : 0;
  const int64_t end = clause->dataEnd < indexDataLength ? clause->dataEnd : indexDataLength;
  while (ctx->indexDataPos < end) {
    const int64_t wordAt = ctx->indexDataPos;
    int32_t word = 0;
    if (!tvx::readGroupWord(clause, ctx, &word)) {
      // The index data end inside the word number: that is their end.
      // Anything else is a failed read.
      if (wordAt + 4 > indexDataLength) break;
      return 1;
    }
    const int64_t groupStart = ctx->indexDataPos;
    // A group whose word number lies outside wordFirst..wordLast is skipped; a failed skip short
    // of the end ends the search with 1.
    if (!clause->phonetic && (word < clause->wordFirst || word > clause->wordLast)) {
      if (!SkipToNextIndexData(clause, ctx) && ctx->indexDataPos < end) return 1;
    } else if (GetIndexSectors(clause, ctx->sectorBitmap, ctx)) {
      found = 1;
    }
    // A group that yields no entry cannot be read: stop rather than loop.
    if (ctx->indexDataPos <= groupStart) return 1;
  }
  // 0 when at least one group added sectors to the working bitmap, otherwise 1.
  return found ? 0 : 1;
}

int GetSC(SearchContext *clause, int clear, LookupContext *ctx) {
  const int r = GetSearchContext(clause, clear, ctx);
  // Without clear the working bitmap keeps growing over several calls and the candidates stay as
  // they are.
  if (clear) andWorkingIntoCandidates(ctx);
  return r;
}

int checkMatch(const char *value, int width, const char *pattern, CleanupFunction cleanup,
               int phonetic, int wildcardOnly, int mode, int exact, LookupContext *) {
  size_t n = 0;
  while (n < static_cast<size_t>(width > 0 ? width : 0) && value[n]) n++;
  // A wildcard accepts any value that does not start with a blank; an empty value fails.
  if (wildcardOnly) return n > 0 && value[0] != ' ';
  bool blank = true;
  for (size_t i = 0; i < n; i++)
    if (value[i] != ' ') blank = false;
  if (blank) return 0;

  const std::string pat0 = pattern ? pattern : "";
  std::string v;
  // In the plus modes the value gets a blank in front before clean-up and one at the end after it,
  // so its ends look like the pattern's.
  if (mode == INSTRING_PLUS_BOTH || mode == INSTRING_PLUS_START) {
    const std::string framed = " " + std::string(value, n);
    v = cleaned(framed.c_str(), framed.size(), cleanup);
    trimRight(v);
    v += ' ';
  } else {
    v = cleaned(value, n, cleanup);
    trimBoth(v);
  }

  switch (mode) {
    case INSTRING_PLUS_BOTH:
      return v.find(pat0) != std::string::npos;
    // In star mode, "*ROSE*" matches "PRIMROSE HILL" because "PRIMROSEHILL" contains ROSE.
    case INSTRING_STAR_BOTH:
      removeBlanks(v);
      return v.find(pat0) != std::string::npos;
    case INSTRING_PLUS_START: {
      // Both sides end in one blank when the clean-up keeps it; a clean-up
      // that trims (street, building) leaves the pattern without it, so the
      // ends are compared without their blanks.
      std::string p = pat0;
      trimRight(p);
      trimRight(v);
      return endsWith(v, p);
    }
    case INSTRING_STAR_START:
      removeBlanks(v);
      return endsWith(v, pat0);
    default:
      break;
  }

  // An exact clause must equal the compacted value, and the tests below still apply.
  if (exact) {
    std::string flat = v;
    compact(flat);
    if (flat != pat0) return 0;
  }
  if (v.empty() && pat0.empty()) return 1;
  std::string pat = pat0;
  // Pattern "THEGRANGE" against value "GRANGE" drops THE from the pattern because the value begins
  // with the rest. The value stays compacted either way.
  if (startsWith(pat, "THE") && !startsWith(v, "THE")) {
    compact(v);
    const std::string rest = pat.substr(3);
    if (v.compare(0, rest.size(), rest) == 0) pat = rest;
  }
  // A different first character rejects the value at once; a plain prefix accepts it. The pattern
  // was compacted in InitSC, so this catches values without blanks.
  if (at(v, 0) != at(pat, 0)) return 0;
  if (startsWith(v, pat)) return 1;

  char valueKey[TVX_METAPHONE_KEY] = {0};
  char patternKeys[TVX_METAPHONE_KEYS][TVX_METAPHONE_KEY];
  std::memset(patternKeys, 0, sizeof patternKeys);
  // The value gets one key and the pattern up to TVX_METAPHONE_KEYS keys. The value matches when
  // its key starts with any pattern key; a negative Metaphone result means no match.
  if (Metaphone(v.c_str(), valueKey, kMetaphoneLimit, 0) < 0) return 0;
  if (Metaphone(pat.c_str(), &patternKeys[0][0], kMetaphoneLimit, 1) < 0) return 0;
  bool keyMatch = false;
  for (int k = 0; k < TVX_METAPHONE_KEYS && patternKeys[k][0]; k++) {
    const size_t len = strnlen(patternKeys[k], TVX_METAPHONE_KEY);
    if (std::strncmp(valueKey, patternKeys[k], len) == 0) keyMatch = true;
  }
  if (!keyMatch) return 0;
  // A non-phonetic clause must also be a prefix of the compacted value, so "ST MARYS" matches the
  // pattern "STMARY".
  if (phonetic) return 1;
  compact(v);
  return startsWith(v, pat) ? 1 : 0;
}

void removeDeletedEntries(LookupContext *ctx) {
  SearchState *s = ctx->search;
  while (s->clauses && s->clauses->typesFound == TVX_CLAUSE_DELETED) s->clauses = s->clauses->next;
  bool unlinked = true;
  while (unlinked) {
    unlinked = false;
    SearchContext *c = s->clauses;
    // The walk stops at the first clause with groupEnd set. Unlinking a deleted clause hands its
    // groupEnd to its predecessor, so the group boundary survives. Passes repeat until one unlinks
    // nothing.
    while (c && !c->groupEnd) {
      SearchContext *next = c->next;
      if (next && next->typesFound == TVX_CLAUSE_DELETED) {
        c->next = next->next;
        c->groupEnd = next->groupEnd;
        unlinked = true;
      }
      c = c->next;
    }
  }
}

}  // extern "C"
