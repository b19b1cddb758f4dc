// Phonetic keys (Metaphone variant) and their variant lists.
//
// The word's letters are coded in a work text framed by pad characters
// ('@', the code just below 'A'): four in front, so that every rule can look
// four letters back, and four behind, so that it can look three ahead,
// without bounds tests.  The pads have class 0 and equal no letter.
#include "phonetic_keys.h"

#include <cstring>
#include <string>

namespace {

const char kPad = '@';
const int kLead = 4;        // pads before the first letter
const int kMaxLetters = 26;  // letters of a word that count
const int kTrail = 4;        // pads after the last letter

enum : unsigned char {
  kVowel = 1,       // A E I O U
  kSame = 2,        // F J L M N R: coded as themselves
  kHardens = 4,     // C G P S T: an H after them is silent
  kFrontVowel = 8,  // E I Y
  kBlocksGh = 16,   // B D H: block GH-to-F three letters back
};

// Class bytes indexed by character code minus 0x40: the pad, then A to Z.
const unsigned char codes[27] = {
    0,                                        // pad
    1, 16, 4, 16, 9, 2, 4, 16, 9, 2, 0, 2, 2,  // A-M
    2, 1, 4, 0, 2, 4, 4, 1, 0, 0, 0, 8, 0,     // N-Z
};

unsigned char classOf(char c) {
  return (c >= kPad && c <= 'Z') ? codes[c - kPad] : 0;
}

bool is(char c, unsigned char cls) { return (classOf(c) & cls) != 0; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

size_t slotCount(short maxlen) { return maxlen > 0 ? static_cast<size_t>(maxlen) : 0; }

// Builds the key of the letters in w (pads around them), from index first to
// index last, at most maxlen characters.
std::string codeLetters(const char *w, int first, int last, size_t maxlen) {
  std::string key;
  bool afterXk = false;  // the previous letter was an X coded K
  for (int i = first; i <= last && key.size() < maxlen; ++i) {
    const char c = w[i];
    const char prev = w[i - 1];
    const char next = w[i + 1];
    const char next2 = w[i + 2];
    if (afterXk) {
      // The S of X's KS stands in for this letter.
      key += 'S';
      afterXk = false;
      continue;
    }
    if (c == prev && c != 'C') continue;
    if (is(c, kSame)) {
      key += c;
      continue;
    }
    if (is(c, kVowel)) {
      if (i == first) key += c;
      continue;
    }
    switch (c) {
      case 'B':
        key += 'B';
        break;
      case 'C':
        if (prev == 'S' && is(next, kFrontVowel)) {
          // silent: SCE, SCI, SCY
        } else if (is(next, kFrontVowel)) {
          key += 'S';
        } else if (next == 'H') {
          if (prev == 'S')
            key += 'K';
          else if (i == first && !is(next2, kVowel))
            key += 'K';
          else
            key += 'X';
        } else {
          key += 'K';
        }
        break;
      case 'D':
        key += (next == 'G' && is(next2, kFrontVowel)) ? 'J' : 'T';
        break;
      case 'G': {
        const bool ghNoVowel = next == 'H' && !is(next2, kVowel);
        const bool beforeNed = next == 'N' && next2 == 'E' && w[i + 3] == 'D';
        const bool dgeSoft = prev == 'D' && is(next, kFrontVowel);
        if (ghNoVowel || beforeNed || dgeSoft) {
          if (ghNoVowel && !is(w[i - 3], kBlocksGh) && w[i - 4] != 'H') key += 'F';
        } else if (is(next, kFrontVowel) && next2 != 'G') {
          key += 'J';
        } else {
          key += 'K';
        }
        break;
      }
      case 'H':
        if (is(prev, kHardens)) break;
        if (is(prev, kVowel) && !is(next, kVowel)) break;
        key += 'H';
        break;
      case 'K':
        if (prev != 'C') key += 'K';
        break;
      case 'P':
        key += next == 'H' ? 'F' : 'P';
        break;
      case 'Q':
        key += 'K';
        break;
      case 'S':
        if (next == 'H' || (next == 'I' && (next2 == 'O' || next2 == 'A')))
          key += 'X';
        else
          key += 'S';
        break;
      case 'T':
        if (next == 'I' && (next2 == 'A' || next2 == 'O'))
          key += 'X';
        else if (next == 'H')
          key += '0';
        else if (next == 'C' && next2 == 'H') {
          // silent: TCH
        } else
          key += 'T';
        break;
      case 'V':
        key += 'F';
        break;
      case 'W':
      case 'Y':
        if (i == first || is(next, kVowel)) key += c;
        break;
      case 'X':
        key += 'K';
        afterXk = true;
        break;
      case 'Z':
        key += 'S';
        break;
      default:
        break;
    }
  }
  return key;
}

}  // namespace

extern "C" {

int Metaphone(const char *word, char *key, short maxlen, int variants) {
  if (!word) return -1;
  char w[kLead + kMaxLetters + kTrail + 1];
  std::memset(w, kPad, sizeof w - 1);
  w[sizeof w - 1] = '\0';
  int n = 0;
  for (const char *p = word; *p && n < kMaxLetters; ++p) {
    if (!isLetter(*p)) continue;
    char c = *p;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    w[kLead + n++] = c;
  }
  if (n == 0) return -1;

  int first = kLead;
  const char c0 = w[first];
  const char c1 = w[first + 1];
  if ((c0 == 'A' && c1 == 'E') || ((c0 == 'G' || c0 == 'K' || c0 == 'P') && c1 == 'N') ||
      (c0 == 'W' && c1 == 'R')) {
    w[first++] = kPad;  // AE, GN, KN, PN, WR: the first letter is silent
  } else if (c0 == 'W' && c1 == 'H') {
    w[first++] = kPad;  // WH codes as W
    w[first] = 'W';
  } else if (c0 == 'X') {
    w[first] = 'S';
  }

  const std::string k = codeLetters(w, first, kLead + n - 1, slotCount(maxlen));
  std::memcpy(key, k.c_str(), k.size() + 1);
  if (variants) adjustMetaphone(word, key, maxlen);
  return 0;
}

void adjustMetaphone(const char *word, char *keys, short maxlen) {
  const size_t width = slotCount(maxlen);
  const size_t slot = width + 1;
  // The key, never longer than a slot holds.
  std::string key(keys, strnlen(keys, width));
  std::memset(keys, '\0', slot * TVX_METAPHONE_SLOTS);
  std::memcpy(keys, key.c_str(), key.size());
  if (key.empty()) return;

  // Every variant has the key's length, so it fits its slot.
  auto put = [&](int s, const std::string &text) {
    std::memcpy(keys + static_cast<size_t>(s) * slot, text.c_str(), text.size());
  };
  const char c = key.back();
  const std::string p = key.substr(0, key.size() - 1);
  const char first = word ? word[0] : '\0';

  if (key.size() == 1) {
    if (c == 'J' && first == 'G')
      put(1, "K");
    else if (c == 'S')
      put(1, "X");
    else if (c == 'A' && word && std::strncmp(word, "AE", 2) == 0)
      put(1, "E");
    return;
  }
  switch (c) {
    case 'F':
      put(1, p + 'J');
      put(2, p + 'K');
      put(3, p + 'X');
      break;
    case 'J':
      put(1, p + 'K');
      break;
    case 'K':
      put(0, p + 'J');
      put(1, p + 'K');
      put(2, p + 'S');
      put(3, p + 'X');
      if (key.size() == 2) {
        put(4, p + 'Y');
      } else if (key[key.size() - 2] == 'T') {
        const std::string q = key.substr(0, key.size() - 2);
        put(4, q + "XS");
        put(5, q + "XT");
      }
      break;
    case 'P':
      put(0, p + 'F');
      put(1, p + 'P');
      break;
    case 'S':
      put(1, p + 'X');
      break;
    case 'T':
      put(0, p + '0');
      put(1, p + 'J');
      put(2, p + 'T');
      put(3, p + 'X');
      break;
    default:
      break;
  }
}

}  // extern "C"
