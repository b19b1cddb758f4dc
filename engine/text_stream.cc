// Text stream readers and the number-column decoder.
//
// Stream (an unpacked block, NUL-terminated):
//     value terminator value terminator ... NUL
//     terminator  empty values after it
//     '~'         0
//     '<'         1
//     '>'         2
//     '\'         255
//     '*' hh      hh - 1   ("*00": no terminator, passed over)
//     '=' c       c - 45   (c >= '-'; "=," and lower c: passed over)
//     CR, LF      skipped anywhere, argument characters included
//
// Number column (one value):
//     digits (first value)  { code ['@'] [digits k] }*
// with the step codes drawn in text_stream.h.
#include "text_stream.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "capitalise.h"
#include "text_utils.h"

namespace {

// The next character at p that is not CR or LF; p is left on it (on the
// NUL at the end of the text).
char argument(const char *&p) {
  while (*p == '\r' || *p == '\n') p++;
  return *p;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The two characters after '*' read as a hexadecimal number as far as they
// are hex digits ("3G" is 3, "G3" is 0).
int hexCount(char h1, char h2) {
  int a = hexDigit(h1);
  if (a < 0) return 0;
  int b = hexDigit(h2);
  return b < 0 ? a : a * 16 + b;
}

// Characters that are not part of a value's text: the terminator codes,
// CR and LF, and the end of the text.
struct CodeTable {
  bool code[256];
  constexpr CodeTable() : code() {
    for (unsigned char c : {'\0', '\r', '\n', '~', '<', '>', '\\', '*', '='}) code[c] = true;
  }
};
constexpr CodeTable kCodeTable;
constexpr const bool *kCode = kCodeTable.code;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Characters that open a step code of more than one character (or one
// other than x - 'A'), and the end of the text.
struct StepCodeTable {
  bool code[256];
  constexpr StepCodeTable() : code() {
    for (unsigned char c : {'\0', ',', ':', '?', '(', ')', '+', '-'}) code[c] = true;
  }
};
constexpr StepCodeTable kStepCodeTable;
constexpr const bool *kStepCode = kStepCodeTable.code;
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The character at p of a value's text that ends at `end`: '\0' there.
// The character standing at `end` is the value's NUL (a copy) or its
// terminator code (a value read where it stands), never a digit or '@',
// so the digit runs and the repeat mark are read without the bound.
char at(const char *p, const char *end) { return p < end ? *p : '\0'; }

// Decimal digits at p (p moves past all of them), wrapping at 32 bits.
uint32_t digitsWrapped(const char *&p) {
  uint32_t n = 0;
  while (isDigit(*p)) n = n * 10u + static_cast<uint32_t>(*p++ - '0');
  return n;
}

// Decimal digits at p (p moves past all of them), held at `cap`.
uint32_t digitsCapped(const char *&p, uint32_t cap) {
  uint32_t n = 0;
  while (isDigit(*p)) {
    uint32_t digit = static_cast<uint32_t>(*p++ - '0');
    n = n > (cap - digit) / 10 ? cap : n * 10 + digit;
  }
  return n;
}

// The step code at p.  Moves p past it and puts its d into *d; false when
// the text ends inside the code (p is then left on the end).  `previous` is
// the d of the step before, for the negation form.
bool decodeStep(const char *&p, const char *end, uint32_t previous, uint32_t *d) {
  auto x = [](char c) { return static_cast<int32_t>(static_cast<signed char>(c)); };
  char c = at(p, end);
  if (!c) return false;
  p++;
  char a;
  switch (c) {
    case ',': case ':': case '?': case '(': case ')':
      if (!(a = at(p, end))) return false;
      p++;
      switch (c) {
        case ',': *d = static_cast<uint32_t>(x(a) - 40); break;
        case ':': *d = static_cast<uint32_t>(x(a) - 15); break;
        case '?': *d = static_cast<uint32_t>(x(a) + 10); break;
        case '(': *d = static_cast<uint32_t>(40 - x(a)); break;
        default: *d = static_cast<uint32_t>(15 - x(a)); break;
      }
      return true;
    case '+':
      *d = digitsWrapped(p) + 75u;
      return true;
    case '-':
      a = at(p, end);
      if (!a) return false;
      if (isDigit(a)) {
        *d = 0u - (digitsWrapped(p) + 50u);
        return true;
      }
      p++;
      if (isLetter(a)) {
        *d = static_cast<uint32_t>(-(x(a) - 'A'));
        return true;
      }
      if (a == ',' || a == '(' || a == ':' || a == ')' || a == '?') {
        char b = at(p, end);
        if (!b) return false;
        p++;
        int32_t v = a == '?' ? x(b) + 10 : (a == ',' || a == '(') ? x(b) - 40 : x(b) - 15;
        *d = static_cast<uint32_t>(-v);
        return true;
      }
      *d = 0u - previous;   // the character after '-' is passed over
      return true;
    default:
      *d = static_cast<uint32_t>(x(c) - 'A');
      return true;
  }
}

// A value that stands in the stream as plain characters and one of the
// plain terminators ('~' '<' '>' '\'), with no empty values pending, is
// decoded where it stands: [*text, *end) is its text, and the stream moves
// past it as ReadString would.  False (nothing moved) for anything else.
bool valueInPlace(const char **pos, int16_t *pending, const char **text, const char **end) {
  const char *p = *pos;
  if (*pending != 0 || !p) return false;
  const char *q = p;
  while (!kCode[static_cast<unsigned char>(*q)]) q++;
  if (q - p > TVX_NUMBER_COLUMN_TEXT) return false;
  int follow;
  switch (*q) {
    case '~': follow = 0; break;
    case '<': follow = 1; break;
    case '>': follow = 2; break;
    case '\\': follow = 255; break;
    default: return false;
  }
  *text = p;
  *end = q;
  *pos = q + 1;
  *pending = static_cast<int16_t>(follow);
  return true;
}

// Parses a number as atol does (leading white space, a sign, digits), held
// at the range of long.
long parseLong(const char *s) {
  while (*s && std::isspace(static_cast<unsigned char>(*s))) s++;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') s++;
  unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1ul
                                 : static_cast<unsigned long>(LONG_MAX);
  unsigned long n = 0;
  while (isDigit(*s)) {
    unsigned long digit = static_cast<unsigned long>(*s++ - '0');
    n = n > (limit - digit) / 10 ? limit : n * 10 + digit;
  }
  if (!negative) return static_cast<long>(n);
  return n == limit ? LONG_MIN : -static_cast<long>(n);
}

// The rows of a number column from where it stands up to `upto` (held at
// its count), each cut to T and then to `mask`.
template <typename T>
void decodeRows(NumberColumn *c, int upto, T *values, uint32_t mask) {
  const int limit = upto < c->count ? upto : c->count;
  int i = c->rows;
  if (i >= limit) return;
  // The state is worked on in locals: the stores into values[] could
  // otherwise be taken to change it.
  const char *p = c->pos;
  const char *const end = c->end;
  uint32_t value = c->value;
  uint32_t d = c->step;
  uint32_t owed = c->owed;
  bool ended = c->ended != 0;
  const bool running = c->running != 0;
  if (i == 0) {
    value = digitsWrapped(p);
    values[i++] = static_cast<T>(value & mask);
  }
  while (i < limit) {
    if (owed || ended) {
      // Repeats of the last step (all the rest once the text is used up),
      // as far as the rows asked for.
      uint32_t times = static_cast<uint32_t>(limit - i);
      if (!ended) {
        if (owed < times) times = owed;
        owed -= times;
      }
      T *out = values + i;
      i += static_cast<int>(times);
      uint32_t t = 0;
      if (running) {
        for (; t + 4 <= times; t += 4) {
          out[t] = static_cast<T>((value + d) & mask);
          out[t + 1] = static_cast<T>((value + 2 * d) & mask);
          out[t + 2] = static_cast<T>((value + 3 * d) & mask);
          value += 4 * d;
          out[t + 3] = static_cast<T>(value & mask);
        }
        for (; t < times; t++) {
          value += d;
          out[t] = static_cast<T>(value & mask);
        }
      } else if (times) {
        value = d;
        const T v = static_cast<T>(d & mask);
        for (; t + 4 <= times; t += 4) out[t] = out[t + 1] = out[t + 2] = out[t + 3] = v;
        for (; t < times; t++) out[t] = v;
      }
      continue;
    }
    uint32_t step;
    const unsigned char code = static_cast<unsigned char>(*p);
    if (p < end && !kStepCode[code]) {
      // A plain step code (nearly every one): its character less 'A'.
      step = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(code)) - 'A');
      p++;
    } else if (!decodeStep(p, end, d, &step)) {   // end of the text, or inside a code
      ended = true;
      continue;
    }
    d = running ? step - 6u : step;
    value = running ? value + d : d;
    values[i++] = static_cast<T>(value & mask);
    if (*p == '@') p++;
    if (isDigit(*p)) {
      // A repeat count beyond the column is held as the full decode holds
      // it: the repeats stop at the column's end anyway.
      uint32_t k = digitsCapped(p, 65536u);
      if (k > 1) owed = k - 1;
    }
  }
  c->pos = p;
  c->value = value;
  c->step = d;
  c->owed = owed;
  c->ended = ended;
  c->rows = static_cast<T>(i);
}

}  // namespace

