// Capitalisation of address texts: one pass over a work copy of the field,
// driven by a word-start switch, then the fixed special forms.
#include "capitalise.h"

#include <cstring>
#include <vector>

namespace {

// Small joining words that stay lower case inside a place name, each with
// the blank before and after it, as they appear in the upper-case data.
const char *const kSmallWords[] = {" OF ", " AND ", " ON ", " OR ", " IN ",
                                   " BY ", " LE ", " UPON ", " OVER ", " THE "};

// True when the text at p begins with `word`.  The comparison stops at the
// first difference, so it never reads past the text's terminator.
bool startsWith(const char *p, const char *word) {
  for (; *word; ++p, ++word)
    if (*p != *word) return false;
  return true;
}

// True when the text at p (a blank) begins with one of the small words.
// Every small word begins with a blank and a letter, and a blank-padded
// field holds many blanks followed by blanks: the second character settles
// most of them.
bool smallWordAt(const char *p) {
  const char second = p[1];
  if (second < 'A' || second > 'Z') return false;
  for (const char *word : kSmallWords)
    if (word[1] == second && startsWith(p, word)) return true;
  return false;
}

// Replacements made anywhere in the text, in this order, each at its first
// occurrence only.  " Iii" appears twice: a second " Iii" is mended on the
// second pass.
struct Special {
  const char *from;
  const char *to;
};
const Special kSpecials[] = {
    {" Plc", " PLC"},   {" Llp", " LLP"}, {" Viii", " VIII"}, {" Vii", " VII"},
    {" Iii", " III"},   {" Vi ", " VI "}, {" Iv ", " IV "},   {" Ix ", " IX "},
    {" Xi ", " XI "},   {" Xii ", " XII "}, {" Iii", " III"}, {" Ii", " II"}};

// Forms tested at the start of the text only; the first that fits is taken.
const Special kLeadingSpecials[] = {
    {"Po Box", "PO Box"}, {"Diy ", "DIY "}, {"Bfpo", "BFPO"}, {"Tsb ", "TSB "}, {"Bbc ", "BBC "}};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Replaces the first occurrence of `from` in text by `to` (same length).
bool replaceFirst(char *text, const char *from, const char *to) {
  char *p = std::strstr(text, from);
  if (!p) return false;
  std::memcpy(p, to, std::strlen(to));
  return true;
}

// False when no special form below can be in the text: each begins with a
// blank and one of Pl Ll Vi Ii Iv Ix Xi, or holds Uk, Gb or Tv.  (Most
// fields hold none, and one pass over them is cheaper than a search for
// each form.)  With none of them there, no replacement is made at all.
bool mayHoldSpecial(const char *text) {
  for (const char *p = text; p[0] && p[1]; p++) {
    const char c = p[0], d = p[1];
    if (c == ' ') {
      const char e = p[2];
      if ((d == 'P' && e == 'l') || (d == 'L' && e == 'l') || (d == 'V' && e == 'i') ||
          (d == 'I' && (e == 'i' || e == 'v' || e == 'x')) || (d == 'X' && e == 'i'))
        return true;
    } else if ((c == 'U' && d == 'k') || (c == 'G' && d == 'b') || (c == 'T' && d == 'v')) {
      return true;
    }
  }
  return false;
}

// "Uk" -> " UK " or "(UK)"; the same for "Gb" and "Tv" below.
void replaceEnclosed(char *text, const char *probe, const char *blanked, const char *blankedTo,
                     const char *bracketed, const char *bracketedTo) {
  if (!std::strstr(text, probe)) return;
  if (!replaceFirst(text, blanked, blankedTo)) replaceFirst(text, bracketed, bracketedTo);
}

// What each byte is to the rewrite: a letter of either case, a digit, or
// one of the characters that move the word-start switch.
enum CharKind : unsigned char { kOther, kUpper, kLower, kDigit, kBlank, kQuote, kBreak, kHyphen };

struct CharKinds {
  unsigned char kind[256];
  constexpr CharKinds() : kind() {
    for (int c = 'A'; c <= 'Z'; c++) kind[c] = kUpper;
    for (int c = 'a'; c <= 'z'; c++) kind[c] = kLower;
    for (int c = '0'; c <= '9'; c++) kind[c] = kDigit;
    kind[static_cast<unsigned char>(' ')] = kBlank;
    kind[static_cast<unsigned char>('\'')] = kQuote;
    kind[static_cast<unsigned char>(',')] = kBreak;
    kind[static_cast<unsigned char>('.')] = kBreak;
    kind[static_cast<unsigned char>('/')] = kBreak;
    kind[static_cast<unsigned char>('-')] = kHyphen;
  }
};
constexpr CharKinds kKinds;

// The rewrite itself, on a buffer that holds the field's text followed by a
// terminator at or before position `length`.  Nothing past the first
// terminator is read or written.
void capitaliseBuffer(char *buf, size_t length) {
  // Only the last hyphen of the text starts a capitalised word; find it once.
  const char *lastHyphen = std::strrchr(buf, '-');
  size_t lastHyphenPos = lastHyphen ? static_cast<size_t>(lastHyphen - buf) : 0;
  const int caseShift = 'a' - 'A';

  bool wordStart = true;
  for (size_t i = 0; i < length && buf[i]; ++i) {
    const char c = buf[i];
    switch (kKinds.kind[static_cast<unsigned char>(c)]) {
      case kUpper:
        // An upper-case letter is lowered unless it starts a word or
        // follows "Mc".
        if (wordStart) wordStart = false;
        else if (!(i >= 2 && buf[i - 2] == 'M' && buf[i - 1] == 'c')) buf[i] = static_cast<char>(c + caseShift);
        break;
      case kLower:
        // A lower-case letter is raised only where a word starts.
        if (wordStart) {
          buf[i] = static_cast<char>(c - caseShift);
          wordStart = false;
        }
        break;
      case kDigit:
        wordStart = false;
        break;
      case kBlank:
        wordStart = true;
        // The small words are lowered only where the field goes on at least
        // five characters after the blank; below a length of 5 every
        // position counts.
        if ((length < 5 || i < length - 5) && smallWordAt(buf + i) && i > 0 && !isDigit(buf[i - 1]))
          wordStart = false;
        break;
      case kQuote: {
        // JOHN'S -> John's, O'BRIEN -> O'Brien.  The character after the
        // next one is only looked at when the next one is not the
        // terminator.
        const char next = buf[i + 1];
        const bool lowerNext = next == 'S' || (next != '\0' && buf[i + 2] == 's');
        wordStart = !lowerNext;
        break;
      }
      case kBreak:
        wordStart = true;
        break;
      case kHyphen:
        wordStart = !(lastHyphen && lastHyphenPos > i);
        break;
      default:
        break;
    }
  }
  adjustForSpecials(buf);
}

}  // namespace

