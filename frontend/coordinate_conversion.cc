// National Grid and Irish Grid to WGS84, and grid to grid, by the Ordnance
// Survey's transverse Mercator formulae and a seven-parameter Helmert
// transformation.  Outputs in whole units are produced only from finite
// values: a conversion whose result is not finite refuses like an
// out-of-range input.
#include "coordinate_conversion.h"

#include <cmath>

namespace {

// Pi over 180 and its inverse. Every formula works in radians inside and converts at its degree
// borders.
constexpr double kDegToRad = 0.01745329251994;
constexpr double kRadToDeg = 57.29577951308238;

// Accepted range of an easting or northing in tens of metres.
constexpr long kLowest = -9999998;
constexpr long kHighest = 9999999;

// Both iterations converge in a handful of rounds for any finite input (each
// step shrinks the error by a factor of e squared or so); the bound only
// keeps a non-finite intermediate from spinning.  A result that has not
// converged by then is reported as NaN and the conversion refuses.
constexpr int kMaxRounds = 1000;

double ArcSecondsToRadians(double seconds) { return (seconds / 3600) * kDegToRad; }
double PpmToFactor(double ppm) { return ppm * 0.000001; }

// Both ends count as in range. The check runs before the value is multiplied by 10.0 into metres.
bool InRange(long v) { return v >= kLowest && v <= kHighest; }

// Projection quantities at latitude phi (radians) for axes aF0 and bF0.
struct Radii {
  // nu is the radius of curvature across the meridian and rho the radius along it, both scaled by
  // f0. eta2 is derived from the two as nu / rho - 1.
  double nu, rho, eta2;
};

// phi is in radians. e2 is the eccentricity squared, which callers compute from the scaled axes.
Radii RadiiAt(double phi, double af0, double e2) {
  Radii r;
  double s = std::sin(phi);
  r.nu = af0 / std::sqrt(1 - e2 * s * s);
  r.rho = (r.nu * (1 - e2)) / (1 - e2 * s * s);
  r.eta2 = r.nu / r.rho - 1;
  return r;
}

// Latitude and longitude from easting and northing share everything up to
// the footpoint latitude.
struct Footpoint {
  // phi is the footpoint latitude in radians, et the easting measured from the false origin e0, t
  // the tangent of phi and secPhi its secant.
  double phi, et, t, secPhi;
  Radii r;
};

// phi0 arrives in degrees and is converted here. EN_to_Lat and EN_to_Long each call this, so one
// grid point runs the InitialLat iteration twice.
Footpoint FootpointOf(double east, double north, double a, double b, double e0, double n0,
                      double f0, double phi0) {
  double af0 = a * f0, bf0 = b * f0;
  // The f0 factors cancel, so e2 equals (a*a - b*b) / (a*a), as the cartesian formulae compute it.
  double e2 = (af0 * af0 - bf0 * bf0) / (af0 * af0);
  double n = (af0 - bf0) / (af0 + bf0);
  Footpoint fp;
  fp.et = east - e0;
  // A NaN from InitialLat flows through every later term. The final truncation or rounding then
  // refuses the result.
  fp.phi = InitialLat(north, n0, af0, phi0 * kDegToRad, n, bf0);
  fp.r = RadiiAt(fp.phi, af0, e2);
  fp.t = std::tan(fp.phi);
  fp.secPhi = 1 / std::cos(fp.phi);
  return fp;
}

// Negating all seven parameters inverts the transformation only to first order, which holds for
// rotations and scales this small.
tvx::Helmert Reversed(const tvx::Helmert &h) {
  return tvx::Helmert{-h.tx, -h.ty, -h.tz, -h.rx, -h.ry, -h.rz, -h.s};
}

// Each axis formula takes only the translation and the two rotations it uses. For example, X needs
// tx, ry and rz.
void ApplyHelmert(const tvx::Helmert &h, double x, double y, double z, double *ox, double *oy,
                  double *oz) {
  *ox = Helmert_X(x, y, z, h.tx, h.ry, h.rz, h.s);
  *oy = Helmert_Y(x, y, z, h.ty, h.rx, h.rz, h.s);
  *oz = Helmert_Z(x, y, z, h.tz, h.rx, h.ry, h.s);
}

// The shared body of the two conversions to latitude and longitude.
int ToLatLng(const tvx::NationalGrid &grid, const long *east, const long *north,
             long *latitude, long *longitude) {
  // Null pointers refuse before anything is read or written.
  if (!east || !north || !latitude || !longitude) return 0;
  if (!InRange(*east) || !InRange(*north)) return 0;
  double lat = 0, lon = 0;
  // Tens of metres become metres, so 53000 becomes 530000.0 m.
  tvx::GridToWgs84(grid, *east * 10.0, *north * 10.0, &lat, &lon);
  long la = 0, lo = 0;
  // Both values must convert before either output is written. A refusal therefore leaves latitude
  // and longitude as they were.
  if (!tvx::TruncateToMillionths(lat, &la) || !tvx::TruncateToMillionths(lon, &lo)) return 0;
  *latitude = la;
  *longitude = lo;
  return 1;
}

// The shared body of the two grid-to-grid conversions.
int ToOtherGrid(const tvx::NationalGrid &from, const tvx::NationalGrid &to, const long *east,
                const long *north, long *toEast, long *toNorth) {
  // Same order as ToLatLng: pointers, then ranges, then full-precision metres, then both roundings
  // before any output is written.
  if (!east || !north || !toEast || !toNorth) return 0;
  if (!InRange(*east) || !InRange(*north)) return 0;
  double e = 0, n = 0;
  tvx::GridToGrid(from, to, *east * 10.0, *north * 10.0, &e, &n);
  long te = 0, tn = 0;
  // For example, 12347 m gives 1234.7, which rounds to 1235 tens of metres.
  if (!tvx::RoundToTensOfMetres(e, &te) || !tvx::RoundToTensOfMetres(n, &tn)) return 0;
  *toEast = te;
  *toNorth = tn;
  return 1;
}

}  // namespace

