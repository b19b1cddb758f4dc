// Grid options of the address output: approximations, letter-coded
// northings, conversion between the national grids, latitude and longitude,
// and the one-metre grid override.
#include "grid_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coordinate_conversion.h"
#include "grid_northing.h"
#include "records.h"
#include "string_helpers.h"
#include "tarvix.h"

namespace {

// Approximate grid references, tens of metres.
constexpr long kChannelIslandsEast = 35820, kChannelIslandsNorth = -4959;
constexpr long kIsleOfManEast = 23873, kIsleOfManNorth = 48973;
constexpr long kLondonEast = 53192, kLondonNorth = 18072;

// Room for a grid value of the record (5 characters), a northing grown to 6
// by FixGridNorthing, and the terminator.
constexpr int kGridTextMax = 6;
constexpr int kGridTextSize = kGridTextMax + 2;

// The decimal value of a text read as atol reads it, but saturating instead
// of overflowing on a long run of digits.
long ReadDecimal(const char *text) {
  if (!text) return 0;
  return std::strtol(text, nullptr, 10);
}

// The postcode area test: the postcode begins with the two letters.
bool AreaIs(const char *postcode, const char *area) {
  return postcode && EqualStringCI(area, postcode);
}

// The town test: the town's first 10 characters are exactly "LONDON", any
// case (so neither "LONDONDERRY" nor a shortened or empty town counts).
bool TownIsLondon(const char *town) {
  if (!town) return false;
  char first[11];
  StringCopyTerminate(first, town, 10, 10);
  return std::strlen(first) == 6 && EqualStringCI("LONDON", first);
}

void WriteLong(char *target, long value) {
  char tmp[24];
  std::snprintf(tmp, sizeof tmp, "%ld", value);
  SetString(target, tmp, OUTPUT_SLOT_SIZE - 1);
}

}  // namespace

extern "C" {

void GetGridApprox(char *east, char *north, const char *postcode, const char *town) {
  if (!east || !north) return;
  long e = 0, n = 0;
  if (AreaIs(postcode, "GY") || AreaIs(postcode, "JE")) {
    e = kChannelIslandsEast;
    n = kChannelIslandsNorth;
  } else {
    if (AreaIs(postcode, "IM")) {
      e = kIsleOfManEast;
      n = kIsleOfManNorth;
    }
    if (TownIsLondon(town)) {
      e = kLondonEast;
      n = kLondonNorth;
    }
  }
  if (e != 0 && n != 0) {
    std::snprintf(east, 6, "%ld", e);
    std::snprintf(north, 6, "%ld", n);
  } else {
    ZeroString(east);
    ZeroString(north);
  }
}

void FixGridNorthing(char *northing, int max) {
  if (!northing || max < 0) return;
  const char *prefix = northingLetterDigits(northing[0]);
  if (!prefix) return;
  std::string expanded = std::string(prefix) + (northing + 1);
  SetString(northing, expanded.c_str(), max);
}

void ConvertGrid(char *gridEast, char *gridNorth, const char *postcode, const char *east,
                 const char *north, int gridoption) {
  if (!gridEast || !gridNorth) return;
  long e = ReadDecimal(east), n = ReadDecimal(north);
  long outE = e, outN = n;
  bool irish = tvx::OnIrishGrid(postcode);
  // A refused conversion leaves outE and outN as they are: the values read.
  if (gridoption == 1 && irish)
    ConvertNI2GB(&e, &n, &outE, &outN);
  else if (gridoption == 2 && !irish)
    ConvertGB2NI(&e, &n, &outE, &outN);
  WriteLong(gridEast, outE);
  WriteLong(gridNorth, outN);
}

void GetLatLong(char *latitude, char *longitude, int max, const char *postcode,
                const char *east, const char *north) {
  if (!latitude || !longitude || max < 0) return;
  long e = ReadDecimal(east), n = ReadDecimal(north);
  long lat = 0, lon = 0;
  int ok = tvx::OnIrishGrid(postcode) ? ConvertNI2LatLng(&e, &n, &lat, &lon)
                                      : ConvertGB2LatLng(&e, &n, &lat, &lon);
  if (!ok) {
    ZeroString(latitude);
    ZeroString(longitude);
    return;
  }
  char tmp[48];
  std::snprintf(tmp, sizeof tmp, "%.4f", lat / 1000000.0);
  SetString(latitude, tmp, max);
  std::snprintf(tmp, sizeof tmp, "%.4f", lon / 1000000.0);
  SetString(longitude, tmp, max);
}

}  // extern "C"

