// PostKey: the compact key that names one address of the dataset between
// two requests.
//
//   postcode        1-8 characters, as given (inner blank kept)
//   locality index  1 decimal digit        (0-9)
//   address index   3 decimal digits, zero-padded (000-999)
//
// e.g. "B1 1AA1001".  There is no separator: a reader takes the last four
// characters as the two indexes and everything before them as the postcode.
// A key buffer holds POSTKEY_MAX characters and a terminator.
#ifndef TVX_POSTKEY_H
#define TVX_POSTKEY_H

#ifdef __cplusplus
extern "C" {
#endif

enum { POSTKEY_MAX = 12, POSTKEY_POSTCODE_MAX = 8 };

// Writes the key for the postcode's first 8 characters and the two indexes
// into key (13 bytes).  An index the key cannot hold (locality outside 0-9,
// address outside 0-999) or a null postcode gives an empty key, which
// DecodePostkey refuses: no key ever names another address.
void EncodePostkey(char *key, const char *postcode, int localityIndex, int addressIndex);
// Takes a key of more than 8 characters apart: postcode (9 bytes) = the
// characters before the last four, cut to 8; the locality index from the
// fourth-last character and the address index from the last three (a
// non-digit start gives 0).  Returns 1, or 0 (outputs untouched) for a key
// of 8 characters or fewer.
int DecodePostkey(char *postcode, long *localityIndex, long *addressIndex, const char *key);

#ifdef __cplusplus
}
#endif

#endif
