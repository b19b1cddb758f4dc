// Free-text search: the line split into fields, the postcodes at its ends,
// the fixed fields, the standard set-up with its changed-postcode retry,
// UDPRN and dialling-code fields, and one wide-mode group per word field.
// Also the pre-splitter of the library interface.
#include "free_text_search.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "field_splitter.h"
#include "fixed_field.h"
#include "postcode_changes.h"
#include "postcode_syntax.h"
#include "records.h"
#include "search_clauses.h"
#include "search_setup.h"
#include "search_state.h"
#include "sector_index.h"
#include "tarvix.h"
#include "text_cleanup.h"
#include "text_utils.h"
#include "udprn_lookup.h"
#include "wide_search.h"

namespace {

const char kNoPostcode[] = "zzzzzz";   // a range end that no check accepts
const int kRangeEnd = 12;              // room GetPostcodeRange needs per end
const int kPostcodeLength = 8;
const size_t kUdprnDigits = 8;
const int kFieldSlot = 128;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Strips blanks from both ends; only the space character counts, not tabs.
std::string trimmed(const std::string &s) {
  size_t from = 0, to = s.size();
  while (from < to && s[from] == ' ') from++;
  while (to > from && s[to - 1] == ' ') to--;
  return s.substr(from, to - from);
}

// A range end: the text written into `out` (room for kRangeEnd + 1).
void rangeEnd(char *out, const char *text) {
  // All 13 bytes are zero-filled before the copy, so GetPostcodeRange finds no leftovers after the
  // text; a text longer than 12 characters is cut to 12.
  std::memset(out, 0, kRangeEnd + 1);
  tvx::copyTerminated(out, kRangeEnd + 1, text);
}

// Writes up to 8 characters of `text` into a record's postcode field; the
// rest of the field keeps its zero characters.
void putPostcode(char *field, const std::string &text) {
  std::memset(field, 0, kPostcodeLength);
  std::memcpy(field, text.data(), text.size() < kPostcodeLength ? text.size() : kPostcodeLength);
}

// A NUL and a blank both count as empty, so a zero-filled or a blank-filled field has no value.
bool fieldHasValue(const char *field, int width) {
  for (int i = 0; i < width; i++)
    if (field[i] && field[i] != ' ') return true;
  return false;
}

// An empty text passes, which is why findSTDcode tests for an empty field first.
bool digitsAndBlanks(const char *s) {
  for (; *s; s++)
    if (!isDigit(*s) && *s != ' ') return false;
  return true;
}

// Sets bit n % 8 of byte n / 8, lowest bit first: sector 10 sets bit 2 of byte 1. A negative n, or
// one beyond the bitmap's size in bytes, is ignored.
void setBit(unsigned char *bitmap, uint32_t size, long n) {
  if (n >= 0 && static_cast<uint32_t>(n / 8) < size)
    bitmap[n / 8] = static_cast<unsigned char>(bitmap[n / 8] | (1u << (n % 8)));
}

}  // namespace

