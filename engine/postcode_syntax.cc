// Postcode syntax: validation and the conversions between normal form,
// outward key, sector key, expanded postcode, unit number and mailcode.
// See postcode_syntax.h for the forms.
#include "postcode_syntax.h"

#include <cstring>
#include <string>

#include "fixed_field.h"

namespace {

// The letters allowed in the two unit positions; a letter's value is its
// position here.  Mailcodes use the same table.
const char unitLetters[] = "ABDEFGHJLNPQRSTUWXYZ";
const int kUnitLetterCount = 20;

// Every valid outward shape between two '#': A letter, N digit.
const char outwardShapes[] = "#AN#ANN#AAN#AANN#ANA#AANA#";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLetter(char c) { return isUpper(c) || (c >= 'a' && c <= 'z'); }

// Value of a unit letter, -1 for anything else (the terminator included).
int unitValue(char c) {
  if (c == '\0') return -1;
  const char *p = std::strchr(unitLetters, c);
  return p ? static_cast<int>(p - unitLetters) : -1;
}

// Up to the first `n` characters of `s` (stopping at its terminator).
std::string firstChars(const char *s, size_t n) {
  size_t len = 0;
  if (s)
    while (len < n && s[len]) len++;
  return std::string(s ? s : "", len);
}

void trimRight(std::string &s) {
  size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
}

void trimBlanks(std::string &s) {
  trimRight(s);
  size_t start = s.find_first_not_of(' ');
  s.erase(0, start == std::string::npos ? s.size() : start);
}

// Character at `i`, or NUL past the end.
char at(const std::string &s, size_t i) { return i < s.size() ? s[i] : '\0'; }

// The shape class of outward character i: 'A', 'N', or 'X' (in no shape).
char shapeClass(const std::string &outward, size_t i) {
  char c = outward[i];
  if (isUpper(c)) return 'A';
  if (isDigit(c)) return (c == '0' && isDigit(at(outward, i + 1))) ? 'X' : 'N';
  return 'X';
}

// Completes a partial postcode (see isPartialPostcode) into `out`, room for
// 12 characters, with `fill` as the unit letter; returns the postcode kind.
int makeValidPostcode(char *out, const char *pc, char fill) {
  std::string text = firstChars(pc, 8);
  trimRight(text);
  int kind = isPartialPostcode(text.c_str());
  if (kind == 1) {
    text += fill;
  } else if (kind == 2) {
    text += fill;
    text += fill;
  } else if (kind == 3) {
    text += (fill == 'A' || fill == 'a') ? '0' : '9';
    text += fill;
    text += fill;
  }
  tvx::copyTerminated(out, 12, text.c_str());
  return kind;
}

}  // namespace

