// Capitalisation of address texts: one pass over the field's text, driven
// by a word-start switch, then the fixed special forms.
#include "capitalise.h"

#include <cstring>
#include <vector>

namespace {

// True when the text at p begins with `word`.  The comparison stops at the
// first difference, so it never reads past the text's terminator.
bool startsWith(const char *p, const char *word) {
  for (; *word; ++p, ++word)
    if (*p != *word) return false;
  return true;
}

// True when the text at p (a blank) begins with one of the small joining
// words that stay lower case inside a place name, with the blank before and
// after it as they appear in the upper-case data: " OF ", " AND ", " ON ",
// " OR ", " IN ", " BY ", " LE ", " UPON ", " OVER ", " THE ".  The letter
// after the blank settles most blanks at once.
bool smallWordAt(const char *p) {
  switch (p[1]) {
    case 'O':
      return startsWith(p, " OF ") || startsWith(p, " ON ") || startsWith(p, " OR ") ||
             startsWith(p, " OVER ");
    case 'A': return startsWith(p, " AND ");
    case 'I': return startsWith(p, " IN ");
    case 'B': return startsWith(p, " BY ");
    case 'L': return startsWith(p, " LE ");
    case 'U': return startsWith(p, " UPON ");
    case 'T': return startsWith(p, " THE ");
    default: return false;
  }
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

// The forms adjustForSpecials looks for after the leading ones begin with
// a blank and one of Pl Ll Vi Ii Iv Ix Xi (blankForm), or hold Uk, Gb or
// Tv (letterPair).  With none of them in a text, no replacement is made at
// all; most texts hold none.
bool blankForm(unsigned char d, unsigned char e) {
  return (d == 'P' && e == 'l') || (d == 'L' && e == 'l') || (d == 'V' && e == 'i') ||
         (d == 'I' && (e == 'i' || e == 'v' || e == 'x')) || (d == 'X' && e == 'i');
}
bool letterPair(unsigned char c, unsigned char d) {
  return (c == 'U' && d == 'k') || (c == 'G' && d == 'b') || (c == 'T' && d == 'v');
}

// The second character of each form: a capital after a blank, or the small
// letter of a pair.  The terminator is marked too, so a scan for them stops
// at the end.
enum SecondKind : unsigned char { kPlain, kAfterBlank, kAfterLetter, kEnd };
struct SecondKinds {
  unsigned char kind[256];
  constexpr SecondKinds() : kind() {
    for (unsigned char c : {'P', 'L', 'V', 'I', 'X'}) kind[c] = kAfterBlank;
    for (unsigned char c : {'k', 'b', 'v'}) kind[c] = kAfterLetter;
    kind[0] = kEnd;
  }
};
constexpr SecondKinds kSecondKinds;

// False when none of the forms is in the text.  (One pass over the text
// is cheaper than a search for each form.)  The pass stops only at the
// characters that can be the second of a form; the pair (and the third
// character) is then looked at whole.
bool mayHoldSpecial(const char *text) {
  if (!text[0]) return false;
  for (const unsigned char *q = reinterpret_cast<const unsigned char *>(text) + 1;; q++) {
    while (kSecondKinds.kind[*q] == kPlain) q++;
    const unsigned char d = *q;
    const unsigned char c = q[-1];
    switch (kSecondKinds.kind[d]) {
      case kAfterBlank:
        if (c == ' ' && blankForm(d, q[1])) return true;
        break;
      case kAfterLetter:
        if (letterPair(c, d)) return true;
        break;
      default:
        return false;
    }
  }
}

// The capitals that come second to last in a form.
struct FormCapitals {
  bool capital[256];
  constexpr FormCapitals() : capital() {
    for (unsigned char c : {'U', 'G', 'T', 'P', 'L', 'V', 'I', 'X'}) capital[c] = true;
  }
};
constexpr FormCapitals kFormCapitals;

// True when a form ends at position i of buf (i >= 1), whose character e
// follows d: the pair d e, or a blank, d and e.  Every form has a small
// letter last and one of kFormCapitals before it (callers look at that
// first: most letters follow none of them).
bool formEndsAt(const char *buf, size_t i, unsigned char d, unsigned char e) {
  return letterPair(d, e) || (i >= 2 && buf[i - 2] == ' ' && blankForm(d, e));
}

// "Uk" -> " UK " or "(UK)"; the same for "Gb" and "Tv" below.
void replaceEnclosed(char *text, const char *probe, const char *blanked, const char *blankedTo,
                     const char *bracketed, const char *bracketedTo) {
  if (!std::strstr(text, probe)) return;
  if (!replaceFirst(text, blanked, blankedTo)) replaceFirst(text, bracketed, bracketedTo);
}

// What each byte other than a letter is to the rewrite: a digit, or one
// of the characters that move the word-start switch.
enum CharKind : unsigned char { kOther, kDigit, kBlank, kQuote, kBreak, kHyphen };

struct CharKinds {
  unsigned char kind[256];
  constexpr CharKinds() : kind() {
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

// The forms tested at the start of a capitalised text, and "Bbc" as the
// whole text.
void adjustLeading(char *text) {
  // Every leading form begins with one of B D P T.
  const char first = text[0];
  if (first != 'B' && first != 'D' && first != 'P' && first != 'T') return;
  for (const Special &s : kLeadingSpecials) {
    if (first == s.from[0] && startsWith(text, s.from)) {
      std::memcpy(text, s.to, std::strlen(s.to));
      return;
    }
  }
  if (first == 'B' && startsWith(text, "Bbc") && text[3] == '\0') std::memcpy(text, "BBC", 3);
}

// The replacements made anywhere in a capitalised text, in their order.
// (The leading forms neither hold nor make any of the patterns these look
// for: whether a text holds one is the same before the leading step and
// after it.)
void adjustInner(char *text) {
  replaceEnclosed(text, "Uk", " Uk ", " UK ", "(Uk)", "(UK)");
  replaceEnclosed(text, "Gb", " Gb ", " GB ", "(Gb)", "(GB)");
  for (const Special &s : kSpecials) replaceFirst(text, s.from, s.to);
  replaceEnclosed(text, "Tv", " Tv", " TV", "Tv ", "TV ");
}

bool isUpper(unsigned char c) { return static_cast<unsigned char>(c - 'A') < 26; }
bool isLower(unsigned char c) { return static_cast<unsigned char>(c - 'a') < 26; }

// The rewrite itself, on a buffer that holds the field's text followed by a
// terminator at or before position `length`.  Nothing past the first
// terminator is read or written.
//
// The word-start switch decides what a letter becomes: where a word starts
// the letter is raised, inside a word it is lowered (except after "Mc").
// Letters, the bulk of any text, are dealt with first; every other
// character goes through the table of kinds.
void capitaliseBuffer(char *buf, size_t length) {
  const int caseShift = 'a' - 'A';
  bool wordStart = true;
  bool special = false;  // a special form seen in the rewritten text
  size_t i = 0;
  for (; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(buf[i]);
    if (isUpper(c)) {
      // An upper-case letter is lowered unless it starts a word or
      // follows "Mc".
      if (wordStart) {
        wordStart = false;
        continue;
      }
      // Inside a word (so i >= 1), the run of upper-case letters from here
      // is taken in one go.  A small letter made after a capital may end
      // one of the special forms.
      unsigned char before = static_cast<unsigned char>(buf[i - 1]);
      for (;;) {
        if (!(before == 'c' && i >= 2 && buf[i - 2] == 'M')) {
          c = static_cast<unsigned char>(c + caseShift);
          if (kFormCapitals.capital[before] && formEndsAt(buf, i, before, c)) special = true;
        }
        buf[i] = static_cast<char>(c);
        before = c;
        if (i + 1 >= length || !isUpper(static_cast<unsigned char>(buf[i + 1]))) break;
        c = static_cast<unsigned char>(buf[++i]);
      }
      continue;
    }
    if (isLower(c)) {
      // A lower-case letter is raised only where a word starts.
      if (wordStart) {
        buf[i] = static_cast<char>(c - caseShift);
        wordStart = false;
      } else if (kFormCapitals.capital[static_cast<unsigned char>(buf[i - 1])] &&
                 formEndsAt(buf, i, static_cast<unsigned char>(buf[i - 1]), c)) {
        special = true;
      }
      continue;
    }
    if (!c) break;
    switch (kKinds.kind[c]) {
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
        // Only the last hyphen of the text starts a capitalised word: one
        // that has another after it does not.  (Each search ends at the
        // next hyphen, so all of them together pass over the text once.)
        wordStart = std::strchr(buf + i + 1, '-') == nullptr;
        break;
      default:
        break;
    }
  }
  // The special forms, as adjustForSpecials puts them back; whether the
  // text holds any of the inner ones was seen on the way.
  adjustLeading(buf);
  if (special) adjustInner(buf);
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
  adjustLeading(text);
  if (mayHoldSpecial(text)) adjustInner(text);
}

}  // extern "C"
