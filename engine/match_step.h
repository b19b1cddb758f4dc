// Match step: GetMatch returns the next location record of the search set
// up by InitiateSearch.  Each call walks on from where the last one
// stopped: through the candidate sectors, within a sector through the
// postcodes of its sector postcode mask, and for each postcode through its
// addresses until one meets the search (GetAddr in match mode).
#ifndef TVX_MATCH_STEP_H
#define TVX_MATCH_STEP_H

#include <stdint.h>

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

// Body of GetMatch: n > 0 a match, the n-th location record of its
// postcode, in locrec; 0 nothing in this step, call again; -6 the search is
// over; -5 a candidate sector could not be read (a further call goes on
// with the next one); -4 the entry step failed.
long doGetMatch(char *locrec, unsigned long flags);
// The step in a given context.  `flags` non-zero: move to the next
// candidate sector first.
long _doGetMatch(char *locrec, uint32_t flags, LookupContext *ctx);

#ifdef __cplusplus
}
#endif

#endif
