// expAbbr of the external-procedure library against a plain model of its
// rules, and on the longest texts a database session passes.
//
// The library builds the expansion in one pass and stops at the caller's
// room; the model below follows the rules the slow, obvious way: the whole
// text with a mark for every character a replacement put in, each
// replacement spliced in place and followed by trimming the whole text,
// each search starting where the last replacement ended.  Small texts made
// of the abbreviation, blanks and points, with replacements that are
// empty, blank at either end, or hold the abbreviation, reach every
// trimming case; both must agree on each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "oracle_library.h"

using namespace oracle_test;

namespace {

const int kStart = 0, kEnd = 1, kAny = 2;

struct Model {
  std::string text, put;  // put[i] is 1 where a replacement put text[i] in

  bool own(size_t pos, size_t n) const {
    return pos + n <= text.size() && put.find('\1', pos) >= pos + n;
  }
  bool wordAt(size_t pos, const std::string &word) const {
    if (!own(pos, word.size())) return false;
    for (size_t i = 0; i < word.size(); i++)
      if (std::toupper(static_cast<unsigned char>(text[pos + i])) !=
          std::toupper(static_cast<unsigned char>(word[i])))
        return false;
    return true;
  }
  // Replaces [pos, pos + n) by the replacement (marked) and `after`
  // (unmarked), trims, and returns how many characters left the front.
  size_t replace(size_t pos, size_t n, const std::string &rep, const std::string &after) {
    text = text.substr(0, pos) + rep + after + text.substr(pos + n);
    put = put.substr(0, pos) + std::string(rep.size(), '\1') + std::string(after.size(), '\0') +
          put.substr(pos + n);
    size_t lead = text.find_first_not_of(' ');
    if (lead == std::string::npos) lead = text.size();
    text.erase(0, lead);
    put.erase(0, lead);
    size_t end = text.find_last_not_of(' ');
    end = end == std::string::npos ? 0 : end + 1;
    text.resize(end);
    put.resize(end);
    return lead;
  }
  // Leftmost p >= from with ' ', the word and `tail` in own characters.
  size_t find(size_t from, const std::string &word, char tail) const {
    for (size_t p = from; p + word.size() + 2 <= text.size(); p++)
      if (own(p, 1) && text[p] == ' ' && wordAt(p + 1, word) && own(p + word.size() + 1, 1) &&
          text[p + word.size() + 1] == tail)
        return p;
    return std::string::npos;
  }
};

// The rules, step by step; returns 1 when anything was replaced.
int modelExpAbbr(std::string &text, const std::string &word, const std::string &rep, int mode) {
  if (text.empty()) return 0;
  const bool atStart = mode == kStart || mode == kAny, atEnd = mode == kEnd || mode == kAny;
  const size_t len = word.size();
  Model t{text, std::string(text.size(), '\0')};
  int replaced = 0;
  if (atStart && t.wordAt(0, word) && t.own(len, 1) && t.text[len] == ' ') {
    t.replace(0, len + 1, rep, rep.empty() ? "" : " ");
    replaced = 1;
  }
  if (atStart && t.wordAt(0, word) && t.own(len, 1) && t.text[len] == '.') {
    const bool blankFollows = t.text.size() > len + 1 && t.text[len + 1] == ' ';
    t.replace(0, len + 1, rep, blankFollows ? "" : " ");
    replaced = 1;
  }
  if (atEnd && t.text.size() > len && t.own(t.text.size() - len - 1, 1) &&
      t.text[t.text.size() - len - 1] == ' ' && t.wordAt(t.text.size() - len, word)) {
    t.replace(t.text.size() - len, len, rep, "");
    replaced = 1;
  }
  if (atEnd && t.text.size() > len + 1 && t.own(t.text.size() - 1, 1) && t.text.back() == '.' &&
      t.own(t.text.size() - len - 2, 1) && t.text[t.text.size() - len - 2] == ' ' &&
      t.wordAt(t.text.size() - len - 1, word)) {
    t.replace(t.text.size() - len - 1, len + 1, rep, "");
    replaced = 1;
  }
  if (mode == kAny) {
    for (char tail : {' ', '.'}) {
      size_t from = 0;
      for (size_t p; (p = t.find(from, word, tail)) != std::string::npos;) {
        std::string after;
        if (tail == '.' && !(t.text.size() > p + len + 2 && t.text[p + len + 2] == ' '))
          after = " ";
        const size_t gone = t.replace(p + 1, len + (tail == '.' ? 1 : 0), rep, after);
        const size_t next = p + 1 + rep.size();
        from = next > gone ? next - gone : 0;
        replaced = 1;
      }
    }
  }
  text = t.text;
  return replaced;
}

std::string randomText(std::mt19937 &rng, const char *alphabet, size_t maxLength) {
  const size_t n = std::uniform_int_distribution<size_t>(0, maxLength)(rng);
  const size_t k = std::strlen(alphabet);
  std::string s;
  for (size_t i = 0; i < n; i++) s += alphabet[std::uniform_int_distribution<size_t>(0, k - 1)(rng)];
  return s;
}

TEST(OracleExpAbbrModel, AgreesOnSmallTexts) {
  const char *const words[] = {"S", "s", "SS", "S S", " S", "S.", ""};
  const char *const replacements[] = {"",    " ",   "   ", "R",   " R",  "R ",  "  R  ",
                                      "S",   "S.",  " S ", "R S", "S R", ". ", "RRRRRRRR"};
  const int modes[] = {kStart, kEnd, kAny, 7};
  OracleLibrary lib;
  auto expAbbr = lib.fn<ExpAbbrFn>("expAbbr");
  std::mt19937 rng(20261214);
  for (int round = 0; round < 40000; round++) {
    std::string text = randomText(rng, "SSs .X", 14);
    const std::string word = words[rng() % (sizeof words / sizeof *words)];
    const std::string rep = replacements[rng() % (sizeof replacements / sizeof *replacements)];
    const int mode = modes[rng() % 4];
    std::string expected = text;
    const int expectedResult = modelExpAbbr(expected, word, rep, mode);
    char buffer[256];
    std::strcpy(buffer, text.c_str());
    const int result = expAbbr(buffer, word.c_str(), rep.c_str(), mode);
    const std::string call = "expAbbr('" + text + "', '" + word + "', '" + rep + "', " +
                             std::to_string(mode) + ")";
    ASSERT_EQ(result, expectedResult) << call;
    ASSERT_EQ(std::string(buffer), expectedResult ? expected : text) << call;
  }
}

// A 32 KB text of one-letter words, each of them the abbreviation, and a
// replacement as long as a text argument may be: the call writes the room
// the caller has (the text given, being longer than a 255-character line)
// and no more, the expansion cut there.
TEST(OracleExpAbbrModel, LongestTextsFillTheCallersRoom) {
  const size_t words = 16000;
  std::string text = "S";
  for (size_t i = 1; i < words; i++) text += " S";
  const size_t room = text.size();
  const struct {
    std::string replacement;
  } cases[] = {{std::string(32767, 'R')}, {"AB S"}, {" R "}, {"S."}};
  OracleLibrary lib;
  auto expAbbr = lib.fn<ExpAbbrFn>("expAbbr");
  for (const auto &c : cases) {
    // Every word replaced, the words still one blank apart.
    std::string expansion;
    for (size_t i = 0; i < words && expansion.size() <= room + 1; i++) {
      if (i) expansion += ' ';
      expansion += c.replacement;
    }
    const size_t front = expansion.find_first_not_of(' ');
    expansion = expansion.substr(front);
    const std::string expected = expansion.substr(0, room);
    const size_t guard = 64;
    std::vector<char> buffer(room + 1 + guard, '#');
    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
    EXPECT_EQ(expAbbr(buffer.data(), "S", c.replacement.c_str(), kAny), 1);
    const std::string got(buffer.data(), strnlen(buffer.data(), room + 1));
    EXPECT_EQ(got.size(), expected.size()) << "replacement of " << c.replacement.size();
    EXPECT_TRUE(got == expected) << "replacement of " << c.replacement.size();
    EXPECT_EQ(std::string(buffer.end() - guard, buffer.end()), std::string(guard, '#'))
        << "written past the caller's room";
  }
}

}  // namespace
