// Two compact text codings: front coding of sorted lines (each line stored
// as the length of the prefix it shares with the line before it, then the
// rest), in a letter form and a byte form; and compression of long blank
// runs.  The layouts are drawn in compact_text.cc.
//
// Lines are coded and decoded in sequence; the caller keeps the previous
// (uncoded) line in a buffer of its own, which starts empty and which every
// call updates.  Buffers for line and previous hold the longest line and a
// terminator; the byte form's line buffer needs one byte more, since a line
// that shares nothing with its predecessor grows by its count byte.
#ifndef TVX_COMPACT_TEXT_H
#define TVX_COMPACT_TEXT_H

#ifdef __cplusplus
extern "C" {
#endif

// Letter form: codes line in place against previous; previous = the line.
char *replaceSameLeadingCharsWithAlphabetic(char *line, char *previous);
// Letter form: decodes line in place using previous; previous = the line.
char *undoReplaceSameLeadingCharsWithAlphabetic(char *line, char *previous);
// The letter form under its short names.
char *compressLine(char *line, char *previous);
char *uncompressLine(char *line, char *previous);

// Byte form: codes line in place against previous; previous = the line.
char *replaceSameLeadingCharsWithChar(char *line, char *previous);
// Byte form: decodes line in place using previous; previous = the line.
char *undoReplaceSameLeadingCharsWithChar(char *line, char *previous);

// Codes every run of five or more blanks of text in place (never longer).
char *compressSpaces(char *text);
// Decodes source into target, which must hold the text with its blank runs.
char *uncompressSpaces(char *target, const char *source);

#ifdef __cplusplus
}
#endif

#endif
