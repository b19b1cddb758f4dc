// Postcode syntax: validation of UK postcodes and the conversions between
// the forms the engine works with.
//
//   normal form        8  'SW1A 1AA', 'E1 1AA  ', 'E1      '
//   outward key        5  'SW01A', 'E 01 ', 'AB10 '
//   sector key         6  outward key + sector digit: 'SW01A1'
//   expanded postcode  8  outward key + inward code: 'SW01A1AA'
//   unit number        0..399, 20 x first unit letter + second
//   mailcode           2  '1' + v / 20, then the unit letter of v mod 20
//
// Plain functions over caller-owned buffers; nothing here keeps state.
#ifndef TVX_POSTCODE_SYNTAX_H
#define TVX_POSTCODE_SYNTAX_H

#ifdef __cplusplus
extern "C" {
#endif

// Checks up to 8 characters of `pc` (which has room for 8).  Returns 1 when
// valid, having written the 8-character normal form over the start of `pc`
// (no terminator); 0 when invalid, `pc` untouched.  `outward` (6 characters
// of room) and `inward` (4) are optional and receive the split codes.
int CheckPostcode(char *pc, char *outward, char *inward);

// Turns the outward code in `s` (room for 6) into its 5-character outward
// key in place; returns `s`.
char *ExpandOutcode(char *s);

// `key` (room for 7) = outward key of `outward` + first character of
// `inward`.  Returns `key`.
char *GetSectorCode(char *key, const char *outward, const char *inward);

// `out` (room for 9) = the 8-character expanded postcode of `pc`,
// terminated; blank when `pc` is too short.  Returns `out`.
char *ExpandPostcode(const char *pc, char *out);

// `out` (8 characters) = the expanded postcode in normal spacing, padded
// with terminators; empty when `expanded` is too short.  `out` may be
// `expanded`.  Returns `out`.
char *ContractPostcode(char *out, const char *expanded);

// Unit number of the inward code's two unit letters, or -1.
int GetUnitInt(const char *inward);

// Writes the unit letters of `v` (0..399) into inward[1] and inward[2].
void GetUnitFromInt(char *inward, int v);

// Writes the 2-character mailcode of `v` into `mc` (no terminator).
void mailcodeFromInt(char *mc, int v);

// Number of a mailcode.
int mailcodeToInt(const char *mc);

// 0 full postcode, 3 outward code alone, 1 or 2 complete after that many
// more unit letters, -1 none of these.
int isPartialPostcode(const char *pc);

// Rewrites `from` and `to` (room for 12 characters each) into the two ends
// of a postcode range; bit 1 = `from` usable, bit 2 = `to` usable.
int GetPostcodeRange(char *from, char *to);

#ifdef __cplusplus
}
#endif

#endif
