// Mixed case for address texts.  The data files hold texts in upper case;
// before a text reaches a record it is given the case of a written address:
// each word starts with a capital, the small joining words of place names
// are lower case ("Newcastle upon Tyne"), Mc names keep their inner capital
// ("McDonald") and a fixed set of abbreviations and numerals is put back in
// capitals ("PO Box", "PLC", "VIII").
#ifndef TVX_CAPITALISE_H
#define TVX_CAPITALISE_H

#ifdef __cplusplus
extern "C" {
#endif

// Rewrites the first `length` characters of `text` in place, stopping early
// at a terminator; the bytes of the field after the text's terminator, up to
// `length`, become terminators.  Any length is accepted (alias texts run to
// 10240 characters); a length of 0 or less changes nothing.  Returns text.
char *Capitalise(char *text, int length);

// Capitalise for a field whose text length is known: `text` holds
// `textLength` characters (0 < textLength <= length), followed by a
// terminator when textLength < length.  The text comes out as Capitalise
// leaves it; the bytes after its terminator are neither read nor written.
// Returns text.
char *CapitaliseText(char *text, int textLength, int length);

// Puts the fixed abbreviations and numerals of a capitalised, terminated
// text back into capitals, in place; every replacement keeps the length.
void adjustForSpecials(char *text);

#ifdef __cplusplus
}
#endif

#endif
