/*
 * Table-driven tests of the text clean-up routines. Each row puts an input into a buffer with a
 * known size, spare bytes or guard bytes, runs one routine in place, and compares the result. The
 * street tests surround the width with '#' guard bytes to catch writes past it. The skip tests
 * check both the returned text and the part passed over. The signature tests check the bit class
 * of each byte range and the prefix table built from those bits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "text_cleanup.h"

namespace {

// A buffer holding the text, its terminator and `spare` bytes more, so that
// the sanitizer build catches a write past what the caller promised.
std::vector<char> buffer(const std::string &text, size_t spare = 0) {
  // Copies size()+1 bytes so the terminator is in the buffer. For example, "AB" gives 3 bytes, and
  // 5 bytes with spare 2.
  std::vector<char> b(text.c_str(), text.c_str() + text.size() + 1);
  b.resize(b.size() + spare, '\0');
  return b;
}

struct CleanRow {
  const char *input;
  const char *expected;
};

TEST(TextCleanup, CleanupAllKeepsLettersDigitsAndSingleBlanks) {
  const CleanRow rows[] = {
      {"  St. Mary -  Road", " ST MARY ROAD"},
      {"A - B", "A B"},
      {"A, B", "A B"},
      {"AB  ", "AB "},
      {"flat 2b", "FLAT 2B"},
      {"CAF\xC9 ROUGE", "CAF ROUGE"},
      {"", ""},
      {"--", ""},
  };
  for (const CleanRow &r : rows) {
    std::vector<char> b = buffer(r.input);
    // Works in place and returns its argument. "  St. Mary -  Road" becomes " ST MARY ROAD": upper
    // case, punctuation gone, and the blank runs cut to one, with a single leading blank kept.
    EXPECT_EQ(b.data(), CleanupAll(b.data())) << r.input;
    EXPECT_STREQ(r.expected, b.data()) << r.input;
  }
}

// A clean-up result: the cleaned text and the part skipped in front of it.
struct SkipRow {
  const char *input;
  const char *expected;
  const char *skipped;
};

void checkSkipping(char *(*fn)(char *), const char *name, const SkipRow *rows, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const SkipRow &r = rows[i];
    std::vector<char> b = buffer(r.input, 2);
    char *p = fn(b.data());
    // The ASSERT_GE stops the row before std::string(b.data(), p) could be built from a range that
    // runs backwards.
    ASSERT_GE(p, b.data()) << name << ": " << r.input;
    EXPECT_STREQ(r.expected, p) << name << ": " << r.input;
    // The skipped part is read from the buffer itself, so it shows the in-place clean-up too. "The
    // City of London Ltd" leaves "THE CITY OF " in upper case before the returned "LONDON".
    EXPECT_EQ(std::string(r.skipped), std::string(b.data(), p)) << name << ": " << r.input;
  }
}

TEST(TextCleanup, CleanupOrgSkipsTheAndCutsCompanyEndings) {
  const SkipRow rows[] = {
      {"The City of London Ltd", "LONDON", "THE CITY OF "},
      {"LTD", "LTD", ""},
      {" LTD", " LTD", ""},
      {"ABC LIMITED", "ABC", ""},
      {"ACME PLC", "ACME", ""},
      {"THE LIMITED", "LIMITED", "THE "},
      {"City of Bath College", "BATH COLLEGE", "CITY OF "},
      {"THEATRE ROYAL", "THEATRE ROYAL", ""},
  };
  checkSkipping(CleanupOrg, "CleanupOrg", rows, sizeof rows / sizeof rows[0]);
}

TEST(TextCleanup, CleanupBuildingStripsPrefixWordsAndNumbers) {
  // When everything is prefix, the result is empty. "BASEMENT" gives "" with "BASEMENT " skipped,
  // nine bytes from an eight-character input, so the blank lands where the terminator was; the two
  // spare bytes of checkSkipping's buffer leave room for that.
  const SkipRow rows[] = {
      {"FLAT 2, ROSE COURT", "ROSE COURT", "FLAT 2 "},
      {"1ST FLOOR FLAT", "", "1ST FLOOR FLAT "},
      {"THE OLD RECTORY", "OLD RECTORY", "THE "},
      {"REAR OF 12 HIGH STREET", "HIGH STREET", "REAR OF 12 "},
      {"BASEMENT", "", "BASEMENT "},
      {"FIRST COTTAGE", "COTTAGE", "FIRST "},
      // "FLATS" is not "FLAT "; the dash goes with the punctuation.
      {"FLATS 1-3", "FLATS 13", ""},
      {"12A ROSE COTTAGE", "ROSE COTTAGE", "12A "},
      {"A12 THE LODGE", "LODGE", "A12 THE "},
      {"B ROSE COTTAGE", "ROSE COTTAGE", "B "},
      // "THE" is only looked for before the flat words.
      {"GROUND FLOOR FLAT 3 THE MALTINGS", "THE MALTINGS", "GROUND FLOOR FLAT 3 "},
      {"Apartment 4b, Mill House", "MILL HOUSE", "APARTMENT 4B "},
  };
  checkSkipping(CleanupBuilding, "CleanupBuilding", rows, sizeof rows / sizeof rows[0]);
}

TEST(TextCleanup, CleanupBuilding2KeepsTheLastPrefixGroup) {
  // Unlike with CleanupBuilding, BASEMENT and FIRST COTTAGE come back whole here, while prefixes
  // followed by more words are still skipped.
  const SkipRow rows[] = {
      {"BASEMENT", "BASEMENT", ""},
      {"FIRST COTTAGE", "FIRST COTTAGE", ""},
      {"FLAT 2, ROSE COURT", "ROSE COURT", "FLAT 2 "},
      {"REAR OF 12 HIGH STREET", "HIGH STREET", "REAR OF 12 "},
      {"THE OLD RECTORY", "OLD RECTORY", "THE "},
  };
  checkSkipping(CleanupBuilding2, "CleanupBuilding2", rows, sizeof rows / sizeof rows[0]);
}

TEST(TextCleanup, CleanupBuildingOfEmptyTextIsUntouched) {
  // A buffer holding only the terminator. Both functions must return it and write nothing beyond
  // it.
  char b[1] = {'\0'};
  EXPECT_EQ(b, CleanupBuilding(b));
  EXPECT_EQ(b, CleanupBuilding2(b));
}

TEST(TextCleanup, SkipNumberSkipsHouseNumberTokens) {
  const struct {
    const char *input;
    size_t offset;
  } rows[] = {
      {"1ST FLOOR", 9},          // ordinal floor: to the end of the text
      {"1ST FLOORS ROSE", 11},   // FLOOR and the character after it
      {"2ND AVENUE", 0},         // an ordinal that is no floor
      {"  2ND AVENUE", 0},       // its argument, blanks included
      {"12A ROSE", 4},
      {"12A3 ROSE", 5},
      {"12ABC", 2},              // the letters stay
      {"3RD", 1},                // no blank after the ordinal
      {"  12  ROSE", 6},
      {"A12 ROSE", 4},
      {"A12", 3},
      {"A12B", 0},
      {"B ROSE", 2},
      {"A HALF MOON", 0},
      {"ROSE", 0},
      {"", 0},
  };
  for (const auto &r : rows) {
    std::vector<char> b = buffer(r.input);
    // The offset is how far the returned pointer moved: "A12 ROSE" gives 4, past "A12 ", while
    // "A12B" gives 0.
    EXPECT_EQ(r.offset, static_cast<size_t>(skipNumber(b.data()) - b.data())) << r.input;
  }
}

TEST(TextCleanup, CheckForLetterFindsSingleLetterWords) {
  const struct {
    const char *input;
    int expected;
  } rows[] = {
      {"A ROSE COTTAGE", 1}, {"B ", 1},  {"B HALF", 1}, {"A B", 1},  {"A B C", 0},
      {"A 12", 0},           {"A HALF MOON", 0}, {"AB", 0},  {"A", 0},  {"", 0},
  };
  for (const auto &r : rows) {
    // Exact-size buffers: the empty text must not be read past its end.
    std::vector<char> b = buffer(r.input);
    EXPECT_EQ(r.expected, checkForLetter(b.data())) << '"' << r.input << '"';
  }
}

TEST(TextCleanup, CleanupBlanksLeadingAndTrailingPunctuation) {
  const CleanRow rows[] = {
      {"(THE) OLD MILL.", "THE  OLD MILL"},
      {"'ROSE' COTTAGE", "ROSE  COTTAGE"},
      {"'ROSE COTTAGE", "ROSE COTTAGE"},
      {"\"A\" B", "A  B"},
      {"((A) B) C", "A  B  C"},
      {"MILL (OLD)", "MILL (OLD)"},
      {"MILL (OLD).", "MILL (OLD)"},
      {"MILL...", "MILL"},
      {" rose~cottage ", "ROSE COTTAGE"},
      {"A\x7F" "B", "A B"},
      {"CA\xC9" "FE", "CA\xC9" "FE"},  // a high byte inside stays
      {"CAF\xC9", "CAF"},               // and at the end is cut
      {"\xC9" "CAFE", "CAFE"},
      {"()", ""},
      {"", ""},
  };
  for (const CleanRow &r : rows) {
    std::vector<char> b = buffer(r.input);
    // "(THE) OLD MILL." loses its opening bracket and final full stop, and the closing bracket
    // becomes a blank next to the existing one, hence "THE  OLD MILL".
    Cleanup(b.data());
    EXPECT_STREQ(r.expected, b.data()) << r.input;
  }
}

TEST(TextCleanup, CleanupAcceptsTextsLongerThan255Characters) {
  // Worked: 1 + 300 + 2 + 200 + 1 = 504 characters. The brackets and the full stop go and ") "
  // leaves two blanks, giving 502.
  const std::string text = "(" + std::string(300, 'A') + ") " + std::string(200, 'B') + ".";
  std::vector<char> b = buffer(text);
  Cleanup(b.data());
  EXPECT_EQ(std::string(300, 'A') + "  " + std::string(200, 'B'), std::string(b.data()));
}

TEST(TextCleanup, RemoveMatchingCharBlanksTheMatchingCloser) {
  const struct {
    const char *input;
    const char *expected;
  } rows[] = {
      {"(A (B) C) D", "(A (B) C  D"},
      {"'A' 'B'", "'A  'B'"},
      {"\"A \"B\"", "\"A  B\""},  // the first later quote closes
      {"(A (B) C", "(A (B) C"},    // no closer: nothing blanked
      {"XA)", "XA)"},              // no opener
  };
  for (const auto &r : rows) {
    std::vector<char> b = buffer(r.input);
    // Only one closer is blanked: in "(A (B) C) D" the outer ")" goes and the inner pair stays.
    removeMatchingChar(b.data());
    EXPECT_STREQ(r.expected, b.data()) << r.input;
  }
}

TEST(TextCleanup, CleanupStreetExpandsAbbreviations) {
  const CleanRow rows[] = {
      {"HIGH ST", "HIGH STREET"},
      {"ST JOHNS RD", "ST JOHNS ROAD"},
      {"SAINT JOHNS RD", "ST JOHNS ROAD"},
      {"ST.JOHNS RD", "ST JOHNS ROAD"},
      {"ST. MARYS TCE", "ST MARYS TERRACE"},
      {"SAINT STEPHENS RD", "SAINT STEPHENS ROAD"},
      {"PARK LA", "PARK LANE"},
      {"LA ROCHE RD", "LA ROCHE ROAD"},
      {"LONDON RD N", "LONDON ROAD NORTH"},
      {"N CIRCULAR RD", "N CIRCULAR ROAD"},
      {"CHURCH GRO", "CHURCH GROVE"},
      {"Y GRO", "Y GRO"},
      {"PEN Y GRO", "PEN Y GRO"},
      {"Y GRO RD", "Y GRO ROAD"},
      {"high st.", "HIGH STREET"},
      {"RD", "ROAD"},
      {"ST", "ST"},
      {"S", "SOUTH"},
      {"AVE MARIA LANE", "AVE MARIA LANE"},
      {"AV MARIA", "AVENUE MARIA"},
      {"INDUST EST", "INDUSTRIAL ESTATE"},
      {"MILL  HILL   RD  ", "MILL HILL ROAD"},
      {"ROAD Y", "ROAD Y"},  // no empty word after a final Y
      {"", ""},
  };
  for (const CleanRow &r : rows) {
    // 70 bytes of '#' around a width of 60. The 10 bytes past the width must stay '#'.
    std::vector<char> b(70, '#');
    std::memcpy(b.data(), r.input, std::strlen(r.input) + 1);
    EXPECT_EQ(b.data(), CleanupStreet(b.data(), 60)) << r.input;
    EXPECT_STREQ(r.expected, b.data()) << r.input;
    // NUL-filled to the width, nothing written past it.
    for (size_t i = std::strlen(r.expected); i < 60; ++i) ASSERT_EQ('\0', b[i]) << r.input << " at " << i;
    for (size_t i = 60; i < 70; ++i) ASSERT_EQ('#', b[i]) << r.input << " at " << i;
  }
}

TEST(TextCleanup, CleanupStreetCutsAtTheWidthWithoutTerminator) {
  // 58 characters whose expansion passes 60.
  const std::string street = std::string(52, 'X') + " RD CL";
  ASSERT_EQ(58u, street.size());
  std::vector<char> b(70, '#');
  std::memcpy(b.data(), street.c_str(), street.size() + 1);
  CleanupStreet(b.data(), 60);
  // 52 X's plus " ROAD CL" make exactly 60 bytes, leaving no room for a terminator, so only 60
  // bytes are compared.
  EXPECT_EQ(std::string(52, 'X') + " ROAD CL", std::string(b.data(), 60));
  for (size_t i = 60; i < 70; ++i) EXPECT_EQ('#', b[i]) << i;
}

TEST(TextCleanup, CleanupStreetReadsOnlyTheWidth) {
  // A fixed-width field with no terminator: only its width is read.
  char field[10];
  std::memcpy(field, "HIGH ST   ", 10);
  CleanupStreet(field, 10);
  // Worked: "HIGH ST" expands to the 11 characters "HIGH STREET", cut to the width of 10. "MILL
  // ROAD" is likewise cut to 8.
  EXPECT_EQ(0, std::memcmp(field, "HIGH STREE", 10));
  char shortField[8];
  std::memcpy(shortField, "MILL RD ", 8);
  CleanupStreet(shortField, 8);
  EXPECT_EQ(0, std::memcmp(shortField, "MILL ROA", 8));
}

TEST(TextCleanup, CleanupStreetIgnoresWidthsOfZeroOrLess) {
  char b[] = "HIGH ST";
  CleanupStreet(b, 0);
  EXPECT_STREQ("HIGH ST", b);
  CleanupStreet(b, -5);
  EXPECT_STREQ("HIGH ST", b);
}

TEST(TextCleanup, CleanupStreetTakesLongWidths) {
  const std::string street = std::string(290, 'X') + " RD";
  std::vector<char> b(300, '\0');
  std::memcpy(b.data(), street.c_str(), street.size() + 1);
  // 290 + 5 = 295 characters fit the width of 300, and the zero-filled buffer supplies the
  // terminator.
  CleanupStreet(b.data(), 300);
  EXPECT_EQ(std::string(290, 'X') + " ROAD", std::string(b.data()));
}

TEST(TextCleanup, CleanupStrAlwaysEndsTheTextAt60) {
  // A street that fills the width: its old tail must not read on.
  std::vector<char> b = buffer(std::string(70, 'Q'));
  // CleanupStr takes no width and returns its argument. Here 70 characters are cut to 60.
  EXPECT_EQ(b.data(), CleanupStr(b.data()));
  EXPECT_EQ(std::string(60, 'Q'), std::string(b.data()));

  // An expansion past the width.
  std::vector<char> c(64, '#');
  const std::string street = std::string(52, 'X') + " RD CL";
  std::memcpy(c.data(), street.c_str(), street.size() + 1);
  CleanupStr(c.data());
  EXPECT_EQ(std::string(52, 'X') + " ROAD CL", std::string(c.data()));

  // 61 bytes, the width of 60 plus a terminator, so any write at index 61 falls outside the
  // vector.
  std::vector<char> d(61, '#');
  std::memcpy(d.data(), "HIGH ST", 8);
  CleanupStr(d.data());
  EXPECT_STREQ("HIGH STREET", d.data());
}

TEST(TextCleanup, SignatureClassesOfEveryByteRange) {
  const struct {
    unsigned char byte;
    uint64_t bits;
  } rows[] = {
      {0x01, 0x40000000}, {0x1F, 0x40000000}, {' ', 0x4000000},   {'!', 0x20000000},
      {'/', 0x20000000},  {'0', 0x8000000},   {'9', 0x8000000},   {':', 0x20000000},
      {'@', 0x20000000},  {'A', 0x1},         {'Z', 0x2000000},   {'[', 0x20000000},
      {'`', 0x20000000},  {'a', 0x1},         {'z', 0x2000000},   {'{', 0x20000000},
      {'~', 0x20000000},  {0x7F, 0x40000000}, {0x80, 0x40000000}, {0xFF, 0x40000000},
  };
  for (const auto &r : rows) {
    const char text[2] = {static_cast<char>(r.byte), '\0'};
    // Each row is a one-byte text. Lower and upper case share a class (bit 0 for A, bit 25 for Z).
    // The blank is bit 26, digits bit 27, other printable punctuation bit 29, and control and high
    // bytes bit 30.
    EXPECT_EQ(r.bits, getSignature(text)) << "byte " << static_cast<int>(r.byte);
  }
  EXPECT_EQ(0u, getSignature(""));
}

TEST(TextCleanup, DecodeSignatureNamesTheClasses) {
  const struct {
    const char *text;
    const char *decoded;
  } rows[] = {
      {"ab 12", "AB 0"},
      {"Zz!", "Z|"},
      {"\x01~", "|!"},
      {"", ""},
  };
  for (const auto &r : rows) {
    char out[31];
    std::memset(out, '#', sizeof out);
    // Bits 0 to 25 decode to the letters, then bit 26 to a blank, bit 27 to '0', bit 29 to '|' and
    // bit 30 to '!'. So "ab 12" gives "AB 0".
    EXPECT_EQ(out, decodeSignature(getSignature(r.text), out)) << r.text;
    EXPECT_STREQ(r.decoded, out) << r.text;
  }
  // Every bit set: 30 characters and the terminator fill 31 bytes; bit 28
  // and bits 31 to 63 give nothing.
  std::vector<char> out(31, '#');
  decodeSignature(~uint64_t{0}, out.data());
  EXPECT_STREQ("ABCDEFGHIJKLMNOPQRSTUVWXYZ 0|!", out.data());
}

TEST(TextCleanup, PrefixWordTable) {
  const char *const texts[] = {
      "FIRST FLOOR ", "GROUND FLOOR ", "SECOND FLOOR ", "NO ", "THE ", "FLAT ",
      "UNIT ", "PLOT ", "APARTMENT ", "APT ", "SUITE ", "UNITS ",
      "REAR OF ", "BACK OF ", "UPPER FLAT ", "LOWER FLAT ", "BASEMENT FLAT ", "BASEMENT ",
      "FIRST ", "SECOND ", "UPPER ", "LOWER ", "GROUND ", "REAR ",
  };
  // The first prefix test fills the signature column.
  EXPECT_EQ(5, signcmp("FLAT 2 ", getSignature("FLAT 2 "), 5));
  // texts is indexed up to TVX_SIGSTRS_ROWS, so the table may have no more rows than the 24
  // listed. The row after the last is the terminator, with a null text and length 0.
  for (int k = 0; k < TVX_SIGSTRS_ROWS; ++k) {
    EXPECT_STREQ(texts[k], sigstrs[k].text) << "row " << k;
    EXPECT_EQ(static_cast<int>(std::strlen(texts[k])), sigstrs[k].length) << "row " << k;
    EXPECT_EQ(getSignature(texts[k]), sigstrs[k].signature) << "row " << k;
  }
  EXPECT_EQ(nullptr, sigstrs[TVX_SIGSTRS_ROWS].text);
  EXPECT_EQ(0, sigstrs[TVX_SIGSTRS_ROWS].length);
}

TEST(TextCleanup, SigncmpMatchesPrefixRows) {
  const struct {
    const char *text;
    int row;
    int expected;
  } rows[] = {
      {"FLAT 2 ", 5, 5},         {"FLATS 2 ", 5, 0},   {"REAR OF 12 ", 12, 8},
      {"REAR OF 12 ", 23, 5},    {"REAR", 23, 0},      {"GROUND FLOOR ", 22, 7},
      {"GROUND FLOOR ", 1, 13},  {"THE ", 4, 4},        {"THE ", 24, 0},
      {"THE ", -1, 0},
  };
  // A match gives the row text's length. "REAR OF 12 " matches row 12 ("REAR OF ", 8) and row 23
  // ("REAR ", 5), while "REAR" lacks the blank and gives 0, as do rows 24 and -1.
  for (const auto &r : rows)
    EXPECT_EQ(r.expected, signcmp(r.text, getSignature(r.text), r.row)) << r.text << " row " << r.row;
  // A signature without the row's letters rejects it before the text test.
  EXPECT_EQ(0, signcmp("FLAT 2 ", getSignature("LAT 2"), 5));
}

}  // namespace
