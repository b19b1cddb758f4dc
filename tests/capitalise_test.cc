#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capitalise.h"

namespace {

// Capitalises `text` blank-padded to `width` (no terminator in the field, as
// in a record) and returns the field with its padding removed.
std::string capitalisePadded(const std::string &text, int width) {
  std::vector<char> fieldBuf(static_cast<size_t>(width), ' ');
  std::memcpy(fieldBuf.data(), text.data(), text.size());
  Capitalise(fieldBuf.data(), width);
  std::string out(fieldBuf.data(), fieldBuf.size());
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

TEST(Capitalise, WordsInAFieldOfThirty) {
  struct Row {
    const char *input;
    const char *expected;
  } rows[] = {
      // Small words.
      {"ISLE OF WIGHT", "Isle of Wight"},
      {"NEWCASTLE UPON TYNE", "Newcastle upon Tyne"},
      {"BRIDGE OVER THE RIVER", "Bridge over the River"},
      {"ASHBY DE LA ZOUCH", "Ashby De La Zouch"},
      {"BURTON IN KENDAL", "Burton in Kendal"},
      {"STRATFORD ON AVON", "Stratford on Avon"},
      {"THE AVENUE", "The Avenue"},
      {" OF X", " Of X"},  // a blank as first character keeps the capital
      {"FLAT 1 OF 3", "Flat 1 Of 3"},
      // Digits end a word start.
      {"1ST FLOOR", "1st Floor"},
      {"12A HIGH STREET", "12a High Street"},
      // Mc.
      {"MCDONALD", "McDonald"},
      {"MCCARTHY", "McCarthy"},
      {"JAMES MCDONALD", "James McDonald"},
      // Apostrophes.
      {"ST. JOHN'S", "St. John's"},
      {"JOHN'S", "John's"},
      {"O'SULLIVAN", "O'sullivan"},
      {"O'BRIEN", "O'Brien"},
      // Hyphens: only the last one starts a capitalised word.
      {"STOCKTON-ON-TEES", "Stockton-on-Tees"},
      {"WEST-END", "West-End"},
      {"SOUTHEND-ON-SEA", "Southend-on-Sea"},
      // Separators.
      {"SMITH,JONES.BROWN/GREEN", "Smith,Jones.Brown/Green"},
      {"(ANNEXE)", "(Annexe)"},  // other characters leave the switch as it is
      {"UNIT(A)", "Unit(a)"},
      // Special forms.
      {"PO BOX 12", "PO Box 12"},
      {"DIY STORE", "DIY Store"},
      {"BFPO 123", "BFPO 123"},
      {"TSB BANK", "TSB Bank"},
      {"BBC", "BBC"},
      {"BBC RADIO", "BBC Radio"},
      {"MR SMITH PLC", "Mr Smith PLC"},
      {"SMITH LLP", "Smith LLP"},
      {"A PLCX", "A PLCx"},  // a plain substring match
      {"MADE IN UK", "Made in UK"},
      {"SHOP (UK) LTD", "Shop (UK) Ltd"},
      {"SHOP GB LTD", "Shop GB Ltd"},
      {"SHOP (GB)", "Shop (GB)"},
      {"HENRY VIII", "Henry VIII"},
      {"HENRY VII", "Henry VII"},
      {"HENRY VI", "Henry VI"},
      {"GEORGE III", "George III"},
      {"GEORGE II", "George II"},
      {"GEORGE IV", "George IV"},
      {"CHARLES IX", "Charles IX"},
      {"PIUS XI", "Pius XI"},
      {"PIUS XII", "Pius XII"},
      {"SKY TV", "Sky TV"},
      {"TV CENTRE", "TV Centre"},
      {"ITV", "Itv"},
      // Small letters in the input reach the same special forms.
      {"made in uk", "Made In UK"},  // the small words are known in capitals only
      {"george iii", "George III"},
      {"Smith plc", "Smith PLC"},
      {"sky tv", "Sky TV"},
      {"pius Xi", "Pius XI"},
  };
  for (const Row &r : rows) EXPECT_EQ(capitalisePadded(r.input, 30), r.expected) << r.input;
}

TEST(Capitalise, SmallWordsNeedFiveCharactersAfterTheBlank) {
  struct Row {
    const char *text;  // given with its own length, no padding
    const char *expected;
  } rows[] = {
      {"ISLE OF X", "Isle Of X"},  // blank at 4, length 9: 4 is not below 4
      {"X OF Y", "X Of Y"},        // blank at 1, length 6: 1 is not below 1
      {"X OF YZ", "X of Yz"},      // blank at 1, length 7: 1 is below 2
  };
  for (const Row &r : rows) {
    std::string text = r.text;
    std::vector<char> buf(text.begin(), text.end());
    Capitalise(buf.data(), static_cast<int>(buf.size()));
    EXPECT_EQ(std::string(buf.data(), buf.size()), r.expected) << r.text;
  }
}

TEST(Capitalise, BytesAfterTheTextBecomeTerminators) {
  char fieldBuf[8] = {'A', 'B', '\0', 'X', 'Y', 'Z', 'W', '#'};
  EXPECT_EQ(Capitalise(fieldBuf, 7), fieldBuf);
  EXPECT_EQ(0, std::memcmp(fieldBuf, "Ab\0\0\0\0\0#", 8));
}

TEST(Capitalise, NothingOutsideTheLength) {
  char fieldBuf[] = "ABCDEF";
  Capitalise(fieldBuf, 3);
  EXPECT_STREQ(fieldBuf, "AbcDEF");
  Capitalise(fieldBuf, 0);
  EXPECT_STREQ(fieldBuf, "AbcDEF");
  Capitalise(fieldBuf, -4);
  EXPECT_STREQ(fieldBuf, "AbcDEF");
}

TEST(Capitalise, ApostropheAtTheEndOfTheText) {
  // The apostrophe rule looks two characters ahead; at the end of a text it
  // must stop at the terminator.  The long field uses a buffer of exactly its
  // length, so the sanitizer build sees any read beyond it.
  struct Row {
    std::string text;
    std::string expected;
  } rows[] = {
      {"O'", "O'"},
      {"JOHN'", "John'"},
      {std::string(299, 'A') + "'", "A" + std::string(298, 'a') + "'"},
      {std::string(298, 'A') + "'S", "A" + std::string(297, 'a') + "'s"},
  };
  for (const Row &r : rows) {
    std::vector<char> buf(r.text.begin(), r.text.end());
    Capitalise(buf.data(), static_cast<int>(buf.size()));
    EXPECT_EQ(std::string(buf.data(), buf.size()), r.expected) << r.text.size();
  }
}

TEST(Capitalise, TextsLongerThanAFieldWidth) {
  // Alias lists reach 10240 characters and alias localities 2047.
  const std::string unit = "ROSE COTTAGE, ISLE OF WIGHT, MCDONALD HOUSE, ";
  const std::string capitalised = "Rose Cottage, Isle of Wight, McDonald House, ";
  for (size_t width : {264u, 2047u, 10240u, 20000u}) {
    std::string text, expected;
    while (text.size() + unit.size() <= width) {
      text += unit;
      expected += capitalised;
    }
    text.resize(width, ' ');
    expected.resize(width, ' ');
    std::vector<char> buf(text.begin(), text.end());  // unterminated, exactly `width`
    Capitalise(buf.data(), static_cast<int>(width));
    EXPECT_EQ(std::string(buf.data(), buf.size()), expected) << width;
  }
}

TEST(Capitalise, AdjustForSpecialsOnItsOwn) {
  struct Row {
    const char *input;
    const char *expected;
  } rows[] = {
      {"Po Box 1", "PO Box 1"},
      {"Bbc", "BBC"},
      {"Bbcx", "Bbcx"},
      {"Abbc ", "Abbc "},
      {"Made In Uk", "Made In Uk"},  // no " Uk " and no "(Uk)"
      {"Uk (Uk) Uk ", "Uk (Uk) UK "},  // " Uk " found: the brackets stay
      {"A (Uk) Uk", "A (UK) Uk"},
      {"A Uk B Uk C", "A UK B Uk C"},  // the first match only
      {"George Iii Iii", "George III III"},  // the second pass of " Iii"
      {"A Iix", "A IIx"},
      {"Tv Tv", "Tv TV"},  // " Tv" first; then the step ends
      {"Itv", "Itv"},
      {"", ""},
  };
  for (const Row &r : rows) {
    std::string text = r.input;
    std::vector<char> buf(text.c_str(), text.c_str() + text.size() + 1);
    adjustForSpecials(buf.data());
    EXPECT_STREQ(buf.data(), r.expected) << r.input;
  }
}

}  // namespace