namespace tvx {

bool OnIrishGrid(const char *postcode) { return AreaIs(postcode, "BT"); }

void FillGridFromLocation(AddressOutputRecord *record, const char *location, int gridoption,
                          int gridapprox) {
  char east[kGridTextSize], north[kGridTextSize];
  GetFieldString(east, location + LOC_GRIDE_OFF, LOC_GRIDE_W, LOC_GRIDE_W);
  GetFieldString(north, location + LOC_GRIDN_OFF, LOC_GRIDN_W, LOC_GRIDN_W);

  const char *postcode = record->slot[OUT_POSTCODE];
  if (gridapprox == 1) {
    char keptEast[kGridTextSize], keptNorth[kGridTextSize];
    SetString(keptEast, east, kGridTextMax);
    SetString(keptNorth, north, kGridTextMax);
    GetGridApprox(east, north, postcode, record->slot[OUT_TOWN]);
    if (keptEast[0] && !east[0]) {
      SetString(east, keptEast, kGridTextMax);
      SetString(north, keptNorth, kGridTextMax);
    }
  }
  if (!east[0] || !north[0]) return;

  FixGridNorthing(north, kGridTextMax);
  ConvertGrid(record->slot[OUT_GRIDEAST], record->slot[OUT_GRIDNORTH], postcode, east, north,
              gridoption);
  GetLatLong(record->slot[OUT_LATITUDE], record->slot[OUT_LONGITUDE], OUTPUT_SLOT_SIZE - 1,
             postcode, east, north);
}

void CopyGrid1mFields(AddressOutputRecord *record, const char *grid1m) {
  const int max = OUTPUT_SLOT_SIZE - 1;
  StringCopyTerminate(record->slot[OUT_GRIDEAST], grid1m + GRID1M_EASTING_OFF, GRID1M_VALUE_W, max);
  StringCopyTerminate(record->slot[OUT_GRIDNORTH], grid1m + GRID1M_NORTHING_OFF, GRID1M_VALUE_W,
                      max);
  StringCopyTerminate(record->slot[OUT_LATITUDE], grid1m + GRID1M_LATITUDE_OFF, GRID1M_VALUE_W,
                      max);
  StringCopyTerminate(record->slot[OUT_LONGITUDE], grid1m + GRID1M_LONGITUDE_OFF, GRID1M_VALUE_W,
                      max);
}

void ApplyGrid1mOverride(AddressOutputRecord *record, const char *location) {
  // The postcode goes to the engine as the location record holds it: its 8
  // characters, blank-padded, not trimmed.
  char grid1m[GRID1M_LEN + 1];
  std::memset(grid1m, ' ', GRID1M_LEN);
  grid1m[GRID1M_LEN] = '\0';
  std::memcpy(grid1m + GRID1M_POSTCODE_OFF, location + LOC_POSTCODE_OFF, GRID1M_POSTCODE_W);
  if (LookupGrid1m(grid1m) >= 0) CopyGrid1mFields(record, grid1m);
}

void FillGridFields(AddressOutputRecord *record, const char *location, int gridoption,
                    int gridapprox) {
  FillGridFromLocation(record, location, gridoption, gridapprox);
  ApplyGrid1mOverride(record, location);
}

}  // namespace tvx
