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
#include <limits>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// one-character terminators ('~' '<' '>' '\'), with no empty values
// pending, is decoded where it stands: [*text, *end) is its text, and the
// stream moves past it as ReadString would.  False (nothing moved) for
// anything else.
bool valueInPlace(const char **pos, int16_t *pending, const char **text, const char **end) {
  const char *p = *pos;
  if (*pending != 0 || !p) return false;
  const char *q;
  const char *next;
  int16_t follow;
  if (!StreamValueAt(p, &q, &next, &follow) || *q == '*' || *q == '=' || q - p > TVX_NUMBER_COLUMN_TEXT)
    return false;
  *text = p;
  *end = q;
  *pos = next;
  *pending = follow;
  return true;
}

// Copies the plain characters at p (up to the next code or the end of the
// text) into out, at most `room` of them; returns how many.  A character
// is stored before it is looked at, so the code that ends the run may be
// left in out[copied] when that is below `room` (the caller's terminator
// or next run goes over it).  No character after the run's end is read.
size_t copyRun(char *out, size_t room, const char *p) {
  size_t j = 0;
  for (; j + 4 <= room; j += 4) {
    unsigned char c = static_cast<unsigned char>(out[j] = p[j]);
    if (kCode[c]) return j;
    c = static_cast<unsigned char>(out[j + 1] = p[j + 1]);
    if (kCode[c]) return j + 1;
    c = static_cast<unsigned char>(out[j + 2] = p[j + 2]);
    if (kCode[c]) return j + 2;
    c = static_cast<unsigned char>(out[j + 3] = p[j + 3]);
    if (kCode[c]) return j + 3;
  }
  for (; j < room; j++) {
    const unsigned char c = static_cast<unsigned char>(out[j] = p[j]);
    if (kCode[c]) return j;
  }
  return j;
}

// The next code (or the end of the text) at or after p.
const char *skipRun(const char *p) {
  for (;; p += 4) {
    if (kCode[static_cast<unsigned char>(p[0])]) return p;
    if (kCode[static_cast<unsigned char>(p[1])]) return p + 1;
    if (kCode[static_cast<unsigned char>(p[2])]) return p + 2;
    if (kCode[static_cast<unsigned char>(p[3])]) return p + 3;
  }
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

// Characters that, at the next step code of a value read where it stands,
// are a whole one-character step: neither the start of a longer code nor a
// character that can end the value's text.  Such a character is therefore
// also still inside the text, so the fast path needs no look at its end.
struct PlainStepTable {
  bool plain[256];
  constexpr PlainStepTable() : plain() {
    for (int c = 0; c < 256; c++) plain[c] = !kStepCodeTable.code[c] && !kCodeTable.code[c];
  }
};
constexpr PlainStepTable kPlainStepTable;
constexpr const bool *kPlainStep = kPlainStepTable.plain;

// The two-character step codes ',' ':' '?' '(' ')': d = sign * x + base.
struct PairStepTable {
  int8_t sign[256];
  int8_t base[256];
  constexpr PairStepTable() : sign(), base() {
    sign[static_cast<unsigned char>(',')] = 1, base[static_cast<unsigned char>(',')] = -40;
    sign[static_cast<unsigned char>(':')] = 1, base[static_cast<unsigned char>(':')] = -15;
    sign[static_cast<unsigned char>('?')] = 1, base[static_cast<unsigned char>('?')] = 10;
    sign[static_cast<unsigned char>('(')] = -1, base[static_cast<unsigned char>('(')] = 40;
    sign[static_cast<unsigned char>(')')] = -1, base[static_cast<unsigned char>(')')] = 15;
  }
};
constexpr PairStepTable kPairStep;

// Characters that can follow a step code as its repeat: '@' and digits.
struct RepeatMarkTable {
  bool mark[256];
  constexpr RepeatMarkTable() : mark() {
    for (int c = '0'; c <= '9'; c++) mark[c] = true;
    mark[static_cast<unsigned char>('@')] = true;
  }
};
constexpr RepeatMarkTable kRepeatMarkTable;
constexpr const bool *kRepeatMark = kRepeatMarkTable.mark;

// A repeat count's digits at p (p moves past all of them), held at 65536
// (the most rows a column can have, and more): the count grows exactly
// while it is below 100000 and stays there or above once it is not.
uint32_t repeatCount(const char *&p) {
  uint32_t n = 0;
  while (isDigit(*p)) {
    const uint32_t digit = static_cast<uint32_t>(*p++ - '0');
    if (n < 100000u) n = n * 10u + digit;
  }
  return n < 65536u ? n : 65536u;
}

// The repeats of a step: out[0, n) get the values the step gives n times
// over from `value` (running: value + d, value + 2d, ...; otherwise d each
// time), each cut to T and then to `mask`.  Returns the last value (n is at
// least 1).
template <typename T>
uint32_t fillStepsScalar(T *out, uint32_t n, uint32_t value, uint32_t d, uint32_t mask, bool running) {
  if (!running) {
    const T v = static_cast<T>(d & mask);
    for (uint32_t t = 0; t < n; t++) out[t] = v;
    return d;
  }
  for (uint32_t t = 0; t < n; t++) {
    value += d;
    out[t] = static_cast<T>(value & mask);
  }
  return value;
}

#if defined(__SSE2__)
// The same eight 16-bit or four 32-bit values at a time; the lanes wrap as
// the values cut to their width do.
uint32_t fillSteps(uint16_t *out, uint32_t n, uint32_t value, uint32_t d, uint32_t mask, bool running) {
  uint32_t t = 0;
  if (n >= 8) {
    const __m128i m = _mm_set1_epi16(static_cast<short>(mask));
    if (!running) {
      const __m128i v = _mm_and_si128(_mm_set1_epi16(static_cast<short>(d)), m);
      for (; t + 8 <= n; t += 8) _mm_storeu_si128(reinterpret_cast<__m128i *>(out + t), v);
      // The last eight values, overlapping the ones before where n is not
      // a multiple of eight.
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + n - 8), v);
      return d;
    }
    auto lane = [&](uint32_t k) { return static_cast<short>(value + k * d); };
    __m128i v = _mm_setr_epi16(lane(1), lane(2), lane(3), lane(4), lane(5), lane(6), lane(7), lane(8));
    const __m128i step = _mm_set1_epi16(static_cast<short>(8u * d));
    for (; t + 8 <= n; t += 8) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + t), _mm_and_si128(v, m));
      v = _mm_add_epi16(v, step);
    }
    value += t * d;
  }
  return fillStepsScalar(out + t, n - t, value, d, mask, running);
}

