// Coordinate conversion: the Ordnance Survey's worked example, the range
// check, the whole-unit outputs, and agreement with PROJ (cs2cs) over grids
// of points across Great Britain and Northern Ireland.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "coordinate_conversion.h"
#include "temp_dir.h"

namespace {

double Dms(double degrees, double minutes, double seconds) {
  return degrees + minutes / 60 + seconds / 3600;
}

// ---------------------------------------------------------------------------
// The Ordnance Survey's worked example (A guide to coordinate systems in
// Great Britain): Airy 1830 axes, National Grid projection.

const double kAiryA = 6377563.396, kAiryB = 6356256.91;
const double kF0 = 0.9996012717, kPhi0 = 49, kLam0 = -2, kE0 = 400000, kN0 = -100000;

TEST(CoordinateFormulae, OrdnanceSurveyWorkedExample) {
  const double lat = Dms(52, 39, 27.2531), lon = Dms(1, 43, 4.5177);
  EXPECT_NEAR(LatLongToEast(lat, lon, kAiryA, kAiryB, kE0, kF0, kPhi0, kLam0), 651409.903, 0.001);
  EXPECT_NEAR(LatLongToNorth(lat, lon, kAiryA, kAiryB, kE0, kN0, kF0, kPhi0, kLam0), 313177.270,
              0.001);

  // And back: the example's latitude and longitude to a ten-thousandth of an
  // arc-second.
  const double arcsec = 1.0 / 3600;
  EXPECT_NEAR(EN_to_Lat(651409.903, 313177.270, kAiryA, kAiryB, kE0, kN0, kF0, kPhi0, kLam0), lat,
              0.0001 * arcsec);
  EXPECT_NEAR(EN_to_Long(651409.903, 313177.270, kAiryA, kAiryB, kE0, kN0, kF0, kPhi0, kLam0), lon,
              0.0001 * arcsec);
}

TEST(CoordinateFormulae, CartesianRoundTrip) {
  // Latitude and longitude to X, Y, Z and back on the same ellipsoid.
  const double lat = Dms(52, 39, 27.2531), lon = Dms(1, 43, 4.5177);
  double x = LatLong_HtoX(lat, lon, 0, kAiryA, kAiryB);
  double y = LatLong_HtoY(lat, lon, 0, kAiryA, kAiryB);
  double z = Lat_HtoZ(lat, 0, kAiryA, kAiryB);
  EXPECT_NEAR(XYZtoLat(x, y, z, kAiryA, kAiryB), lat, 1e-9);
  EXPECT_NEAR(XYZtoLong(x, y), lon, 1e-9);
}

// ---------------------------------------------------------------------------
// Reference values from PROJ (cs2cs with the explicit seven-parameter
// transformations used below), so that they are checked even where cs2cs is
// not installed.  The Irish rows hold only with the published position-vector
// rotations of Ireland 1965 (-1.042, -0.214, -0.631 arc-seconds); with the
// signs reversed the positions move by about 35 metres.

TEST(CoordinateConversion, ReferencePositions) {
  struct {
    const char *name;
    bool irish;
    long east, north;  // tens of metres
    long latitude, longitude;  // PROJ's value truncated to millionths
  } cases[] = {
      {"Birmingham", false, 40650, 28680, 52479088, -1905723},
      {"Belfast", true, 33900, 37400, 54595119, -5850184},
      {"Londonderry", true, 23500, 42000, 55026196, -7453486},
  };
  for (const auto &c : cases) {
    long lat = 0, lon = 0;
    int ok = c.irish ? ConvertNI2LatLng(&c.east, &c.north, &lat, &lon)
                     : ConvertGB2LatLng(&c.east, &c.north, &lat, &lon);
    EXPECT_EQ(ok, 1) << c.name;
    EXPECT_EQ(lat, c.latitude) << c.name;
    EXPECT_EQ(lon, c.longitude) << c.name;
  }

  // Grid to grid, PROJ's metres rounded to tens: Birmingham on the Irish
  // Grid (613922.036, 153847.738), Belfast on the National Grid
  // (151387.566, 529031.447).
  long e = 40650, n = 28680, te = 0, tn = 0;
  EXPECT_EQ(ConvertGB2NI(&e, &n, &te, &tn), 1);
  EXPECT_EQ(te, 61392);
  EXPECT_EQ(tn, 15385);
  e = 33900, n = 37400;
  EXPECT_EQ(ConvertNI2GB(&e, &n, &te, &tn), 1);
  EXPECT_EQ(te, 15139);
  EXPECT_EQ(tn, 52903);
}

// ---------------------------------------------------------------------------

typedef int (*Conversion)(const long *, const long *, long *, long *);

TEST(CoordinateConversion, RangeCheck) {
  struct {
    const char *name;
    Conversion convert;
  } conversions[] = {
      {"ConvertGB2LatLng", ConvertGB2LatLng},
      {"ConvertNI2LatLng", ConvertNI2LatLng},
      {"ConvertGB2NI", ConvertGB2NI},
      {"ConvertNI2GB", ConvertNI2GB},
  };
  struct {
    long east, north;
    int accepted;
  } inputs[] = {
      {9999999, 0, 1},  {10000000, 0, 0}, {-9999998, 0, 1}, {-9999999, 0, 0},
      {0, 9999999, 1},  {0, 10000000, 0}, {0, -9999998, 1}, {0, -9999999, 0},
      {LONG_MAX, 0, 0}, {0, LONG_MIN, 0}, {9999999, -9999998, 1}, {-9999998, 9999999, 1},
  };
  const long sentinel = LONG_MIN + 7;
  for (const auto &c : conversions) {
    for (const auto &in : inputs) {
      long a = sentinel, b = sentinel;
      int result = c.convert(&in.east, &in.north, &a, &b);
      EXPECT_EQ(result, in.accepted) << c.name << " " << in.east << " " << in.north;
      if (result) {
        EXPECT_NE(a, sentinel) << c.name << " " << in.east << " " << in.north;
        EXPECT_NE(b, sentinel) << c.name << " " << in.east << " " << in.north;
      } else {
        EXPECT_EQ(a, sentinel) << c.name << " outputs touched";
        EXPECT_EQ(b, sentinel) << c.name << " outputs touched";
      }
    }
    long v = 0, out = 0;
    EXPECT_EQ(c.convert(nullptr, &v, &out, &out), 0) << c.name;
    EXPECT_EQ(c.convert(&v, &v, nullptr, &out), 0) << c.name;
  }
}

TEST(CoordinateConversion, FarInputsGiveBoundedResults) {
  // Across the whole accepted range the formulae stay finite; whatever they
  // answer is a latitude and longitude within +-90 degrees (the arc tangents)
  // or a refusal, never an integer made from a non-finite value.
  const long values[] = {-9999998, -5000000, -123457, 0, 98765, 5000000, 9999999};
  for (long e : values) {
    for (long n : values) {
      long lat = LONG_MIN, lon = LONG_MIN;
      if (ConvertGB2LatLng(&e, &n, &lat, &lon)) {
        EXPECT_LE(std::labs(lat), 90000000L) << e << " " << n;
        EXPECT_LE(std::labs(lon), 90000000L) << e << " " << n;
      }
      if (ConvertNI2LatLng(&e, &n, &lat, &lon)) {
        EXPECT_LE(std::labs(lat), 90000000L) << e << " " << n;
        EXPECT_LE(std::labs(lon), 90000000L) << e << " " << n;
      }
    }
  }
}

TEST(CoordinateConversion, WholeUnitsFromFiniteValuesOnly) {
  struct {
    double degrees;
    bool ok;
    long millionths;
  } truncations[] = {
      {-1.2345678, true, -1234567}, {1.2345678, true, 1234567}, {0.0000009, true, 0},
      {-0.0000009, true, 0},        {89.9999999, true, 89999999}, {NAN, false, 0},
      {INFINITY, false, 0},         {-INFINITY, false, 0},      {1e300, false, 0},
  };
  for (const auto &c : truncations) {
    long out = 42;
    EXPECT_EQ(tvx::TruncateToMillionths(c.degrees, &out), c.ok) << c.degrees;
    EXPECT_EQ(out, c.ok ? c.millionths : 42) << c.degrees;
  }

  struct {
    double metres;
    bool ok;
    long tens;
  } roundings[] = {
      {123455, true, 12346},  {123454.9, true, 12345}, {-123457, true, -12345},
      {-123453, true, -12345}, {4.99, true, 0},        {5, true, 1},
      {0, true, 0},           {NAN, false, 0},        {INFINITY, false, 0},
      {-INFINITY, false, 0},  {1e300, false, 0},
  };
  for (const auto &c : roundings) {
    long out = 42;
    EXPECT_EQ(tvx::RoundToTensOfMetres(c.metres, &out), c.ok) << c.metres;
    EXPECT_EQ(out, c.ok ? c.tens : 42) << c.metres;
  }

  // A non-finite position runs through the whole chain (the iterations end)
  // and is refused by the conversion to whole units.
  double lat = 0, lon = 0;
  tvx::GridToWgs84(tvx::kNationalGrid, NAN, 300000, &lat, &lon);
  long out = 42;
  EXPECT_FALSE(tvx::TruncateToMillionths(lat, &out));
  tvx::GridToWgs84(tvx::kIrishGrid, 300000, INFINITY, &lat, &lon);
  EXPECT_FALSE(tvx::TruncateToMillionths(lat, &out));
  double e = 0, n = 0;
  tvx::GridToGrid(tvx::kIrishGrid, tvx::kNationalGrid, INFINITY, -INFINITY, &e, &n);
  EXPECT_FALSE(tvx::RoundToTensOfMetres(e, &out));
  EXPECT_EQ(out, 42);
}

// ---------------------------------------------------------------------------
// Agreement with PROJ.  Each direction is one cs2cs run with all its points
// on standard input.  The transformations are given explicitly as
// seven-parameter Helmert transformations in the position-vector convention
// (+towgs84), never as EPSG codes that may bring a grid-shift file.  The way
// back to a national datum is the same transformation with every sign
// reversed, applied to the WGS84 cartesian position: in PROJ terms a source
// on WGS84 carrying the reversed parameters and a target carrying none.

const char kGbGrid[] =
    "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 "
    "+a=6377563.396 +b=6356256.91 +units=m +no_defs";
const char kGbToWgs84[] = "446.448,-125.157,542.06,0.1502,0.2470,0.8421,-20.4894";
const char kGbFromWgs84[] = "-446.448,125.157,-542.06,-0.1502,-0.2470,-0.8421,20.4894";
const char kIrishGrid[] =
    "+proj=tmerc +lat_0=53.5 +lon_0=-8 +k=1.000035 +x_0=200000 +y_0=250000 "
    "+a=6377340.189 +b=6356034.447 +units=m +no_defs";
// Ireland 1965 to WGS84, position-vector rotations.
const char kIrishToWgs84[] = "482.53,-130.596,564.557,-1.042,-0.214,-0.631,8.15";
const char kIrishFromWgs84[] = "-482.53,130.596,-564.557,1.042,0.214,0.631,-8.15";
const char kWgs84[] = "+proj=longlat +a=6378137 +b=6356752.313 +no_defs";

typedef std::array<double, 3> Point;

bool HaveCs2cs() { return std::system("command -v cs2cs >/dev/null 2>&1") == 0; }

// Runs cs2cs from `from` to `to` on the points (x y z per line); returns one
// row of numbers per output line.
std::vector<std::vector<double>> Cs2cs(const std::string &from, const std::string &to,
                                       const std::vector<Point> &points) {
  TempDir dir;
  std::ostringstream in;
  in.precision(15);
  for (const Point &p : points) in << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
  dir.write("points.txt", in.str());
  std::string command = "cs2cs -f %.12f " + from + " +to " + to + " < '" +
                        dir.file("points.txt") + "' 2>&1";
  std::vector<std::vector<double>> rows;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return rows;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::vector<double> row;
    double v;
    while (fields >> v) row.push_back(v);
    rows.push_back(row);
  }
  pclose(pipe);
  return rows;
}

