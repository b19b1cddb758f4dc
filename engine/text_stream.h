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

#ifdef __cplusplus
}
#endif

#endif
