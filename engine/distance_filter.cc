// Distance filter: read from the search record copy, applied to the
// candidate sectors through the sector grid table (12 bytes a sector in the
// index file: u32 easting, u32 northing, u32 radius, units of 10 m), and to
// each matching postcode through its location record's gride and gridn.
#include "distance_filter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "grid_northing.h"
#include "index_directory.h"
#include "records.h"
#include "search_setup.h"
#include "search_state.h"

namespace {

// Shift between an origin given on the Irish grid and the postcodes'
// grid, in units of 10 m.
const long kIrishShiftEast = -18000;
const long kIrishShiftNorth = 15000;

// The decimal value of a field of `width` characters: blanks around it
// dropped, an optional sign, the digits up to the first other character.
long fieldValue(const char *field, int width) {
  char text[16];
  searchFieldText(text, field, width < 15 ? width : 15);
  return std::strtol(text, nullptr, 10);
}

// The same for a northing field, which may hold the letter form of a
// northing of 1000 km or more ('T4128' is 114128).
long northingFieldValue(const char *field, int width) {
  char text[16];
  searchFieldText(text, field, width < 15 ? width : 15);
  return northingValue(text);
}

const char *searchField(const LookupContext *ctx, int recordOffset) {
  return ctx->searchRecord + (recordOffset - REC_VLI_WIDTH);
}

}  // namespace

extern "C" {

long calculateDistance(long east1, long north1, long east2, long north2) {
  const long double de = static_cast<long double>(east1) - static_cast<long double>(east2);
  const long double dn = static_cast<long double>(north1) - static_cast<long double>(north2);
  const double root = std::sqrt(static_cast<double>(de * de + dn * dn));
  return static_cast<long>(static_cast<int64_t>(root));
}

void GetDistanceParams(LookupContext *ctx) {
  int64_t *filter = ctx->distanceFilter;
  filter[0] = filter[1] = filter[2] = 0;
  char distance[SRCH_DISTANCE_W + 1];
  searchFieldText(distance, searchField(ctx, SRCH_DISTANCE_OFF), SRCH_DISTANCE_W);
  if (!distance[0]) return;
  filter[2] = std::strtol(distance, nullptr, 10) * 10;
  filter[1] = northingFieldValue(searchField(ctx, SRCH_GRIDN_OFF), SRCH_GRIDN_W);
  if (filter[1] == 0) {
    filter[2] = 0;
    return;
  }
  filter[0] = fieldValue(searchField(ctx, SRCH_GRIDE_OFF), SRCH_GRIDE_W);
}

void MatchDistanceParams(LookupContext *ctx) {
  const IndexDirectory *dir = ctx->index;
  const int64_t *filter = ctx->distanceFilter;
  if (!dir || filter[2] == 0 || !loadSectorGridTable(ctx)) return;
  long east = static_cast<long>(filter[0]);
  long north = static_cast<long>(filter[1]);
  if (ctx->irishGridOrigin && east > 10000 && north > 30000) {
    east += kIrishShiftEast;
    north += kIrishShiftNorth;
  }
  unsigned char *candidates = ctx->search->candidateBitmap;
  for (long n = 0; n < dir->sectorCount && static_cast<uint32_t>(n / 8) < ctx->bitmapSize; n++) {
    // A sector the grid table does not reach has no circle: like radius 0.
    bool drop = static_cast<uint32_t>(n) >= dir->sectorGridCount;
    if (!drop) {
      const SectorGridEntry &g = dir->sectorGrid[n];
      const long d = calculateDistance(static_cast<long>(g.easting), static_cast<long>(g.northing),
                                       east, north);
      drop = g.radius == 0 || d - static_cast<long>(g.radius) > filter[2];
    }
    if (drop) candidates[n / 8] = static_cast<unsigned char>(candidates[n / 8] & ~(1u << (n % 8)));
  }
}

int checkDistance(const char *location, LookupContext *ctx) {
  const int64_t *filter = ctx->distanceFilter;
  if (filter[2] == 0) return 1;
  long east = fieldValue(location + (LOC_GRIDE_OFF - REC_VLI_WIDTH), LOC_GRIDE_W);
  long north = northingFieldValue(location + (LOC_GRIDN_OFF - REC_VLI_WIDTH), LOC_GRIDN_W);
  if (filter[0] <= 17999 && filter[1] > 50000 && filter[1] <= 60999) {
    east += kIrishShiftEast;
    north += kIrishShiftNorth;
  }
  const long d = calculateDistance(east, north, static_cast<long>(filter[0]),
                                   static_cast<long>(filter[1]));
  return d <= filter[2] ? 1 : 0;
}

}  // extern "C"