const double kPi = 3.14159265358979323846;

// Ground distance in metres between two nearby positions in degrees.
double GroundDistance(double lat1, double lon1, double lat2, double lon2) {
  const double metresPerDegree = 111320;
  double dy = (lat1 - lat2) * metresPerDegree;
  double dx = (lon1 - lon2) * metresPerDegree * std::cos(lat1 * kPi / 180);
  return std::hypot(dx, dy);
}

// Grid points in metres.
std::vector<Point> GridPoints(double e1, double e2, double n1, double n2, double step) {
  std::vector<Point> points;
  for (double e = e1; e <= e2; e += step)
    for (double n = n1; n <= n2; n += step) points.push_back({e, n, 0});
  return points;
}

// Whole-unit outputs are compared exactly unless PROJ's value lies this
// close to a unit boundary.
bool NearBoundary(double units, double margin) {
  return std::fabs(units - std::round(units)) < margin;
}

// The same for the rounding to tens of metres, whose boundaries lie at the
// halves (and, for negative values, at the whole numbers): 10 cm either side.
bool NearRoundingBoundary(double metres) {
  double tens = metres / 10;
  return NearBoundary(tens, 0.01) || NearBoundary(tens + 0.5, 0.01);
}

struct GridCase {
  const char *name;
  const tvx::NationalGrid *grid;
  const char *proj, *toWgs84, *fromWgs84;
  Conversion toLatLng;
  std::vector<Point> points;
};

