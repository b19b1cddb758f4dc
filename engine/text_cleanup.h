// Text clean-up for matching.  A search text and the address texts it is
// compared with are brought into one normal form first: upper case, letters
// and digits only, single blanks, and the leading words that carry no
// identity ("THE", "FLAT 2", "REAR OF") skipped.  One function per kind of
// field; the same function cleans both sides of a comparison.
//
// A field clean-up function works in place and returns the position in the
// same buffer where the cleaned text begins; the cleaned text ends at the
// buffer's terminator.  What lies between the buffer's start and that
// position are the words it skipped (the clause keeps them as its prefix).
#ifndef TVX_TEXT_CLEANUP_H
#define TVX_TEXT_CLEANUP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One row of the building prefix-word table: the word's text (ending in a
// blank), its length (blank included) and the character classes it holds.
typedef struct SignatureString {
  const char *text;
  int length;
  uint64_t signature;  // TVX_SIGNATURE_UNSET until the first prefix test
} SignatureString;

#define TVX_SIGNATURE_UNSET ((uint64_t)-1)
#define TVX_SIGSTRS_ROWS 24

// The building prefix words, 24 rows and an empty end row (text null).
extern SignatureString sigstrs[TVX_SIGSTRS_ROWS + 1];

// Field clean-up functions.  The buffer must hold two bytes more than the
// text (CleanupBuilding appends a blank).
//
// Letters upper-cased, digits kept, everything else but blanks dropped, a
// run of blanks kept as one.  Returns text.
char *CleanupAll(char *text);
// CleanupAll, then "THE " and "CITY OF " skipped at the front and " LTD",
// " PLC" or " LIMITED" cut at the end.
char *CleanupOrg(char *text);
// CleanupAll, then floor, flat, unit and similar prefix words and the house
// numbers between them skipped.
char *CleanupBuilding(char *text);
// The same with fewer prefix groups: blanks after the flat words are not
// skipped and the last group ("BASEMENT", "FIRST", "REAR", ...) is kept.
char *CleanupBuilding2(char *text);
// CleanupStreet(text, 60), and the result always terminated: the buffer
// must hold at least 61 bytes.  Returns text.
char *CleanupStr(char *text);

// Rewrites the first `width` bytes of a street text: cleaned, "SAINT" made
// "ST", abbreviations expanded ("RD" to "ROAD").  NUL-filled after the text;
// a result of width characters or more is cut to width with no terminator.
// A width of 0 or less changes nothing.  Returns text.
char *CleanupStreet(char *text, int width);
// In place: trimmed, upper-cased, leading punctuation blanked (with the
// matching closer of a leading quote or parenthesis), trailing punctuation
// other than ')' cut, '~' and DEL made blanks, trimmed again.
void Cleanup(char *text);
// The character at `position` is an opener (apostrophe, '(' or '"'): the
// matching closer further on becomes a blank.  Any other character: nothing.
void removeMatchingChar(char *position);

// The length of sigstrs row k when the text at `position` begins with it,
// else 0.  `signature` covers the text at position (or more).
int signcmp(const char *position, uint64_t signature, int k);
// 1 when a single-letter word starts at `position` ("A ROSE COTTAGE",
// "B "), else 0 ("A B C", "A 12", "A HALF").
int checkForLetter(const char *position);
// Position after a leading house-number token ("12", "12A", "A12", "B",
// "1ST FLOOR") and the blanks around it.
char *skipNumber(char *position);

// The OR of the character classes of the text's bytes: letters bits 0-25,
// blank bit 26, digits bit 27, printable punctuation bit 29, every other
// byte bit 30.
uint64_t getSignature(const char *text);
// The classes of a signature as characters (letter, ' ', '0', '|', '!'),
// terminated, in `output` (at least 31 bytes).  Returns output.
char *decodeSignature(uint64_t mask, char *output);

#ifdef __cplusplus
}
#endif

#endif
