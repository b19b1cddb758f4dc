/*
 * Tests two ways of compacting text: one codes each line of a sorted list against the line before
 * it, replacing their shared leading characters with a count; the other replaces runs of spaces
 * with a TAB and a decimal run length. The helpers codeAll and decodeAll keep one pair of buffers
 * for a whole sequence, so each call sees the previous line left by the call before. Lines must
 * therefore be coded and decoded in list order, and the first line is taken against an empty
 * previous line. The tests check exact coded forms, round trips, and how decoders treat counts or
 * TABs that no coder writes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compact_text.h"

namespace {

// Line buffers as a caller keeps them: room for the longest line, its
// terminator and (for the byte form) the count byte.
const size_t kLineRoom = 600;

struct LineBuffers {
  char line[kLineRoom];
  char previous[kLineRoom];
  // Both buffers start as empty strings, so the first line of a sequence has nothing to share with
  // a previous line.
  LineBuffers() {
    std::memset(line, 0, sizeof line);
    std::memset(previous, 0, sizeof previous);
  }
};

using Coder = char *(*)(char *, char *);

// Codes the lines in sequence, then decodes the coded lines in sequence.
std::vector<std::string> codeAll(const std::vector<std::string> &lines, Coder code) {
  // One LineBuffers serves the whole loop, because the previous line kept between iterations is
  // what links each line to the one before it.
  LineBuffers b;
  std::vector<std::string> coded;
  for (const std::string &l : lines) {
    std::strcpy(b.line, l.c_str());
    EXPECT_EQ(code(b.line, b.previous), b.line);
    EXPECT_EQ(std::string(b.previous), l) << "previous holds the uncoded line";
    coded.push_back(b.line);
  }
  return coded;
}

std::vector<std::string> decodeAll(const std::vector<std::string> &coded, Coder decode) {
  LineBuffers b;
  std::vector<std::string> lines;
  for (const std::string &c : coded) {
    std::strcpy(b.line, c.c_str());
    EXPECT_EQ(decode(b.line, b.previous), b.line);
    EXPECT_STREQ(b.previous, b.line) << "previous holds the decoded line";
    lines.push_back(b.line);
  }
  return lines;
}

TEST(CompactLines, LetterFormExamples) {
  // Thirty shared letters exceed what one letter can count, so this row expects 'z' and writes the
  // remaining five A's out. Counting runs from 'a' as zero: 'g' stands for the six characters of
  // "ABBEY ", 'j' for all nine of "MILL LANE", and 'z' for 25.
  const std::string a30(30, 'A');
  struct Row {
    std::vector<std::string> lines;
    std::vector<std::string> coded;
  } rows[] = {
      {{"ABBEY ROAD", "ABBEY STREET", "ACACIA AVENUE"}, {"ABBEY ROAD", "gSTREET", "ACACIA AVENUE"}},
      {{a30 + "X", a30 + "YZ"}, {a30 + "X", "z" + std::string(5, 'A') + "YZ"}},
      {{"MILL LANE", "MILL LANE"}, {"MILL LANE", "j"}},
      {{"AB", "ABC", "B"}, {"AB", "cC", "B"}},
      {{"", "X", ""}, {"", "X", ""}},
  };
  for (const Row &r : rows) {
    // The long-named and short-named functions must give identical codes and decodes for every
    // row.
    EXPECT_EQ(codeAll(r.lines, replaceSameLeadingCharsWithAlphabetic), r.coded) << r.lines[0];
    EXPECT_EQ(codeAll(r.lines, compressLine), r.coded) << r.lines[0];
    EXPECT_EQ(decodeAll(r.coded, undoReplaceSameLeadingCharsWithAlphabetic), r.lines) << r.lines[0];
    EXPECT_EQ(decodeAll(r.coded, uncompressLine), r.lines) << r.lines[0];
  }
}

TEST(CompactLines, ByteFormExamples) {
  // The byte form's first byte is 20 plus the shared count: 0x14 when nothing is shared, 0x1A for
  // the six characters of "ABBEY ", and 0xDC for 200. Three hundred equal characters cap at 0xFF,
  // that is 235, leaving 65 written out.
  const std::string shared(200, 'M');
  struct Row {
    std::vector<std::string> lines;
    std::vector<std::string> coded;
  } rows[] = {
      {{"ABBEY ROAD", "ZEBRA"}, {"\x14" "ABBEY ROAD", "\x14" "ZEBRA"}},
      {{"ABBEY ROAD", "ABBEY STREET"}, {"\x14" "ABBEY ROAD", "\x1A" "STREET"}},
      {{shared + "A", shared + "B"}, {"\x14" + shared + "A", "\xDC" "B"}},
      {{std::string(300, 'K'), std::string(300, 'K')}, {"\x14" + std::string(300, 'K'), "\xFF" + std::string(65, 'K')}},
  };
  for (const Row &r : rows) {
    std::vector<std::string> coded = codeAll(r.lines, replaceSameLeadingCharsWithChar);
    EXPECT_EQ(coded, r.coded) << r.lines[0].substr(0, 20);
    EXPECT_EQ(decodeAll(coded, undoReplaceSameLeadingCharsWithChar), r.lines) << r.lines[0].substr(0, 20);
  }
}

TEST(CompactLines, RoundTripsOfSortedLines) {
  // The list holds a repeated line, 40 shared characters (past the letter form's 25), and shorter
  // lines that lie wholly inside the previous line's prefix.
  std::vector<std::string> lines = {
      "A",
      "AB",
      "ABBEY CLOSE",
      "ABBEY CLOSE",
      "ABBEY CLOSE NORTH",
      "ABBEY ROAD",
      "ABBOTS WAY",
      "B",
      std::string(40, 'C') + "1",
      std::string(40, 'C') + "2",
      std::string(26, 'C'),
      std::string(25, 'C'),
      "DOVE LANE",
  };
  EXPECT_EQ(decodeAll(codeAll(lines, compressLine), uncompressLine), lines);
  EXPECT_EQ(decodeAll(codeAll(lines, replaceSameLeadingCharsWithChar), undoReplaceSameLeadingCharsWithChar),
            lines);
}

TEST(CompactLines, DecodersHoldCountsToThePreviousLine) {
  // Coded lines from outside: a count beyond what the previous line has, a
  // count byte below 20, an empty line.  The previous buffer is exactly as
  // large as its text, so the sanitizer build sees any write beyond it.
  struct Row {
    Coder decode;
    std::string previous;
    std::string line;
    std::string expected;
  } rows[] = {
      {undoReplaceSameLeadingCharsWithAlphabetic, "ABCDEFG", "zXY", "ABCDEFGXY"},
      {undoReplaceSameLeadingCharsWithChar, "ABCDEFG", "\xFF" "XY", "ABCDEFGXY"},
      {undoReplaceSameLeadingCharsWithChar, "ABCDEFG", "\x05" "XY", "XY"},
      {undoReplaceSameLeadingCharsWithChar, "ABCDEFG", "", ""},
      {undoReplaceSameLeadingCharsWithAlphabetic, "ABCDEFG", "", ""},
  };
  // A coded count may exceed the previous line's length, so decoding must clamp. 'z' and 0xFF both
  // yield only the seven characters of ABCDEFG, and byte 5, below 20, gives no prefix at all.
  for (const Row &r : rows) {
    std::vector<char> previous(r.previous.size() + 3, '\0');
    std::memcpy(previous.data(), r.previous.c_str(), r.previous.size() + 1);
    // Sized from the expected result, so that the decoded text and its terminator fit.
    std::vector<char> line(r.expected.size() + r.line.size() + 1, '\0');
    std::memcpy(line.data(), r.line.c_str(), r.line.size() + 1);
    r.decode(line.data(), previous.data());
    EXPECT_STREQ(line.data(), r.expected.c_str()) << r.line;
    // Each decoder must also leave its result in previous, ready for the next coded line.
    EXPECT_STREQ(previous.data(), r.expected.c_str()) << r.line;
  }
}

TEST(CompactSpaces, Examples) {
  // Runs of five or more spaces become a TAB and their length, while runs of four stay as they
  // are. When a digit follows the run, a second TAB ends the count, as in A, TAB, 5, TAB, 9.
  const std::string b5(5, ' '), b7(7, ' ');
  struct Row {
    std::string text;
    std::string coded;
  } rows[] = {
      {"A" + b7 + "B", "A\t7B"},
      {"A" + b5 + "9", "A\t5\t9"},
      {"A    ", "A    "},
      {"A" + std::string(6, ' '), "A\t6"},
      {b5 + "A", "\t5A"},
      {"A" + std::string(12, ' ') + "B" + b5 + "C", "A\t12B\t5C"},
      {"A" + std::string(123, ' ') + "5", "A\t123\t5"},
      {"A B  C   D    E", "A B  C   D    E"},
      {"", ""},
  };
  for (const Row &r : rows) {
    std::vector<char> text(r.text.c_str(), r.text.c_str() + r.text.size() + 1);
    EXPECT_EQ(compressSpaces(text.data()), text.data());
    EXPECT_EQ(std::string(text.data()), r.coded) << r.text;
    // The '#' fill and the original length plus one mean the comparison passes only if the decoder
    // writes exactly the original characters and its terminator.
    std::vector<char> back(r.text.size() + 1, '#');
    EXPECT_EQ(uncompressSpaces(back.data(), text.data()), back.data());
    EXPECT_EQ(std::string(back.data()), r.text) << r.text;
  }
}

TEST(CompactSpaces, DecodingOddTabs) {
  struct Row {
    const char *source;
    std::string expected;
  } rows[] = {
      {"A\tB", "AB"},              // a TAB without digits writes nothing
      {"A\t\tB", "AB"},            // ... and swallows the TAB after it
      {"A\t3\tB", "A   B"},        // one TAB after the digits is skipped
      {"A\t3\t\tB", "A   B"},      // the next TAB starts a code of its own
      {"\t00000005X", "5X"},       // at most seven digits are read
      {"A\t2", "A  "},
  };
  for (const Row &r : rows) {
    std::vector<char> target(r.expected.size() + 1, '#');
    uncompressSpaces(target.data(), r.source);
    EXPECT_EQ(std::string(target.data()), r.expected) << r.source;
  }
}

}  // namespace
