/*
 * Tests string helpers that work on C buffers: trimming and padding, case changes, splitting off
 * words and house numbers, removing characters, loose comparisons, byte recoding and dialling-code
 * extraction. Each test runs a table of rows through one function and checks the returned pointer,
 * the output buffers and sometimes the caller's input buffer, since many helpers change their
 * input in place. Inputs go through exact so that they sit in heap buffers with no slack after the
 * terminator. Outputs go into Out buffers, where any byte still '#' shows it was not written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "text_utils.h"

namespace {

// A buffer exactly as long as the text and its terminator, so that the
// sanitizer build catches any read or write past the terminator.
std::vector<char> exact(const std::string &text) {
  // Copies size() + 1 bytes from c_str(), so the terminator is copied too; no extra bytes follow
  // it.
  return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1);
}

// A generous output buffer filled with a marker byte, to see what was written.
struct Out {
  char buf[512];
  // The '#' fill lets tests check whether a function wrote to a buffer at all, as the ordinal rows
  // of LeadingNumber do with rest.buf[0].
  Out() { std::memset(buf, '#', sizeof buf); }
  std::string str() const { return std::string(buf); }
};

TEST(TextTrim, InPlaceTrims) {
  struct Row {
    const char *name;
    // All five in-place helpers share this signature, so one table can drive them all.
    char *(*fn)(char *);
    const char *input;
    const char *expected;
  } rows[] = {
      {"RTrim blanks", RTrim, "   ", ""},
      {"RTrim empty", RTrim, "", ""},
      {"RTrim tail", RTrim, "AB  ", "AB"},
      {"RTrim keeps lead", RTrim, "  AB", "  AB"},
      {"RTrim tab is no blank", RTrim, "AB\t", "AB\t"},
      {"LTrim no lead", LTrim, "AB ", "AB "},
      {"LTrim lead", LTrim, "   AB ", "AB "},
      {"LTrim blanks", LTrim, "   ", ""},
      {"Trim both", Trim, " A B ", "A B"},
      {"Trim blanks", Trim, "    ", ""},
      {"Trim nothing", Trim, "AB", "AB"},
      {"RemoveLeadingNumber", RemoveLeadingNumber, "12 HIGH ST", "HIGH ST"},
      {"RemoveLeadingNumber joined", RemoveLeadingNumber, "12A ROAD", "A ROAD"},
      {"RemoveLeadingNumber none", RemoveLeadingNumber, "HIGH 12", "HIGH 12"},
      {"RemoveLeadingNumber only", RemoveLeadingNumber, "12", ""},
  };
  for (const Row &r : rows) {
    std::vector<char> buf = exact(r.input);
    // Only the returned string is compared, not the pointer, so a trim may return a pointer past
    // leading blanks inside the buffer: "   AB " gives "AB ".
    EXPECT_STREQ(r.fn(buf.data()), r.expected) << r.name;
  }
}

TEST(TextTrim, RTrimOverwritesEveryTrailingBlank) {
  char buf[] = "AB   ";
  RTrim(buf);
  // Six bytes are compared, so each of the three trailing blanks must become NUL, not only the
  // first one after "AB", and the terminator must stay.
  EXPECT_EQ(0, std::memcmp(buf, "AB\0\0\0", 6));
}

TEST(TextTrim, FixedWidthFields) {
  // Pad: blanks from the first NUL to the width, no terminator written.
  char padded[6] = {'A', 'B', '\0', 'x', 'y', '#'};
  // With width 5, bytes 2 to 4 become blanks, overwriting the stale 'x' and 'y' after the NUL.
  // Byte 5 stays '#', so no terminator is written past the width.
  Pad(padded, 5);
  EXPECT_EQ(0, std::memcmp(padded, "AB   #", 6));

  char full[6] = {'A', 'B', 'C', 'D', 'E', '#'};
  Pad(full, 5);
  // A field already full to its width is left as it is.
  EXPECT_EQ(0, std::memcmp(full, "ABCDE#", 6));

  // RTrimSz: trailing blanks of the width become NULs, and so does
  // everything after a NUL inside the width.
  char blanks[6] = {'A', 'B', ' ', ' ', ' ', '#'};
  RTrimSz(blanks, 5);
  EXPECT_EQ(0, std::memcmp(blanks, "AB\0\0\0#", 6));

  char stale[6] = {'A', ' ', '\0', 'x', 'y', '#'};
  RTrimSz(stale, 5);
  // Everything after the NUL at index 2 becomes NUL, and then the blank at index 1 is trimmed as
  // well, leaving only "A".
  EXPECT_EQ(0, std::memcmp(stale, "A\0\0\0\0#", 6));
}

TEST(TextCase, UpperAndLower) {
  char text[] = "Mc Donald's 12a \xE9";
  // ToLower runs on the buffer ToUpper has just changed. The high byte \xE9 is left alone by both
  // calls, while ASCII letters and the 'a' in "12a" change.
  EXPECT_STREQ(ToUpper(text), "MC DONALD'S 12A \xE9");
  EXPECT_STREQ(ToLower(text), "mc donald's 12a \xE9");
  EXPECT_EQ(ToUpper(nullptr), nullptr);
  EXPECT_EQ(ToLower(nullptr), nullptr);
}

TEST(TextWords, FirstLastAndComma) {
  struct Row {
    const char *name;
    // The signature is (word out, rest out, source), and it returns the word buffer. The rows
    // check the returned pointer and both outputs.
    char *(*fn)(char *, char *, const char *);
    const char *source;
    const char *first;  // the returned part
    const char *rest;
  } rows[] = {
      {"first word", GetFirstWord, "HIGH  STREET", "HIGH", "STREET"},
      {"first word of blank start", GetFirstWord, " X", "", "X"},
      {"first word alone", GetFirstWord, "HIGH", "HIGH", ""},
      {"first word empty", GetFirstWord, "", "", ""},
      {"last word", GetLastWord, "ROSE COTTAGE", "COTTAGE", "ROSE"},
      {"last word after blanks", GetLastWord, "A B   C", "C", "A B"},
      {"last word alone", GetLastWord, "ALONE", "ALONE", ""},
      {"last word after trailing blank", GetLastWord, "X ", "", "X"},
      {"last word after leading blanks", GetLastWord, "  X", "X", ""},
      {"comma", SplitFields, "A, B,C", "A", "B,C"},
      {"no comma", SplitFields, "NO COMMA", "NO COMMA", ""},
      {"leading comma", SplitFields, ",X", "", "X"},
      {"one comma skipped", SplitFields, "A,,B", "A", ",B"},
  };
  for (const Row &r : rows) {
    Out word, rest;
    std::vector<char> src = exact(r.source);
    // Every splitter must return the buffer it wrote the first part into.
    EXPECT_EQ(r.fn(word.buf, rest.buf, src.data()), word.buf) << r.name;
    EXPECT_EQ(word.str(), r.first) << r.name;
    EXPECT_EQ(rest.str(), r.rest) << r.name;
  }
}

TEST(TextWords, FirstWordRestMayShareSource) {
  char buf[] = "HIGH   STREET NORTH";
  char word[32];
  // Rest and source are the same buffer here. The three blanks after "HIGH" are dropped from the
  // rest, but the single blank inside "STREET NORTH" is kept.
  GetFirstWord(word, buf, buf);
  EXPECT_STREQ(word, "HIGH");
  EXPECT_STREQ(buf, "STREET NORTH");
}

TEST(TextNumbers, LeadingNumber) {
  struct Row {
    const char *source;
    bool found;  // false: null returned for an ordinal
    const char *number;
    const char *rest;  // unused when !found (rest is left unwritten)
    int kind;
  } rows[] = {
      {"12 HIGH STREET", true, "12", "HIGH STREET", 1},
      {"12A HIGH STREET", true, "12A", "HIGH STREET", 2},
      {"12-14 HIGH STREET", true, "12-14", "HIGH STREET", 3},
      {"12,14 HIGH STREET", true, "12,14", "HIGH STREET", 3},
      {"2/3 MILL LANE", true, "2/3", "MILL LANE", 3},
      {"12ABC", true, "12", "ABC", 2},
      {"12AB", true, "12", "AB", 2},
      {"12A", true, "12A", "", 2},
      {"12A-14 ROAD", true, "12A-14", "ROAD", 3},
      {"5", true, "5", "", 1},
      {"12 A", true, "12", "A", 1},
      {"HIGH STREET", true, "", "HIGH STREET", 0},
      {"", true, "", "", 0},
      {" 12 HIGH STREET", true, "", " 12 HIGH STREET", 0},
      {"1ST FLOOR", false, "", nullptr, 1},
      {"2ND FLOOR", false, "", nullptr, 1},
      {"3RD", false, "", nullptr, 1},
      {"12TH", false, "", nullptr, 1},
      {"1-2ND FLOOR", false, "", nullptr, 3},
  };
  for (const Row &r : rows) {
    Out number, rest;
    // Starting kind at -1 proves that every row, including the ordinal ones, writes a kind.
    int kind = -1;
    std::vector<char> src = exact(r.source);
    // The rows show the kind codes: 0 when the text does not start with a digit, 1 for digits
    // only, 2 for digits followed by letters, and 3 for a range joined by '-', ',' or '/'.
    char *result = GetLeadingNumber(number.buf, rest.buf, src.data(), &kind);
    if (r.found) {
      EXPECT_EQ(result, number.buf) << r.source;
      EXPECT_EQ(rest.str(), r.rest) << r.source;
    } else {
      EXPECT_EQ(result, nullptr) << r.source;
      // For ordinals such as "1ST", null is returned, rest keeps its '#', and number is still
      // written as an empty string, as the check below this branch confirms.
      EXPECT_EQ(rest.buf[0], '#') << r.source << ": rest must stay unwritten";
    }
    EXPECT_EQ(number.str(), r.number) << r.source;
    EXPECT_EQ(kind, r.kind) << r.source;
  }
}

TEST(TextNumbers, LeadingNumberOfAnyLength) {
  // Far beyond the 255 characters of a fixed work buffer.
  std::string digits(3000, '7');
  std::string source = digits + "B  " + std::string(2000, 'X') + "  ";
  // A source of about 5000 characters: the number has 3000 digits plus 'B', so kind 2 as for
  // "12A". The blanks around the X run are stripped from the rest.
  std::vector<char> src = exact(source);
  std::vector<char> number(source.size() + 1), rest(source.size() + 1);
  int kind = 0;
  ASSERT_NE(GetLeadingNumber(number.data(), rest.data(), src.data(), &kind), nullptr);
  EXPECT_EQ(std::string(number.data()), digits + "B");
  EXPECT_EQ(std::string(rest.data()), std::string(2000, 'X'));
  EXPECT_EQ(kind, 2);
}

TEST(TextNumbers, TrailingNumber) {
  struct Row {
    const char *source;
    int has;
    const char *number;
    const char *rest;
  } rows[] = {
      {"ROSE COTTAGE 12", 1, "12", "ROSE COTTAGE"},
      {"FLAT 2A 12", 1, "12", "FLAT 2A"},
      {"ROSE COTTAGE 12A", 1, "12A", "ROSE COTTAGE"},
      {"ROSE COTTAGE   12", 1, "12", "ROSE COTTAGE"},
      {"12", 1, "", "12"},
      {"A12", 1, "", "A12"},
      {"HOUSE", 0, "", "HOUSE"},
      {"HOUSE 1AB", 0, "", "HOUSE 1AB"},
      {"5", 1, "", "5"},
      {"", 0, "", ""},
  };
  for (const Row &r : rows) {
    Out number, rest;
    std::vector<char> src = exact(r.source);
    // HasTrailingNumber returns 1 for a lone "12" or "5", yet GetTrailingNumber leaves the number
    // empty and keeps the text in rest. A number is only split off when a word comes before it.
    EXPECT_EQ(HasTrailingNumber(src.data()), r.has) << r.source;
    EXPECT_EQ(GetTrailingNumber(number.buf, rest.buf, src.data()), number.buf) << r.source;
    EXPECT_EQ(number.str(), r.number) << r.source;
    EXPECT_EQ(rest.str(), r.rest) << r.source;
  }
}

TEST(TextRemove, Characters) {
  struct Row {
    const char *name;
    char *(*fn)(char *);
    const char *input;
    const char *expected;
  } rows[] = {
      {"RemoveSpaces", RemoveSpaces, " A B  C ", "ABC"},
      {"RemoveSpaces none", RemoveSpaces, "ABC", "ABC"},
      {"RemoveSpaces keeps tab", RemoveSpaces, "A\tB", "A\tB"},
      {"RemoveExtraSpaces", RemoveExtraSpaces, "  A   B  ", " A B "},
      {"RemoveExtraSpaces single", RemoveExtraSpaces, "A B", "A B"},
      {"RemovePunctuation", RemovePunctuation, "ST. JOHN'S-1/2", "ST  JOHN S 1 2"},
      {"RemovePunctuation high byte", RemovePunctuation, "CAF\xC9*", "CAF  "},
      {"RemoveNonPrintable", RemoveNonPrintable, "A\tB\xE9" "C\x7F~", "A B C\x7F~"},
      {"RemoveNonPrintable control", RemoveNonPrintable, "\x01X\x1F\x80\xFF", " X   "},
  };
  for (const Row &r : rows) {
    std::vector<char> buf = exact(r.input);
    // Each removal works in place and returns its own buffer. RemovePunctuation keeps the length
    // by turning marks into blanks, while RemoveSpaces and RemoveExtraSpaces shorten the text.
    EXPECT_EQ(r.fn(buf.data()), buf.data()) << r.name;
    EXPECT_STREQ(buf.data(), r.expected) << r.name;
  }

  char wild[] = "A*B?C^D~E$F!G-H.I,J'K";
  // The characters * ? ^ ~ $ ! and - survive here, while '.', ',' and '\'' become blanks, as the
  // expected text shows.
  RemoveNonWildcardPunctuation(wild);
  EXPECT_STREQ(wild, "A*B?C^D~E$F!G-H I J K");
}

TEST(TextCompare, CompareCharacters) {
  struct Row {
    const char *a;
    const char *b;
    int sign;
  } rows[] = {
      {"ST. JOHN", "STJOHN", 0},
      {"O'BRIEN", "O BRIEN", 0},
      {"ABC", "ABD", -1},
      {"B", "A", 1},
      {"AB", "A-B-C", -1},
      {"", "...", 0},
  };
  for (const Row &r : rows) {
    int c = compareCharacters(r.a, r.b);
    // Only the sign of the result is checked, not its size.
    int sign = c < 0 ? -1 : (c > 0 ? 1 : 0);
    EXPECT_EQ(sign, r.sign) << r.a << " / " << r.b;
  }
  std::string longA(4000, 'Q'), longB = std::string(2000, 'Q') + "." + std::string(2000, 'Q');
  // The single point in the middle is passed over even 2000 characters in, so the two texts
  // compare equal.
  EXPECT_EQ(compareCharacters(longA.c_str(), longB.c_str()), 0);
}

TEST(TextCompare, CompareApprox) {
  struct Row {
    const char *a;
    const char *b;
    int expected;
  } rows[] = {
      {"SMITH", "SMITH", 0},
      {"SMITH", "SMYTH", 0},       // substitution
      {"SMITH", "SIMTH", 0},       // neighbours swapped
      {"SMITH", "SMITHS", 0},      // one more at the end of b
      {"SMITHS", "SMITH", 0},      // one more at the end of a
      {"SMITH", "SMIITH", 0},      // one more inside
      {"SMITH", "MITH", 0},        // one fewer at the start
      {"SMITH", "SMITHSON", -1},   // lengths three apart
      {"SMITH", "SMYTHE", -1},     // two edits
      {"SMITH", "JONES", -1},
      {"ABCD", "BADC", -1},        // two swaps
      {"ABCD", "ABDC", 0},         // swap at the end
      {"ST. JOHN", "ST JOHN", 0},  // the point becomes a blank
      {"", "A", 0},
      {"A", "", 0},
      {"", "AB", -1},
  };
  for (const Row &r : rows) {
    std::vector<char> a = exact(r.a), b = exact(r.b);
    // The rows show that 0 means the texts are at most one edit apart (a substitution, an adjacent
    // swap, or one extra or missing character), and -1 means they are further apart.
    EXPECT_EQ(compareApprox(a.data(), b.data()), r.expected) << r.a << " / " << r.b;
  }
}

TEST(TextCompare, CompareApproxOfLongTexts) {
  std::string a(1000, 'K'), b = a;
  b[500] = 'X';
  EXPECT_EQ(compareApprox(a.c_str(), b.c_str()), 0);
  b[700] = 'X';
  // A second substitution at index 700 turns the one-edit match at index 500 into -1.
  EXPECT_EQ(compareApprox(a.c_str(), b.c_str()), -1);

  // One text the other plus a last character: the comparison ends at the
  // shorter text's terminator (on heap-sized copies the sanitizer sees it).
  std::string shorter(100, 'S'), longer = shorter + "S";
  // Called both ways round, so each text in turn is the shorter one whose end stops the
  // comparison.
  EXPECT_EQ(compareApprox(shorter.c_str(), longer.c_str()), 0);
  EXPECT_EQ(compareApprox(longer.c_str(), shorter.c_str()), 0);
}

TEST(TextCoding, Recode) {
  char text[] = "AB";
  EXPECT_STREQ(recode(text, 0), "AB");
  EXPECT_STREQ(recode(text, 1), "BC");
  // The buffer already holds "BC" from the previous call. Adding 0xFF to each byte wraps modulo
  // 256, so 'B' becomes 'A' and 'C' becomes 'B'.
  EXPECT_STREQ(recode(text, static_cast<char>(0xFF)), "AB");  // -1 modulo 256

  // A byte that becomes 0 does not end the loop: the text keeps its length.
  char wrap[] = "\xFF" "A";
  // 0xFF + 1 wraps to 0 at index 0, yet index 1 is still recoded from 'A' to 'B'. The loop follows
  // the length the text had, not the new NUL.
  recode(wrap, 1);
  EXPECT_EQ(wrap[0], '\0');
  EXPECT_EQ(wrap[1], 'B');
  EXPECT_EQ(wrap[2], '\0');
}

TEST(TextCoding, STDCode) {
  struct Row {
    const char *number;
    const char *afterwards;  // the caller's text without its blanks
    int length;
    const char *code;
  } rows[] = {
      {"0 2 0 X", "020X", 3, "020"},
      {"020 7946 0000", "02079460000", 3, "020"},
      {"0113 496 0000", "01134960000", 4, "0113"},
      {"0161 496 0000", "01614960000", 4, "0161"},
      {"0121 496 0000", "01214960000", 4, "0121"},
      {"01632 960000", "01632960000", 5, "01632"},
      {"01011 000", "01011000", 5, "01011"},  // third character not above '1'
      {"07700 900000", "07700900000", 5, "07700"},
      {"0300 000", "0300000", 5, "03000"},
      {"1234", "1234", 0, ""},
      {"", "", 0, ""},
      // Numbers shorter than their code are not read past their end.
      {"0", "0", 5, "0"},
      {"01", "01", 5, "01"},
      {"011", "011", 4, "011"},
      {"02", "02", 3, "02"},
  };
  for (const Row &r : rows) {
    std::vector<char> number = exact(r.number);
    char code[6];
    // The code buffer holds at most five characters plus a terminator. The '#' fill shows that the
    // loop below requires every byte after the code to be cleared, not only the first one.
    std::memset(code, '#', sizeof code);
    // The returned length is the length the code would have, which can be more than the digits
    // given: "0" returns 5, but the code written is just "0".
    EXPECT_EQ(GetSTDCode(number.data(), code), r.length) << r.number;
    // The caller's number is changed in place, with its blanks removed, as the afterwards column
    // shows.
    EXPECT_STREQ(number.data(), r.afterwards) << r.number;
    EXPECT_STREQ(code, r.code) << r.number;
    for (size_t i = std::strlen(r.code); i < sizeof code; ++i)
      EXPECT_EQ(code[i], '\0') << r.number << ": code is cleared";
  }
}

}  // namespace
