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

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Replaces the first occurrence of `from` in text by `to` (same length).
bool replaceFirst(char *text, const char *from, const char *to) {
  char *p = std::strstr(text, from);
  if (!p) return false;
  std::memcpy(p, to, std::strlen(to));
  return true;
}

// False when no special form below can be in the text: each begins with a
// blank and one of P L V I X, or holds Uk, Gb or Tv.  (Most fields hold
// none, and one pass over them is cheaper than a search for each form.)
bool mayHoldSpecial(const char *text) {
  for (const char *p = text; p[0] && p[1]; p++) {
    const char c = p[0], d = p[1];
    if (c == ' ' && (d == 'P' || d == 'L' || d == 'V' || d == 'I' || d == 'X')) return true;
    if ((c == 'U' && d == 'k') || (c == 'G' && d == 'b') || (c == 'T' && d == 'v')) return true;
  }
  return false;
}

// "Uk" -> " UK " or "(UK)"; the same for "Gb" and "Tv" below.
void replaceEnclosed(char *text, const char *probe, const char *blanked, const char *blankedTo,
                     const char *bracketed, const char *bracketedTo) {
  if (!std::strstr(text, probe)) return;
  if (!replaceFirst(text, blanked, blankedTo)) replaceFirst(text, bracketed, bracketedTo);
}

// The rewrite itself, on a buffer of at least length + 1 bytes that holds the
// field's text with terminators after it and at position `length`.
void capitaliseBuffer(char *buf, size_t length) {
  // Only the last hyphen of the text starts a capitalised word; find it once.
  const char *lastHyphen = std::strrchr(buf, '-');
  size_t lastHyphenPos = lastHyphen ? static_cast<size_t>(lastHyphen - buf) : 0;

  bool wordStart = true;
  for (size_t i = 0; i < length && buf[i]; ++i) {
    char c = buf[i];
    if (isLetter(c)) {
      if (wordStart) {
        buf[i] = upper(c);
        wordStart = false;
      } else if (!(i >= 2 && buf[i - 2] == 'M' && buf[i - 1] == 'c')) {
        buf[i] = lower(c);
      }
    } else if (isDigit(c)) {
      wordStart = false;
    } else if (c == ' ') {
      wordStart = true;
      // The small words are lowered only where the field goes on at least
      // five characters after the blank; below a length of 5 every position
      // counts.
      if (length < 5 || i < length - 5) {
        for (const char *word : kSmallWords) {
          if (std::strncmp(buf + i, word, std::strlen(word)) == 0) {
            if (i > 0 && !isDigit(buf[i - 1])) wordStart = false;
            break;
          }
        }
      }
    } else if (c == '\'') {
      // JOHN'S -> John's, O'BRIEN -> O'Brien.  The character after the next
      // one is only looked at when the next one is not the terminator.
      char next = buf[i + 1];
      bool lowerNext = next == 'S' || (next != '\0' && buf[i + 2] == 's');
      wordStart = !lowerNext;
    } else if (c == ',' || c == '.' || c == '/') {
      wordStart = true;
    } else if (c == '-') {
      wordStart = !(lastHyphen && lastHyphenPos > i);
    }
  }
  adjustForSpecials(buf);
}

}  // namespace

extern "C" {

char *Capitalise(char *text, int length) {
  if (length <= 0) return text;
  const size_t len = static_cast<size_t>(length);
  // Field widths fit the stack buffer; longer texts (alias lists) get a
  // heap buffer of their own size.
  char stackBuf[264];
  std::vector<char> heapBuf;
  char *buf = stackBuf;
  if (len + 1 > sizeof stackBuf) {
    heapBuf.resize(len + 1);
    buf = heapBuf.data();
  }
  std::strncpy(buf, text, len);  // stops at the text's terminator, NUL-fills the rest
  buf[len] = '\0';
  capitaliseBuffer(buf, len);
  std::memcpy(text, buf, len);
  return text;
}

void adjustForSpecials(char *text) {
  bool leading = false;
  for (const Special &s : kLeadingSpecials) {
    if (std::strncmp(text, s.from, std::strlen(s.from)) == 0) {
      std::memcpy(text, s.to, std::strlen(s.to));
      leading = true;
      break;
    }
  }
  if (!leading && std::strcmp(text, "Bbc") == 0) std::memcpy(text, "BBC", 3);
  if (!mayHoldSpecial(text)) return;
  replaceEnclosed(text, "Uk", " Uk ", " UK ", "(Uk)", "(UK)");
  replaceEnclosed(text, "Gb", " Gb ", " GB ", "(Gb)", "(GB)");
  for (const Special &s : kSpecials) replaceFirst(text, s.from, s.to);
  replaceEnclosed(text, "Tv", " Tv", " TV", "Tv ", "TV ");
}

}  // extern "C"