extern "C" {

char *Capitalise(char *text, int length) {
  if (length <= 0) return text;
  const size_t len = static_cast<size_t>(length);
  // An empty text has nothing to rewrite: the field becomes terminators.
  if (text[0] == '\0') {
    std::memset(text, 0, len);
    return text;
  }
  // A text that ends inside the field is rewritten where it stands: the
  // rest of the field becomes terminators, and the rewrite reads nothing
  // past the text's end.
  const void *end = std::memchr(text, '\0', len);
  const size_t n = end ? static_cast<size_t>(static_cast<const char *>(end) - text) : len;
  if (n < len) std::memset(text + n, 0, len - n);
  return CapitaliseText(text, static_cast<int>(n), length);
}

char *CapitaliseText(char *text, int textLength, int length) {
  if (length <= 0 || textLength <= 0) return text;
  const size_t len = static_cast<size_t>(length);
  if (textLength < length) {
    capitaliseBuffer(text, len);
    return text;
  }
  // A text that fills the field is rewritten in a copy that has room for a
  // terminator after it.  Field widths fit the stack buffer; longer texts
  // (alias lists) get a heap buffer of their own size.
  char stackBuf[264];
  std::vector<char> heapBuf;
  char *buf = stackBuf;
  if (len + 1 > sizeof stackBuf) {
    heapBuf.resize(len + 1);
    buf = heapBuf.data();
  }
  std::memcpy(buf, text, len);
  buf[len] = '\0';
  capitaliseBuffer(buf, len);
  std::memcpy(text, buf, len);
  return text;
}

void adjustForSpecials(char *text) {
  bool leading = false;
  for (const Special &s : kLeadingSpecials) {
    if (text[0] == s.from[0] && startsWith(text, s.from)) {
      std::memcpy(text, s.to, std::strlen(s.to));
      leading = true;
      break;
    }
  }
  if (!leading && text[0] == 'B' && startsWith(text, "Bbc") && text[3] == '\0')
    std::memcpy(text, "BBC", 3);
  if (!mayHoldSpecial(text)) return;
  replaceEnclosed(text, "Uk", " Uk ", " UK ", "(Uk)", "(UK)");
  replaceEnclosed(text, "Gb", " Gb ", " GB ", "(Gb)", "(GB)");
  for (const Special &s : kSpecials) replaceFirst(text, s.from, s.to);
  replaceEnclosed(text, "Tv", " Tv", " TV", "Tv ", "TV ");
}

}  // extern "C"
