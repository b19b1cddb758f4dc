// Search clauses: how a field text becomes a clause (syntax, house
// numbers, clean-up and prefix), how one field value is compared with a
// clause, and the upkeep of the clause list.  No index is read here; the
// evaluation of clauses against an index is tested with the set-up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "search_clauses.h"
#include "search_fixture.h"
#include "text_cleanup.h"

namespace {

// One row per text handed to InitSC, with InitSC's return and what the clause at the head of the
// list must then hold. When pushed is false no clause was made, and the fields after it go
// unchecked.
struct ClauseCase {
  const char *text;
  uint64_t typeMask;
  CleanupFunction cleanup;
  int result;
  bool pushed;
  const char *clauseText;
  int mode;
  // Each of these flags is 0 or 1 in every row. bfpo is set for "BFPO 123" but not for "BFPO 12A",
  // whose number ends in a letter.
  int wildcard, phonetic, exact, bfpo;
  // -1 where no house number was taken from the text, as in "3RD AVENUE" and "125 Business Park",
  // which keep their digits in the clause text.
  long long number;
  char suffix;
  long long number2;
  // The rows use 0 for no house number, 1 for a plain number ("12"), 2 for a number with a suffix
  // letter ("12A") and 3 for a range ("12-14").
  int houseForm;
  const char *houseText;
  const char *prefix;
  uint64_t typeMaskAfter;
};

// Worked examples: "+ROAD" gives mode 3 with a trailing blank added ("ROAD "), while "+ ROAD +"
// keeps its inner blanks as " ROAD ". "$smith" sets phonetic and "Grange^" sets exact, each losing
// its marker and being upper-cased. Street clean-up turns "12-14 High St" into "HIGHSTREET", yet
// "*HIGH ST*" and the building text "12A, HIGH ST" keep "HIGHST". A text that is only a house
// number, "12", returns 2 with an empty text and its type mask cleared to 0.
TEST(SearchClauses, InitScParsesTheClauseSyntax) {
  const ClauseCase cases[] = {
      // text, mask, clean-up, result, pushed, text, mode, wild, phon, exact, bfpo,
      // number, suffix, number2, form, house text, prefix, mask after
      {"*", 0x6, CleanupBuilding, 0, true, "", 0, 1, 0, 0, 0, -1, 0, -1, 0, "", "", 0x6},
      {"+", 0x80, CleanupAll, 0, true, "", 0, 1, 0, 0, 0, -1, 0, 0, 0, "", "", 0x80},
      {"*HIGH ST*", 0x18, CleanupStr, 0, true, "HIGHST", 2, 0, 0, 0, 0, -1, 0, -1, 0, "", "", 0x18},
      {"*  HIGH ST  ", 0x80, CleanupAll, 0, true, "HIGHST", 4, 0, 0, 0, 0, -1, 0, 0, 0, "", "", 0x80},
      {"+ROAD+", 0x80, CleanupAll, 0, true, "ROAD", 1, 0, 0, 0, 0, -1, 0, 0, 0, "", "", 0x80},
      {"+ROAD", 0x80, CleanupAll, 0, true, "ROAD ", 3, 0, 0, 0, 0, -1, 0, 0, 0, "", "", 0x80},
      {"+ ROAD +", 0x80, CleanupAll, 0, true, " ROAD ", 1, 0, 0, 0, 0, -1, 0, 0, 0, "", "", 0x80},
      {"$smith", 0x1, CleanupOrg, 0, true, "SMITH", 0, 0, 1, 0, 0, -1, 0, 0, 0, "", "", 0x1},
      {"Grange^", 0x80, CleanupAll, 0, true, "GRANGE", 0, 0, 0, 1, 0, -1, 0, 0, 0, "", "", 0x80},
      {"St. Mary's Road", 0x80, CleanupAll, 0, true, "STMARYSROAD", 0, 0, 0, 0, 0, -1, 0, 0, 0, "",
       "", 0x80},
      // House numbers in building and street fields.
      {"12", 0x6, CleanupBuilding, 2, true, "", 0, 0, 0, 0, 0, 12, 0, -1, 1, "12", "", 0},
      {"12A, HIGH ST", 0x6, CleanupBuilding, 0, true, "HIGHST", 0, 0, 0, 0, 0, 12, 'a', -1, 2,
       "12A", "", 0x6},
      {"12-14 High St", 0x18, CleanupStr, 0, true, "HIGHSTREET", 0, 0, 0, 0, 0, 12, 0, 14, 3,
       "12-14", "", 0x18},
      {"3RD AVENUE", 0x18, CleanupStr, 0, true, "3RDAVENUE", 0, 0, 0, 0, 0, -1, 0, -1, 0, "", "",
       0x18},
      // Only building and street texts lose a house number.
      {"12 HIGH ST", 0x80, CleanupAll, 0, true, "12HIGHST", 0, 0, 0, 0, 0, -1, 0, 0, 0, "", "",
       0x80},
      // THE after a house number is kept; without the number it is stripped.
      {"1 THE CEDARS", 0x6, CleanupBuilding, 0, true, "THECEDARS", 0, 0, 0, 0, 0, 1, 0, -1, 1, "1",
       "", 0x6},
      {"THE CEDARS", 0x6, CleanupBuilding, 0, true, "CEDARS", 0, 0, 0, 0, 0, -1, 0, -1, 0, "", "THE",
       0x6},
      {"BFPO 123", 0x18, CleanupStr, 0, true, "BFPO123", 0, 0, 0, 0, 1, -1, 0, -1, 0, "", "", 0x18},
      {"BFPO 12A", 0x18, CleanupStr, 0, true, "BFPO12A", 0, 0, 0, 0, 0, -1, 0, -1, 0, "", "", 0x18},
      {"125 Business Park", 0x6, CleanupBuilding, 0, true, "125BUSINESSPARK", 0, 0, 0, 0, 0, -1, 0,
       0, 0, "", "", 0x6},
      // Nothing left but the stripped words: kept for its prefix.
      {"FLAT 2", 0x6, CleanupBuilding, 3, true, "", 0, 0, 0, 0, 0, -1, 0, -1, 0, "", "FLAT 2", 0x6},
      {"The City of London Ltd", 0x1, CleanupOrg, 0, true, "LONDON", 0, 0, 0, 0, 0, -1, 0, 0, 0,
       "", "THE CITY OF", 0x1},
      // Nothing at all: dropped.
      {"", 0x80, CleanupAll, 3, false, "", 0, 0, 0, 0, 0, -1, 0, 0, 0, "", "", 0},
      {"   ", 0x80, CleanupAll, 3, false, "", 0, 0, 0, 0, 0, -1, 0, 0, 0, "", "", 0},
      {"$", 0x80, CleanupAll, 3, false, "", 0, 0, 0, 0, 0, -1, 0, 0, 0, "", "", 0},
      {"--", 0x80, CleanupAll, 3, false, "", 0, 0, 0, 0, 0, -1, 0, 0, 0, "", "", 0},
  };
  // A fresh context per row keeps the list empty before the call, so the head is the clause this
  // row made.
  for (const ClauseCase &c : cases) {
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    MemoryContext ctx;
    // Every row uses group 5 and group end 1, which the checks below read back from the clause.
    const int r = InitSC(c.text, 5, static_cast<int>(std::strlen(c.text)), c.typeMask, c.cleanup,
                         1, 0, ctx.get());
    EXPECT_EQ(c.result, r);
    const SearchContext *made = ctx.search()->clauses;
    // A failed ASSERT here stops the whole test, not only this row, so the later rows do not run
    // after a mismatch.
    ASSERT_EQ(c.pushed, made != nullptr);
    if (!made) continue;
    EXPECT_STREQ(c.clauseText, made->text);
    EXPECT_EQ(c.mode, made->instringMode);
    EXPECT_EQ(c.wildcard, made->wildcardOnly);
    EXPECT_EQ(c.phonetic, made->phonetic);
    EXPECT_EQ(c.exact, made->exact);
    EXPECT_EQ(c.bfpo, made->bfpo);
    EXPECT_EQ(c.number, made->number);
    EXPECT_EQ(c.suffix, made->suffix);
    EXPECT_EQ(c.number2, made->number2);
    EXPECT_EQ(c.houseForm, made->houseForm);
    EXPECT_STREQ(c.houseText, made->houseText);
    EXPECT_STREQ(c.prefix, made->prefix);
    EXPECT_EQ(c.typeMaskAfter, made->typeMask);
    EXPECT_EQ(5, made->group);
    EXPECT_EQ(1, made->groupEnd);
    // Phonetic keys belong to the plain clauses with letters.
    const bool keyed = c.mode == 0 && !c.wildcard && std::strpbrk(made->text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Traced: "HIGHST" in mode 0 gets a metaphone key, but the same text from "*HIGH ST*" (mode 2)
    // does not. The "12" clause, with an empty text, has none either.
    EXPECT_EQ(keyed, made->metaphones[0][0] != '\0');
    // A wildcard-only clause counts as found for every type it was given, from the moment it is
    // made.
    if (c.wildcard) {
      EXPECT_EQ(made->typeMask, made->typesFound);
    }
  }
}

// The length 11 covers "HIGH STREET" and none of the X's after it. In the second buffer the NUL at
// index 4 ends the text, though the length says 12. The second clause is pushed on the first in
// the same context, so the head is read each time.
TEST(SearchClauses, InitScReadsOnlyTheGivenLengthAndStopsAtANul) {
  MemoryContext ctx;
  const char field[] = "HIGH STREET XXXXXXX";
  EXPECT_EQ(0, InitSC(field, 1, 11, 0x80, CleanupAll, 1, 0, ctx.get()));
  EXPECT_STREQ("HIGHSTREET", ctx.search()->clauses->text);
  const char cut[12] = {'H', 'I', 'G', 'H', '\0', 'X', 'X', 'X', 'X', 'X', 'X', 'X'};
  EXPECT_EQ(0, InitSC(cut, 1, 12, 0x80, CleanupAll, 1, 0, ctx.get()));
  EXPECT_STREQ("HIGH", ctx.search()->clauses->text);
}

// The same text and mask 0x460 are used both times; the 0x400 bit is kept only while
// aliasLocalitySwitch is 1.
TEST(SearchClauses, AliasLocalityTypeNeedsTheSwitch) {
  MemoryContext ctx;
  ctx->aliasLocalitySwitch = 0;
  InitSC("ABBEY", 1, 5, 0x460, CleanupAll, 1, 0, ctx.get());
  EXPECT_EQ(0x60u, ctx.search()->clauses->typeMask);
  ctx->aliasLocalitySwitch = 1;
  InitSC("ABBEY", 1, 5, 0x460, CleanupAll, 1, 0, ctx.get());
  EXPECT_EQ(0x460u, ctx.search()->clauses->typeMask);
}

// Clause i gets group i, so the group at the head shows which clause is newest.
TEST(SearchClauses, ListRunsNewestFirstAndThePoolHasSixtyFourClauses) {
  MemoryContext ctx;
  for (int i = 0; i < TVX_CLAUSE_POOL; i++)
    ASSERT_EQ(0, InitSC("ELM", i, 3, 0x80, CleanupAll, 1, 0, ctx.get())) << "clause " << i;
  EXPECT_EQ(TVX_CLAUSE_POOL - 1, ctx.search()->clauses->group);
  EXPECT_EQ(TVX_CLAUSE_POOL - 2, ctx.search()->clauses->next->group);
  // A 65th clause cannot be made: nothing is pushed, nothing overwritten.
  EXPECT_EQ(3, InitSC("OAK", 99, 3, 0x80, CleanupAll, 1, 0, ctx.get()));
  // The refused call left the head and the count as they were.
  EXPECT_EQ(TVX_CLAUSE_POOL - 1, ctx.search()->clauses->group);
  EXPECT_EQ(TVX_CLAUSE_POOL, ctx.search()->poolCount);
  // freeSearchList empties the list and resets poolCount to 0, so the pool can be filled again.
  freeSearchList(ctx.get());
  EXPECT_EQ(nullptr, ctx.search()->clauses);
  EXPECT_EQ(0, ctx.search()->poolCount);
}

TEST(SearchClauses, LongPrefixAndHouseTextAreCutToTheirFields) {
  MemoryContext ctx;
  // The building clean-up strips many prefix words: the prefix keeps 32.
  const std::string text = "FIRST FLOOR THE FLAT 12 REAR OF UPPER FLAT BASEMENT FLAT 7 ROSE";
  InitSC(text.c_str(), 1, static_cast<int>(text.size()), 0x6, CleanupBuilding, 1, 0, ctx.get());
  const SearchContext *c = ctx.search()->clauses;
  ASSERT_NE(nullptr, c);
  // Only the bound is checked, not which stripped words survive the cut.
  EXPECT_LE(std::strlen(c->prefix), 32u);
  const std::string house = "123456789012345678901234567890123456-99 HOUSE";
  InitSC(house.c_str(), 1, static_cast<int>(house.size()), 0x6, CleanupBuilding, 1, 0, ctx.get());
  c = ctx.search()->clauses;
  // Of the 39 characters in the range "123…36-99", 31 are kept. The word after the range is still
  // the clause text.
  EXPECT_EQ(31u, std::strlen(c->houseText));
  EXPECT_STREQ("HOUSE", c->text);
}

// getHouseNumber works on a writable buffer. When it finds a number (result 1) it removes it and
// leaves the rest upper-cased with one trailing blank, e.g. "7/9 mill lane" becomes "MILL LANE ".
// With result 0 the buffer is left as given and the number stays -1.
struct HouseCase {
  const char *text;
  int result;
  long long number;
  char suffix;
  long long number2;
  // The 'b' in "12a -14b HIGH" and "12-14B, HIGH"; in those rows number2 stays -1 although a range
  // was read.
  char suffix2;
  int form;
  const char *houseText;
  const char *rest;
};

TEST(SearchClauses, HouseNumbers) {
  const HouseCase cases[] = {
      {"12A, HIGH ST", 1, 12, 'a', -1, 0, 2, "12A", "HIGH ST "},
      {"12 HIGH ST", 1, 12, 0, -1, 0, 1, "12", "HIGH ST "},
      {"12-14 HIGH ST", 1, 12, 0, 14, 0, 3, "12-14", "HIGH ST "},
      {"7/9 mill lane", 1, 7, 0, 9, 0, 3, "7/9", "MILL LANE "},
      {"12a -14b HIGH", 1, 12, 'a', -1, 'b', 4, "12A -14B", "HIGH "},
      {"12-14B, HIGH", 1, 12, 0, -1, 'b', 3, "12-14B,", "HIGH "},
      {"12", 1, 12, 0, -1, 0, 1, "12", ""},
      {"3RD AVENUE", 0, -1, 0, -1, 0, 0, "", "3RD AVENUE"},
      {"12AB HOUSE", 0, -1, 0, -1, 0, 0, "", "12AB HOUSE"},
      {"HIGH ST", 0, -1, 0, -1, 0, 0, "", "HIGH ST"},
      {"99999999999999999999 ELM", 1, 999999999999999, 0, -1, 0, 1, "99999999999999999999", "ELM "},
  };
  for (const HouseCase &c : cases) {
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    MemoryContext ctx;
    // The clause is zeroed so that fields the call leaves alone read as 0.
    SearchContext clause;
    std::memset(&clause, 0, sizeof clause);
    // The 80 zeroed bytes hold the longest text, 24 characters, with room for the blank added
    // after the rest.
    char buf[80] = {0};
    std::strcpy(buf, c.text);
    // The 20-digit row gives a number of 15 nines, while houseText keeps all 20 digits.
    EXPECT_EQ(c.result, getHouseNumber(buf, static_cast<int>(std::strlen(buf)), &clause, ctx.get()));
    EXPECT_EQ(c.number, clause.number);
    EXPECT_EQ(c.suffix, clause.suffix);
    EXPECT_EQ(c.number2, clause.number2);
    EXPECT_EQ(c.suffix2, clause.suffix2);
    EXPECT_EQ(c.form, clause.houseForm);
    EXPECT_STREQ(c.houseText, clause.houseText);
    EXPECT_STREQ(c.rest, buf);
  }
}

// One call of checkMatch on a field made of value padded with blanks to width. expected is 1 for a
// match and 0 otherwise.
struct MatchCase {
  const char *name;
  std::string value;
  int width;
  const char *pattern;
  CleanupFunction cleanup;
  int phonetic, wildcard, mode, exact;
  int expected;
};

TEST(SearchClauses, CheckMatchComparesOneFieldValue) {
  // A street that fills its 60 characters and ends in ROAD.
  const std::string full = std::string(56, 'X').replace(0, 5, "LONG ") + "ROAD";
  // A plain clause matches when the cleaned value starts with the pattern ("ELMWOOD" for "ELM");
  // exact also needs nothing after it, so "GRANGE HALL" fails. Punctuation and blanks are dropped
  // before comparing ("GRAN-GE", "HIGH STREET"). A blank value never matches, not even a wildcard.
  // "SMYTHE" matches "SMITH" only with the phonetic flag.
  const MatchCase cases[] = {
      {"wildcard, value", "HIGH", 30, "", CleanupAll, 0, 1, 0, 0, 1},
      {"wildcard, blank value", "    ", 30, "", CleanupAll, 0, 1, 0, 0, 0},
      {"blank value", "      ", 30, "ELM", CleanupAll, 0, 0, 0, 0, 0},
      {"prefix of the value", "ELMWOOD", 30, "ELM", CleanupAll, 0, 0, 0, 0, 1},
      {"blanks in the value", "HIGH STREET", 30, "HIGHSTREET", CleanupAll, 0, 0, 0, 0, 1},
      {"street abbreviation", "HIGH ST", 60, "HIGHSTREET", CleanupStr, 0, 0, 0, 0, 1},
      {"pattern drops its THE", "GRANGE", 30, "THEGRANGE", CleanupAll, 0, 0, 0, 0, 1},
      {"value keeps its THE", "THE GRANGE", 30, "GRANGE", CleanupAll, 0, 0, 0, 0, 0},
      {"organisation clean-up drops THE", "THE GRANGE LTD", 60, "GRANGE", CleanupOrg, 0, 0, 0, 0, 1},
      {"exact, equal", "GRANGE", 30, "GRANGE", CleanupAll, 0, 0, 0, 1, 1},
      {"exact, punctuation", "GRAN-GE", 30, "GRANGE", CleanupAll, 0, 0, 0, 1, 1},
      {"exact, more", "GRANGE HALL", 30, "GRANGE", CleanupAll, 0, 0, 0, 1, 0},
      {"not exact, more", "GRANGE HALL", 30, "GRANGE", CleanupAll, 0, 0, 0, 0, 1},
      {"first letters differ", "OAK", 30, "ELM", CleanupAll, 0, 0, 0, 0, 0},
      {"sound alike, phonetic", "SMYTHE", 30, "SMITH", CleanupAll, 1, 0, 0, 0, 1},
      {"sound alike, spelt apart", "SMYTHE", 30, "SMITH", CleanupAll, 0, 0, 0, 0, 0},
      {"sound apart, phonetic", "SNOW", 30, "SMITH", CleanupAll, 1, 0, 0, 0, 0},
      {"both empty after clean-up", "THE", 60, "", CleanupOrg, 0, 0, 0, 0, 1},
      {"+TEXT+ inside", "BROAD ROAD", 30, "ROAD", CleanupAll, 0, 0, 1, 0, 1},
      {"+ TEXT + word", "HIGH ROAD", 30, " ROAD ", CleanupAll, 0, 0, 1, 0, 1},
      {"+ TEXT + no word", "BROADWAY", 30, " ROAD ", CleanupAll, 0, 0, 1, 0, 0},
      {"*TEXT* without blanks", "HIGH STREET", 30, "GHST", CleanupAll, 0, 0, 2, 0, 1},
      {"+TEXT at the end", "HIGH ROAD", 30, "ROAD ", CleanupAll, 0, 0, 3, 0, 1},
      {"+TEXT not at the end", "ROAD HOUSE", 30, "ROAD ", CleanupAll, 0, 0, 3, 0, 0},
      {"+TEXT, street clean-up", "HIGH ROAD", 60, "ROAD", CleanupStr, 0, 0, 3, 0, 1},
      {"+TEXT, building clean-up", "MILL HOUSE", 60, "HOUSE", CleanupBuilding, 0, 0, 3, 0, 1},
      {"*TEXT at the end", "HIGH STREET", 30, "STREET", CleanupAll, 0, 0, 4, 0, 1},
      {"*TEXT not at the end", "STREET END", 30, "STREET", CleanupAll, 0, 0, 4, 0, 0},
      {"+TEXT, full street width", full, 60, "ROAD", CleanupStr, 0, 0, 3, 0, 1},
      {"+TEXT+, full street width", full, 60, "ROAD", CleanupStr, 0, 0, 1, 0, 1},
  };
  for (const MatchCase &c : cases) {
    SCOPED_TRACE(c.name);
    MemoryContext ctx;
    std::string field = c.value;
    // resize pads with blanks up to the width; the value named full already fills it.
    field.resize(static_cast<size_t>(c.width), ' ');
    EXPECT_EQ(c.expected, checkMatch(field.c_str(), c.width, c.pattern, c.cleanup, c.phonetic,
                                     c.wildcard, c.mode, c.exact, ctx.get()));
  }
}

TEST(SearchClauses, CheckMatchReadsNoFurtherThanItsWidth) {
  MemoryContext ctx;
  // A field of 5 characters followed by other data: only the 5 count.
  const char record[] = "ELM  OAKWOOD";
  // The field is only "ELM  ", so the "OAK" beyond it cannot complete "ELMOAK".
  EXPECT_EQ(0, checkMatch(record, 5, "ELMOAK", CleanupAll, 0, 0, 0, 0, ctx.get()));
  EXPECT_EQ(1, checkMatch(record, 5, "ELM", CleanupAll, 0, 0, 0, 0, ctx.get()));
}

// The list: clause groups as (text, group, group end, deleted) newest
// first; removeDeletedEntries leaves the texts and group ends given.
struct RemoveCase {
  // The list before removeDeletedEntries, newest first, as (text, group, group end, deleted).
  const char *name;
  std::vector<std::tuple<std::string, int, int, bool>> list;
  // What remains, newest first, as (text, group end).
  std::vector<std::pair<std::string, int>> left;
};

// In "group end passes back" the deleted B carried group end 1, which moves to A, the next newer
// clause. In "only the newest group", C is marked deleted but sits in group 0 while the head is in
// group 1, so it stays.
TEST(SearchClauses, RemoveDeletedEntries) {
  const RemoveCase cases[] = {
      {"deleted head", {{"A", 1, 0, true}, {"B", 1, 1, false}}, {{"B", 1}}},
      {"group end passes back",
       {{"A", 1, 0, false}, {"B", 1, 1, true}, {"C", 0, 1, false}},
       {{"A", 1}, {"C", 1}}},
      {"two in a row",
       {{"A", 1, 0, false}, {"B", 1, 0, true}, {"C", 1, 1, true}, {"D", 0, 1, false}},
       {{"A", 1}, {"D", 1}}},
      {"only the newest group",
       {{"A", 1, 1, false}, {"B", 0, 0, false}, {"C", 0, 1, true}},
       {{"A", 1}, {"B", 0}, {"C", 1}}},
      {"all deleted", {{"A", 1, 0, true}, {"B", 1, 1, true}}, {}},
  };
  for (const RemoveCase &c : cases) {
    SCOPED_TRACE(c.name);
    MemoryContext ctx;
    // Pushed oldest first so that the list reads as written.
    for (auto it = c.list.rbegin(); it != c.list.rend(); ++it) {
      // pushClause puts each new clause at the head and returns it, so the deleted mark can be set
      // on it here.
      SearchContext *clause =
          pushClause(ctx.get(), std::get<0>(*it), 0x80, std::get<1>(*it), std::get<2>(*it));
      // TVX_CLAUSE_DELETED in typesFound is the mark removeDeletedEntries acts on.
      if (std::get<3>(*it)) clause->typesFound = TVX_CLAUSE_DELETED;
    }
    removeDeletedEntries(ctx.get());
    std::vector<std::pair<std::string, int>> left;
    for (const SearchContext *s = ctx.search()->clauses; s; s = s->next)
      left.emplace_back(s->text, s->groupEnd);
    // The vectors are compared element by element in order, so both the survivors and their order
    // count.
    EXPECT_EQ(c.left, left);
  }
}

}  // namespace
