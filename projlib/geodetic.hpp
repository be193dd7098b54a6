#pragma once
// The numeric functions that the projections share: angle utilities, the
// three-term meridian series and the auxiliary functions of latitude of the
// conformal and the equal-area projections. Angles are radians; e is the first
// eccentricity, e_sq its square. The functions keep no state; the ones that
// run for every projected point are inline here, the ones that run once per
// initialisation live in geodetic.cpp.

#include <bit>
#include <cmath>
#include <cstdint>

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
// Beyond this size a longitude would take the turn-by-turn subtraction more
// than a million turns (and for huge values never end, once 2 pi falls below
// the spacing of doubles). Such a value comes only from a damaged record; it is
// reduced in one step instead. Up to the limit the result is, bit for bit, that
// of the turn-by-turn subtraction, because its rounding is part of the results.
constexpr double adjust_longitude_limit = 1e6 * two_pi;

namespace adjust_longitude_detail {

constexpr int fraction_bits = 52;
constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << fraction_bits) - 1;
// two_pi = turn_units * 2^-47 with turn_units odd: the significand of two_pi
// ends in three zero bits. In the binade [2^e, 2^(e+1)) the spacing of doubles
// is u = 2^(e-52), so a turn is turn_units / 2^(e-5) spacings: a whole number
// up to e = 5, an odd number of halves at e = 6 and neither above.
constexpr std::uint64_t turn_units =
    ((std::bit_cast<std::uint64_t>(two_pi) & fraction_mask) |
     (std::uint64_t{1} << fraction_bits)) >>
    3;
static_assert(turn_units % 2 == 1 &&
              static_cast<double>(turn_units) * 0x1p-47 == two_pi);

// The turn-by-turn subtraction of a (64 <= a <= adjust_longitude_limit) down
// to below 64, in a few steps per binade instead of one per turn.
//
// Above 128 the turn is no whole or half number of spacings, so a step whose
// exact difference stays in the binade always rounds to the same whole number
// of spacings, its nearest: all those steps are taken at once on the fraction
// field, where they are exact. The step that leaves the binade is rounded into
// the finer one below and is taken as the plain subtraction it is; it can
// round up onto 2^e itself, which the next round meets as a value of the same
// binade with a zero fraction.
//
// In [64, 128) the turn is an odd number of half spacings, so every step is a
// tie and rounds to the even neighbour. From an even fraction that removes the
// even one of the two neighbouring whole numbers and the fraction stays even;
// an odd fraction removes the odd one, once: that step is taken on its own.
inline double reduce_turns_below_sixty_four(double a) {
    while (a >= 64) {
        const auto bits = std::bit_cast<std::uint64_t>(a);
        // e - 5 for a in [2^e, 2^(e+1)); 1 to 17 up to the limit.
        const int shift = static_cast<int>(bits >> fraction_bits) - 1023 - 5;
        const std::uint64_t fraction = bits & fraction_mask; // (a - 2^e) / u
        const std::uint64_t whole = turn_units >> shift;     // floor(turn / u)
        const std::uint64_t part =
            turn_units & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        std::uint64_t removed; // spacings that one step in the binade removes
        if (part == half) {
            if (fraction % 2 == 1) {
                a = a - two_pi;
                continue;
            }
            removed = whole + whole % 2;
        } else {
            removed = part > half ? whole + 1 : whole;
        }
        // A step from fraction f stays in the binade while f - turn / u > 0,
        // that is while f > whole.
        if (fraction > whole) {
            const std::uint64_t steps = (fraction - whole - 1) / removed + 1;
            a = std::bit_cast<double>(bits - steps * removed);
        }
        a = a - two_pi;
    }
    return a;
}

} // namespace adjust_longitude_detail

// x brought into -pi..pi by whole turns; +-pi itself stays. Up to
// adjust_longitude_limit the result is that of subtracting (or adding) 2 pi
// one turn at a time, each step rounded, but reached in a few steps per binade
// passed (17 of them at most) instead of one step per turn.
inline double adjust_longitude(double x) {
    if (std::fabs(x) <= pi) {
        return x;
    }
    if (!(std::fabs(x) <= adjust_longitude_limit)) {
        return std::remainder(x, two_pi); // NaN and infinity give NaN
    }
    // Rounding to nearest is symmetric, so a negative x takes the steps of its
    // magnitude, mirrored. Only an exact zero differs: (-2 pi) + 2 pi is +0.
    double a =
        adjust_longitude_detail::reduce_turns_below_sixty_four(std::fabs(x));
    // At most ten turns remain below 64; they are the plain steps themselves.
    while (a > pi) {
        a = a - two_pi;
    }
    if (a == 0) {
        return 0.0;
    }
    return x < 0 ? -a : a;
}

// Arc sine through the arc tangent, for -1 <= x <= 1; +-1 give +-pi/2.
double arc_sine(double x);

// Arc sine of x first limited to -1..1 (rounding can push a sine past 1).
double clamped_arc_sine(double x);

// Arc tangent of sqrt(1 - x^2) / x: the arc cosine for 0 < x <= 1; for
// -1 <= x < 0 the arc cosine minus pi. 0 gives pi/2. A value beyond +-1 can
// only come from rounding (the Transverse Mercator's ratio of cosines on the
// equator gives 1.0000000000000002), so it is taken as +-1.
inline double arc_cosine(double x) {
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

// The coefficients e0, e1, e2 of the meridian series for e_sq. Each is
// evaluated in nested (Horner) steps in a fixed order, since the series
// results are compared to the last bit.
double meridian_coef_a(double e_sq);
double meridian_coef_b(double e_sq);
double meridian_coef_c(double e_sq);

// Meridian distance from the equator to phi in units of the semi-major axis,
// the three-term series. The two trigonometric terms are grouped as written:
// (e0 phi - sin 2phi e1) + sin 4phi e2.
inline double meridian_distance(double e0, double e1, double e2, double phi) {
    return (e0 * phi - std::sin(2 * phi) * e1) + std::sin(4 * phi) * e2;
}

// Radius of the parallel phi in units of the semi-major axis:
// cos phi / sqrt(1 - e^2 sin^2 phi).
inline double parallel_radius_factor(double e, double sin_phi, double cos_phi) {
    const double s = e * sin_phi;
    return cos_phi / std::sqrt(1 - s * s);
}

// The equal-area function q of phi; 2 sin phi on a sphere, where the
// ellipsoid form would divide by e = 0. cos phi is not used.
inline double authalic_q(double e, double sin_phi, double /*cos_phi*/) {
    if (e < sphere_tolerance) {
        return 2 * sin_phi;
    }
    const double s = e * sin_phi;
    return (1 - e * e) *
           (sin_phi / (1 - s * s) - 0.5 * std::log((1 - s) / (1 + s)) / e);
}

// The conformal function t of phi: tan(pi/4 - phi/2) divided by
// ((1 - e sin phi) / (1 + e sin phi))^(e/2).
inline double conformal_t(double e, double phi, double sin_phi) {
    const double s = e * sin_phi;
    const double h = 0.5 * e;
    const double p = std::pow((1 - s) / (1 + s), h);
    return std::tan(0.5 * (half_pi - phi)) / p;
}

} // namespace converter
