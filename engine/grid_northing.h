// Letter-coded grid northings.  A location record's gridn holds a northing
// in units of 10 m in five characters; a northing of 1000 km or more does
// not fit, so its first two digits are stored as one letter: Y or Z for
// 10, T or U for 11, O or P for 12 (hundreds of kilometres).  'T4128' is
// 114128, a point in Shetland.
#ifndef TVX_GRID_NORTHING_H
#define TVX_GRID_NORTHING_H

#ifdef __cplusplus
extern "C" {
#endif

// The two digits a northing's leading letter stands for ("10", "11" or
// "12"), or null for any other character.
const char *northingLetterDigits(char letter);
// The value of a northing text in either form: a leading letter (upper or
// lower case) read as its two digits, then the decimal digits as strtol
// reads them ('T4128' and '114128' are 114128; an empty text is 0).
long northingValue(const char *text);

#ifdef __cplusplus
}
#endif

#endif
