// The front end's bounded string operations and its record helpers.
//
// Texts are NUL-terminated.  "max" always counts characters: the buffer that
// receives a text holds max + 1 bytes, and no operation here writes more
// than max characters and a terminator into it.  A blank is the space
// character alone.  Record fields (engine/records.h) are fixed-width,
// blank-padded and not terminated; they are read with GetFieldString or
// TrimCopy, given the field's width.
#ifndef TVX_STRING_HELPERS_H
#define TVX_STRING_HELPERS_H

#ifdef __cplusplus
extern "C" {
#endif

// --- Copying and terminating -------------------------------------------

// The text becomes empty.
void ZeroString(char *text);
// A NUL at position length.
void SetStringLength(char *text, int length);
// k = min(n, max): copies up to k characters of source (stopping at its NUL
// and NUL-filling up to k) and puts a NUL at position k.
void StringCopyTerminate(char *target, const char *source, int n, int max);
// The whole source, cut to max characters, terminated.
void SetString(char *target, const char *source, int max);
// StringCopyTerminate(target, field, width, max), then the blanks at both
// ends removed.  Returns target.
char *GetFieldString(char *target, const char *field, int width, int max);
// The first width characters of field (up to a NUL), trimmed at both ends,
// written into target as the text followed by NULs up to and including
// position width: target holds width + 1 bytes and is always terminated.
// Does nothing when target or field is null or width is 1 or less.
void TrimCopy(char *target, const char *field, int width);
int Min(int a, int b);

// --- Joining and appending (each returns target) ------------------------

// Appends as much of text as fits in max characters in all.
char *StringAppendTerminate(char *target, const char *text, int max);
// Nothing for an empty text; else ", " (when target is not empty) and text.
char *AppendWithComma(char *target, const char *text, int max);
// first + delimiter + second, cut to max; an empty part is left out along
// with the delimiter.
char *JoinWithDelimiter(char *target, const char *first, const char *second,
                        const char *delimiter, int max);
char *JoinWithComma(char *target, const char *first, const char *second, int max);
char *JoinWithSpace(char *target, const char *first, const char *second, int max);

// --- Case, blanks and tests ----------------------------------------------

char *LowercaseString(char *text);
char *UppercaseString(char *text);
void strupr(char *text);
char *RemoveTrailingSpaces(char *text);
char *RemoveLeadingSpaces(char *text);
// 1 when the texts are identical.
int EqualString(const char *a, const char *b);
// 1 when b begins with a, ignoring case (an empty a equals anything).
int EqualStringCI(const char *a, const char *b);
// First position of pattern in text, comparing upper-cased characters; null
// when absent.  An empty pattern is found in any non-empty text.
char *stristr(const char *text, const char *pattern);
// The last n characters of text (the text itself when it is no longer);
// null for a null text or n <= 0.
char *Right(const char *text, int n);
// target = the digits of source.
void OnlyNumeric(char *target, const char *source);

// --- Replacing -----------------------------------------------------------

// XML-escapes text in place ("&amp;", "&lt;", "&gt;", "&apos;", "&quot;"),
// the result cut to max characters without ever splitting an entity or a
// UTF-8 sequence.  Characters XML 1.0 does not allow (control characters
// other than tab, line feed and carriage return; bytes that form no valid
// UTF-8 sequence) are dropped, so the result is always well-formed content.
char *EncodeForXML(char *text, int max);
// Replaces every occurrence of pattern in a buffer of max + 1 bytes; text
// pushed past max characters is lost.  The search goes on behind each
// inserted replacement.
char *FindReplace(char *buffer, const char *pattern, const char *replacement, int max);
// Replaces every occurrence until none is left (a one-character pattern in
// one pass).  The result never exceeds 4095 characters for a one-character
// pattern and 255 for a longer one (nor the length the text had, when that
// is longer): the caller's buffer must hold that much.
void SearchReplace(char *text, const char *pattern, const char *replacement);

// --- Records ---------------------------------------------------------------

// All bytes zero and the record's length as four digits in its vli field.
void ClearLocRecord(char *location);
void ClearAddrRecord(char *address);
void ClearSearchRecord(char *search);
// 1 when the location record's usertype is 'L' or 'l'.
int LargeUser(const char *location);
// 1 when the first width characters (at most 79, up to a NUL) are blank.
int FieldIsEmpty(const char *field, int width);
// 1 when pobox, organisation, department, number, subbuilding and building
// of the address record are all empty.
int MoreInfoIsEmpty(const char *address);

#ifdef __cplusplus
}

#include <string>

namespace tvx {

// The leading decimal value of a text read the way atoi reads it (blanks
// and other white space skipped, an optional sign, digits), but saturating
// at the int range instead of overflowing.
int leadingInt(const char *text);

// Replaces pattern by replacement in text as SearchReplace does, keeping the
// result at no more than maxLength characters.
void searchReplace(std::string &text, const std::string &pattern,
                   const std::string &replacement, size_t maxLength);

// A text of the request or the environment (a method, a length, a folder)
// for a line of standard error: its control characters left out, so that
// the line stays one line of the log.
std::string printableText(const std::string &text);

}  // namespace tvx
#endif

#endif