namespace tvx {

// WGS84 semi-major and semi-minor axes in metres.
const Ellipsoid kWgs84 = {6378137, 6356752.313};

// Airy 1830 axes, scale 0.9996012717, true origin 49N 2W, and false origin easting 400000 and
// northing -100000, in the field order f0, phi0, lam0, e0, n0.
const NationalGrid kNationalGrid = {
    {6377563.396, 6356256.91}, 0.9996012717, 49, -2, 400000, -100000,
    {446.448, -125.157, 542.06, 0.1502, 0.2470, 0.8421, -20.4894}};

// Ireland 1965 to WGS84 in the position-vector convention that the Helmert
// formulae use; the rotations are the negatives of the coordinate-frame
// values (+1.042, +0.214, +0.631) that are often quoted for this datum.
const NationalGrid kIrishGrid = {
    {6377340.189, 6356034.447}, 1.000035, 53.5, -8, 200000, 250000,
    {482.53, -130.596, 564.557, -1.042, -0.214, -0.631, 8.15}};

// The point is taken at height 0 on the grid's own ellipsoid, turned into cartesian X, Y, Z there,
// and then moved by the grid's Helmert.
void GridToWgs84Cartesian(const NationalGrid &grid, double east, double north, double *x,
                          double *y, double *z) {
  const Ellipsoid &el = grid.ellipsoid;
  double lat = EN_to_Lat(east, north, el.a, el.b, grid.e0, grid.n0, grid.f0, grid.phi0, grid.lam0);
  double lon = EN_to_Long(east, north, el.a, el.b, grid.e0, grid.n0, grid.f0, grid.phi0, grid.lam0);
  double gx = LatLong_HtoX(lat, lon, 0, el.a, el.b);
  double gy = LatLong_HtoY(lat, lon, 0, el.a, el.b);
  double gz = Lat_HtoZ(lat, 0, el.a, el.b);
  ApplyHelmert(grid.toWgs84, gx, gy, gz, x, y, z);
}

// The Helmert is reversed with Reversed, and latitude and longitude are read on the target grid's
// ellipsoid. Any height implied by X, Y, Z is dropped.
void Wgs84CartesianToGrid(const NationalGrid &grid, double x, double y, double z, double *east,
                          double *north) {
  const Ellipsoid &el = grid.ellipsoid;
  double gx = 0, gy = 0, gz = 0;
  ApplyHelmert(Reversed(grid.toWgs84), x, y, z, &gx, &gy, &gz);
  double lat = XYZtoLat(gx, gy, gz, el.a, el.b);
  // atan(y / x) yields only -90 to 90 degrees, which covers the longitudes of both grids' regions.
  double lon = XYZtoLong(gx, gy);
  *east = LatLongToEast(lat, lon, el.a, el.b, grid.e0, grid.f0, grid.phi0, grid.lam0);
  *north = LatLongToNorth(lat, lon, el.a, el.b, grid.e0, grid.n0, grid.f0, grid.phi0, grid.lam0);
}

// Only latitude and longitude are produced; the WGS84 height is not computed.
void GridToWgs84(const NationalGrid &grid, double east, double north, double *latitude,
                 double *longitude) {
  double x = 0, y = 0, z = 0;
  GridToWgs84Cartesian(grid, east, north, &x, &y, &z);
  *latitude = XYZtoLat(x, y, z, kWgs84.a, kWgs84.b);
  *longitude = XYZtoLong(x, y);
}

// Both grids go through WGS84 cartesian, so GB to Irish applies the GB Helmert and then the
// reversed Irish one.
void GridToGrid(const NationalGrid &from, const NationalGrid &to, double east, double north,
                double *toEast, double *toNorth) {
  double x = 0, y = 0, z = 0;
  GridToWgs84Cartesian(from, east, north, &x, &y, &z);
  Wgs84CartesianToGrid(to, x, y, z, toEast, toNorth);
}

bool TruncateToMillionths(double degrees, long *out) {
  // For example, 54.5973215 gives 54597321.5, truncated to 54597321. Likewise -1.5000009 gives
  // -1500000 (toward zero, not down).
  double v = degrees * 1000000;
  // Latitudes and longitudes from the formulae lie within +-90 degrees when
  // they are finite; the bound also keeps the cast below defined.
  if (!std::isfinite(v) || std::fabs(v) > 1e15) return false;
  *out = static_cast<long>(std::trunc(v));
  return true;
}

bool RoundToTensOfMetres(double metres, long *out) {
  // The same 1e15 bound and finiteness check as TruncateToMillionths.
  double v = metres / 10;
  if (!std::isfinite(v) || std::fabs(v) > 1e15) return false;
  double whole = std::trunc(v);
  long r = static_cast<long>(whole);
  // For a negative value the fraction v - whole is never positive, so it never rounds up: -12347 m
  // gives -1234.7, which becomes -1234.
  if (v - whole >= 0.5) r += 1;
  *out = r;
  return true;
}

}  // namespace tvx

