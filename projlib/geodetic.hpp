#pragma once
// The numeric functions that the projections share: angle utilities, the
// three-term meridian series and the auxiliary functions of latitude of the
// conformal and the equal-area projections. Angles are radians; e is the first
// eccentricity, e_sq its square. The functions keep no state; the ones that
// run for every projected point are inline here, the ones that run once per
// initialisation live in geodetic.cpp.

#include <cmath>

namespace converter {

constexpr double pi = 3.141592653589793;
constexpr double half_pi = 1.5707963267948966;
// A full turn, exactly 2 x pi (a doubling is exact in binary).
constexpr double two_pi = 2 * pi;
// Degrees to radians, the quotient itself (not pi / 180 applied as two steps).
constexpr double D = pi / 180;
// Below this eccentricity a figure counts as a sphere.
constexpr double sphere_tolerance = 1e-7;
// Two angles closer than this (radians) are equal; a latitude this close to
// +-pi/2 lies at a pole.
constexpr double coincidence_tolerance = 1e-10;
// Beyond this size a longitude would take AdjustLongitude more than a million
// turns of subtraction (and for huge values never end, once 2 pi falls below
// the spacing of doubles). Such a value comes only from a damaged record; it is
// reduced in one step instead. Below the limit the turn-by-turn subtraction is
// kept, because its rounding is part of the results.
constexpr double adjust_longitude_limit = 1e6 * two_pi;

// x brought into -pi..pi by whole turns; +-pi itself stays.
inline double AdjustLongitude(double x) {
    if (std::fabs(x) <= pi) {
        return x;
    }
    if (!(std::fabs(x) <= adjust_longitude_limit)) {
        return std::remainder(x, two_pi); // NaN and infinity give NaN
    }
    while (std::fabs(x) > pi) {
        const double sgn = x > 0 ? 1.0 : -1.0;
        x = x - sgn * two_pi;
    }
    return x;
}

// Arc sine through the arc tangent, for -1 <= x <= 1; +-1 give +-pi/2.
double ArcSine(double x);

// Arc sine of x first limited to -1..1 (rounding can push a sine past 1).
double ClampedArcSine(double x);

// Arc tangent of sqrt(1 - x^2) / x: the arc cosine for 0 < x <= 1; for
// -1 <= x < 0 the arc cosine minus pi. 0 gives pi/2. A value beyond +-1 can
// only come from rounding (the Transverse Mercator's ratio of cosines on the
// equator gives 1.0000000000000002), so it is taken as +-1.
inline double ArcCosine(double x) {
    if (x == 0) {
        return half_pi;
    }
    if (x > 1) {
        x = 1;
    } else if (x < -1) {
        x = -1;
    }
    return std::atan(std::sqrt(1 - x * x) / x);
}

// The larger of a and b; a when they are equal.
double MaxOf(double a, double b);

// The coefficients e0, e1, e2 of the meridian series for e_sq. Each is
// evaluated in nested (Horner) steps in a fixed order, since the series
// results are compared to the last bit.
double MeridianCoefA(double e_sq);
double MeridianCoefB(double e_sq);
double MeridianCoefC(double e_sq);

// Meridian distance from the equator to phi in units of the semi-major axis,
// the three-term series. The two trigonometric terms are grouped as written:
// (e0 phi - sin 2phi e1) + sin 4phi e2.
inline double MeridianDistance(double e0, double e1, double e2, double phi) {
    return (e0 * phi - std::sin(2 * phi) * e1) + std::sin(4 * phi) * e2;
}

// Radius of the parallel phi in units of the semi-major axis:
// cos phi / sqrt(1 - e^2 sin^2 phi).
inline double ParallelRadiusFactor(double e, double sin_phi, double cos_phi) {
    const double s = e * sin_phi;
    return cos_phi / std::sqrt(1 - s * s);
}

// The equal-area function q of phi; 2 sin phi on a sphere, where the
// ellipsoid form would divide by e = 0. cos phi is not used.
inline double AuthalicQ(double e, double sin_phi, double /*cos_phi*/) {
    if (e < sphere_tolerance) {
        return 2 * sin_phi;
    }
    const double s = e * sin_phi;
    return (1 - e * e) *
           (sin_phi / (1 - s * s) - 0.5 * std::log((1 - s) / (1 + s)) / e);
}

// The conformal function t of phi: tan(pi/4 - phi/2) divided by
// ((1 - e sin phi) / (1 + e sin phi))^(e/2).
inline double ConformalT(double e, double phi, double sin_phi) {
    const double s = e * sin_phi;
    const double h = 0.5 * e;
    const double p = std::pow((1 - s) / (1 + s), h);
    return std::tan(0.5 * (half_pi - phi)) / p;
}

} // namespace converter
