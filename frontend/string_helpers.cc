// The front end's bounded string operations and record helpers.
#include "string_helpers.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "records.h"
#include "text_utils.h"

namespace {

// The length of text, counting at most max characters; a null text or a max of 0 or less gives 0.
size_t boundedLength(const char *text, int max) {
  if (!text || max <= 0) return 0;
  return strnlen(text, static_cast<size_t>(max));
}

unsigned char upper(char c) {
  return static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
}

// Zeroes the whole record, then writes the given length prefix text over its first REC_VLI_WIDTH
// bytes.
void clearRecord(char *record, size_t length, const char *lengthText) {
  if (!record) return;
  std::memset(record, 0, length);
  std::memcpy(record, lengthText, REC_VLI_WIDTH);
}

// Length of the valid UTF-8 sequence that starts text[0] (n bytes are
// available), or 0 when the bytes there form none.  Also 0 for the two
// code points XML forbids outright, U+FFFE and U+FFFF.
size_t utf8SequenceLength(const unsigned char *s, size_t n) {
  unsigned char c = s[0];
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could only start overlong two-byte forms, so they are refused, and so is any byte
  // from F5 up.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    // The narrowed ranges of the second byte refuse overlong forms (after E0 and F0) and code
    // points past U+10FFFF (after F4).
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no UTF-16 surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (n < len) return 0;
  if (s[1] < lo || s[1] > hi) return 0;
  for (size_t i = 2; i < len; i++)
    if (s[i] < 0x80 || s[i] > 0xBF) return 0;
  if (len == 3 && c == 0xEF && s[1] == 0xBF && (s[2] == 0xBE || s[2] == 0xBF)) return 0;
  return len;
}

// Characters of XML 1.0 below 0x20: only tab, line feed and carriage return.
bool allowedControl(unsigned char c) { return c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

namespace tvx {

// Reads like atoi but never overflows. The value is held at INT_MAX + 1 so that a negative number
// can reach INT_MIN: "-99999999999" gives INT_MIN, and "99999999999" gives INT_MAX.
int leadingInt(const char *text) {
  if (!text) return 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (std::isspace(*p)) p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  long long value = 0;
  while (std::isdigit(*p)) {
    value = value * 10 + (*p++ - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) return static_cast<int>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

void searchReplace(std::string &text, const std::string &pattern,
                   const std::string &replacement, size_t maxLength) {
  if (text.empty() || pattern.empty()) return;
  // The text is cut to maxLength before anything is replaced.
  if (text.size() > maxLength) text.resize(maxLength);
  // A one-character pattern, or a replacement that holds its own pattern
  // (repeating from the start would never end): one pass, the replacement
  // never searched again.
  if (pattern.size() == 1 || replacement.find(pattern) != std::string::npos) {
    std::string out;
    size_t pos = 0;
    for (;;) {
      size_t hit = text.find(pattern, pos);
      if (hit == std::string::npos) break;
      out.append(text, pos, hit - pos);
      out += replacement;
      pos = hit + pattern.size();
      // Once the output reaches maxLength, the rest of the text is added only while there is room,
      // and the result is cut to maxLength.
      if (out.size() >= maxLength) break;
    }
    if (pos < text.size() && out.size() < maxLength) out.append(text, pos, std::string::npos);
    if (out.size() > maxLength) out.resize(maxLength);
    text.swap(out);
    return;
  }
  // A longer pattern: replace the first occurrence, search again from the
  // start, so that an occurrence formed by a replacement and its
  // neighbours is replaced too.  The bound on rounds only guards against
  // rewritings that keep growing; real patterns end long before it.
  for (int round = 0; round < 4096; round++) {
    size_t hit = text.find(pattern);
    if (hit == std::string::npos) break;
    text.replace(hit, pattern.size(), replacement);
    if (text.size() > maxLength) text.resize(maxLength);
  }
}

// Drops bytes below 0x20 and DEL; bytes from 0x80 up pass unchanged.
std::string printableText(const std::string &text) {
  std::string out;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out.push_back(c);
  return out;
}

}  // namespace tvx

extern "C" {

// --- Copying and terminating -------------------------------------------

void ZeroString(char *text) {
  if (text) text[0] = '\0';
}

void SetStringLength(char *text, int length) {
  if (text && length >= 0) text[length] = '\0';
}

// Copies at most min(n, max) bytes, stopping at the NUL of source, then fills with NULs through
// position k; target needs k + 1 bytes. A negative k writes only the terminator. memmove lets
// target and source overlap.
void StringCopyTerminate(char *target, const char *source, int n, int max) {
  if (!target) return;
  int k = n < max ? n : max;
  if (k < 0) k = 0;
  const size_t width = static_cast<size_t>(k);
  const size_t i = source ? strnlen(source, width) : 0;
  if (i) std::memmove(target, source, i);
  std::memset(target + i, 0, width - i + 1);
}

// target needs max + 1 bytes; a null source gives an empty text.
void SetString(char *target, const char *source, int max) {
  if (!target) return;
  size_t n = boundedLength(source, max);
  if (n) std::memcpy(target, source, n);
  target[n] = '\0';
}

// Copies the field, then removes its blanks at both ends; only ' ' counts as a blank. Returns
// target.
char *GetFieldString(char *target, const char *field, int width, int max) {
  StringCopyTerminate(target, field, width, max);
  RemoveTrailingSpaces(target);
  return RemoveLeadingSpaces(target);
}

void TrimCopy(char *target, const char *field, int width) {
  // With a width of 1 or less, or a null argument, target is left untouched. Otherwise width + 1
  // bytes of target are always written.
  if (!target || !field || width <= 1) return;
  std::vector<char> work(static_cast<size_t>(width) + 1, '\0');
  std::memcpy(work.data(), field, boundedLength(field, width));
  Trim(work.data());
  size_t n = std::strlen(work.data());
  std::memcpy(target, work.data(), n);
  // NULs through position width: the result is terminated even when the
  // trimmed text fills the whole width.
  std::memset(target + n, 0, static_cast<size_t>(width) + 1 - n);
}

int Min(int a, int b) { return a < b ? a : b; }

// --- Joining and appending ---------------------------------------------

char *StringAppendTerminate(char *target, const char *text, int max) {
  // max bounds the length of the whole text, so target needs max + 1 bytes. For max 10, target
  // "ABCDEFGH" and text "XYZ", only 2 bytes fit, giving "ABCDEFGHXY"; a target already at max is
  // left as it is.
  if (!target || !text || max < 0) return target;
  size_t have = strnlen(target, static_cast<size_t>(max) + 1);
  if (have >= static_cast<size_t>(max)) return target;  // full (or already over)
  size_t room = static_cast<size_t>(max) - have;
  size_t n = strnlen(text, room);
  std::memmove(target + have, text, n);
  target[have + n] = '\0';
  return target;
}

char *AppendWithComma(char *target, const char *text, int max) {
  // An empty text adds nothing, not even the comma, and the comma comes only after a non-empty
  // target. The comma counts toward max, so the text after it may be cut.
  if (!target || !text || !text[0]) return target;
  if (target[0]) StringAppendTerminate(target, ", ", max);
  return StringAppendTerminate(target, text, max);
}

char *JoinWithDelimiter(char *target, const char *first, const char *second,
                        const char *delimiter, int max) {
  if (!target) return target;
  // The join is built apart from target, so target may be the same buffer as first or second. The
  // delimiter goes in only when both parts are non-empty, and the result is cut to max.
  std::string a = first ? first : "", b = second ? second : "";
  std::string joined;
  if (a.empty())
    joined = b;
  else if (b.empty())
    joined = a;
  else
    joined = a + (delimiter ? delimiter : "") + b;
  SetString(target, joined.c_str(), max);
  return target;
}

char *JoinWithComma(char *target, const char *first, const char *second, int max) {
  return JoinWithDelimiter(target, first, second, ", ", max);
}

char *JoinWithSpace(char *target, const char *first, const char *second, int max) {
  return JoinWithDelimiter(target, first, second, " ", max);
}

// --- Case, blanks and tests ---------------------------------------------

char *LowercaseString(char *text) {
  if (text)
    for (char *p = text; *p; p++) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return text;
}

char *UppercaseString(char *text) {
  if (text)
    for (char *p = text; *p; p++) *p = static_cast<char>(upper(*p));
  return text;
}

void strupr(char *text) { UppercaseString(text); }

// Only ' ' is removed, and the removed bytes are zeroed.
char *RemoveTrailingSpaces(char *text) {
  if (!text) return text;
  const size_t length = std::strlen(text);
  size_t n = length;
  while (n > 0 && text[n - 1] == ' ') n--;
  std::memset(text + n, 0, length - n);
  return text;
}

char *RemoveLeadingSpaces(char *text) {
  if (!text) return text;
  size_t skip = 0;
  while (text[skip] == ' ') skip++;
  if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
  return text;
}

int EqualString(const char *a, const char *b) {
  if (!a || !b) return 0;
  return std::strcmp(a, b) == 0 ? 1 : 0;
}

int EqualStringCI(const char *a, const char *b) {
  if (!a || !b) return 0;
  for (size_t i = 0; a[i]; i++)
    if (upper(a[i]) != upper(b[i])) return 0;  // b's NUL never matches
  return 1;
}

// An empty text gives null; an empty pattern matches at the start of any non-empty text. A NUL of
// text never equals a pattern character, so the scan stops at the end of text.
char *stristr(const char *text, const char *pattern) {
  if (!text || !pattern || !text[0]) return nullptr;
  for (const char *start = text; *start; start++) {
    size_t i = 0;
    while (pattern[i] && upper(start[i]) == upper(pattern[i])) i++;
    if (!pattern[i]) return const_cast<char *>(start);
  }
  return nullptr;
}

// Returns a pointer into text, not a copy: the whole text when it has n characters or fewer, null
// when n is 0 or less.
char *Right(const char *text, int n) {
  if (!text || n <= 0) return nullptr;
  size_t len = std::strlen(text);
  if (len <= static_cast<size_t>(n)) return const_cast<char *>(text);
  return const_cast<char *>(text + len - n);
}

// out never passes i, so target may be the same buffer as source.
void OnlyNumeric(char *target, const char *source) {
  if (!target || !source) return;
  size_t out = 0;
  for (size_t i = 0; source[i]; i++)
    if (std::isdigit(static_cast<unsigned char>(source[i]))) target[out++] = source[i];
  target[out] = '\0';
}

// --- Replacing ------------------------------------------------------------

char *EncodeForXML(char *text, int max) {
  // max bounds the encoded length, and only the first max bytes of text are read; text needs max +
  // 1 bytes. Invalid UTF-8 bytes and control bytes other than tab, line feed and carriage return
  // are dropped. For "A&B" with max 6: "A" takes 1, "&amp;" brings it to 6, and "B" would make 7,
  // so the result is "A&amp;".
  if (!text) return text;
  if (max < 0) max = 0;
  const size_t limit = static_cast<size_t>(max);
  const std::string in(text, boundedLength(text, max));
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    const char *entity = nullptr;
    switch (c) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '\'': entity = "&apos;"; break;
      case '"': entity = "&quot;"; break;
      default: break;
    }
    size_t take = 1;  // input bytes consumed
    std::string piece;
    if (entity) {
      piece = entity;
    } else if (c < 0x20) {
      if (allowedControl(c)) piece.assign(1, static_cast<char>(c));
    } else if (c < 0x80) {
      piece.assign(1, static_cast<char>(c));
    } else {
      size_t len = utf8SequenceLength(reinterpret_cast<const unsigned char *>(in.data()) + i,
                                      in.size() - i);
      if (len) {
        piece.assign(in, i, len);
        take = len;
      }
    }
    // An entity or character that does not fit whole ends the text.
    if (out.size() + piece.size() > limit) break;
    out += piece;
    i += take;
  }
  std::memcpy(text, out.data(), out.size());
  text[out.size()] = '\0';
  return text;
}

char *FindReplace(char *buffer, const char *pattern, const char *replacement, int max) {
  if (!buffer || !pattern || !pattern[0] || max < 0) return buffer;
  const size_t limit = static_cast<size_t>(max);
  size_t len = strnlen(buffer, limit);
  // The buffer is first cut to max characters, so it needs max + 1 bytes.
  buffer[len] = '\0';
  std::string text(buffer, len);
  const std::string pat(pattern), rep(replacement ? replacement : "");
  size_t pos = 0;
  while (pos < text.size()) {
    size_t hit = text.find(pat, pos);
    if (hit == std::string::npos) break;
    text.replace(hit, pat.size(), rep);
    if (text.size() > limit) text.resize(limit);
    // The search goes on after the inserted replacement, so a replacement is never searched again;
    // a null replacement deletes each occurrence.
    pos = hit + rep.size();
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return buffer;
}

void SearchReplace(char *text, const char *pattern, const char *replacement) {
  if (!text || !pattern || !replacement || !text[0] || !pattern[0]) return;
  std::string work(text);
  // The bound is 4095 for a one-character pattern and 255 otherwise, but never less than the
  // text's own length, so the text is never cut before replacing.
  size_t bound = std::strlen(pattern) == 1 ? 4095 : 255;
  if (work.size() > bound) bound = work.size();
  tvx::searchReplace(work, pattern, replacement, bound);
  std::memcpy(text, work.c_str(), work.size() + 1);
}

// --- Records ---------------------------------------------------------------

void ClearLocRecord(char *location) { clearRecord(location, PCLOCREC_LEN, "1419"); }
void ClearAddrRecord(char *address) { clearRecord(address, PCADDRREC_LEN, "0662"); }
void ClearSearchRecord(char *search) { clearRecord(search, PCSEARCHREC_LEN, "0546"); }

int LargeUser(const char *location) {
  if (!location) return 0;
  // A user-type byte of 'L' in either case marks a large user.
  char c = location[LOC_USERTYPE_OFF];
  return (c == 'L' || c == 'l') ? 1 : 0;
}

int FieldIsEmpty(const char *field, int width) {
  if (!field) return 1;
  // At most 79 characters are checked, and the check stops at a NUL. A null field, or one holding
  // only blanks up to its width or its NUL, counts as empty.
  int n = width < 79 ? width : 79;
  for (int i = 0; i < n && field[i]; i++)
    if (field[i] != ' ') return 0;
  return 1;
}

int MoreInfoIsEmpty(const char *address) {
  if (!address) return 1;
  // Empty only when all six premises fields (PO box, organisation, department, number,
  // sub-building and building) are blank.
  return (FieldIsEmpty(address + ADDR_POBOX_OFF, ADDR_POBOX_W) &&
          FieldIsEmpty(address + ADDR_ORGANISATION_OFF, ADDR_ORGANISATION_W) &&
          FieldIsEmpty(address + ADDR_DEPARTMENT_OFF, ADDR_DEPARTMENT_W) &&
          FieldIsEmpty(address + ADDR_NUMBER_OFF, ADDR_NUMBER_W) &&
          FieldIsEmpty(address + ADDR_SUBBUILDING_OFF, ADDR_SUBBUILDING_W) &&
          FieldIsEmpty(address + ADDR_BUILDING_OFF, ADDR_BUILDING_W))
             ? 1
             : 0;
}

}  // extern "C"
