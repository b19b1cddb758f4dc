#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "phonetic_keys.h"

namespace {

const short kMaxLen = 8;
const size_t kSlot = kMaxLen + 1;

// The keys of a variant list, slot by slot up to the first empty slot,
// joined by blanks.
std::string slots(const std::vector<char> &list, size_t slot = kSlot) {
  std::string out;
  for (size_t s = 0; s < TVX_METAPHONE_SLOTS; ++s) {
    const char *key = list.data() + s * slot;
    if (!key[0]) break;
    if (!out.empty()) out += ' ';
    out += std::string(key, strnlen(key, slot));
  }
  return out;
}

struct KeyRow {
  const char *word;
  const char *key;
  const char *variants;  // the whole list, slot 0 first
};

TEST(PhoneticKeys, KeysAndVariantLists) {
  const KeyRow rows[] = {
      {"SMITH", "SM0", "SM0"},
      {"SMYTHE", "SM0", "SM0"},
      {"THOMPSON", "0MPSN", "0MPSN"},
      {"KNIGHT", "NFT", "NF0 NFJ NFT NFX"},
      {"NIGHT", "NFT", "NF0 NFJ NFT NFX"},
      {"WRIGHT", "RFT", "RF0 RFJ RFT RFX"},
      {"WHITE", "WT", "W0 WJ WT WX"},
      {"XAVIER", "SFR", "SFR"},
      {"AXLE", "AKS", "AKS AKX"},
      {"FOX", "FK", "FJ FK FS FX FY"},
      {"CHURCH", "XRX", "XRX"},
      {"SCHOOL", "SKL", "SKL"},
      {"PNEUMATIC", "NMTK", "NMTJ NMTK NMTS NMTX NMXS NMXT"},
      {"LAMB", "LMB", "LMB"},
      {"SIGN", "SKN", "SKN"},
      {"CIARA", "SR", "SR"},
      {"GEORGE", "JRJ", "JRJ JRK"},
      {"JUDGE", "JJ", "JJ JK"},
      {"DOUGH", "T", "T"},
      {"HUGHES", "HKS", "HKS HKX"},
      {"WYNN", "WN", "WN"},
      {"O'BRIEN", "OBRN", "OBRN"},
      {"CHRIS", "KRS", "KRS KRX"},
      {"WOLVERHAMPTON", "WLFRHMPT", "WLFRHMP0 WLFRHMPJ WLFRHMPT WLFRHMPX"},
      {"A", "A", "A"},
      {"GEE", "J", "J K"},
      {"gee", "J", "J"},  // the G test is made on the word as given
      {"smith", "SM0", "SM0"},
      // Further cases worked through the coding rules.
      {"PHILIP", "FLP", "FLF FLP"},        // PH is F; P list
      {"SHAW", "X", "X"},                  // SH is X; W before no vowel
      {"SEE", "S", "S X"},                 // one-letter S list
      {"KATCH", "KX", "KX"},               // TCH: the T is silent
      {"SCIENCE", "SNS", "SNS SNX"},       // SCI: the C is silent
      {"NATION", "NXN", "NXN"},            // TIO is X
      {"ACCEPT", "AKSPT", "AKSP0 AKSPJ AKSPT AKSPX"},  // a doubled C is coded twice
      {"EDGE", "EJ", "EJ EK"},             // DGE: the G is silent
      {"GNOME", "NM", "NM"},               // GN: the first letter is silent
      {"SIGNED", "SNT", "SN0 SNJ SNT SNX"},         // G before NED is silent
      {"LAUGH", "LF", "LF LJ LK LX"},      // GH gives F
      {"BOUGH", "B", "B"},                 // B three before the G blocks it
      {"FOXES", "FKSS", "FKSS FKSX"},      // the letter after X becomes S
      {"MC-DONALD", "MKTNLT", "MKTNL0 MKTNLJ MKTNLT MKTNLX"}, // punctuation is skipped
  };
  for (const KeyRow &r : rows) {
    std::vector<char> key(kSlot, '#');
    ASSERT_EQ(0, Metaphone(r.word, key.data(), kMaxLen, 0)) << r.word;
    EXPECT_STREQ(r.key, key.data()) << r.word;

    std::vector<char> list(kSlot * TVX_METAPHONE_SLOTS, '#');
    ASSERT_EQ(0, Metaphone(r.word, list.data(), kMaxLen, 1)) << r.word;
    EXPECT_EQ(r.variants, slots(list)) << r.word;
    // Every byte of the eight slots after each key is cleared.
    for (size_t s = 0; s < TVX_METAPHONE_SLOTS; ++s) {
      const char *slot = list.data() + s * kSlot;
      for (size_t i = std::strlen(slot); i < kSlot; ++i)
        ASSERT_EQ('\0', slot[i]) << r.word << " slot " << s << " byte " << i;
    }
  }
}

TEST(PhoneticKeys, WordsWithoutLettersLeaveTheBufferAlone) {
  for (const char *word : {"1234", "", "-'.", "12 34"}) {
    std::vector<char> key(kSlot * TVX_METAPHONE_SLOTS, '#');
    EXPECT_EQ(-1, Metaphone(word, key.data(), kMaxLen, 1)) << '"' << word << '"';
    for (char c : key) ASSERT_EQ('#', c) << '"' << word << '"';
  }
}

TEST(PhoneticKeys, KeyStopsAtMaxlen) {
  const struct {
    const char *word;
    short maxlen;
    const char *key;
  } rows[] = {
      {"WOLVERHAMPTON", 3, "WLF"},
      {"WOLVERHAMPTON", 12, "WLFRHMPTN"},
      {"FOXES", 2, "FK"},  // the S of the X does not pass the limit
      {"SMITH", 0, ""},
      {"SMITH", -4, ""},   // a negative limit counts as 0
  };
  for (const auto &r : rows) {
    std::vector<char> key(static_cast<size_t>(r.maxlen > 0 ? r.maxlen : 0) + 1, '#');
    EXPECT_EQ(0, Metaphone(r.word, key.data(), r.maxlen, 0)) << r.word << " " << r.maxlen;
    EXPECT_STREQ(r.key, key.data()) << r.word << " " << r.maxlen;
  }
  // With variants and no room for a key, the eight one-byte slots are empty.
  std::vector<char> list(TVX_METAPHONE_SLOTS, '#');
  EXPECT_EQ(0, Metaphone("SMITH", list.data(), -1, 1));
  for (char c : list) EXPECT_EQ('\0', c);
}

TEST(PhoneticKeys, OnlyTheFirst26LettersCount) {
  const std::string e26(26, 'E');
  std::vector<char> key(kSlot);
  ASSERT_EQ(0, Metaphone((e26 + "BBB").c_str(), key.data(), kMaxLen, 0));
  EXPECT_STREQ("E", key.data());
  ASSERT_EQ(0, Metaphone((std::string(25, 'E') + "B").c_str(), key.data(), kMaxLen, 0));
  EXPECT_STREQ("EB", key.data());
  // A very long word reads no further than it must.
  const std::string longWord(10000, 'M');
  ASSERT_EQ(0, Metaphone(longWord.c_str(), key.data(), kMaxLen, 0));
  EXPECT_STREQ("M", key.data());
}

TEST(PhoneticKeys, AdjustMetaphoneWidensAGivenKey) {
  const struct {
    const char *word;
    const char *key;
    const char *variants;
  } rows[] = {
      {"GEE", "J", "J K"},
      {"AEON", "A", "A E"},      // a one-letter A of a word beginning AE
      {"ANN", "A", "A"},
      {"X", "S", "S X"},
      {"", "TK", "TJ TK TS TX TY"},        // two characters: no QXS pair
      {"", "ATK", "ATJ ATK ATS ATX AXS AXT"},
      {"", "ABK", "ABJ ABK ABS ABX"},
      {"", "AJ", "AJ AK"},
      {"", "AM", "AM"},
  };
  for (const auto &r : rows) {
    std::vector<char> list(kSlot * TVX_METAPHONE_SLOTS, '#');
    std::memcpy(list.data(), r.key, std::strlen(r.key) + 1);
    adjustMetaphone(r.word, list.data(), kMaxLen);
    EXPECT_EQ(r.variants, slots(list)) << r.word << " / " << r.key;
  }
}

TEST(PhoneticKeys, AdjustMetaphoneCutsAKeyLongerThanMaxlen) {
  // The slots are 5 bytes: a 10-character key must not spill into slot 1.
  std::vector<char> list(5 * TVX_METAPHONE_SLOTS, '#');
  std::memcpy(list.data(), "ABCDEFGHIJ", 10);  // no terminator within the slot
  adjustMetaphone("", list.data(), 4);
  EXPECT_EQ("ABCD", slots(list, 5));
}

TEST(PhoneticKeys, AdjustMetaphoneOfAnEmptyKeyGivesAnEmptyList) {
  std::vector<char> list(kSlot * TVX_METAPHONE_SLOTS, '#');
  list[0] = '\0';
  adjustMetaphone("SMITH", list.data(), kMaxLen);
  for (char c : list) EXPECT_EQ('\0', c);
}

}  // namespace
