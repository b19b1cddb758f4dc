/*
 * Looks up one locality of the postcode held in a location record. Only when GetPostcode returns
 * -2 does it ask GetChange for a replacement postcode, write it into the record and retry once;
 * any other first result returns unchanged.
 */
#include "locality_lookup.h"

#include <cstring>

#include "records.h"
#include "string_helpers.h"
#include "tarvix.h"

long LookupLocalityLevel(char *location, int level, int *changed) {
  long r = GetPostcode(location, static_cast<unsigned long>(level));
  if (r != -2) return r;
  char postcode[LOC_POSTCODE_W + 1];
  TrimCopy(postcode, location + LOC_POSTCODE_OFF, LOC_POSTCODE_W);
  char replacement[9];
  std::memset(replacement, 0, sizeof replacement);
  long c = GetChange(postcode, replacement);
  // A GetChange result other than 1 is returned as is, with *changed left alone.
  if (c != 1) return c;
  *changed = 1;
  // Blanking the whole field first keeps a shorter replacement from leaving the old postcode's
  // tail.
  std::memset(location + LOC_POSTCODE_OFF, ' ', LOC_POSTCODE_W);
  size_t n = strnlen(replacement, LOC_POSTCODE_W);
  std::memcpy(location + LOC_POSTCODE_OFF, replacement, n);
  return GetPostcode(location, static_cast<unsigned long>(level));
}