class CoordinateProj : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveCs2cs()) GTEST_SKIP() << "cs2cs (Debian package proj-bin) is not installed";
    // Great Britain: the whole National Grid from the south coast to
    // Shetland.  Ireland: Northern Ireland and its borders.
    gb_ = {"Great Britain", &tvx::kNationalGrid, kGbGrid, kGbToWgs84, kGbFromWgs84,
           ConvertGB2LatLng, GridPoints(100000, 650000, 0, 1200000, 50000)};
    ni_ = {"Northern Ireland", &tvx::kIrishGrid, kIrishGrid, kIrishToWgs84, kIrishFromWgs84,
           ConvertNI2LatLng, GridPoints(175000, 375000, 300000, 475000, 25000)};
    for (GridCase *g : {&gb_, &ni_}) {
      wgs84_.push_back(Cs2cs(std::string(g->proj) + " +towgs84=" + g->toWgs84,
                             std::string(kWgs84) + " +towgs84=0,0,0,0,0,0,0", g->points));
      ASSERT_EQ(wgs84_.back().size(), g->points.size()) << g->name;
      for (const auto &row : wgs84_.back()) ASSERT_EQ(row.size(), 3u) << g->name;
    }
  }

  // The WGS84 positions (PROJ's lon, lat, height) of a grid's points on the
  // national grid `to`.
  std::vector<std::vector<double>> FromWgs84(const std::vector<std::vector<double>> &wgs84,
                                             const GridCase &to) {
    std::vector<Point> points;
    for (const auto &row : wgs84) points.push_back({row[0], row[1], row[2]});
    return Cs2cs(std::string(kWgs84) + " +towgs84=" + to.fromWgs84,
                 std::string(to.proj) + " +towgs84=0,0,0,0,0,0,0", points);
  }

  GridCase gb_, ni_;
  std::vector<std::vector<std::vector<double>>> wgs84_;  // per grid case
};

