// The engine's text operations.  Character classes are fixed to the "C"
// locale's (ASCII letters and digits only) and are tested on the byte value,
// so bytes above 0x7F are never letters or digits.
#include "text_utils.h"

#include <cstring>
#include <string>

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetterOrDigit(char c) { return isLetter(c) || isDigit(c); }

// Copies a text (with its terminator) into a caller's buffer.
void putText(char *out, const std::string &text) {
  std::memcpy(out, text.c_str(), text.size() + 1);
}

// RemovePunctuation on a text held in a std::string (length unchanged).
void blankPunctuation(std::string &s) {
  for (char &c : s)
    if (!isLetterOrDigit(c)) c = ' ';
}

// A range or list separator within a house number.
bool isNumberJoin(char c) { return c == '-' || c == ',' || c == '/'; }

// The two letters of an ordinal ending (1ST, 2ND, 3RD, 4TH).
bool isOrdinalEnding(char a, char b) {
  return (a == 'S' && b == 'T') || (a == 'N' && b == 'D') || (a == 'R' && b == 'D') ||
         (a == 'T' && b == 'H');
}

}  // namespace

extern "C" {

char *RTrim(char *s) {
  size_t n = std::strlen(s);
  while (n > 0 && s[n - 1] == ' ') s[--n] = '\0';
  return s;
}

char *RTrimSz(char *s, int width) {
  if (width <= 0) return s;
  size_t w = static_cast<size_t>(width);
  size_t n = 0;
  while (n < w && s[n]) n++;
  while (n > 0 && s[n - 1] == ' ') n--;
  std::memset(s + n, '\0', w - n);
  return s;
}

char *LTrim(char *s) {
  if (s[0] != ' ') return s;
  size_t skip = 0;
  while (s[skip] == ' ') skip++;
  std::memmove(s, s + skip, std::strlen(s + skip) + 1);
  return s;
}

char *Trim(char *s) { return RTrim(LTrim(s)); }

char *Pad(char *s, int width) {
  if (width <= 0) return s;
  size_t w = static_cast<size_t>(width);
  size_t n = 0;
  while (n < w && s[n]) n++;
  if (n < w) std::memset(s + n, ' ', w - n);
  return s;
}

char *ToUpper(char *s) {
  if (!s) return s;
  for (char *p = s; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  return s;
}

char *ToLower(char *s) {
  if (!s) return s;
  for (char *p = s; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  return s;
}

char *GetFirstWord(char *word, char *rest, const char *source) {
  const std::string src(source);  // rest or word may share source's buffer
  size_t end = src.find(' ');
  if (end == std::string::npos) end = src.size();
  size_t next = end;
  while (next < src.size() && src[next] == ' ') next++;
  putText(word, src.substr(0, end));
  putText(rest, src.substr(next));
  return word;
}

char *GetLastWord(char *last, char *rest, const char *source) {
  const std::string src(source);
  size_t blank = src.rfind(' ');
  if (blank == std::string::npos) {
    putText(last, src);
    rest[0] = '\0';
    return last;
  }
  putText(last, src.substr(blank + 1));
  putText(rest, src);
  // The last blank and the blanks directly before it end rest.
  size_t cut = blank + 1;
  while (cut > 0 && rest[cut - 1] == ' ') rest[--cut] = '\0';
  return last;
}

char *GetLeadingNumber(char *number, char *rest, const char *source, int *kind) {
  std::string work(source);  // grows with the input: no length limit
  if (!isDigit(work.empty() ? '\0' : work[0])) {
    number[0] = '\0';
    putText(rest, work);
    *kind = 0;
    return number;
  }
  *kind = 1;
  std::string num;
  size_t i = 0;
  while (i < work.size() && (isDigit(work[i]) || isNumberJoin(work[i]))) {
    if (!isDigit(work[i])) *kind = 3;
    num += work[i];
    work[i] = ' ';
    if (i + 1 < work.size() && isLetter(work[i + 1])) {
      char letter = work[i + 1];
      char after = i + 2 < work.size() ? work[i + 2] : '\0';
      if (after == ' ' || after == '\0' || isNumberJoin(after)) {
        // A suffix letter, as in 12A: part of the number.
        num += letter;
        work[i + 1] = ' ';
        if (*kind != 3) *kind = 2;
        i += 2;
        continue;
      }
      if (isOrdinalEnding(letter, after)) {
        // 1ST, 2ND, 3RD, 4TH: a floor or an ordinal, not a house number.
        number[0] = '\0';
        return nullptr;
      }
      // A longer word joined to the digits: the number ends before it.
      if (*kind != 3) *kind = 2;
    }
    i++;
  }
  putText(number, num);
  Trim(&work[0]);
  std::memcpy(rest, work.c_str(), std::strlen(work.c_str()) + 1);
  return number;
}

int HasTrailingNumber(const char *s) {
  size_t n = std::strlen(s);
  if (n >= 1 && isDigit(s[n - 1])) return 1;
  if (n >= 2 && isDigit(s[n - 2])) return 1;
  return 0;
}

char *GetTrailingNumber(char *number, char *rest, const char *source) {
  const std::string src(source);
  const size_t len = src.size();
  std::string num;
  std::string remainder = src;
  size_t start = len;
  if (len >= 1 && isDigit(src[len - 1]))
    start = len - 1;
  else if (len >= 2 && isDigit(src[len - 2]))
    start = len - 2;
  if (start < len) {
    // Back to the nearest letter: the number begins after the word holding it.
    size_t p = start;
    while (p > 0 && !isLetter(src[p])) p--;
    if (isLetter(src[p])) p++;
    size_t split = p;
    while (split < len && src[split] != ' ') split++;
    size_t from = split;
    while (from < len && src[from] == ' ') from++;
    num = src.substr(from);
    remainder = src.substr(0, split);
  }
  putText(number, num);
  putText(rest, remainder);
  return number;
}

char *SplitFields(char *first, char *rest, const char *source) {
  const std::string src(source);
  size_t comma = src.find(',');
  size_t end = comma == std::string::npos ? src.size() : comma;
  size_t next = end;
  if (next < src.size()) {
    next++;  // the comma
    while (next < src.size() && src[next] == ' ') next++;
  }
  putText(first, src.substr(0, end));
  putText(rest, src.substr(next));
  return first;
}

char *RemoveSpaces(char *s) {
  char *out = s;
  for (const char *p = s; *p; ++p)
    if (*p != ' ') *out++ = *p;
  *out = '\0';
  return s;
}

char *RemoveExtraSpaces(char *s) {
  char *out = s;
  for (const char *p = s; *p; ++p)
    if (*p != ' ' || out == s || out[-1] != ' ') *out++ = *p;
  *out = '\0';
  return s;
}

char *RemovePunctuation(char *s) {
  for (char *p = s; *p; ++p)
    if (!isLetterOrDigit(*p)) *p = ' ';
  return s;
}

void RemoveNonWildcardPunctuation(char *s) {
  static const char kWildcards[] = "*?^~$!-";
  for (char *p = s; *p; ++p)
    if (!isLetterOrDigit(*p) && !std::strchr(kWildcards, *p)) *p = ' ';
}

char *RemoveNonPrintable(char *s) {
  for (char *p = s; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c >= 0x80) *p = ' ';
  }
  return s;
}

char *RemoveLeadingNumber(char *s) {
  for (char *p = s; isDigit(*p); ++p) *p = ' ';
  return Trim(s);
}

int compareCharacters(const char *a, const char *b) {
  std::string A(a), B(b);
  RemoveSpaces(RemovePunctuation(&A[0]));
  RemoveSpaces(RemovePunctuation(&B[0]));
  return std::strcmp(A.c_str(), B.c_str());
}

int compareApprox(const char *a, const char *b) {
  std::string A(a), B(b);
  blankPunctuation(A);
  blankPunctuation(B);
  if (A == B) return 0;
  const size_t la = A.size(), lb = B.size();
  if ((la > lb ? la - lb : lb - la) > 1) return -1;
  size_t i = 0;
  while (i < la && i < lb && A[i] == B[i]) i++;
  // Tails that start beyond a text's end never match: the shorter text is
  // not read past its terminator.
  auto tailsEqual = [&](size_t ia, size_t ib) {
    return ia <= la && ib <= lb && A.compare(ia, std::string::npos, B, ib, std::string::npos) == 0;
  };
  if (tailsEqual(i + 1, i)) return 0;      // A has one extra character
  if (tailsEqual(i, i + 1)) return 0;      // B has one extra character
  if (tailsEqual(i + 1, i + 1)) return 0;  // one character substituted
  if (i + 1 < la && i + 1 < lb && A[i] == B[i + 1] && A[i + 1] == B[i] && tailsEqual(i + 2, i + 2))
    return 0;  // two neighbours swapped
  return -1;
}

char *recode(char *s, char delta) {
  size_t n = std::strlen(s);  // the terminator as it was on entry
  unsigned char d = static_cast<unsigned char>(delta);
  for (size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>(static_cast<unsigned char>(s[i]) + d);
  return s;
}

int GetSTDCode(char *number, char *code) {
  RemoveSpaces(number);
  std::memset(code, 0, 6);
  if (number[0] != '0') return 0;
  // Each test looks at a character only when the ones before it are not the
  // terminator, so a short number is never read past its end.
  int n = 5;
  if (number[1] == '2')
    n = 3;
  else if (number[1] == '1' && number[2] == '1')
    n = 4;
  else if (number[1] == '1' && number[2] > '1' && number[3] == '1')
    n = 4;
  for (int i = 0; i < n && number[i]; ++i) code[i] = number[i];
  return n;
}

}  // extern "C"