extern "C" {

int CheckPostcode(char *pc, char *outward, char *inward) {
  std::string text = firstChars(pc, 8);
  for (char &c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  trimBlanks(text);
  if (text.size() < 2) return 0;

  std::string out, in;
  if (text.size() > 4) {
    in = text.substr(text.size() - 3);
    out = text.substr(0, text.size() - 3);
    trimBlanks(out);
  } else {
    out = text;
  }

  std::string classes = "#";
  for (size_t i = 0; i < out.size() && i < 5; i++) classes += shapeClass(out, i);
  classes += '#';
  bool valid = std::strstr(outwardShapes, classes.c_str()) != nullptr;

  if (!in.empty()) {
    if (!isDigit(in[0])) valid = false;
    for (size_t i = 1; i < 3; i++)
      if (!isUpper(in[i]) || unitValue(in[i]) < 0) valid = false;
  }
  if (out == "GIR" && in == "0AA") valid = false;

  if (valid) {
    std::string normal = in.empty() ? out : out + " " + in;
    tvx::putField(pc, 8, normal.c_str());
  }
  if (outward) {
    std::string o = out;
    if (o.size() == 2 || o.size() == 3) o.resize(4, ' ');
    // At most 5 characters reach here (8 read, 3 taken by the inward code).
    tvx::copyTerminated(outward, 6, o.c_str());
  }
  if (inward) tvx::copyTerminated(inward, 4, in.c_str());
  return valid ? 1 : 0;
}

char *ExpandOutcode(char *s) {
  std::string text(s);
  trimBlanks(text);
  if (text.size() < 2) {
    tvx::copyTerminated(s, 6, text.c_str());
    return s;
  }
  if (isDigit(text[1])) {
    std::string rebuilt(1, text[0]);
    rebuilt += ' ';
    rebuilt += text.substr(1, 2);
    text = rebuilt;
  }
  if ((text.size() == 3 || isLetter(text.back())) && isDigit(at(text, 2))) {
    std::string rebuilt = text.substr(0, 2) + '0' + text[2];
    if (text.size() > 3) rebuilt += text[3];
    text = rebuilt;
  }
  if (text.size() <= 4) text.resize(5, ' ');
  tvx::copyTerminated(s, 6, text.c_str());
  return s;
}

char *GetSectorCode(char *key, const char *outward, const char *inward) {
  char outKey[6];
  tvx::copyTerminated(outKey, sizeof outKey, outward);
  ExpandOutcode(outKey);
  std::string text(outKey);
  text.resize(5, ' ');
  if (inward && inward[0]) text += inward[0];
  tvx::copyTerminated(key, 7, text.c_str());
  return key;
}

char *ExpandPostcode(const char *pc, char *out) {
  std::string text = firstChars(pc, 8);
  trimBlanks(text);
  std::memset(out, ' ', 8);
  out[8] = '\0';
  if (text.size() <= 2) return out;

  std::memcpy(out + 5, text.data() + text.size() - 3, 3);
  std::string outward = text.substr(0, text.size() - 3);
  trimRight(outward);

  // A missing character leaves its position blank: the input is not
  // validated, but the result always stays 8 characters.
  auto put = [out](int pos, char c) {
    if (c) out[pos] = c;
  };
  put(0, at(outward, 0));
  size_t district;
  if (isDigit(at(outward, 1))) {
    district = 1;
  } else {
    put(1, at(outward, 1));
    district = 2;
  }
  if (isDigit(at(outward, district + 1))) {
    put(2, at(outward, district));
    put(3, at(outward, district + 1));
  } else {
    out[2] = '0';
    put(3, at(outward, district));
    put(4, at(outward, district + 1));
  }
  return out;
}

char *ContractPostcode(char *out, const char *expanded) {
  std::string text = firstChars(expanded, 8);
  trimRight(text);
  if (text.size() <= 6) {
    std::memset(out, '\0', 8);
    return out;
  }
  if (text[2] == '0' && isDigit(text[3])) text[2] = ' ';
  if (text[2] == ' ') text.erase(2, 1);
  if (text[1] == ' ') text.erase(1, 1);
  if (text[text.size() - 4] != ' ') text.insert(text.size() - 3, 1, ' ');
  size_t n = text.size() < 8 ? text.size() : 8;
  std::memcpy(out, text.data(), n);
  std::memset(out + n, '\0', 8 - n);
  return out;
}

int GetUnitInt(const char *inward) {
  int first = unitValue(inward[1]);
  if (first < 0) return -1;
  int second = unitValue(inward[2]);
  if (second < 0) return -1;
  return first * kUnitLetterCount + second;
}

void GetUnitFromInt(char *inward, int v) {
  // A number outside 0..399 has no unit letters; the code is left alone.
  if (v < 0 || v >= kUnitLetterCount * kUnitLetterCount) return;
  inward[1] = unitLetters[v / kUnitLetterCount];
  inward[2] = unitLetters[v % kUnitLetterCount];
}

void mailcodeFromInt(char *mc, int v) {
  // Mailcodes come from an unsigned byte; a negative number has none.
  if (v < 0) return;
  mc[0] = static_cast<char>('1' + v / kUnitLetterCount);
  mc[1] = unitLetters[v % kUnitLetterCount];
}

int mailcodeToInt(const char *mc) {
  int value = unitValue(mc[1]);
  if (value < 0) value = 21;
  return (mc[0] - '1') * kUnitLetterCount + value;
}

int isPartialPostcode(const char *pc) {
  std::string text = firstChars(pc, 8);
  trimBlanks(text);
  // CheckPostcode rewrites 8 characters of what it accepts; the copy has
  // room for them and for the two letters appended below.
  char copy[16];
  for (int extra = 0; extra <= 2; extra++) {
    std::memset(copy, 0, sizeof copy);
    tvx::copyTerminated(copy, sizeof copy, text.c_str());
    char inward[4];
    if (CheckPostcode(copy, nullptr, inward)) {
      if (extra > 0) return extra;
      return inward[0] ? 0 : 3;
    }
    text += 'A';
  }
  return -1;
}

int GetPostcodeRange(char *from, char *to) {
  char lowEnd[12], highEnd[12];
  int r = 0;
  int fromKind = makeValidPostcode(lowEnd, from, 'A');
  if (fromKind >= 0) r |= 1;
  int toKind = makeValidPostcode(highEnd, to, 'Z');
  if (toKind >= 0) r |= 2;

  switch (r) {
    case 0:
      from[0] = '\0';
      to[0] = '\0';
      break;
    case 1:
      to[0] = '\0';
      if (fromKind > 0) {
        makeValidPostcode(to, from, 'Z');
        tvx::copyTerminated(from, 12, lowEnd);
      }
      break;
    case 2:
      if (toKind > 0) {
        makeValidPostcode(from, to, 'A');
        tvx::copyTerminated(to, 12, highEnd);
      } else {
        tvx::copyTerminated(from, 12, to);
        to[0] = '\0';
      }
      break;
    default:
      tvx::copyTerminated(from, 12, lowEnd);
      tvx::copyTerminated(to, 12, highEnd);
      break;
  }
  return r;
}

}  // extern "C"
