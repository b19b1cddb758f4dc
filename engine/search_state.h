// Search state of a lookup context.  Set up with the context; the search
// modules own everything but the candidate-sector bitmap, which the context
// set-up allocates (one bit per sector).
#ifndef TVX_SEARCH_STATE_H
#define TVX_SEARCH_STATE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SearchState {
  unsigned char *candidateBitmap;
  int16_t firstSector;         // postcode range, -1 = none
  int16_t lastSector;
  int16_t sectorCursor;
  int16_t unitPosition;
  char fromInward[4];          // default "0AA"
  char toInward[4];            // default "9ZZ"
} SearchState;

#ifdef __cplusplus
}
#endif

#endif
