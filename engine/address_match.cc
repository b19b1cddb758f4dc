// Address match rules: the build-date filter, the house-number tests, the
// field tests of each clause by the index types it occurs under, and the
// AND-of-OR walk over the clause groups.
#include "address_match.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "alias_data.h"
#include "records.h"
#include "search_clauses.h"
#include "text_cleanup.h"
#include "text_utils.h"

namespace {

// Only the first 15 digits of a run go into its value; any further digits are consumed but
// ignored, so digitRun never grows past 15 decimal digits.
const int kMaxDigits = 15;                 // digits of a number kept in its value
const int kAliasWidth = 36;                // alias locality compared over 36 characters
const size_t kDateLength = 8;              // yyyymmdd
// Bit sets tested against a clause's typesFound: each field test below runs only when the clause
// has a bit in that test's set.
const uint64_t kOrganisationTypes = 0x1;
const uint64_t kBuildingTypes = 0x6;
const uint64_t kStreetTypes = 0x18;
const uint64_t kLocalityTypes = 0x460;
const uint64_t kTownTypes = 0x80;
const uint64_t kCountyTypes = 0x300;
// Set on a clause that has a prefix but no types; the bit lies inside kBuildingTypes, so such a
// clause is then tested by buildingHolds.
const uint64_t kPrefixAsBuilding = 0x4;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Record offsets count from the start of the record, vli included, while the buffers point at the
// data part, so the vli width is taken off.
const char *loc(const char *location, int recordOffset) {
  return location + (recordOffset - REC_VLI_WIDTH);
}

const char *addr(const char *address, int recordOffset) {
  return address + (recordOffset - REC_VLI_WIDTH);
}

// A fixed-width field up to its NUL, without blanks at either end.
std::string trimmedField(const char *field, int width) {
  // Stops at the width or at a NUL, whichever comes first, then trims both ends: "  12A  " over 7
  // gives "12A".
  size_t n = 0;
  while (n < static_cast<size_t>(width) && field[n]) n++;
  size_t from = 0;
  while (from < n && field[from] == ' ') from++;
  while (n > from && field[n - 1] == ' ') n--;
  return std::string(field + from, n - from);
}

void trimRight(std::string &s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

// Whole strings must be equal, ignoring case; a prefix is not enough.
bool equalNoCase(const std::string &a, const std::string &b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// `s` begins with the first `length` characters of `prefix`, ignoring case.
bool beginsNoCase(const std::string &s, const std::string &prefix) {
  return strncasecmp(s.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// A fixed-width field counts as empty when its first character is a blank or a terminator.
bool blankOrEmpty(char c) { return c == ' ' || c == '\0'; }

// Keeps only ASCII letters and digits: "Flat 2, Rose House" becomes "Flat2RoseHouse".
std::string compacted(const char *text) {
  std::string s;
  for (const char *p = text; *p; p++)
    if (isLetter(*p) || isDigit(*p)) s += *p;
  return s;
}

// Drops a leading FLAT, else APT, else APARTMENT, then leading blanks.
void dropFlatWord(std::string &s, bool ignoreCase) {
  static const char *const kWords[] = {"FLAT", "APT", "APARTMENT"};
  for (const char *word : kWords) {
    const size_t n = std::strlen(word);
    const bool hit = ignoreCase ? strncasecmp(s.c_str(), word, n) == 0
                                : std::strncmp(s.c_str(), word, n) == 0;
    if (hit) {
      s.erase(0, n);
      break;
    }
  }
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') i++;
  s.erase(0, i);
}

// Passes the clause's phonetic, wildcard-only, instring and exact modes through; non-zero means
// the field matches.
int match(const char *value, int width, const char *pattern, CleanupFunction cleanup,
          const SearchContext *c, LookupContext *ctx) {
  return checkMatch(value, width, pattern, cleanup, c->phonetic, c->wildcardOnly, c->instringMode,
                    c->exact, ctx);
}

bool organisationHolds(const char *address, const SearchContext *c, LookupContext *ctx) {
  return match(addr(address, ADDR_ORGANISATION_OFF), ADDR_ORGANISATION_W, c->text, CleanupOrg, c,
               ctx) ||
         match(addr(address, ADDR_DEPARTMENT_OFF), ADDR_DEPARTMENT_W, c->text, CleanupOrg, c, ctx);
}

// `b` and `s` are the trimmed building and subbuilding as checkAddressMatch left them; `matched`
// is non-zero when an earlier test already matched, and only when it is zero are the subbuilding
// and the joined text tried.
bool buildingHolds(const std::string &b, const std::string &s, int matched, const SearchContext *c,
                   LookupContext *ctx) {
  const std::string prefix = c->prefix;
  if (c->wildcardOnly) return !b.empty() || !s.empty();
  if (!c->text[0] && prefix.empty()) return true;
  const int length = static_cast<int>(prefix.size());
  // A clause with a prefix but no text holds when building or subbuilding begins with the prefix,
  // noise set aside.
  if (!c->text[0])
    return compareBuildingNoise(prefix.c_str(), b.c_str(), length) == 0 ||
           compareBuildingNoise(prefix.c_str(), s.c_str(), length) == 0;

  // A building that begins with the clause's own house text is compared
  // with an empty pattern: once cleaned of its number it must be empty.
  std::string t = c->text;
  if (!b.empty() && isDigit(b[0]) && c->houseForm != HOUSE_NONE &&
      b.compare(0, std::strlen(c->houseText), c->houseText) == 0)
    t.clear();
  bool found = false;
  // A hit under CleanupBuilding counts only for a clause with no house form; with one, found stays
  // false and CleanupBuilding2 is not tried.
  if (match(b.c_str(), 60, t.c_str(), CleanupBuilding, c, ctx)) {
    if (c->houseForm == HOUSE_NONE) found = true;
  } else if (match(b.c_str(), 60, t.c_str(), CleanupBuilding2, c, ctx)) {
    // A CleanupBuilding2 hit counts when there is no prefix, the prefix is THE, the building
    // begins with it after noise is set aside, or the subbuilding begins with it ignoring case.
    found = prefix.empty() || prefix == "THE" ||
            compareBuildingNoise(prefix.c_str(), b.c_str(), length) == 0 ||
            (!s.empty() && beginsNoCase(s, prefix));
  }
  if (!matched) {
    // Subbuilding then building, e.g. "FLAT 2" and "ROSE HOUSE" give "FLAT 2 ROSE HOUSE", tested
    // over 120 characters; these tests use the clause's own text, not `t`.
    const std::string joined = s + " " + b;
    const bool holds = match(s.c_str(), 60, c->text, CleanupBuilding, c, ctx) ||
                       match(s.c_str(), 60, c->text, CleanupBuilding2, c, ctx) ||
                       match(joined.c_str(), 120, c->text, CleanupBuilding, c, ctx) ||
                       match(joined.c_str(), 120, c->text, CleanupBuilding2, c, ctx);
    if (holds && (prefix.empty() || beginsNoCase(s, prefix))) found = true;
  }
  return found;
}

bool streetHolds(const char *location, const char *address, const SearchContext *c,
                 LookupContext *ctx) {
  if (c->wildcardOnly)
    return !blankOrEmpty(*addr(address, ADDR_BUILDING_OFF)) ||
           !blankOrEmpty(*addr(address, ADDR_SUBBUILDING_OFF));
  if (!c->text[0] && !c->prefix[0]) return true;
  // With a prefix, the whole trimmed subbuilding or building must equal it, ignoring case, or the
  // street is not looked at.
  if (c->prefix[0]) {
    const std::string prefix = c->prefix;
    if (!equalNoCase(prefix, trimmedField(addr(address, ADDR_SUBBUILDING_OFF), ADDR_SUBBUILDING_W)) &&
        !equalNoCase(prefix, trimmedField(addr(address, ADDR_BUILDING_OFF), ADDR_BUILDING_W)))
      return false;
  }
  return match(loc(location, LOC_STREET_OFF), LOC_STREET_W, c->text, CleanupStr, c, ctx) ||
         match(loc(location, LOC_DEPSTREET_OFF), LOC_DEPSTREET_W, c->text, CleanupStr, c, ctx);
}

// Dependent locality, then double dependent locality, then, when the context's switch is on, each
// alias locality of the sector.
bool localityHolds(const char *location, const SearchContext *c, LookupContext *ctx) {
  const char *deploc = loc(location, LOC_DEPLOC_OFF);
  if (!c->text[0]) return c->wildcardOnly && match(deploc, LOC_DEPLOC_W, c->text, CleanupAll, c, ctx);
  if (match(deploc, LOC_DEPLOC_W, c->text, CleanupAll, c, ctx) ||
      match(loc(location, LOC_DBLDEPLOC_OFF), LOC_DBLDEPLOC_W, c->text, CleanupAll, c, ctx))
    return true;
  if (!ctx->aliasLocalitySwitch) return false;
  // Blank-filled and terminated before each fetch, which writes its fixed width without a
  // terminator.
  char alias[kAliasWidth + 1];
  // Starts at 1 so the first alias is fetched; each fetch returns the real count, which then
  // bounds the loop, and a negative return (no sector loaded) ends it with no match.
  long count = 1;
  for (long n = 1; n <= count; n++) {
    std::memset(alias, ' ', kAliasWidth);
    alias[kAliasWidth] = '\0';
    count = _getAliasLocality(alias, n, ctx);
    if (count < 0) return false;
    if (match(alias, kAliasWidth, c->text, CleanupAll, c, ctx)) return true;
  }
  return false;
}

// An empty text fails unless the clause is wildcard-only.
bool townHolds(const char *location, const SearchContext *c, LookupContext *ctx) {
  if (!c->text[0] && !c->wildcardOnly) return false;
  return match(loc(location, LOC_TOWN_OFF), LOC_TOWN_W, c->text, CleanupAll, c, ctx);
}

bool countyHolds(const char *location, const SearchContext *c, LookupContext *ctx) {
  if (!c->text[0])
    return c->wildcardOnly &&
           match(loc(location, LOC_COUNTY_OFF), LOC_COUNTY_W, c->text, CleanupAll, c, ctx);
  // The county name first, then its abbreviation.
  return match(loc(location, LOC_COUNTY_OFF), LOC_COUNTY_W, c->text, CleanupAll, c, ctx) ||
         match(loc(location, LOC_COUNTYABBR_OFF), LOC_COUNTYABBR_W, c->text, CleanupAll, c, ctx);
}

// A build-date end completed to yyyymmdd; false for any other length.
bool completeDate(std::string &date, const char *year, const char *month) {
  // From-ends get "0101" or "01", to-ends "1231" or "31": "2019" gives 20190101..20191231,
  // "201906" gives 20190601..20190631; lengths other than 4, 6 or 8 fail.
  if (date.size() == 4)
    date += year;
  else if (date.size() == 6)
    date += month;
  return date.size() == kDateLength;
}

// The decimal value of a run of digits at p (kMaxDigits kept), and where
// the run ends.
long long digitRun(const char *p, const char **end) {
  // "123B" gives 123 with *end at the B.
  long long value = 0;
  int digits = 0;
  while (isDigit(*p)) {
    if (digits++ < kMaxDigits) value = value * 10 + (*p - '0');
    p++;
  }
  *end = p;
  return value;
}

}  // namespace

extern "C" {

int compareHouseNumber(const char *number, const char *building, const char *subbuilding,
                       const SearchContext *c) {
  // A clause without a number that is neither number nor range form passes.
  if (c->number == -1 && c->houseForm != HOUSE_NUMBER && c->houseForm != HOUSE_RANGE) return 1;
  // The 4-character number field is copied up to its first NUL so it can be scanned as a string.
  char field[ADDR_NUMBER_W + 1];
  size_t n = 0;
  while (n < ADDR_NUMBER_W && number[n]) {
    field[n] = number[n];
    n++;
  }
  field[n] = '\0';
  // The number field counts only when it begins with a digit and the clause has no suffix; for a
  // range, either end will do.
  if (isDigit(field[0])) {
    const char *end;
    const long long value = digitRun(field, &end);
    if (c->houseForm == HOUSE_NUMBER && value == c->number && !c->suffix) return 1;
    if (c->houseForm == HOUSE_RANGE &&
        ((value == c->number && !c->suffix) || (value == c->number2 && !c->suffix2)))
      return 1;
  }
  // Each digit run in building, then subbuilding, is compared with the first number only; a suffix
  // must be the character right after the run, case as given: "12A ROSE HOUSE" meets 12 with
  // suffix A.
  for (const char *text : {building, subbuilding}) {
    const char *p = text;
    while (*p) {
      if (!isDigit(*p)) {
        p++;
        continue;
      }
      const char *end;
      const long long value = digitRun(p, &end);
      if (value == c->number && (!c->suffix || *end == c->suffix)) return 1;
      p = end;
    }
  }
  return 0;
}

// A null or empty value never matches (1).
int compareBuildingNoise(const char *pattern, const char *value, int length) {
  if (!value || !value[0]) return 1;
  const bool same = length < 0 ? strcasecmp(pattern, value) == 0
                               : strncasecmp(pattern, value, static_cast<size_t>(length)) == 0;
  if (same) return 0;
  std::string p = compacted(pattern);
  std::string v = compacted(value);
  // With a length, the value is cut to the pattern's compacted length before the flat words go, so
  // it need only begin with the pattern: "FLAT 2" against "APT 2" compacts to "FLAT2" and "APT2",
  // both become "2", result 0.
  if (length >= 0 && v.size() > p.size()) v.resize(p.size());
  dropFlatWord(p, false);
  dropFlatWord(v, true);
  return strcasecmp(p.c_str(), v.c_str());
}

// The street's characters after its first five, trimmed, are its number; the text loses its first
// four characters and any blanks after them: street "BFPO 123" and text "BFPO 123" both give
// "123".
int compareBFPO(const char *street, const char *text, int width) {
  size_t n = 0;
  while (n < static_cast<size_t>(width > 0 ? width : 0) && street[n]) n++;
  std::string number = n > 5 ? trimmedField(street + 5, static_cast<int>(n - 5)) : std::string();
  const size_t len = std::strlen(text);
  const char *t = text + (len < 4 ? len : 4);
  while (*t == ' ') t++;
  return number == t ? 1 : 0;
}

// An empty search value passes every address; an address with no build date fails every non-empty
// search, "*" included.
int checkJustBuilt(const char *, const char *address, LookupContext *ctx) {
  const char *wanted = ctx->searchRecord + (SRCH_JUSTBUILT_OFF - REC_VLI_WIDTH);
  std::string search = std::string(wanted, strnlen(wanted, SRCH_JUSTBUILT_W));
  trimRight(search);
  if (search.empty()) return 1;
  const char *built = addr(address, ADDR_JUSTBUILT_OFF);
  std::string date(built, strnlen(built, ADDR_JUSTBUILT_W));
  trimRight(date);
  if (date.empty()) return 0;
  if (search == "*") return 1;
  // Without a dash both ends are the whole value; with one, "2018-201906" runs from 20180101 to
  // 20190631, compared as strings of eight digits.
  const size_t dash = search.find('-');
  std::string from = search.substr(0, dash);
  std::string to = dash == std::string::npos ? search : search.substr(dash + 1);
  if (!completeDate(from, "0101", "01") || !completeDate(to, "1231", "31")) return 0;
  return from <= date && date <= to ? 1 : 0;
}

int checkAddressFilters(const char *location, const char *address, LookupContext *ctx) {
  return checkJustBuilt(location, address, ctx);
}

// Clauses form a list in groups: a match skips to the next group, a miss tries the next clause of
// the same group, and a group with no match fails the address.
int checkAddressMatch(const char *location, const char *address, LookupContext *ctx) {
  if (!checkAddressFilters(location, address, ctx)) return 0;
  SearchContext *c = ctx->search->clauses;
  while (c) {
    // Re-read for each clause, since the previous clause may have rearranged or cleared its
    // copies.
    std::string b = trimmedField(addr(address, ADDR_BUILDING_OFF), ADDR_BUILDING_W);
    std::string s = trimmedField(addr(address, ADDR_SUBBUILDING_OFF), ADDR_SUBBUILDING_W);
    int matched = 0;
    // A BFPO clause decides the whole result at once; no later clause is looked at.
    if (c->bfpo) return compareBFPO(loc(location, LOC_STREET_OFF), c->text, LOC_STREET_W);

    // Only when the subbuilding is empty and the building starts with a digit; GetLeadingNumber
    // must succeed or both stay as read.
    if (c->houseForm == HOUSE_NUMBER_LETTER && s.empty() && !b.empty() && isDigit(b[0])) {
      // 12A ROSE HOUSE: the number goes to the subbuilding.
      char number[ADDR_BUILDING_W + 1], rest[ADDR_BUILDING_W + 1];
      int kind = 0;
      if (GetLeadingNumber(number, rest, b.c_str(), &kind)) {
        s = number;
        b = rest;
      }
    }
    // A missing number fails the whole address, not just this clause.
    if (c->number != -1 || c->houseForm == HOUSE_NUMBER || c->houseForm == HOUSE_RANGE) {
      if (c->houseForm == HOUSE_NONE || c->houseForm == HOUSE_NUMBER) {
        if (!compareHouseNumber(addr(address, ADDR_NUMBER_OFF), b.c_str(), s.c_str(), c)) return 0;
        if (c->typeMask == 0) matched = 1;
      } else {
        // Other forms need the building or subbuilding to equal the house text whole; that field
        // is then cleared so the field tests below ignore it.
        if (equalNoCase(b, c->houseText))
          b.clear();
        else if (equalNoCase(s, c->houseText))
          s.clear();
        else
          return 0;
        if (c->typesFound == 0) matched = 1;
      }
    }
    // This changes the clause itself, so the bit stays set for every later address.
    if (c->typesFound == 0 && c->prefix[0]) c->typesFound |= kPrefixAsBuilding;

    // Every test whose types apply runs even after a match, and buildingHolds sees what the
    // earlier tests found.
    const uint64_t types = c->typesFound;
    if ((types & kOrganisationTypes) && organisationHolds(address, c, ctx)) matched = 1;
    if ((types & kBuildingTypes) && buildingHolds(b, s, matched, c, ctx)) matched = 1;
    if ((types & kStreetTypes) && streetHolds(location, address, c, ctx)) matched = 1;
    if ((types & kLocalityTypes) && localityHolds(location, c, ctx)) matched = 1;
    if ((types & kTownTypes) && townHolds(location, c, ctx)) matched = 1;
    if ((types & kCountyTypes) && countyHolds(location, c, ctx)) matched = 1;

    if (matched) {
      // On to the first clause of the next group.
      SearchContext *last = c;
      while (!last->groupEnd && last->next && last->next->group == last->group) last = last->next;
      c = last->next;
    } else {
      // Unmatched on the last clause of its group: the address fails.
      if (c->groupEnd || !c->next || c->next->group != c->group) return 0;
      c = c->next;
    }
  }
  // Every group had a matching clause.
  return 1;
}

}  // extern "C"