extern "C" {

// Meridional arc from phi0 to phi as a series in n up to its cube, scaled by bf0. It is 0 when phi
// equals phi0.
double Marc(double bf0, double n, double phi0, double phi) {
  double n2 = n * n, n3 = n2 * n;
  return bf0 * (((1 + n + (5.0 / 4) * n2 + (5.0 / 4) * n3) * (phi - phi0)) -
                ((3 * n + 3 * n2 + (21.0 / 8) * n3) * std::sin(phi - phi0) * std::cos(phi + phi0)) +
                (((15.0 / 8) * n2 + (15.0 / 8) * n3) * std::sin(2 * (phi - phi0)) *
                 std::cos(2 * (phi + phi0))) -
                ((35.0 / 24) * n3 * std::sin(3 * (phi - phi0)) * std::cos(3 * (phi + phi0))));
}

// The first guess divides the northing offset by af0. Each round then corrects phi by the northing
// still unexplained by the arc.
double InitialLat(double north, double n0, double af0, double phi0, double n, double bf0) {
  double phi1 = (north - n0) / af0 + phi0;
  double m = Marc(bf0, n, phi0, phi1);
  double phi2 = (north - n0 - m) / af0 + phi1;
  int rounds = 0;
  // The tolerance is 0.00001 m, a hundredth of a millimetre. A NaN residual fails the comparison,
  // so the loop ends at once and phi2 is returned as NaN.
  while (std::fabs(north - n0 - m) > 0.00001) {
    if (++rounds > kMaxRounds) return NAN;
    phi2 = (north - n0 - m) / af0 + phi1;
    m = Marc(bf0, n, phi0, phi2);
    phi1 = phi2;
  }
  return phi2;
}


// lam0 is unused because latitude does not depend on the central meridian. The terms VII, VIII and
// IX are multiplied by et to the 2nd, 4th and 6th powers.
double EN_to_Lat(double east, double north, double a, double b, double e0, double n0, double f0,
                 double phi0, double lam0) {
  (void)lam0;
  Footpoint fp = FootpointOf(east, north, a, b, e0, n0, f0, phi0);
  double nu = fp.r.nu, rho = fp.r.rho, eta2 = fp.r.eta2, t = fp.t, et = fp.et;
  double t2 = t * t;
  double vii = t / (2 * rho * nu);
  double viii = t / (24 * rho * std::pow(nu, 3)) * (5 + 3 * t2 + eta2 - 9 * t2 * eta2);
  double ix = t / (720 * rho * std::pow(nu, 5)) * (61 + 90 * t2 + 45 * t2 * t2);
  return kRadToDeg *
         (fp.phi - std::pow(et, 2) * vii + std::pow(et, 4) * viii - std::pow(et, 6) * ix);
}

// The terms X to XIIA take odd powers of et and are added to the central meridian lam0, which
// arrives in degrees. At et = 0 the result is lam0 itself.
double EN_to_Long(double east, double north, double a, double b, double e0, double n0, double f0,
                  double phi0, double lam0) {
  Footpoint fp = FootpointOf(east, north, a, b, e0, n0, f0, phi0);
  double nu = fp.r.nu, rho = fp.r.rho, t = fp.t, et = fp.et, sec = fp.secPhi;
  double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
  double x = sec / nu;
  double xi = sec / (6 * std::pow(nu, 3)) * (nu / rho + 2 * t2);
  double xii = sec / (120 * std::pow(nu, 5)) * (5 + 28 * t2 + 24 * t4);
  double xiia = sec / (5040 * std::pow(nu, 7)) * (61 + 662 * t2 + 1320 * t4 + 720 * t6);
  return kRadToDeg * (lam0 * kDegToRad + et * x - std::pow(et, 3) * xi +
                      std::pow(et, 5) * xii - std::pow(et, 7) * xiia);
}

// Geodetic degrees and height in metres to cartesian X. At latitude 0, longitude 0 and height 0 it
// gives a.
double LatLong_HtoX(double phi, double lam, double h, double a, double b) {
  double rphi = phi * kDegToRad, rlam = lam * kDegToRad;
  double e2 = (a * a - b * b) / (a * a);
  double s = std::sin(rphi);
  double nu = a / std::sqrt(1 - e2 * s * s);
  return (nu + h) * std::cos(rphi) * std::cos(rlam);
}

// At latitude 0, longitude 90 and height 0 this gives a.
double LatLong_HtoY(double phi, double lam, double h, double a, double b) {
  double rphi = phi * kDegToRad, rlam = lam * kDegToRad;
  double e2 = (a * a - b * b) / (a * a);
  double s = std::sin(rphi);
  double nu = a / std::sqrt(1 - e2 * s * s);
  return (nu + h) * std::cos(rphi) * std::sin(rlam);
}

// At latitude 90, nu is a*a / b and 1 - e2 is b*b / (a*a), so Z equals b.
double Lat_HtoZ(double phi, double h, double a, double b) {
  double rphi = phi * kDegToRad;
  double e2 = (a * a - b * b) / (a * a);
  double s = std::sin(rphi);
  double nu = a / std::sqrt(1 - e2 * s * s);
  return (nu * (1 - e2) + h) * s;
}

// Small-angle position-vector rotation. Translations are in metres, rotations in arc-seconds and
// the scale in ppm.
double Helmert_X(double x, double y, double z, double tx, double ry, double rz, double s) {
  double sf = PpmToFactor(s);
  return x + x * sf - y * ArcSecondsToRadians(rz) + z * ArcSecondsToRadians(ry) + tx;
}

double Helmert_Y(double x, double y, double z, double ty, double rx, double rz, double s) {
  double sf = PpmToFactor(s);
  return x * ArcSecondsToRadians(rz) + y + y * sf - z * ArcSecondsToRadians(rx) + ty;
}

double Helmert_Z(double x, double y, double z, double tz, double rx, double ry, double s) {
  double sf = PpmToFactor(s);
  return -x * ArcSecondsToRadians(ry) + y * ArcSecondsToRadians(rx) + z + z * sf + tz;
}

// Fixed-point iteration on phi = atan((z + e2 * nu * sin phi) / p). It stops when two successive
// values differ by at most 1e-9 radians, or gives NaN after kMaxRounds.
double Iterate_XYZ_to_Lat(double a, double e2, double phi1, double z, double p) {
  double s = std::sin(phi1);
  double nu = a / std::sqrt(1 - e2 * s * s);
  double phi2 = std::atan((z + e2 * nu * s) / p);
  int rounds = 0;
  while (std::fabs(phi1 - phi2) > 0.000000001) {
    if (++rounds > kMaxRounds) return NAN;
    phi1 = phi2;
    s = std::sin(phi1);
    nu = a / std::sqrt(1 - e2 * s * s);
    phi2 = std::atan((z + e2 * nu * s) / p);
  }
  return phi2;
}

// p is the distance from the polar axis. The first guess ignores how nu varies with latitude.
double XYZtoLat(double x, double y, double z, double a, double b) {
  double p = std::sqrt(x * x + y * y);
  double e2 = (a * a - b * b) / (a * a);
  double phi1 = std::atan(z / (p * (1 - e2)));
  return Iterate_XYZ_to_Lat(a, e2, phi1, z, p) * kRadToDeg;
}

double XYZtoLong(double x, double y) { return std::atan(y / x) * kRadToDeg; }

// phi0 is unused: the easting series depends only on p = lam - lam0. On the central meridian p is
// 0, so the result is e0 (400000 for the National Grid).
double LatLongToEast(double phi, double lam, double a, double b, double e0, double f0,
                     double phi0, double lam0) {
  (void)phi0;
  double rphi = phi * kDegToRad, rlam = lam * kDegToRad, rlam0 = lam0 * kDegToRad;
  double af0 = a * f0, bf0 = b * f0;
  double e2 = (af0 * af0 - bf0 * bf0) / (af0 * af0);
  Radii r = RadiiAt(rphi, af0, e2);
  double nu = r.nu, rho = r.rho, eta2 = r.eta2;
  double c = std::cos(rphi), t = std::tan(rphi), t2 = t * t;
  double p = rlam - rlam0;
  double iv = nu * c;
  double v = (nu / 6) * std::pow(c, 3) * (nu / rho - t2);
  double vi = (nu / 120) * std::pow(c, 5) *
              (5 - 18 * t2 + t2 * t2 + 14 * eta2 - 58 * t2 * eta2);
  return e0 + p * iv + std::pow(p, 3) * v + std::pow(p, 5) * vi;
}

// e0 is unused. At phi0 and lam0 the arc and p are 0, so the result is n0 (-100000 for the
// National Grid).
double LatLongToNorth(double phi, double lam, double a, double b, double e0, double n0,
                      double f0, double phi0, double lam0) {
  (void)e0;
  double rphi = phi * kDegToRad, rlam = lam * kDegToRad;
  double rphi0 = phi0 * kDegToRad, rlam0 = lam0 * kDegToRad;
  double af0 = a * f0, bf0 = b * f0;
  double e2 = (af0 * af0 - bf0 * bf0) / (af0 * af0);
  double n = (af0 - bf0) / (af0 + bf0);
  Radii r = RadiiAt(rphi, af0, e2);
  double nu = r.nu, eta2 = r.eta2;
  double s = std::sin(rphi), c = std::cos(rphi), t = std::tan(rphi), t2 = t * t;
  double p = rlam - rlam0;
  double m = Marc(bf0, n, rphi0, rphi);
  double i = m + n0;
  double ii = (nu / 2) * s * c;
  double iii = (nu / 24) * s * std::pow(c, 3) * (5 - t2 + 9 * eta2);
  double iiia = (nu / 720) * s * std::pow(c, 5) * (61 - 58 * t2 + t2 * t2);
  return i + std::pow(p, 2) * ii + std::pow(p, 4) * iii + std::pow(p, 6) * iiia;
}

// National Grid in, through the GB parameters and WGS84.
int ConvertGB2LatLng(const long *east, const long *north, long *latitude, long *longitude) {
  return ToLatLng(tvx::kNationalGrid, east, north, latitude, longitude);
}

// Irish Grid in, with the Ireland 1965 parameters.
int ConvertNI2LatLng(const long *east, const long *north, long *latitude, long *longitude) {
  return ToLatLng(tvx::kIrishGrid, east, north, latitude, longitude);
}

// Goes from the National Grid to WGS84 cartesian, then to the Irish Grid.
int ConvertGB2NI(const long *east, const long *north, long *irishEast, long *irishNorth) {
  return ToOtherGrid(tvx::kNationalGrid, tvx::kIrishGrid, east, north, irishEast, irishNorth);
}

// The reverse chain: Irish Grid to WGS84 cartesian, then to the National Grid.
int ConvertNI2GB(const long *east, const long *north, long *gbEast, long *gbNorth) {
  return ToOtherGrid(tvx::kIrishGrid, tvx::kNationalGrid, east, north, gbEast, gbNorth);
}

}  // extern "C"