uint32_t fillSteps(uint32_t *out, uint32_t n, uint32_t value, uint32_t d, uint32_t mask, bool running) {
  uint32_t t = 0;
  if (n >= 4) {
    const __m128i m = _mm_set1_epi32(static_cast<int>(mask));
    if (!running) {
      const __m128i v = _mm_and_si128(_mm_set1_epi32(static_cast<int>(d)), m);
      for (; t + 4 <= n; t += 4) _mm_storeu_si128(reinterpret_cast<__m128i *>(out + t), v);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + n - 4), v);
      return d;
    }
    auto lane = [&](uint32_t k) { return static_cast<int>(value + k * d); };
    __m128i v = _mm_setr_epi32(lane(1), lane(2), lane(3), lane(4));
    const __m128i step = _mm_set1_epi32(static_cast<int>(4u * d));
    if (mask == 0xFFFFFFFFu) {
      // Whole values (the usual case): eight a turn, nothing to cut.
      const __m128i step2 = _mm_set1_epi32(static_cast<int>(8u * d));
      __m128i w = _mm_add_epi32(v, step);
      for (; t + 8 <= n; t += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + t), v);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + t + 4), w);
        v = _mm_add_epi32(v, step2);
        w = _mm_add_epi32(w, step2);
      }
    }
    for (; t + 4 <= n; t += 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + t), _mm_and_si128(v, m));
      v = _mm_add_epi32(v, step);
    }
    value += t * d;
  }
  return fillStepsScalar(out + t, n - t, value, d, mask, running);
}
#else
template <typename T>
uint32_t fillSteps(T *out, uint32_t n, uint32_t value, uint32_t d, uint32_t mask, bool running) {
  return fillStepsScalar(out, n, value, d, mask, running);
}
#endif

// Where the rows of a number column go as they are decoded: into an
// array, each cut to T and then to `mask` (StoredRows), or nowhere, only
// counted (PassedRows).  row() is the next row, room() the rows left
// before the one to stop at.
template <typename T>
struct StoredRows {
  T *values, *out, *end;
  uint32_t mask;
  int row() const { return static_cast<int>(out - values); }
  bool more() const { return out < end; }
  uint32_t room() const { return static_cast<uint32_t>(end - out); }
  void put(uint32_t value) { *out++ = static_cast<T>(value & mask); }
  // The repeats of step d `times` times over from `value`; returns the last
  // value.  Short runs (most of them) are written here, long ones by the
  // vector fill.
  template <bool Running>
  uint32_t repeat(uint32_t times, uint32_t value, uint32_t d) {
    T *at = out;
    out += times;
    return times < 8 ? fillStepsScalar(at, times, value, d, mask, Running)
                     : fillSteps(at, times, value, d, mask, Running);
  }
};

struct PassedRows {
  int at, limit;
  int row() const { return at; }
  bool more() const { return at < limit; }
  uint32_t room() const { return static_cast<uint32_t>(limit - at); }
  void put(uint32_t) { at++; }
  template <bool Running>
  uint32_t repeat(uint32_t times, uint32_t value, uint32_t d) {
    at += static_cast<int>(times);
    return Running ? value + times * d : d;           // wraps as the sums one by one do
  }
};

