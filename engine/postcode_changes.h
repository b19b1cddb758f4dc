// Postcode changes: the lookup of a replaced postcode in "changes.kvo".
// GetChange and GetChangedPostcode are declared with the call interface
// (tarvix.h); the steps they are built from are declared here.
#ifndef TVX_POSTCODE_CHANGES_H
#define TVX_POSTCODE_CHANGES_H

#ifdef __cplusplus
extern "C" {
#endif

// Added (8-bit, wrapping) to every key character of the key area and to the
// first byte of every change record.  Expanded postcodes hold blanks, digits
// and capitals (0x20..0x5A); shifted they stay non-zero and below 0x80.
enum { TVX_CHANGES_KEY_SHIFT = 0x11 };

// Bytes of the group buffer: a change group, its zero byte included, fits
// in this many bytes from its offset.
enum { TVX_CHANGES_GROUP_SIZE = 1024 };

// Opens TVXDir + "changes.kvo" as the changes file: 1 open, 0 not.
int findChangesFile(void);

// Loads the key area of the open changes file: 1 done, 0 failure (the file
// is then closed, so that the next call starts afresh).
int doInit(void);

// 1 when the last try to open and load the changes file failed because the
// file was found damaged (cut short: its key area does not fit the file),
// else 0: never tried, loaded, or missing or unreadable.  Each new try
// clears it.  It tells the -4 of a damaged file from that of a missing
// one, which callers answer differently.
int changesFileDamaged(void);

// Whether `result`, a failed GetChange or GetChangedPostcode of `pc`, is
// an error to pass on rather than "not listed": a change group cut off
// (-5), or a changes file found damaged (-4 with changesFileDamaged) when
// `pc` is a full postcode, which the whole file could have listed.  A
// missing or unreadable file lists nothing, and neither does a whole file
// for an outward code or a text that is no postcode.  `pc`: up to 8
// characters are read.
int changeLookupFailed(long result, const char *pc);

// Decodes the base-128 number at `p` into `value`; returns the position
// after it.  A number too large for a long gives LONG_MAX.
const unsigned char *vlNumToLong(long *value, const unsigned char *p);

// The lookup proper on the loaded (or opened) changes file.  `pc` has room
// for 8 characters and is rewritten in normal form on 1 and -2; `out`
// receives 8 characters on 1.  Results: 1, -1, -2, -4, and -5 when the file
// contradicts itself (an offset past its end, a group without its end).
long getchange(char *pc, char *out);

#ifdef __cplusplus
}
#endif

#endif