extern "C" {

char *ReadString(char *out, int max, const char **pos, int16_t *pending) {
  if (!out) {
    *pending = 0;
    return out;
  }
  if (max < 0) max = 0;
  out[0] = '\0';
  if (*pending > 0) {
    (*pending)--;
    return out;
  }
  *pending = 0;
  const char *p = *pos;
  if (!p || !*p) return out;

  int stored = 0;
  int follow = -1;        // empty values after the terminator; -1 = none yet
  while (follow < 0) {
    // The run of plain characters up to the next code (or the end) is
    // copied as far as `max` allows and passed over for the rest.
    unsigned char c;
    while (stored < max && !kCode[c = static_cast<unsigned char>(*p)]) {
      out[stored++] = static_cast<char>(c);
      p++;
    }
    while (!kCode[static_cast<unsigned char>(*p)]) p++;
    const char code = *p;
    if (!code) break;
    p++;
    switch (code) {
      case '~': follow = 0; break;
      case '<': follow = 1; break;
      case '>': follow = 2; break;
      case '\\': follow = 255; break;
      case '*': {
        char h1 = argument(p);
        if (!h1) break;
        p++;
        char h2 = argument(p);
        if (!h2) break;
        p++;
        int hh = hexCount(h1, h2);
        if (hh > 0) follow = hh - 1;
        break;
      }
      case '=': {
        char k = argument(p);
        if (!k) break;
        p++;
        if (static_cast<unsigned char>(k) >= '-') follow = static_cast<unsigned char>(k) - '-';
        break;
      }
      default:                // CR, LF: skipped
        break;
    }
  }
  out[stored] = '\0';
  *pending = static_cast<int16_t>(follow > 0 ? follow : 0);
  *pos = p;
  return out;
}

long ReadNum(const char **pos, int16_t *pending) {
  char text[TVX_NUMBER_TEXT + 1];
  ReadString(text, TVX_NUMBER_TEXT, pos, pending);
  return parseLong(text);
}

long ReadNumber(LookupContext *ctx) { return ReadNum(&ctx->streamPos, &ctx->pending); }

char *ReadCapitalisedString(char *out, int width, LookupContext *ctx) {
  if (width < 0) width = 0;
  // The value is built in a work copy with its terminator, so that out can
  // be a record field of exactly `width` bytes.
  char small[264] = {};
  std::vector<char> large;
  char *work = small;
  if (width >= static_cast<int>(sizeof small)) {
    large.resize(static_cast<size_t>(width) + 1);
    work = large.data();
  }
  ReadString(work, width, &ctx->streamPos, &ctx->pending);
  if (!ctx->searchMode) Capitalise(work, width);
  Pad(work, width);
  std::memcpy(out, work, static_cast<size_t>(width));
  return out;
}

void StringToNumArray(int16_t count, int mode, int32_t *values, uint16_t capacity,
                      const char **pos, int16_t *pending) {
  const char *p = nullptr;
  const char *end = nullptr;
  if (!valueInPlace(pos, pending, &p, &end)) {
    // Any other value is read into a scratch area kept from one call to
    // the next.
    static thread_local std::unique_ptr<char[]> scratch;
    if (!scratch) scratch.reset(new (std::nothrow) char[TVX_NUMBER_COLUMN_TEXT + 1]);
    if (!scratch) {
      // Without room for the text the value is still passed over, so that
      // the stream stays in step; the column reads as zeros.
      char none[1];
      ReadString(none, 0, pos, pending);
      for (int i = 0; i < capacity; i++) values[i] = 0;
      return;
    }
    ReadString(scratch.get(), TVX_NUMBER_COLUMN_TEXT, pos, pending);
    p = scratch.get();
    end = p + std::strlen(p);
  }
  if (capacity == 0) return;

  const int limit = count < 0 ? 0 : (count < capacity ? count : capacity);
  // values[0] and every value up to `limit` are written below; only the
  // rest of the array is zeroed.
  const int written = limit > 1 ? limit : 1;
  std::memset(values + written, 0, sizeof(int32_t) * static_cast<size_t>(capacity - written));
  const bool running = mode == 1;
  uint32_t value = digitsWrapped(p);
  values[0] = static_cast<int32_t>(value);
  uint32_t d = 0;
  int i = 1;
  // Applies the step d `times` times (no further than `limit`).
  auto repeat = [&](uint32_t times) {
    const uint32_t room = static_cast<uint32_t>(limit - i);
    if (times > room) times = room;
    int32_t *out = values + i;
    i += static_cast<int>(times);
    uint32_t t = 0;
    if (running) {
      for (; t + 4 <= times; t += 4) {
        out[t] = static_cast<int32_t>(value + d);
        out[t + 1] = static_cast<int32_t>(value + 2 * d);
        out[t + 2] = static_cast<int32_t>(value + 3 * d);
        value += 4 * d;
        out[t + 3] = static_cast<int32_t>(value);
      }
      for (; t < times; t++) {
        value += d;
        out[t] = static_cast<int32_t>(value);
      }
    } else if (times) {
      value = d;
      const int32_t v = static_cast<int32_t>(d);
      for (; t + 4 <= times; t += 4) out[t] = out[t + 1] = out[t + 2] = out[t + 3] = v;
      for (; t < times; t++) out[t] = v;
    }
  };
  while (i < limit) {
    uint32_t step;
    if (!decodeStep(p, end, d, &step)) break;   // end of the text, or inside a code
    d = running ? step - 6u : step;
    value = running ? value + d : d;
    values[i++] = static_cast<int32_t>(value);
    if (*p == '@') p++;
    if (isDigit(*p)) {
      // A repeat count beyond the column is held at the column's size: the
      // repeats stop at `limit` anyway.
      uint32_t k = digitsCapped(p, 65536u);
      if (k > 1) repeat(k - 1);
    }
  }
  if (i < limit) repeat(static_cast<uint32_t>(limit - i));
}

int NumberColumnStart(NumberColumn *column, int count, int mode, const char **pos,
                      int16_t *pending) {
  const char *text = nullptr;
  const char *end = nullptr;
  if (!valueInPlace(pos, pending, &text, &end)) return 0;
  *column = NumberColumn{};
  column->pos = text;
  column->end = end;
  column->count = static_cast<uint16_t>(count < 1 ? 1 : count > 65535 ? 65535 : count);
  column->running = mode == 1;
  return 1;
}

void NumberColumnDecode(NumberColumn *column, int upto, uint16_t *values, uint16_t mask) {
  decodeRows(column, upto, values, mask);
}

void NumberColumnDecode32(NumberColumn *column, int upto, uint32_t *values) {
  decodeRows(column, upto, values, 0xFFFFFFFFu);
}

}  // extern "C"
