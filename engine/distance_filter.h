// Distance filter of a search: an origin (gride, gridn) and a maximum
// distance in the search record; grid values in units of 10 m, the
// distance field in units of 100 m.  A northing, the origin's and each
// postcode's, may be letter-coded ('T4128' is 114128; grid_northing.h).  At set-up it drops the sectors whose
// circle (sector grid table: centre and radius) lies beyond the distance;
// in the match step it tests each matching postcode's own grid reference.
#ifndef TVX_DISTANCE_FILTER_H
#define TVX_DISTANCE_FILTER_H

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

// Reads the filter from the context's search record copy into its
// distance filter (origin easting, origin northing, maximum distance; a
// maximum of 0 is no filter).
void GetDistanceParams(LookupContext *ctx);
// Clears the candidate bit of every sector whose circle lies beyond the
// maximum distance, or that has no grid reference (radius 0).
void MatchDistanceParams(LookupContext *ctx);
// 1 when the location record (its data part) lies within the maximum
// distance or no filter is set, else 0.
int checkDistance(const char *location, LookupContext *ctx);
// Straight-line distance, truncated toward zero.
long calculateDistance(long east1, long north1, long east2, long north2);

#ifdef __cplusplus
}
#endif

#endif
