// The text stream of an unpacked block and the number-column coding.
//
// Stream: values, each ended by a terminator that also says how many empty
// values follow it; CR and LF are skipped wherever they stand.
//     value '~'          0 empty values follow
//     value '<'          1
//     value '>'          2
//     value '\'        255
//     value '*' h h      hh - 1 (hh two hex digits 01..FF; "*00" is no
//                        terminator: it is passed over and the value goes on)
//     value '=' c        c - 45 (c '-' or above; "=," and any c below '-'
//                        are no terminator: passed over, the value goes on)
// The end of the text (its NUL) ends a value too; from there on the stream
// hands out empty values and never moves past the NUL.
//
// Number column (one stream value): the first value in decimal digits, then
// steps; each step code gives a number d (x = the next character, a signed
// byte):
//     x (none of the below)  x - 'A'        '-' digits n   -(n + 50)
//     ',' x                  x - 40         '-' letter L   -(L - 'A')
//     ':' x                  x - 15         '-' ',' x      -(x - 40), also '-' '(' x
//     '?' x                  x + 10         '-' ':' x      -(x - 15), also '-' ')' x
//     '(' x                  40 - x         '-' '?' x      -(x + 10)
//     ')' x                  15 - x         '-' other      the previous d negated
//     '+' digits n           n + 75
// Mode 0: value = d.  Mode 1: d is lowered by 6, value = value + d.  After a
// code an optional '@' and then digits k repeat the step k - 1 more times
// (k of 0 or 1 adds nothing); at the end the last step fills the column up
// to its count.  Arithmetic wraps at 32 bits.
#ifndef TVX_TEXT_STREAM_H
#define TVX_TEXT_STREAM_H

#include <stdint.h>
#include <string.h>

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  TVX_NUMBER_TEXT = 20,          // characters of a number value kept by ReadNum
  TVX_NUMBER_COLUMN_TEXT = 32767 // characters of a number column
};

// Reads the next value of the stream (*pos, *pending) into out, keeping at
// most `max` characters (the rest of the value is passed over).  out needs
// room for max + 1 bytes: it is always terminated.  With no out, only
// resets the pending count.  Returns out.
char *ReadString(char *out, int max, const char **pos, int16_t *pending);
// Reads a value (its first 20 characters) as a decimal number: leading
// blanks and a sign allowed, 0 without digits; a number beyond the range of
// long gives LONG_MAX or LONG_MIN.
long ReadNum(const char **pos, int16_t *pending);
// ReadNum on the context's stream.
long ReadNumber(LookupContext *ctx);
// Reads a value of at most `width` characters from the context's stream,
// capitalises it unless the context is in search mode, and blank-pads it.
// Writes exactly `width` bytes into out (a fixed-width field: no
// terminator).  Returns out.
char *ReadCapitalisedString(char *out, int width, LookupContext *ctx);
// Reads one stream value (up to 32767 characters) and decodes it as a
// number column into values: values[0..capacity-1] become 0, then the
// column's values are written, at most min(count, capacity) of them
// (values[0] whenever capacity is at least 1).
void StringToNumArray(int16_t count, int mode, int32_t *values, uint16_t capacity,
                      const char **pos, int16_t *pending);

// Where the decode of one number column stands, for a column decoded a
// row at a time (NumberColumnStart, NumberColumnDecode): rows [0, rows)
// have their values, `pos` is the next step code of the text that ends at
// `end` (its terminator, which stays in place while the column is read),
// `value` and `step` are the last row's value and d, `owed` the repeats of
// that step still to come; once the text is used up (`ended`) the last step
// fills the rest.  The column has `count` rows (at least 1).
typedef struct NumberColumn {
  const char *pos;
  const char *end;
  uint32_t value;
  uint32_t step;
  uint32_t owed;
  uint16_t rows;
  uint16_t count;
  uint8_t running;
  uint8_t ended;
} NumberColumn;

// The two characters at h as a hexadecimal number; -1 unless both are hex
// digits (the second is looked at only when the first is one, so never
// past the end of the text).
static inline int StreamHexPair(const char *h) {
  int v = 0;
  for (int k = 0; k < 2; k++) {
    const char c = h[k];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
    if (digit < 0) return -1;
    v = v * 16 + digit;
  }
  return v;
}

// The empty values that follow a one-character terminator ('~' none, '<'
// one, '>' two, '\' 255); -1 for any other character.
static inline int StreamPlainTerminator(char c) {
  switch (c) {
    case '~': return 0;
    case '<': return 1;
    case '>': return 2;
    case '\\': return 255;
    default: return -1;
  }
}

// The stream value at p when it stands as plain characters ended by a
// terminator ('~' '<' '>' '\', '*' with two hex digits above 00, '=' with
// a character from '-' on): 1, with the text's end (its terminator) in
// *end, the position behind the terminator in *next and the empty values
// that follow it in *follow, as ReadString reads them.  0 for any other
// value (CR or LF inside it, a '*' or '=' that is no terminator, the end of
// the text), which is left to ReadString.  Nearly every value is plain.
static inline int StreamValueAt(const char *p, const char **end, const char **next, int16_t *follow) {
  const char *q = p + strcspn(p, "\r\n~<>\\*=");
  const char *behind = q + 1;
  int owed = StreamPlainTerminator(*q);
  if (owed < 0) {
    switch (*q) {
      case '=':
        if ((unsigned char)q[1] < '-') return 0;
        owed = (unsigned char)q[1] - '-';
        behind = q + 2;
        break;
      case '*':
        owed = StreamHexPair(q + 1) - 1;
        if (owed < 0) return 0;
        behind = q + 3;
        break;
      default: return 0;
    }
  }
  *end = q;
  *next = behind;
  *follow = (int16_t)owed;
  return 1;
}

// Sets up the resumable decode of the next stream value as a number column
// of `count` rows (held at 1 or more) in `mode`, and moves the stream past
// the value exactly as StringToNumArray does.  Only a value that can be
// read where it stands (plain characters and one of the terminators '~'
// '<' '>' '\', nothing pending) is taken: 1.  For any other value nothing
// moves and 0 is returned (the caller decodes it with StringToNumArray).
int NumberColumnStart(NumberColumn *column, int count, int mode, const char **pos,
                      int16_t *pending);
// Decodes the column's rows from where it stands up to row `upto` (not
// included; held at the column's count) into values[], each cut to its
// low 16 bits and then to `mask`.  Row i gets what StringToNumArray gives
// values[i] for the same text, count and mode.
void NumberColumnDecode(NumberColumn *column, int upto, uint16_t *values, uint16_t mask);
// The same into 32-bit values, uncut.
void NumberColumnDecode32(NumberColumn *column, int upto, uint32_t *values);
// Moves the column's decode on to row `upto` (held at its count) without
// writing the rows passed: it then stands where NumberColumnDecode would
// leave it, and goes on from there.
void NumberColumnSkip(NumberColumn *column, int upto);

#ifdef __cplusplus
}
#endif

#endif
