// The engine's small library of text operations on NUL-terminated texts and
// on blank-padded fixed-width record fields.  Every function works in place
// on buffers the caller owns and returns the buffer it changed, unless noted.
//
// Character classes are those of the "C" locale: a letter is A-Z or a-z, a
// digit 0-9, bytes above 0x7F are neither.  A blank is the space character
// alone; tabs are not blanks here.
//
// Output texts need one byte more than the text they receive.  Functions that
// work on a copy of their input keep that copy in a buffer that grows with
// the input, so no input length overruns them.
#ifndef TVX_TEXT_UTILS_H
#define TVX_TEXT_UTILS_H

#include "tarvix.h"  // Trim and ToUpper are also part of the call interface

#ifdef __cplusplus
extern "C" {
#endif

// Trailing blanks become NULs.
char *RTrim(char *s);
// The first `width` bytes of a fixed-width field (up to a NUL) lose their
// trailing blanks; the rest of the width is NUL-filled.
char *RTrimSz(char *s, int width);
// Leading blanks are removed by moving the text to the start.
char *LTrim(char *s);
// LTrim, then RTrim.
char *Trim(char *s);
// From the first NUL among the first `width` bytes to the end of the width,
// every byte becomes a blank; no terminator is written.
char *Pad(char *s, int width);
// Case change; a null text is returned as it is.
char *ToUpper(char *s);
char *ToLower(char *s);

// word = source up to its first blank; the blanks after it are skipped and
// rest = the remainder.  rest (or word) may be the same buffer as source.
char *GetFirstWord(char *word, char *rest, const char *source);
// last = the text after the last blank of source, rest = source without it
// and without the blanks before it; with no blank, last = source, rest = "".
char *GetLastWord(char *last, char *rest, const char *source);
// Splits a leading house number ("12", "12A", "12-14") off source.  kind:
// 0 no number, 1 digits only, 2 digits and a letter, 3 a range or list.
// Returns number, or null (number empty, rest unwritten) for an ordinal
// such as "1ST".
char *GetLeadingNumber(char *number, char *rest, const char *source, int *kind);
// 1 when the last or the second-last character is a digit, else 0.
int HasTrailingNumber(const char *s);
// Splits a trailing number off after the last word that holds a letter:
// "ROSE COTTAGE 12" gives "12" and "ROSE COTTAGE".
char *GetTrailingNumber(char *number, char *rest, const char *source);
// first = source up to its first comma; that comma and the blanks after it
// are skipped; rest = the remainder.
char *SplitFields(char *first, char *rest, const char *source);

// Deletes every blank.
char *RemoveSpaces(char *s);
// Every run of blanks becomes one blank.
char *RemoveExtraSpaces(char *s);
// Every character that is neither letter nor digit becomes a blank.
char *RemovePunctuation(char *s);
// The same, keeping the wildcard characters "*?^~$!-" as well.
void RemoveNonWildcardPunctuation(char *s);
// Bytes 0x01-0x1F and 0x80-0xFF become blanks.
char *RemoveNonPrintable(char *s);
// Leading digits become blanks, then Trim.
char *RemoveLeadingNumber(char *s);

// Byte-wise comparison of the two texts with punctuation and blanks removed.
int compareCharacters(const char *a, const char *b);
// 0 when the texts (punctuation made blank) are equal or one edit apart
// (insertion, deletion, substitution, swap of neighbours), else -1.
int compareApprox(const char *a, const char *b);
// Adds delta (mod 256) to every byte of the text.
char *recode(char *s, char delta);
// Removes the blanks of `number`, then gives the length (3, 4 or 5) of the
// dialling code it begins with, copied into `code` (6 bytes); 0 when the
// number does not begin with '0'.
int GetSTDCode(char *number, char *code);

#ifdef __cplusplus
}
#endif

#endif
