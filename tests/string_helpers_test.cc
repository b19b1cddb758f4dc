/*
 * Checks the string and record helpers by giving each one a buffer whose bytes past the expected
 * result are known in advance. Out fills its bytes with '#', so a test can see both what a helper
 * wrote and the first byte it left alone. exact() gives a vector that ends just after the text
 * plus a chosen room, so growth past that room reaches memory the vector does not own. Most tests
 * are tables of rows, each pairing an input with its expected text, and failure messages name the
 * row.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "records.h"
#include "string_helpers.h"

namespace {

// An output buffer pre-filled with a marker byte, to see exactly what was
// written and where writing stopped.
struct Out {
  // 600 bytes is more than any width or max the tests below pass to a helper writing into Out.
  char buf[600];
  Out() { std::memset(buf, '#', sizeof buf); }
  // Reads up to the first NUL, so it is used only after a helper has written a terminator; the
  // untouched-target check below reads buf[0] instead.
  std::string str() const { return std::string(buf); }
};

// A buffer exactly as long as the text and its terminator (plus `room`
// bytes), so that the sanitizer build catches writes past it.
std::vector<char> exact(const std::string &text, size_t room = 0) {
  // The terminator is copied too, and `room` further NULs follow, so a helper given max equal to
  // `room` can grow the text in place within the vector.
  std::vector<char> v(text.c_str(), text.c_str() + text.size() + 1);
  v.resize(v.size() + room, '\0');
  return v;
}

TEST(StringCopy, StringCopyTerminateWritesExactlyKPlusOne) {
  struct Row {
    const char *source;
    int n, max;
    const char *expected;
  } rows[] = {
      {"ABCDEF", 4, 2, "AB"},       {"ABCDEF", 10, 20, "ABCDEF"}, {"ABCDEF", 2, 4, "AB"},
      {"ABCDEF", 0, 5, ""},         {"", 3, 3, ""},               {"ABCDEF", -1, 5, ""},
  };
  for (const Row &r : rows) {
    Out out;
    StringCopyTerminate(out.buf, r.source, r.n, r.max);
    // k is the count of characters the call may copy, min(n, max) clamped at 0: {"ABCDEF", 4, 2}
    // gives k = 2, so "AB", a NUL at buf[2] and '#' still at buf[3].
    int k = std::max(0, std::min(r.n, r.max));
    EXPECT_EQ(out.str(), r.expected) << r.source << " n=" << r.n << " max=" << r.max;
    // A source shorter than k is NUL-filled up to index k: "" with n = 3 leaves buf[0] to buf[3]
    // all NUL.
    for (int i = static_cast<int>(std::strlen(r.expected)); i <= k; i++)
      EXPECT_EQ(out.buf[i], '\0') << "NUL fill at " << i << " for n=" << r.n;
    // For n = -1, k is 0, so only buf[0] may be written.
    EXPECT_EQ(out.buf[k + 1], '#') << "wrote past k + 1 for n=" << r.n;
  }
}

TEST(StringCopy, SetStringAndFieldReads) {
  Out a;
  SetString(a.buf, "ABCDEF", 3);
  EXPECT_EQ(a.str(), "ABC");
  // buf[3] holds the terminator; buf[4] being '#' shows nothing is filled past it.
  EXPECT_EQ(a.buf[4], '#');

  // A record field is not terminated: only its width is read.
  const char record[] = "  B1 1AA  XYZ";
  Out b;
  // Reads a 10-character field, "  B1 1AA  ", trims its blanks and returns the target.
  EXPECT_EQ(GetFieldString(b.buf, record, 10, 255), b.buf);
  EXPECT_EQ(b.str(), "B1 1AA");
  Out c;
  // With max 4 the result is "B1", not "B1 1": the field is cut to "  B1" before the blanks are
  // trimmed.
  GetFieldString(c.buf, record, 10, 4);
  EXPECT_EQ(c.str(), "B1");

  char text[] = "ABCDEF";
  SetStringLength(text, 2);
  EXPECT_STREQ(text, "AB");
  ZeroString(text);
  EXPECT_STREQ(text, "");

  EXPECT_EQ(Min(3, -2), -2);
  EXPECT_EQ(Min(4, 9), 4);

  Out digits;
  // Only digits are kept; letters, the blank, '-' and 'x' are dropped: "B1 1AA-274x9" gives 1, 1,
  // 2, 7, 4, 9.
  OnlyNumeric(digits.buf, "B1 1AA-274x9");
  EXPECT_EQ(digits.str(), "112749");
}

TEST(StringCopy, TrimCopyAlwaysTerminates) {
  struct Row {
    const char *field;  // read over `width` characters
    int width;
    const char *expected;
  } rows[] = {
      {"ABCDE", 5, "ABCDE"},       // fills the width: still terminated
      {"  AB ", 5, "AB"},          {"     ", 5, ""},
      {"AB\0CD", 5, "AB"},         // stops at a NUL within the width
      {"ABCDEFGH", 4, "ABCD"},     {" 12 ", 4, "12"},
  };
  for (const Row &r : rows) {
    Out out;
    TrimCopy(out.buf, r.field, r.width);
    EXPECT_EQ(out.str(), r.expected) << "field '" << r.field << "' width " << r.width;
    // A terminator and NUL fill run up to index width: "  AB " at width 5 gives "AB", then NULs at
    // 2 to 5, and '#' at 6.
    for (int i = static_cast<int>(std::strlen(r.expected)); i <= r.width; i++)
      EXPECT_EQ(out.buf[i], '\0') << "byte " << i << " of '" << r.field << "'";
    EXPECT_EQ(out.buf[r.width + 1], '#') << "past width + 1 for '" << r.field << "'";
  }
  // Width 1 or less, or a null argument: target untouched.
  Out same;
  TrimCopy(same.buf, "A", 1);
  TrimCopy(same.buf, nullptr, 5);
  TrimCopy(nullptr, "ABC", 3);
  EXPECT_EQ(same.buf[0], '#');
}

TEST(StringJoin, JoinAndAppend) {
  struct Row {
    const char *first, *second;
    int max;
    const char *comma, *space;
  } rows[] = {
      {"FLAT 1", "", 255, "FLAT 1", "FLAT 1"}, {"", "ROSE COURT", 255, "ROSE COURT", "ROSE COURT"},
      {"", "", 255, "", ""},                   {"A", "B", 255, "A, B", "A B"},
      {"ABC", "DEF", 5, "ABC, ", "ABC D"},      {"ABCDEF", "", 3, "ABC", "ABC"},
  };
  // Both joins leave out the separator when either part is empty and cut the result at max: "ABC"
  // and "DEF" at max 5 give "ABC, " and "ABC D".
  for (const Row &r : rows) {
    Out c, s;
    EXPECT_EQ(JoinWithComma(c.buf, r.first, r.second, r.max), c.buf);
    JoinWithSpace(s.buf, r.first, r.second, r.max);
    EXPECT_EQ(c.str(), r.comma) << r.first << "|" << r.second;
    EXPECT_EQ(s.str(), r.space) << r.first << "|" << r.second;
  }
  Out d;
  // The separator can be any text, here three characters.
  JoinWithDelimiter(d.buf, "A", "B", " / ", 255);
  EXPECT_EQ(d.str(), "A / B");

  struct AppendRow {
    const char *target, *text;
    int max;
    const char *expected;
  } appends[] = {
      {"", "B", 255, "B"},   {"A", "B", 255, "A, B"}, {"A", "B", 3, "A, "},
      {"A", "", 255, "A"},   {"AB", "CD", 2, "AB"},   {"", "ABCDEF", 4, "ABCD"},
  };
  // max caps the whole result: "A" plus "B" at max 3 keeps "A, " and loses "B", and a target
  // already at max 2 is left as it is.
  for (const AppendRow &r : appends) {
    std::vector<char> buf = exact(r.target, static_cast<size_t>(r.max));
    AppendWithComma(buf.data(), r.text, r.max);
    EXPECT_STREQ(buf.data(), r.expected) << "'" << r.target << "' + '" << r.text << "' max " << r.max;
  }
  std::vector<char> buf = exact("ABC", 2);
  // 5 is the length of the whole result, so "ABC" gains only "DE"; the 6 bytes written fit the 4
  // of "ABC" plus the 2 of room.
  StringAppendTerminate(buf.data(), "DEFG", 5);
  EXPECT_STREQ(buf.data(), "ABCDE");
}

TEST(StringTests, CaseBlanksAndComparisons) {
  char text[] = "Mixed Case 12";
  // Both change the text in place and return it, so the second call sees the upper-cased text.
  EXPECT_STREQ(UppercaseString(text), "MIXED CASE 12");
  EXPECT_STREQ(LowercaseString(text), "mixed case 12");
  strupr(text);
  EXPECT_STREQ(text, "MIXED CASE 12");
  char blanks[] = "   A B  ";
  EXPECT_STREQ(RemoveTrailingSpaces(blanks), "   A B");
  // The trailing blanks are already gone from the first call, so this leaves "A B".
  EXPECT_STREQ(RemoveLeadingSpaces(blanks), "A B");

  struct Row {
    const char *a, *b;
    int equal, equalCI;
  } rows[] = {
      {"gy", "GY1 1AA", 0, 1}, {"", "anything", 0, 1}, {"GY1", "GY", 0, 0},
      {"abc", "abc", 1, 1},    {"ABC", "abc", 0, 1},   {"abd", "abc", 0, 0},
  };
  // EqualStringCI accepts `a` as a case-insensitive prefix of `b`, so "gy" and "" both match "GY1
  // 1AA"-like texts; EqualString gives 0 for an empty `a`.
  for (const Row &r : rows) {
    EXPECT_EQ(EqualString(r.a, r.b), r.equal) << r.a << " vs " << r.b;
    EXPECT_EQ(EqualStringCI(r.a, r.b), r.equalCI) << r.a << " vs " << r.b;
  }

  struct Find {
    const char *text, *pattern;
    int at;  // -1: not found
  } finds[] = {
      {"Church Lane", "LANE", 7}, {"ABC", "", 0},   {"", "", -1},   {"", "A", -1},
      {"ABC", "abcd", -1},        {"aXbXc", "xC", 3}, {"MILMIL", "LM", 2},
  };
  for (const Find &f : finds) {
    // An empty pattern matches at the start of a non-empty text but not in an empty one, and "LM"
    // in "MILMIL" is found across the join of the two halves.
    char *hit = stristr(f.text, f.pattern);
    if (f.at < 0)
      EXPECT_EQ(hit, nullptr) << f.text << " / " << f.pattern;
    else
      EXPECT_EQ(hit, f.text + f.at) << f.text << " / " << f.pattern;
  }

  const char *abc = "ABC";
  // Right returns a pointer into the text for its last n characters, the text itself when n is at
  // least its length, and null for n 0 or a null text.
  EXPECT_EQ(Right(abc, 8), abc);
  EXPECT_STREQ(Right(abc, 2), "BC");
  EXPECT_EQ(Right(abc, 0), nullptr);
  EXPECT_EQ(Right(nullptr, 2), nullptr);
  EXPECT_STREQ(Right("", 2), "");
}

TEST(StringReplace, FindReplaceStaysInItsWindow) {
  struct Row {
    const char *text, *pattern, *replacement;
    int max;
    const char *expected;
  } rows[] = {
      {"A   B", "  ", " ", 255, "A  B"},  // three blanks leave two
      {"Smith (Uk) Ltd", "(Uk)", "(UK)", 255, "Smith (UK) Ltd"},
      {"A.B.C", ".", " ", 255, "A B C"},
      {"ABCDEF", "B", "XYZ", 6, "AXYZCD"},      // pushed past max: lost
      {"AAAA", "A", "BB", 5, "BBBBB"},          // the last replacement itself cut
      {"ABCDEFGH", "Z", "Y", 4, "ABCD"},        // cut at max first
      {"ABAB", "", "X", 255, "ABAB"},           // empty pattern
      {"AAA", "A", "AA", 255, "AAAAAA"},        // replacement never searched again
  };
  for (const Row &r : rows) {
    std::vector<char> buf = exact(r.text, static_cast<size_t>(r.max));
    // The text is first cut at max, then each replacement shifts the rest right and anything
    // pushed past max is lost: "ABCDEF" with B as "XYZ" becomes "AXYZCDEF", cut to "AXYZCD".
    // Searching resumes after each replacement, so "A   B" loses one blank, not two.
    EXPECT_EQ(FindReplace(buf.data(), r.pattern, r.replacement, r.max), buf.data());
    EXPECT_STREQ(buf.data(), r.expected) << r.text << " / " << r.pattern;
  }
}

TEST(StringReplace, SearchReplaceRepeatsAndEnds) {
  struct Row {
    const char *text, *pattern, *replacement, *expected;
  } rows[] = {
      {"FISH & CHIPS", "&", "AND", "FISH AND CHIPS"},
      {"THE ROYAL THE OAK", " THE ", "", "THE ROYALOAK"},
      {"AABB", "AB", "", ""},                  // an occurrence formed by the replacement
      {"A+B+C", "+", "++", "A++B++C"},         // one pass for one character
      {"XABY", "AB", "[AB]", "X[AB]Y"},        // holds its own pattern: one pass, no hang
      {"", "A", "B", ""},
      {"ABC", "", "X", "ABC"},
  };
  for (const Row &r : rows) {
    std::vector<char> buf = exact(r.text, 64);
    // Passes repeat until none is left for a longer pattern: "AABB" loses "AB" to give "AB", which
    // a second pass removes. "THE ROYAL THE OAK" keeps its first THE, which has no blank before
    // it.
    SearchReplace(buf.data(), r.pattern, r.replacement);
    EXPECT_STREQ(buf.data(), r.expected) << r.text << " / " << r.pattern;
  }
  // Growth is bounded: 4095 characters for a one-character pattern, 255
  // (or the text's own length) for a longer one.
  std::vector<char> big(8192, '\0');
  std::memset(big.data(), '&', 2000);
  SearchReplace(big.data(), "&", "AND");
  // 2000 '&' as "AND" would be 6000 characters; the result stops at 4095.
  EXPECT_EQ(std::strlen(big.data()), 4095u);
  std::vector<char> word(1024, '\0');
  std::string many;
  for (int i = 0; i < 60; i++) many += "AB ";
  std::memcpy(word.data(), many.c_str(), many.size());
  SearchReplace(word.data(), "AB", "ABAB");
  // 60 copies of "AB " are 180 characters and would grow to 300; the result stops at 255.
  EXPECT_EQ(std::strlen(word.data()), 255u);
}

TEST(StringReplace, EncodeForXML) {
  const std::string a250(250, 'a'), a252(252, 'a'), a254(254, 'a');
  struct Row {
    std::string text;
    int max;
    std::string expected;
  } rows[] = {
      {"A&B <C>", 255, "A&amp;B &lt;C&gt;"},
      {"it's \"q\"", 255, "it&apos;s &quot;q&quot;"},
      {"&amp;", 255, "&amp;amp;"},
      {a250 + "&", 255, a250 + "&amp;"},    // fits exactly
      {a252 + "&", 255, a252},              // an entity never cut short
      {a254 + "<", 255, a254},
      {a252 + "'x", 255, a252},             // nothing after a dropped entity
      {"A\x01" "B\tC\x1f", 255, "AB\tC"},   // controls XML forbids are dropped
      {"caf\xc3\xa9", 255, "caf\xc3\xa9"},  // UTF-8 kept
      {"caf\xe9!", 255, "caf!"},            // a byte that is no UTF-8 is dropped
      {"ab\xc3\xa9", 3, "ab"},              // a sequence is never split by the cut
      {"ABCDEF", 4, "ABCD"},
  };
  for (const Row &r : rows) {
    std::vector<char> buf = exact(r.text, static_cast<size_t>(r.max));
    // Encodes in place and returns the buffer. An entity that would end past max is dropped with
    // all text after it: 250 'a' plus "&amp;" is exactly 255, while 252 'a' plus "&amp;" would be
    // 257.
    EXPECT_EQ(EncodeForXML(buf.data(), r.max), buf.data());
    EXPECT_EQ(std::string(buf.data()), r.expected) << "text '" << r.text << "' max " << r.max;
  }
  // Any mix near the limit: at most max characters, every '&' starts a
  // whole entity.
  const char *specials[] = {"&", "<", ">", "'", "\""};
  // Prefixes from 240 to 256 put the two entities before, across and after the 255 limit, and each
  // '&' found must begin one of the five whole entities.
  for (int prefix = 240; prefix <= 256; prefix++) {
    for (const char *s : specials) {
      std::string text = std::string(prefix, 'x') + s + s + "y";
      std::vector<char> buf = exact(text, 300);
      EncodeForXML(buf.data(), 255);
      std::string out(buf.data());
      EXPECT_LE(out.size(), 255u) << prefix << s;
      for (size_t at = out.find('&'); at != std::string::npos; at = out.find('&', at + 1)) {
        size_t semi = out.find(';', at);
        ASSERT_NE(semi, std::string::npos) << "cut entity, prefix " << prefix << " " << s;
        std::string entity = out.substr(at, semi - at + 1);
        EXPECT_TRUE(entity == "&amp;" || entity == "&lt;" || entity == "&gt;" ||
                    entity == "&apos;" || entity == "&quot;")
            << entity;
      }
    }
  }
}

TEST(StringRecords, ClearingAndFieldTests) {
  struct Row {
    void (*clear)(char *);
    size_t length;
    const char *lengthText;
  } rows[] = {
      {ClearLocRecord, PCLOCREC_LEN, "1419"},
      {ClearAddrRecord, PCADDRREC_LEN, "0662"},
      {ClearSearchRecord, PCSEARCHREC_LEN, "0546"},
  };
  for (const Row &r : rows) {
    // Filled with 'x' first, so the clear must overwrite every byte: the first four become the
    // record length as text and the rest become zero.
    std::vector<char> rec(r.length, 'x');
    r.clear(rec.data());
    EXPECT_EQ(std::string(rec.data(), 4), r.lengthText);
    size_t nonZero = 0;
    for (size_t i = 4; i < r.length; i++) nonZero += rec[i] != 0;
    EXPECT_EQ(nonZero, 0u) << r.lengthText;
  }

  std::vector<char> loc(PCLOCREC_LEN);
  ClearLocRecord(loc.data());
  EXPECT_EQ(LargeUser(loc.data()), 0);
  struct UserRow {
    char type;
    int large;
  } users[] = {{'L', 1}, {'l', 1}, {'S', 0}, {' ', 0}};
  for (const UserRow &u : users) {
    // LargeUser reads the user type byte: 'L' in either case is large, and a cleared byte, 'S' or
    // a blank is not.
    loc[LOC_USERTYPE_OFF] = u.type;
    EXPECT_EQ(LargeUser(loc.data()), u.large) << u.type;
  }

  std::vector<char> addr(PCADDRREC_LEN);
  ClearAddrRecord(addr.data());
  EXPECT_EQ(MoreInfoIsEmpty(addr.data()), 1);
  const int premises[] = {ADDR_POBOX_OFF,       ADDR_ORGANISATION_OFF, ADDR_DEPARTMENT_OFF,
                          ADDR_NUMBER_OFF,      ADDR_SUBBUILDING_OFF,  ADDR_BUILDING_OFF};
  for (int off : premises) {
    ClearAddrRecord(addr.data());
    // Six premises fields are tested; a blank in one still leaves the record empty, and a letter
    // after it does not.
    addr[off] = ' ';  // blanks alone still count as empty
    EXPECT_EQ(MoreInfoIsEmpty(addr.data()), 1) << off;
    addr[off + 1] = 'X';
    EXPECT_EQ(MoreInfoIsEmpty(addr.data()), 0) << off;
  }
  ClearAddrRecord(addr.data());
  // The mail code is outside the six premises fields, so a letter there leaves the record empty.
  addr[ADDR_MAILCODE_OFF] = 'X';  // not a premises field
  EXPECT_EQ(MoreInfoIsEmpty(addr.data()), 1);

  // FieldIsEmpty looks at most 79 characters.
  std::string wide(100, ' ');
  wide[80] = 'X';
  // The 'X' at index 80 lies beyond the characters looked at, while the one at 78 is within them.
  EXPECT_EQ(FieldIsEmpty(wide.c_str(), 100), 1);
  wide[78] = 'X';
  EXPECT_EQ(FieldIsEmpty(wide.c_str(), 100), 0);
  // Only 3 characters are read, all blanks, so the "AB" after them is not seen.
  EXPECT_EQ(FieldIsEmpty("   AB", 3), 1);
}

TEST(StringNumbers, LeadingIntSaturates) {
  struct Row {
    const char *text;
    int expected;
  } rows[] = {
      {"12", 12},    {" 12AB", 12},  {"-7", -7},     {"AB", 0},
      {"", 0},       {"+5", 5},      {"99999999999999999999", INT_MAX},
      {"-99999999999999999999", INT_MIN},
  };
  // Leading blanks and a sign are taken, digits are read up to the first non-digit, and a value
  // past the int range is clamped to INT_MAX or INT_MIN; no digits, an empty text or null give 0.
  for (const Row &r : rows) EXPECT_EQ(tvx::leadingInt(r.text), r.expected) << r.text;
  EXPECT_EQ(tvx::leadingInt(nullptr), 0);
}

}  // namespace