// The formulae are the Ordnance Survey's series, which are truncated: more
// than 250 km from the central meridian (the far west of Great Britain:
// Outer Hebrides, Scilly) they differ from PROJ's exact transverse Mercator
// by more than 1 mm, up to 1.5 mm there.
double Tolerance(const tvx::NationalGrid &grid, double east) {
  return std::fabs(east - grid.e0) <= 250000 ? 0.001 : 0.002;
}

TEST_F(CoordinateProj, GridToLatitudeAndLongitude) {
  const GridCase *cases[] = {&gb_, &ni_};
  for (size_t g = 0; g < 2; g++) {
    const GridCase &c = *cases[g];
    for (size_t i = 0; i < c.points.size(); i++) {
      const Point &p = c.points[i];
      const std::vector<double> &proj = wgs84_[g][i];  // lon, lat, height
      double lat = 0, lon = 0;
      tvx::GridToWgs84(*c.grid, p[0], p[1], &lat, &lon);
      EXPECT_LE(GroundDistance(lat, lon, proj[1], proj[0]), Tolerance(*c.grid, p[0]))
          << c.name << " E " << p[0] << " N " << p[1];

      // The interface: tens of metres in, millionths of a degree out,
      // truncated toward zero.
      long e = std::lround(p[0] / 10), n = std::lround(p[1] / 10), la = 0, lo = 0;
      ASSERT_EQ(c.toLatLng(&e, &n, &la, &lo), 1);
      double projLat = proj[1] * 1e6, projLon = proj[0] * 1e6;
      if (!NearBoundary(projLat, 0.05)) {
        EXPECT_EQ(la, static_cast<long>(std::trunc(projLat))) << c.name << " E " << e << " N " << n;
      }
      if (!NearBoundary(projLon, 0.05)) {
        EXPECT_EQ(lo, static_cast<long>(std::trunc(projLon))) << c.name << " E " << e << " N " << n;
      }
    }
  }
}