// The rows of a number column from where it stands up to `upto` (held at
// its count), handed to the sink.  `Running` is the column's mode, fixed
// per instance so that the step loop carries no test of it.
template <bool Running, typename Rows>
void decodeRows(NumberColumn *c, Rows rows) {
  if (!rows.more()) return;
  // The state is worked on in locals: the stores of the rows could
  // otherwise be taken to change it.
  const char *p = c->pos;
  const char *const end = c->end;
  uint32_t value = c->value;
  uint32_t d = c->step;
  uint32_t owed = c->owed;
  bool ended = c->ended != 0;
  if (rows.row() == 0) {
    value = digitsWrapped(p);
    rows.put(value);
  }
  auto repeat = [&](uint32_t times) { value = rows.template repeat<Running>(times, value, d); };
  if (ended) {
    // The text is used up: the last step fills the rest.
    if (rows.more()) repeat(rows.room());
  } else {
    if (owed && rows.more()) {
      // Repeats still owed from the rows decoded before.
      const uint32_t room = rows.room();
      const uint32_t times = owed < room ? owed : room;
      owed -= times;
      repeat(times);
    }
    while (rows.more()) {
      const unsigned char code = static_cast<unsigned char>(*p);
      uint32_t step;
      if (kPlainStep[code]) {
        // A plain step code (nearly every one): its character less 'A'.
        step = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(code)) - 'A');
        p++;
      } else if (kPairStep.sign[code] && !kCode[static_cast<unsigned char>(p[1])]) {
        // A two-character code whose second character is still inside the
        // text (the first character that cannot be is the one at its end).
        const int32_t x = static_cast<signed char>(p[1]);
        step = static_cast<uint32_t>(kPairStep.sign[code] * x + kPairStep.base[code]);
        p += 2;
      } else {
        // Any other code is read by the general reader, on copies of the
        // position and the step so that the fast paths keep theirs in
        // registers.
        const char *q = p;
        uint32_t read;
        const bool ok = decodeStep(q, end, d, &read);
        p = q;
        if (!ok) {
          // The end of the text, or inside a code: the last step fills
          // the rest.
          ended = true;
          repeat(rows.room());
          break;
        }
        step = read;
      }
      d = Running ? step - 6u : step;
      value = Running ? value + d : d;
      rows.put(value);
      if (kRepeatMark[static_cast<unsigned char>(*p)]) {
        if (*p == '@') p++;
        // A repeat count beyond the column is held as the full decode holds
        // it: the repeats stop at the column's end anyway.
        const uint32_t k = repeatCount(p);
        if (k > 1) {
          const uint32_t room = rows.room();
          const uint32_t times = k - 1 < room ? k - 1 : room;
          owed = k - 1 - times;
          repeat(times);
        }
      }
    }
  }
  c->pos = p;
  c->value = value;
  c->step = d;
  c->owed = owed;
  c->ended = ended;
  c->rows = static_cast<uint16_t>(rows.row());
}

// The rows of a column from where it stands up to `upto` (held at its
// count) into values[].
template <typename T>
void storeRows(NumberColumn *c, int upto, T *values, uint32_t mask) {
  const int limit = upto < c->count ? upto : c->count;
  if (c->rows >= limit) return;
  const StoredRows<T> rows{values, values + c->rows, values + limit, mask};
  if (c->running) decodeRows<true>(c, rows);
  else decodeRows<false>(c, rows);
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
    const size_t copied = copyRun(out + stored, static_cast<size_t>(max - stored), p);
    stored += static_cast<int>(copied);
    p = skipRun(p + copied);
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
  // A value of no more digits than any long holds (18 where long has 64
  // bits, 9 where it has 32) ended by a plain terminator, with nothing
  // pending (nearly every count), is read where it stands; the stream moves
  // past it as ReadString moves it.  A longer value takes the slow path,
  // which holds it at the range of long.
  constexpr int kSafeDigits = std::numeric_limits<long>::digits10;
  const char *p = *pos;
  if (*pending == 0 && p) {
    long n = 0;
    int k = 0;
    while (k < kSafeDigits && isDigit(p[k])) n = n * 10 + (p[k++] - '0');
    const int follow = StreamPlainTerminator(p[k]);
    if (k > 0 && follow >= 0) {
      *pos = p + k + 1;
      *pending = static_cast<int16_t>(follow);
      return n;
    }
  }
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
  storeRows(column, upto, values, mask);
}

void NumberColumnDecode32(NumberColumn *column, int upto, uint32_t *values) {
  storeRows(column, upto, values, 0xFFFFFFFFu);
}

void NumberColumnSkip(NumberColumn *column, int upto) {
  const PassedRows rows{column->rows, upto < column->count ? upto : column->count};
  if (column->running) decodeRows<true>(column, rows);
  else decodeRows<false>(column, rows);
}

}  // extern "C"
