// Property matching: does a user's free premises text (a house number, a
// building, an organisation, part of the street or locality) identify a
// given address?  Both sides are reduced to comparison keys first: upper
// case letters A-Z and digits only, with common words abbreviated and
// doubled letters collapsed.
#ifndef TVX_PROPERTY_MATCH_H
#define TVX_PROPERTY_MATCH_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
  COMPARE_TEXT_MAX = 100,  // longest text that gets a key
  COMPARE_WORK_MAX = 119,  // longest working text, so the longest key
  COMPARE_KEY_SIZE = 128   // key buffers
};

// Writes the comparison key of text (at most 100 characters) into key (128
// bytes, passed in empty); a null argument, an empty text or a longer one
// leaves key as it is.  The working text is kept to 119 characters while
// "&" and "+" grow into "AND": what is pushed past that is dropped.
void MakeCompare(char *key, const char *text);
// 1 when property identifies the address (pcaddrrec) within its location
// record (pclocrec), else 0.
int DoesMoreInfoMatch(const char *address, const char *location, const char *property);

#ifdef __cplusplus
}
#endif

#endif