extern "C" {

// Rejects texts longer than 8 characters and those starting with DP, DX or O2 in either case; any
// other text may still be a postcode.
int mayBeAPostcode(const char *field) {
  if (std::strlen(field) > kPostcodeLength) return 0;
  for (const char *word : {"DP", "DX", "O2"})
    if (strncasecmp(field, word, 2) == 0) return 0;
  return 1;
}

void findPostcodes(char *record, int *first, int *last, LookupContext *ctx) {
  char (*fields)[kFieldSlot] = ctx->freeTextFields;
  const int count = *last + 1;
  char a[kRangeEnd + 1], b[kRangeEnd + 1];
  std::string from, to;
  bool taken = false;
  // The start of the line is tried first. A range result of 1 consumes field 0 and a result of 3
  // consumes fields 0 and 1; any other result leaves the start to the later steps.
  if (count >= 1 && mayBeAPostcode(fields[0])) {
    rangeEnd(a, fields[0]);
    rangeEnd(b, count >= 2 && mayBeAPostcode(fields[1]) ? fields[1] : kNoPostcode);
    const int r = GetPostcodeRange(a, b);
    if (r == 1) {
      from = a;
      to = b[0] ? b : a;
      *first = 1;
      taken = true;
    } else if (r == 3) {
      from = a;
      to = b;
      *first = 2;
      taken = true;
    }
  }
  // The end is tried only when the start gave nothing. It uses the last two fields when both may
  // be postcodes, else the last alone, with kNoPostcode in any end left unfilled. A result of 1 or
  // 2 drops one field from the end; a result of 3 drops two.
  if (!taken && count >= 2) {
    rangeEnd(a, kNoPostcode);
    rangeEnd(b, kNoPostcode);
    const int l = *last;
    if (mayBeAPostcode(fields[l - 1]) && mayBeAPostcode(fields[l])) {
      rangeEnd(a, fields[l - 1]);
      rangeEnd(b, fields[l]);
    } else if (mayBeAPostcode(fields[l])) {
      rangeEnd(a, fields[l]);
    }
    const int r = GetPostcodeRange(a, b);
    if (r == 1 || r == 2) {
      from = a;
      to = b[0] ? b : a;
      *last = l - 1;
    } else if (r == 3) {
      from = a;
      to = b;
      *last = l - 2;
    }
  }
  // A single postcode becomes a range of itself.
  if (to.empty()) to = from;
  from = trimmed(from);
  to = trimmed(to);
  if (!from.empty()) {
    // An outward code alone widens to every inward code from 0AA to 9ZZ, so SW1A gives SW1A0AA to
    // SW1A9ZZ. With no postcode found, both record fields stay zero.
    if (from.size() <= 4) from += "0AA";
    if (to.size() <= 4) to += "9ZZ";
  }
  putPostcode(record + SRCH_PCFROM_OFF, from);
  putPostcode(record + SRCH_PCTO_OFF, to);
}

void copyField(char *destination, int index, LookupContext *ctx) {
  char *slot = ctx->freeTextFields[index];
  // Skips the key letter and '=' (getFixedFields passes only fields of three or more characters),
  // then any leading blanks. One opening quote is dropped and the last quote becomes a blank, so
  // T="LEEDS" gives LEEDS followed by a blank. The value is zero-padded or cut to
  // SEARCH_TEXT_WIDTH, and the slot is emptied so the word step skips it.
  const char *p = slot[0] && slot[1] ? slot + 2 : slot + std::strlen(slot);
  while (*p == ' ') p++;
  std::string value = p;
  if (!value.empty() && value[0] == '"') value.erase(0, 1);
  const size_t quote = value.rfind('"');
  if (quote != std::string::npos) value[quote] = ' ';
  std::memset(destination, 0, SEARCH_TEXT_WIDTH);
  std::memcpy(destination, value.data(), std::min<size_t>(value.size(), SEARCH_TEXT_WIDTH));
  slot[0] = '\0';
}

void getFixedFields(char *record, int first, int last, LookupContext *ctx) {
  // Only fields of the form letter, '=', value are taken, with the letter in either case; other
  // fields stay for the digit and word steps.
  for (int i = first; i <= last && i < FREE_TEXT_FIELDS; i++) {
    const char *f = ctx->freeTextFields[i];
    if (std::strlen(f) < 3 || f[1] != '=') continue;
    switch (upper(f[0])) {
      case 'C':
        copyField(record + SRCH_COUNTY_OFF, i, ctx);
        break;
      // A second L= moves the first value to the double dependent locality before overwriting it.
      // S= does the same with the dependent street, so S=A, S=B gives street B and dependent
      // street A.
      case 'L':
        if (fieldHasValue(record + SRCH_DEPLOC_OFF, SRCH_DEPLOC_W))
          std::memcpy(record + SRCH_DBLDEPLOC_OFF, record + SRCH_DEPLOC_OFF, SRCH_DEPLOC_W);
        copyField(record + SRCH_DEPLOC_OFF, i, ctx);
        break;
      case 'O':
        copyField(record + SRCH_ORG_OFF, i, ctx);
        break;
      case 'P':
        copyField(record + SRCH_BUILDING_OFF, i, ctx);
        break;
      case 'S':
        if (fieldHasValue(record + SRCH_STREET_OFF, SRCH_STREET_W))
          std::memcpy(record + SRCH_DEPSTREET_OFF, record + SRCH_STREET_OFF, SRCH_STREET_W);
        copyField(record + SRCH_STREET_OFF, i, ctx);
        break;
      case 'T':
        copyField(record + SRCH_TOWN_OFF, i, ctx);
        break;
      default:
        break;
    }
  }
}

long lookupFixedFields(char *record, char *text, LookupContext *ctx) {
  // This overwrites the head of `text`, which is why Find copies the line out before it runs.
  std::memset(text, ' ', FREE_TEXT_HEAD);
  const uint32_t flags = ctx->aliasLocalitySwitch ? 0 : SEARCH_NO_ALIAS;
  const long r = _doInitiateSearch(record, flags, ctx);
  const char *from = record + SRCH_PCFROM_OFF;
  // The changed-postcode retry runs only for a single postcode (both range ends equal, which
  // includes no postcode at all) and only when the set-up result is 1 or less.
  if (std::memcmp(from, record + SRCH_PCTO_OFF, kPostcodeLength) != 0 || r > 1) return r;
  char oldPostcode[kPostcodeLength + 1] = {0};
  char newPostcode[kPostcodeLength + 1] = {0};
  std::memcpy(oldPostcode, from, kPostcodeLength);
  const long change = GetChangedPostcode(oldPostcode, newPostcode, "");
  if (change < 0) {
    // Not listed, no file, or no full postcode (names alone): the first
    // set-up stands.  But when the file that may list the replacement is
    // damaged, the old postcode's search would answer "not found" (or list
    // a sector that is not the answer) without a word: the search ends
    // with the error (a negative set-up leaves the search finished).
    return changeLookupFailed(change, oldPostcode) ? change : r;
  }
  std::memcpy(record + SRCH_PCFROM_OFF, newPostcode, kPostcodeLength);
  std::memcpy(record + SRCH_PCTO_OFF, newPostcode, kPostcodeLength);
  const bool welsh = ctx->dataset && ctx->dataset->isWelsh;
  // The replacement is set up through InitiateSearch, with TVX_FLAG_WELSH when the current dataset
  // is Welsh.
  const long r2 = InitiateSearch(record, welsh ? TVX_FLAG_WELSH : 0);
  if (r2 < 0) {
    // The replacement cannot be searched (its sector is not in the
    // dataset), and its failed set-up has already dropped the first
    // search's clauses: left so, the search would list every address of
    // the old postcode's sector.  The old postcode's search is set up
    // again, and its result stands.
    std::memcpy(record + SRCH_PCFROM_OFF, oldPostcode, kPostcodeLength);
    std::memcpy(record + SRCH_PCTO_OFF, oldPostcode, kPostcodeLength);
    return _doInitiateSearch(record, flags, ctx);
  }
  // The head of `text` reports the change: the old postcode in its first 8 characters and the new
  // one in the next 8, both blank-padded.
  tvx::putField(text, kPostcodeLength, oldPostcode);
  tvx::putField(text + kPostcodeLength, kPostcodeLength, newPostcode);
  return r2;
}

long findSTDcode(int first, int last, LookupContext *ctx) {
  SearchState *ss = ctx->search;
  long result = -1;
  // Every field made of digits and blanks is tried, and a later field overwrites the result; -1
  // means no such field matched.
  for (int i = first; i <= last && i < FREE_TEXT_FIELDS; i++) {
    char *f = ctx->freeTextFields[i];
    if (!f[0] || !digitsAndBlanks(f)) continue;
    // An 8-character field is read as a UDPRN. The candidate bitmap is cleared whether or not it
    // is found. A found UDPRN leaves its one sector as the only candidate; a missing one leaves
    // none and sets the result to 0.
    if (std::strlen(f) == kUdprnDigits) {
      const long udprn = std::strtol(f, nullptr, 10);
      int sector = -1, index = -1;
      const long found = ctx->udprn ? _lookupUdprn(ctx->udprn, &sector, &index, udprn, ctx) : -2;
      std::memset(ss->candidateBitmap, 0, ctx->bitmapSize);
      if (found == 0) {
        f[0] = '\0';
        setBit(ss->candidateBitmap, ctx->bitmapSize, sector);
        ss->udprnSelector = index;
        result = 1;
      } else if (found == -5) {
        // Not found, but a sector or list it may be in could not be read:
        // the search cannot answer.
        return -5;
      } else {
        result = 0;
      }
    } else if (getSTDCode(f, ctx)) {
      f[0] = '\0';
      result = countCandidates(ctx);
    }
  }
  return result;
}

long Find(char *text, LookupContext *ctx) {
  SearchState *ss = ctx->search;
  char record[PCSEARCHREC_LEN];
  std::memset(record, 0, sizeof record);
  std::memcpy(record, "0546", REC_VLI_WIDTH);
  char line[FREE_TEXT_LINE + 1];
  tvx::copyTerminated(line, sizeof line, text);
  Trim(line);
  freeSearchList(ctx);
  // Fields from an earlier Find are emptied first, so none of them carries into this search.
  for (int i = 0; i < FREE_TEXT_FIELDS; i++) ctx->freeTextFields[i][0] = '\0';

  csvSplitLine(line, ',', '"');
  // Fields beyond FREE_TEXT_FIELDS are dropped; each field kept is trimmed and upper-cased.
  const int count = m_Fields < FREE_TEXT_FIELDS ? m_Fields : FREE_TEXT_FIELDS;
  for (int i = 0; i < count; i++) {
    std::string f = trimmed(csvFields[i]);
    for (char &c : f) c = upper(c);
    tvx::copyTerminated(ctx->freeTextFields[i], FREE_TEXT_FIELD + 1, f.c_str());
  }
  csvClear();
  ctx->freeTextFieldCount = static_cast<uint16_t>(count);

  int first = 0, last = count - 1;
  findPostcodes(record, &first, &last, ctx);
  getFixedFields(record, first, last, ctx);
  // A negative set-up ends the search. A digit step that finds candidates replaces the count, and
  // a -5 from that step also ends the search.
  long r = lookupFixedFields(record, text, ctx);
  if (r < 0) return r;
  const long s = findSTDcode(first, last, ctx);
  if (s == -5) return s;
  if (s > 0) r = s;

  // Word fields are those that the postcode, fixed-field and digit steps left non-empty; when
  // there are none, the set-up result stands.
  bool words = false;
  for (int i = first; i <= last; i++)
    if (ctx->freeTextFields[i][0]) words = true;
  if (!words) return r;

  // The fixed-field clauses are put aside; each word field's group goes
  // behind them.
  SearchContext *kept = ss->clauses;
  // tail always points at the null link that ends the kept chain. Each field's group is built on
  // an empty clause list and then appended behind the fixed-field clauses and the groups before
  // it.
  SearchContext **tail = &kept;
  while (*tail) tail = &(*tail)->next;
  for (int i = first; i <= last; i++) {
    const char *f = ctx->freeTextFields[i];
    if (!f[0]) continue;
    ss->clauses = nullptr;
    const int rc = wideSearchField(f, i, ctx);
    // A field that finds nothing ends the search with -2; any groups appended before it stay in
    // the chain.
    if (rc == WIDE_FIELD_NONE) {
      ss->clauses = kept;
      return -2;
    }
    if (rc == WIDE_FIELD_FOUND) {
      andWorkingIntoCandidates(ctx);
      r = countCandidates(ctx);
    }
    *tail = ss->clauses;
    while (*tail) tail = &(*tail)->next;
    // A field whose group leaves no candidate stops the loop, and its group is already appended.
    if (rc == WIDE_FIELD_FOUND && r == 0) break;
  }
  ss->clauses = kept;
  return r;
}

// Returns the text after a leading house number, its optional letter and an optional range,
// skipping one blank, one comma and one more blank: "12A HIGH ST" and "12-14, HIGH ST" both give
// "HIGH ST". A text that does not start with a digit, or an ordinal such as 21ST, 2ND, 3RD or 4TH,
// gives null.
const char *skipHouseNo(const char *text) {
  const char *p = text;
  while (*p == ' ') p++;
  if (!isDigit(*p)) return nullptr;
  while (isDigit(*p)) p++;
  if (isLetter(*p)) {
    if (p[1] == ' ' || p[1] == ',') return p + 2;
    const char a = upper(p[0]), b = upper(p[1]);
    if ((a == 'R' && b == 'D') || (a == 'S' && b == 'T') || (a == 'T' && b == 'H') ||
        (a == 'N' && b == 'D'))
      return nullptr;
    p++;
  }
  if ((*p == '-' || *p == '/') && isDigit(p[1])) {
    p++;
    while (isDigit(*p)) p++;
    if (isLetter(*p) && (p[1] == ' ' || p[1] == ',')) return p + 2;
  }
  if (*p == ' ') p++;
  if (*p == ',') p++;
  if (*p == ' ') p++;
  return p;
}

void insertBlank(int index, int *last, char (*fields)[128]) {
  // Refuses when every slot is in use or when index lies past the first free slot.
  if (index < 0 || *last + 1 >= TVX_FREETEXT_SLOTS || index > *last + 1) return;
  // Slots index through *last move up one, copied from the top down so none is overwritten before
  // it is copied; slot index is then emptied.
  for (int k = *last; k >= index; k--) std::memcpy(fields[k + 1], fields[k], kFieldSlot);
  fields[index][0] = '\0';
  (*last)++;
}

void preprocessFields(int first, int *last, char (*fields)[128]) {
  for (int i = first; i <= *last && i < TVX_FREETEXT_SLOTS; i++) {
    char *f = fields[i];
    // A field led by a house number keeps the number, and the next slot gets the rest: "12 HIGH
    // ST" becomes "12" and "HIGH ST". The loop then visits the rest in its own slot.
    if (const char *p = skipHouseNo(f)) {
      const std::string rest = trimmed(p);
      if (rest.empty()) continue;
      // The pass stops as soon as there is no room for another slot.
      if (*last + 1 >= TVX_FREETEXT_SLOTS) return;
      const size_t keep = static_cast<size_t>(p - f);
      insertBlank(i + 1, last, fields);
      tvx::copyTerminated(fields[i + 1], kFieldSlot, rest.c_str());
      f[keep] = '\0';
      Trim(f);
      continue;
    }
    // Fields starting with '$' are left whole.
    if (f[0] == '$') continue;
    char work[kFieldSlot + 2];
    tvx::copyTerminated(work, kFieldSlot, f);
    // The pointer that CleanupBuilding returns into the copy splits it: the part before stays in
    // this slot and the part from it goes to the next. There is nothing to split when it points at
    // the copy's start or its end.
    const char *q = CleanupBuilding(work);
    if (q == work || !*q) continue;
    std::string stripped = trimmed(std::string(work, static_cast<size_t>(q - work)));
    if (*last + 1 >= TVX_FREETEXT_SLOTS) return;
    insertBlank(i + 1, last, fields);
    // When the part before ends in the word THE, the inserted slot stays empty, this field keeps
    // its whole text and the loop goes on.
    const bool the = stripped == "THE" ||
                     (stripped.size() >= 4 && stripped.compare(stripped.size() - 4, 4, " THE") == 0);
    if (the) continue;
    // A trailing comma is dropped from the part kept, and after one such split the pass ends.
    if (!stripped.empty() && stripped.back() == ',') stripped.pop_back();
    const std::string rest = q;
    tvx::copyTerminated(fields[i], kFieldSlot, stripped.c_str());
    tvx::copyTerminated(fields[i + 1], kFieldSlot, rest.c_str());
    return;
  }
}

}  // extern "C"
