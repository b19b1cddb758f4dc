// Conversions between the two national grids of the location records and
// WGS84 latitude and longitude:
//
//   National Grid  OSGB36 datum, Airy 1830 ellipsoid (Great Britain)
//   Irish Grid     Ireland 1965 datum, modified Airy ellipsoid (Northern Ireland)
//
// The formulae are the Ordnance Survey's transverse Mercator projection and
// its inverse, and the seven-parameter Helmert transformation between
// cartesian frames (position-vector rotations), term for term.
//
// At the interface eastings and northings are whole numbers in units of
// 10 metres (the unit of the location record's gride and gridn), latitude
// and longitude whole numbers in millionths of a degree.
#ifndef TVX_COORDINATE_CONVERSION_H
#define TVX_COORDINATE_CONVERSION_H

#ifdef __cplusplus
extern "C" {
#endif

// Each returns 1 when it converted and 0 when an input lies outside
// -9999998 .. 9999999, or the result cannot be represented (outputs are then
// left untouched).
int ConvertGB2LatLng(const long *east, const long *north, long *latitude, long *longitude);
int ConvertNI2LatLng(const long *east, const long *north, long *latitude, long *longitude);
int ConvertGB2NI(const long *east, const long *north, long *irishEast, long *irishNorth);
int ConvertNI2GB(const long *east, const long *north, long *gbEast, long *gbNorth);

// The formula operations.  Angles are degrees at these borders unless marked
// radians; eastings, northings, axes and heights are metres; Helmert
// rotations are arc-seconds and the scale parts per million.
double EN_to_Lat(double east, double north, double a, double b, double e0, double n0,
                 double f0, double phi0, double lam0);
double EN_to_Long(double east, double north, double a, double b, double e0, double n0,
                  double f0, double phi0, double lam0);
// phi0 in radians; returns the footpoint latitude in radians.
double InitialLat(double north, double n0, double af0, double phi0, double n, double bf0);
// phi0 and phi in radians; returns the meridional arc in metres.
double Marc(double bf0, double n, double phi0, double phi);
double LatLong_HtoX(double phi, double lam, double h, double a, double b);
double LatLong_HtoY(double phi, double lam, double h, double a, double b);
double Lat_HtoZ(double phi, double h, double a, double b);
double Helmert_X(double x, double y, double z, double tx, double ry, double rz, double s);
double Helmert_Y(double x, double y, double z, double ty, double rx, double rz, double s);
double Helmert_Z(double x, double y, double z, double tz, double rx, double ry, double s);
double XYZtoLat(double x, double y, double z, double a, double b);
// phi1 in radians; returns radians.
double Iterate_XYZ_to_Lat(double a, double e2, double phi1, double z, double p);
double XYZtoLong(double x, double y);
double LatLongToEast(double phi, double lam, double a, double b, double e0, double f0,
                     double phi0, double lam0);
double LatLongToNorth(double phi, double lam, double a, double b, double e0, double n0,
                      double f0, double phi0, double lam0);

#ifdef __cplusplus
}

// The conversion chains in full precision (whole metres and degrees), on
// which the integer conversions above are built.
namespace tvx {

struct Ellipsoid {
  double a, b;
};

// Seven-parameter Helmert transformation from a national datum to WGS84:
// translations in metres, rotations in arc-seconds, scale in ppm.
struct Helmert {
  double tx, ty, tz, rx, ry, rz, s;
};

struct NationalGrid {
  Ellipsoid ellipsoid;
  double f0, phi0, lam0, e0, n0;
  Helmert toWgs84;
};

extern const Ellipsoid kWgs84;
extern const NationalGrid kNationalGrid;  // OSGB36, Great Britain
extern const NationalGrid kIrishGrid;     // Ireland 1965, Northern Ireland

// Grid easting and northing (metres) to cartesian X, Y, Z on WGS84.
void GridToWgs84Cartesian(const NationalGrid &grid, double east, double north, double *x,
                          double *y, double *z);
// Cartesian WGS84 to grid easting and northing (metres): the Helmert of the
// grid's datum with every sign reversed, then the grid's projection.
void Wgs84CartesianToGrid(const NationalGrid &grid, double x, double y, double z, double *east,
                          double *north);
// Grid (metres) to WGS84 latitude and longitude (degrees).
void GridToWgs84(const NationalGrid &grid, double east, double north, double *latitude,
                 double *longitude);
// Grid to grid, metres in and out.
void GridToGrid(const NationalGrid &from, const NationalGrid &to, double east, double north,
                double *toEast, double *toNorth);

// Degrees to whole millionths, truncated toward zero; false (out untouched)
// for a value that is not finite.
bool TruncateToMillionths(double degrees, long *out);
// Metres to whole tens of metres: the whole part toward zero, plus 1 when
// the remaining fraction is 0.5 or more; false (out untouched) for a value
// that is not finite or too large for a long.
bool RoundToTensOfMetres(double metres, long *out);

}  // namespace tvx
#endif

#endif
