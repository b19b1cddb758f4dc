// The four position fields of the address output (GridEast, GridNorth,
// Latitude, Longitude) from the location record's grid reference, under the
// request's options:
//   gridoption  1: every grid reference on the National Grid,
//               2: every grid reference on the Irish Grid,
//               other: each on its own grid ("BT" postcodes: Irish Grid);
//   gridapprox  1: fixed approximate references for Guernsey and Jersey,
//               the Isle of Man and London.
// A reference from the one-metre grid file overrides all four at the end.
#ifndef TVX_GRID_OPTIONS_H
#define TVX_GRID_OPTIONS_H

#include "output_record.h"

#ifdef __cplusplus
extern "C" {
#endif

// east and north (at least 6 bytes each) become the approximation for the
// postcode and town in tens of metres, or are emptied when none applies.
void GetGridApprox(char *east, char *north, const char *postcode, const char *town);
// Expands a northing whose first two digits are coded as one letter ("O" or
// "P" 12, "T" or "U" 11, "Y" or "Z" 10) in place, cut to max characters;
// northing holds max + 1 bytes.
void FixGridNorthing(char *northing, int max);
// Writes the grid reference for the output in tens of metres ("%d"),
// converted to the grid that gridoption asks for; the values as read when no
// conversion is asked for or it refuses.  gridEast and gridNorth hold at
// least 21 bytes each.
void ConvertGrid(char *gridEast, char *gridNorth, const char *postcode, const char *east,
                 const char *north, int gridoption);
// Writes WGS84 latitude and longitude in degrees ("%.4f"), each cut to max
// characters, from the postcode's own grid; empties both when the
// conversion refuses.
void GetLatLong(char *latitude, char *longitude, int max, const char *postcode,
                const char *east, const char *north);

#ifdef __cplusplus
}

namespace tvx {

// Grid1mRecord as the caller hands it to LookupGrid1m: fixed-width text, no
// terminators.
//   postcode   0  8   the postcode, blank-padded
//   easting    8 10   metres, left-aligned, blank-padded
//   northing  18 10
//   latitude  28 10   degrees as text
//   longitude 38 10
enum {
  GRID1M_POSTCODE_OFF = 0, GRID1M_POSTCODE_W = 8,
  GRID1M_EASTING_OFF = 8, GRID1M_NORTHING_OFF = 18,
  GRID1M_LATITUDE_OFF = 28, GRID1M_LONGITUDE_OFF = 38,
  GRID1M_VALUE_W = 10, GRID1M_LEN = 48
};

// 1 when the postcode (its first two characters "BT", any case) is on the
// Irish Grid.
bool OnIrishGrid(const char *postcode);

// The grid step of the address formatting: the record's Postcode and Town
// slots are filled already; this fills GridEast, GridNorth, Latitude and
// Longitude from the location record (pclocrec) and the options, then lets
// the one-metre grid file override them.
void FillGridFields(AddressOutputRecord *record, const char *location, int gridoption,
                    int gridapprox);
// The first part alone: from gride and gridn, the approximations and the
// conversions.
void FillGridFromLocation(AddressOutputRecord *record, const char *location, int gridoption,
                          int gridapprox);
// The second part alone: asks LookupGrid1m for the location record's
// postcode and, when it is found, copies its four values.
void ApplyGrid1mOverride(AddressOutputRecord *record, const char *location);
// Copies the four 10-character values of a filled Grid1mRecord, as the
// record holds them, into GridEast, GridNorth, Latitude and Longitude.
void CopyGrid1mFields(AddressOutputRecord *record, const char *grid1m);

}  // namespace tvx
#endif

#endif