TEST_F(CoordinateProj, LatitudeAndLongitudeToGrid) {
  // The reverse direction on each grid's own area, from PROJ's WGS84
  // positions (with their ellipsoidal heights).
  const GridCase *cases[] = {&gb_, &ni_};
  for (size_t g = 0; g < 2; g++) {
    const GridCase &c = *cases[g];
    std::vector<std::vector<double>> proj = FromWgs84(wgs84_[g], c);
    ASSERT_EQ(proj.size(), c.points.size()) << c.name;
    for (size_t i = 0; i < c.points.size(); i++) {
      const std::vector<double> &w = wgs84_[g][i];
      double x = LatLong_HtoX(w[1], w[0], w[2], tvx::kWgs84.a, tvx::kWgs84.b);
      double y = LatLong_HtoY(w[1], w[0], w[2], tvx::kWgs84.a, tvx::kWgs84.b);
      double z = Lat_HtoZ(w[1], w[2], tvx::kWgs84.a, tvx::kWgs84.b);
      double e = 0, n = 0;
      tvx::Wgs84CartesianToGrid(*c.grid, x, y, z, &e, &n);
      ASSERT_GE(proj[i].size(), 2u);
      EXPECT_LE(std::hypot(e - proj[i][0], n - proj[i][1]), Tolerance(*c.grid, e))
          << c.name << " E " << c.points[i][0] << " N " << c.points[i][1];
    }
  }
}

TEST_F(CoordinateProj, GridToGrid) {
  struct {
    const GridCase *from, *to;
    size_t wgs84;
    Conversion convert;
  } directions[] = {
      {&gb_, &ni_, 0, ConvertGB2NI},
      {&ni_, &gb_, 1, ConvertNI2GB},
  };
  for (const auto &d : directions) {
    std::vector<std::vector<double>> proj = FromWgs84(wgs84_[d.wgs84], *d.to);
    ASSERT_EQ(proj.size(), d.from->points.size());
    int withinOneMillimetre = 0;
    for (size_t i = 0; i < proj.size(); i++) {
      const Point &p = d.from->points[i];
      std::ostringstream where;
      where << d.from->name << " to " << d.to->name << " E " << p[0] << " N " << p[1];
      double e = 0, n = 0;
      tvx::GridToGrid(*d.from->grid, *d.to->grid, p[0], p[1], &e, &n);
      double miss = std::hypot(e - proj[i][0], n - proj[i][1]);
      // Within 250 km of both central meridians (and south of 900 km on
      // the National Grid) the chain agrees with PROJ to 1 mm.  Further out
      // the truncated series of both grids add up: 3 mm for western
      // Northern Ireland on the National Grid, up to 9 cm for East Anglia
      // on the Irish Grid, where both grids lie far from their meridians.
      bool core = std::fabs(p[0] - d.from->grid->e0) <= 250000 &&
                  std::fabs(e - d.to->grid->e0) <= 250000 && p[1] <= 900000;
      EXPECT_LE(miss, core ? 0.001 : 0.1) << where.str();
      if (core) withinOneMillimetre++;

      // The interface: tens of metres, rounded half up on the whole part.
      long ie = std::lround(p[0] / 10), in = std::lround(p[1] / 10), oe = 0, on = 0;
      ASSERT_EQ(d.convert(&ie, &in, &oe, &on), 1) << where.str();
      long pe = 0, pn = 0;
      ASSERT_TRUE(tvx::RoundToTensOfMetres(proj[i][0], &pe));
      ASSERT_TRUE(tvx::RoundToTensOfMetres(proj[i][1], &pn));
      if (!NearRoundingBoundary(proj[i][0])) {
        EXPECT_EQ(oe, pe) << where.str();
      }
      if (!NearRoundingBoundary(proj[i][1])) {
        EXPECT_EQ(on, pn) << where.str();
      }
    }
    EXPECT_GE(withinOneMillimetre, 10) << d.from->name << " to " << d.to->name;
  }
}

}  // namespace
