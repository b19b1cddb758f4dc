// Phonetic keys: a variant of Metaphone that codes a word by its sound into
// a short upper-case key ("SMITH" and "SMYTHE" both give "SM0").  The
// phonetic index of the index file holds keys of exactly this form, so the
// rules are kept as they are, also where they differ from the published
// algorithm.  The engine asks for keys of at most 8 characters.
//
// A variant list is eight slots of maxlen + 1 bytes each (72 bytes for
// maxlen 8), slot 0 first, ending at the first empty slot: keys that differ
// from the word's key only in sounds the key cannot tell apart.
#ifndef TVX_PHONETIC_KEYS_H
#define TVX_PHONETIC_KEYS_H

#ifdef __cplusplus
extern "C" {
#endif

#define TVX_METAPHONE_SLOTS 8

// Writes the key of `word` (at most maxlen characters and a terminator)
// into `key`; with `variants` set, `key` is turned into the variant list
// (8 x (maxlen + 1) bytes).  Returns 0, or -1 when the word holds no letter
// (the key buffer is then left untouched).  A negative maxlen counts as 0.
int Metaphone(const char *word, char *key, short maxlen, int variants);

// `keys` holds a key in slot 0's place: clears the eight slots, puts the
// key back and adds its variants.  The key itself is always in the list,
// though not always in slot 0.  A negative maxlen counts as 0.
void adjustMetaphone(const char *word, char *keys, short maxlen);

#ifdef __cplusplus
}
#endif

#endif
