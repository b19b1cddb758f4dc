/*
 * Table-driven tests of the postcode syntax routines. CheckPostcode validates a text, normalises
 * it in place and splits it into outward and inward codes. The expand and contract routines move
 * between normal spacing and a fixed 8-character layout. The unit and mailcode routines map inward
 * letters to numbers and back. isPartialPostcode and GetPostcodeRange classify incomplete input
 * and widen it into a from/to pair. Each row holds an input and every output the routine should
 * leave, and the input is streamed into each failure message so the failing row can be found.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "postcode_syntax.h"

namespace {

// An 8-character field as a string (it carries no terminator).
std::string field8(const char *p) { return std::string(p, 8); }

TEST(PostcodeSyntax, CheckPostcodeTable) {
  // valid is CheckPostcode's return value. When it is 1, normal is compared over exactly 8
  // characters. When it is 0, normal is compared as a terminated string, because an invalid pc
  // stays as given.
  struct Row {
    const char *input;
    int valid;
    const char *normal;   // pc afterwards: its normal form, or as given
    const char *outward;  // outward output, or null when nothing is written
    // The inward output, checked only when outward is non-null; an empty string means an outward
    // code alone was given.
    const char *inward;
  } rows[] = {
      // The six outward shapes.
      {"E1 1AA", 1, "E1 1AA  ", "E1  ", "1AA"},
      {"E12 1AA", 1, "E12 1AA ", "E12 ", "1AA"},
      {"AB1 1AA", 1, "AB1 1AA ", "AB1 ", "1AA"},
      {"AB12 1AA", 1, "AB12 1AA", "AB12", "1AA"},
      {"W1A 0AX", 1, "W1A 0AX ", "W1A ", "0AX"},
      {"SW1A 1AA", 1, "SW1A 1AA", "SW1A", "1AA"},
      {"EC1A 1BB", 1, "EC1A 1BB", "EC1A", "1BB"},
      // Lower case, missing or extra blanks, blanks around.
      {"sw1a1aa", 1, "SW1A 1AA", "SW1A", "1AA"},
      {"E11AA", 1, "E1 1AA  ", "E1  ", "1AA"},
      {"E1  1AA", 1, "E1 1AA  ", "E1  ", "1AA"},
      {" E1 1AA ", 1, "E1 1AA  ", "E1  ", "1AA"},
      {"E1 1AA  X", 1, "E1 1AA  ", "E1  ", "1AA"},  // only 8 characters read
      // An outward code alone.
      {"E1", 1, "E1      ", "E1  ", ""},
      {"SW1A", 1, "SW1A    ", "SW1A", ""},
      {"e0", 1, "E0      ", "E0  ", ""},  // a lone 0 is a digit like any other
      {"E10", 1, "E10     ", "E10 ", ""},
      // Invalid; the outputs are written all the same.
      {"SW1A  1AA", 0, "SW1A  1AA", "SW1A", " 1A"},  // read as 'SW1A  1A'
      {"W01 1AA", 0, "W01 1AA", "W01 ", "1AA"},     // district 0 + digit
      {"E01", 0, "E01", "E01 ", ""},
      {"E1 1CA", 0, "E1 1CA", "E1  ", "1CA"},  // C is no unit letter
      {"E1 1AI", 0, "E1 1AI", "E1  ", "1AI"},
      {"E1 1KM", 0, "E1 1KM", "E1  ", "1KM"},
      {"E1 1OV", 0, "E1 1OV", "E1  ", "1OV"},
      {"E1 AAA", 0, "E1 AAA", "E1  ", "AAA"},  // sector must be a digit
      {"E1 11A", 0, "E1 11A", "E1  ", "11A"},
      {"GIR 0AA", 0, "GIR 0AA", "GIR ", "0AA"},
      {"ABC 1AA", 0, "ABC 1AA", "ABC ", "1AA"},  // shape AAA
      {"1A 1AA", 0, "1A 1AA", "1A  ", "1AA"},    // shape NA
      {"A1B2 1AA", 0, "A1B2 1AA", "A1B2", "1AA"},
      {"E-1 1AA", 0, "E-1 1AA", "E-1 ", "1AA"},
      {"E 1 1AA", 0, "E 1 1AA", "E 1 ", "1AA"},
      {"ABCDE1AA", 0, "ABCDE1AA", "ABCDE", "1AA"},  // longest outward output
      {"E1 1", 0, "E1 1", "E1 1", ""},
      // Fewer than 2 characters: nothing is written at all.
      {"E", 0, "E", nullptr, nullptr},
      {"  e    ", 0, "  e    ", nullptr, nullptr},
      {"", 0, "", nullptr, nullptr},
  };
  for (const Row &r : rows) {
    // pc is 16 zeroed bytes, so a 9-character input such as 'SW1A  1AA' still ends in a terminator
    // after strcpy, and zeros follow the 8-character normal form.
    char pc[16];
    std::memset(pc, 0, sizeof pc);
    std::strcpy(pc, r.input);
    char outward[8], inward[8];
    // Filling the outputs with '#' shows whether they were written: for inputs shorter than 2
    // characters, outward[0] and inward[0] must still be '#'.
    std::memset(outward, '#', sizeof outward);
    std::memset(inward, '#', sizeof inward);
    int got = CheckPostcode(pc, outward, inward);
    EXPECT_EQ(got, r.valid) << r.input;
    // A valid pc is rewritten as a blank-padded 8-character field that may have no terminator, so
    // only those 8 bytes are compared, e.g. 'E11AA' must become 'E1 1AA  '.
    if (r.valid) {
      EXPECT_EQ(field8(pc), r.normal) << r.input;
    } else {
      EXPECT_STREQ(pc, r.normal) << r.input << " (left unchanged)";
    }
    if (r.outward) {
      EXPECT_STREQ(outward, r.outward) << r.input;
      EXPECT_STREQ(inward, r.inward) << r.input;
    } else {
      EXPECT_EQ(outward[0], '#') << r.input << " (outward untouched)";
      EXPECT_EQ(inward[0], '#') << r.input << " (inward untouched)";
    }
  }
}

TEST(PostcodeSyntax, CheckPostcodeWithoutOutputsAndWithoutTerminator) {
  // Null output buffers are allowed; pc need not be terminated within 8.
  char pc[8];
  // The buffer is exactly 8 bytes with no terminator, so the eighth character 'X' is read as part
  // of the code.
  std::memcpy(pc, "sw1a1aaX", 8);
  EXPECT_EQ(CheckPostcode(pc, nullptr, nullptr), 0);  // 'SW1A1AAX': inward 'AAX'
  // Trailing blanks fill the 8 bytes, and the valid result is written back over the same buffer.
  std::memcpy(pc, "e11aa   ", 8);
  EXPECT_EQ(CheckPostcode(pc, nullptr, nullptr), 1);
  EXPECT_EQ(field8(pc), "E1 1AA  ");
}

TEST(PostcodeSyntax, ExpandOutcodeTable) {
  struct Row {
    const char *input, *expected;
  } rows[] = {
      {"E1", "E 01 "},   {"E12", "E 12 "}, {"W1A", "W 01A"}, {"AB1", "AB01 "},
      {"AB12", "AB12 "}, {"SW1A", "SW01A"}, {"EC1A", "EC01A"},
      {"E1  ", "E 01 "},  // the outward output of CheckPostcode
      {" E1", "E 01 "},   {"E", "E"},
  };
  // s is 6 bytes, enough for the longest expansion: 5 characters and a terminator. The area
  // letters take two columns and the district two digits with a leading zero, and a trailing
  // letter or blank fills the fifth. For example, 'SW1A' becomes 'SW01A' and 'E1' becomes 'E 01 '.
  // A one-character 'E' is left alone.
  for (const Row &r : rows) {
    char s[6];
    std::strcpy(s, r.input);
    EXPECT_EQ(ExpandOutcode(s), s) << r.input;
    EXPECT_STREQ(s, r.expected) << r.input;
  }
}

TEST(PostcodeSyntax, SectorKeyTable) {
  struct Row {
    const char *outward, *inward, *expected;
  } rows[] = {
      {"E1  ", "1AA", "E 01 1"},
      {"SW1A", "1AA", "SW01A1"},
      {"AB10", "7ZZ", "AB10 7"},
      {"W1A ", "0AX", "W 01A0"},
  };
  // The key is the 5-character expanded outward code followed by the sector digit, e.g. 'SW1A'
  // with '1AA' gives 'SW01A' plus '1'. It needs 7 bytes with the terminator.
  for (const Row &r : rows) {
    char key[7];
    EXPECT_EQ(GetSectorCode(key, r.outward, r.inward), key);
    EXPECT_STREQ(key, r.expected) << r.outward << r.inward;
  }
}

TEST(PostcodeSyntax, ExpandPostcodeTable) {
  struct Row {
    const char *input, *expected;
  } rows[] = {
      {"SW1A 1AA", "SW01A1AA"}, {"SW1A1AA", "SW01A1AA"}, {"E1 1AA", "E 01 1AA"},
      {"E1 1AA  ", "E 01 1AA"}, {"E12 1AA", "E 12 1AA"}, {"AB1 1AA", "AB01 1AA"},
      {"AB10 1AA", "AB10 1AA"}, {"W1A 0AX", "W 01A0AX"}, {" E11AA", "E 01 1AA"},
      {"E1", "        "},       {"", "        "},
  };
  // out is prefilled with '#' so the check sees that all 8 characters and the terminator were
  // written. An outward code alone or an empty input must give 8 blanks.
  for (const Row &r : rows) {
    char out[9];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(ExpandPostcode(r.input, out), out);
    EXPECT_STREQ(out, r.expected) << r.input;
  }
}

TEST(PostcodeSyntax, ExpandPostcodeOfMalformedTextStaysEightCharacters) {
  // Not validated, but every position stays a character.
  const char *inputs[] = {"E1AA", "AB1AA", "ABC", "12345678"};
  // out is not prefilled, so a strlen of 8 shows that all 8 positions were filled with non-zero
  // characters and the terminator was written at position 8, even for text that is not a postcode.
  for (const char *in : inputs) {
    char out[9];
    ExpandPostcode(in, out);
    EXPECT_EQ(std::strlen(out), 8u) << in;
  }
}

TEST(PostcodeSyntax, ContractPostcodeTable) {
  struct Row {
    const char *input, *expected;
  } rows[] = {
      {"SW01A1AA", "SW1A 1AA"}, {"E 01 1AA", "E1 1AA"}, {"E 12 1AA", "E12 1AA"},
      {"AB01 1AA", "AB1 1AA"},  {"W 01A0AX", "W1A 0AX"}, {"AB10 1AA", "AB10 1AA"},
      {"E 01    ", ""},         {"E 01 1", ""},          {"", ""},
  };
  // expanded has 9 zeroed bytes, so strncpy of up to 8 characters leaves it terminated. Inputs
  // lacking a full inward code, such as 'E 01 1', give an empty result.
  for (const Row &r : rows) {
    char expanded[9] = {0};
    std::strncpy(expanded, r.input, 8);
    char out[8];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(ContractPostcode(out, expanded), out);
    // want is the expected text zero-padded to 8 bytes, and out was prefilled with '#'. Comparing
    // all 8 bytes therefore requires zeros after a shorter result, e.g. 'E 01 1AA' gives 'E1 1AA'
    // and two zero bytes.
    char want[8] = {0};
    std::memcpy(want, r.expected, strnlen(r.expected, 8));
    EXPECT_EQ(std::string(out, 8), std::string(want, 8)) << r.input;
    // The same buffer may be given as input and output.
    ContractPostcode(expanded, expanded);
    EXPECT_EQ(std::string(expanded, 8), std::string(want, 8)) << r.input << " in place";
  }
}

TEST(PostcodeSyntax, ExpandThenContractGivesNormalSpacing) {
  const char *postcodes[] = {"E1 1AA",  "E12 9ZZ", "AB1 0AB", "AB10 1XY",
                             "W1A 0AX", "SW1A 1AA", "EC1A 1BB", "N1 6PL"};
  for (const char *pc : postcodes) {
    char text[9] = {0};
    std::strcpy(text, pc);
    ASSERT_EQ(CheckPostcode(text, nullptr, nullptr), 1) << pc;
    char expanded[9], out[8];
    ExpandPostcode(text, expanded);
    ContractPostcode(out, expanded);
    // An 8-character result such as 'SW1A 1AA' fills out with no terminator, so it is copied into
    // an 8-byte string whose c_str() adds one.
    EXPECT_STREQ(std::string(out, 8).c_str(), pc) << pc;
  }
}

TEST(PostcodeSyntax, UnitNumbersBothWays) {
  struct Row {
    const char *inward;
    // Each of the two letters counts for one of 20 unit letters, giving first × 20 + second. For
    // example, '1BA' is 1 × 20 + 0 = 20 and '9ZZ' is 19 × 20 + 19 = 399. The sector digit plays no
    // part. A letter outside the set, lower case or a short code gives -1.
    int unit;
  } rows[] = {
      {"1AA", 0}, {"1AB", 1}, {"1BA", 20}, {"9ZZ", 399}, {"0AZ", 19},
      {"1CA", -1}, {"1AC", -1}, {"1aa", -1}, {"1A", -1}, {"1", -1},
  };
  for (const Row &r : rows) EXPECT_EQ(GetUnitInt(r.inward), r.unit) << r.inward;

  char inward[4] = "5AA";
  GetUnitFromInt(inward, 399);
  EXPECT_STREQ(inward, "5ZZ");
  GetUnitFromInt(inward, 20);
  EXPECT_STREQ(inward, "5BA");
  // All 400 unit numbers are written and read back, and the sector digit written before must
  // survive each write.
  for (int v = 0; v < 400; v++) {
    char code[4] = "3AA";
    GetUnitFromInt(code, v);
    EXPECT_EQ(code[0], '3');
    EXPECT_EQ(GetUnitInt(code), v) << code;
  }
  // Numbers without unit letters leave the code alone.
  for (int v : {-1, 400, 100000}) {
    char code[4] = "3AB";
    GetUnitFromInt(code, v);
    EXPECT_STREQ(code, "3AB") << v;
  }
}

TEST(PostcodeSyntax, MailcodesBothWays) {
  struct Row {
    int value;
    const char *mailcode;
  } rows[] = {{0, "1A"}, {19, "1Z"}, {20, "2A"}, {21, "2B"}, {45, "3G"}};
  for (const Row &r : rows) {
    char mc[2];
    mailcodeFromInt(mc, r.value);
    EXPECT_EQ(std::string(mc, 2), r.mailcode) << r.value;
    EXPECT_EQ(mailcodeToInt(r.mailcode), r.value) << r.mailcode;
  }
  // A second character outside the unit letters counts as 21.
  EXPECT_EQ(mailcodeToInt("1C"), 21);
  // Lower case is outside the unit letters too, so this gives (2 − 1) × 20 + 21 = 41.
  EXPECT_EQ(mailcodeToInt("2c"), 41);
}

TEST(PostcodeSyntax, PartialPostcodeKinds) {
  struct Row {
    const char *input;
    // 0 is a full postcode, 1 lacks the last unit letter, 2 stops at the sector digit and 3 is an
    // outward code alone. -1 is anything else, including an empty or invalid text.
    int kind;
  } rows[] = {
      {"E1 1AA", 0}, {"e1 1aa", 0}, {"SW1A1AA", 0}, {"E1 1A", 1},  {"e1 1a", 1},
      {"E1 1", 2},   {"SW1A 1", 2}, {"E11", 3},     {"E1", 3},     {"  SW1A  ", 3},
      {"", -1},      {"E", -1},     {"XYZ", -1},    {"E1 1C", -1}, {"W01", 2},  // W0 1AA
      // Already 8 characters: nothing appended is ever read.
      {"SW1A  1A", -1},
  };
  for (const Row &r : rows) EXPECT_EQ(isPartialPostcode(r.input), r.kind) << r.input;
}

TEST(PostcodeSyntax, PostcodeRangeTable) {
  struct Row {
    const char *from, *to;
    int result;
    // result is 1 when only from is usable, 2 when only to is, 3 for both and 0 for neither.
    // Partial codes widen to the first and last units: 'E1 1' gives 'E1 1AA' and 'E1 1ZZ'. An
    // outward code alone widens to sectors 0 to 9 with no blank added, e.g. 'SW1A' gives 'SW1A0AA'
    // to 'SW1A9ZZ'. When only to is given, its lower end moves into from.
    const char *fromAfter, *toAfter;
  } rows[] = {
      {"E1", "", 1, "E10AA", "E19ZZ"},
      {"E1 1", "", 1, "E1 1AA", "E1 1ZZ"},
      {"E1 1A", "", 1, "E1 1AA", "E1 1AZ"},
      {"E1 1AA", "", 1, "E1 1AA", ""},         // a full postcode as given
      {" E1 1AA ", "", 1, " E1 1AA ", ""},
      {"", "E1 1AA", 2, "E1 1AA", ""},
      {"", "E1 1", 2, "E1 1AA", "E1 1ZZ"},
      {"", "SW1A", 2, "SW1A0AA", "SW1A9ZZ"},
      {"", "", 0, "", ""},
      {"XYZ", "E1 1C", 0, "", ""},
      {"E1", "E2", 3, "E10AA", "E29ZZ"},
      {"E1 1AA", "E1 1AB", 3, "E1 1AA", "E1 1AB"},
      {"E1 1", "E1 2", 3, "E1 1AA", "E1 2ZZ"},
  };
  for (const Row &r : rows) {
    // The buffers are 12 zeroed bytes because the range is written back longer than given, e.g.
    // 'SW1A' grows to 'SW1A0AA'.
    char from[12] = {0}, to[12] = {0};
    std::strcpy(from, r.from);
    std::strcpy(to, r.to);
    EXPECT_EQ(GetPostcodeRange(from, to), r.result) << r.from << ".." << r.to;
    EXPECT_STREQ(from, r.fromAfter) << r.from << ".." << r.to;
    EXPECT_STREQ(to, r.toAfter) << r.from << ".." << r.to;
  }
}

}  // namespace
