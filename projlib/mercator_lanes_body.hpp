// The body of the filtered Mercator kernels, in GCC's generic vectors of
// MERCATOR_LANES doubles; included only by a kernel's own source, which
// defines MERCATOR_LANES, MERCATOR_LANES_TARGET (its target attribute) and
// MERCATOR_LANES_SPACE (a namespace of its own) first. No #pragma once: each
// kernel compiles it for its own width and extensions.
//
// The exact path, for the doubles lam = lon * D and phi = lat * D:
//     x = a * m1 * adjust_longitude(lam - lam0)
//     w = 0.5 * (half_pi - phi), t = tan(w) / pow((1 - s) / (1 + s), e / 2)
//     with s = e * sin(phi), y = -a * log(t) * m1.
// The lanes take x with the same operations (so the same bits), and y from
//     L = ln(sin w / cos w) + e * atanh(e sin phi),
// the same function of the same doubles w and phi: ln t is
// ln tan w - (e/2) ln((1 - s)/(1 + s)), and ln((1 - s)/(1 + s)) = -2 atanh s.
//
// The bound, with u = 2^-53 (every operation rounds to nearest, no
// contraction: the body is plain vector arithmetic, compiled with
// -ffp-contract=off), for L* the true value of L at the doubles w and phi:
//
// The exact path's error. glibc's libm is taken at E = 4 ulp per call (sin,
// tan, pow, log; an ulp is at most 2u times the value): libm_ulps, an upper
// figure meant to lie above the maximum errors that glibc's manual lists for
// these double functions on x86_64 (docs/filtered-projection.md says why it
// is not read from the manual here). The constants below follow from it. With
// e <= 0.1 (mercator_lanes_apply): s has relative error (2E + 1)u, so an
// absolute error of at most 0.9u; 1 - s and 1 + s at most (0.9u + 1.1u)/0.9
// = 2.23u relative each, their quotient r 5.45u; pow(r, e/2) adds
// (e/2) 5.45u + 2Eu <= 8.28u; t = tan w / pow: 2Eu + 8.28u + u = 17.3u. The
// logarithm of t then lies within 17.3u (absolute) of L* plus its own 2Eu|L|,
// and the two products of y add 2u relative: |y_exact - Y*| <= |a m1| (18u +
// 11u|L|), Y* = -a m1 L*.
//
// The lanes' error. Their Horner steps and sums are fused (FMA): a fused
// a * b + c rounds once where the analysis below lets it round twice, so
// every figure holds for them too. sin_poly is the Taylor series of sin to
// x^21 for |x| <= pi/2: the truncation is below (pi/2)^23 / 23! = 1.3e-18
// (0.011u), and Horner's rule in floating point (9 steps: at most
// gamma_18), the coefficients' own rounding (u), the rounding of x^2 (at
// most 10u through the 10th power) and the two products give at most 31u
// times the sum of the terms' magnitudes, sinh x - x <= 0.7306 sin x, plus u
// for the last sum: below 24u relative, taken as
// 32u. cos w is sin v with v = (half_pi - w) + (pi/2 - half_pi), within 2u
// of pi/2 - w relative (v >= 5e-11 outside the poles' tolerance, where the
// 2^-108 left of pi/2 is negligible), and sin's relative sensitivity to its
// argument is x cot x <= 1: 34u. Their quotient q: 67u. ln_poly takes q =
// 2^k m with m in [sqrt 1/2, sqrt 2) (exact), z = (m - 1)/(m + 1) (m - 1 is
// exact, two roundings), ln m = 2 atanh z by its series to z^23 (|z| <=
// 0.1716: truncation below 2e-20 relative; the series' 10 steps, x^2 and
// the products 34u of its tail, at most 0.0102 of z) and k ln 2 in two parts (k
// times the upper part is exact): at most u|ln q| + 4.41u |ln m| <= u|ln q| +
// 1.53u. e * atanh(e sin phi) (the series to s^17 for |s| <= 0.1,
// truncation below 1e-19 relative) is at most 0.0101 and carries 38u of it:
// 0.39u. The last sum adds u|L|, y = -(a m1) L two products: |y_lanes - Y*|
// <= |a m1| (69.1u + 2u|L|) + 2u|Y|.
//
// Together |y_lanes - y_exact| <= |a m1| 87.1u + 15u |y| (|y| within the
// absolute term of |a m1 L|), taken as 88u |a m1| + 15.5u |y_lanes|, times
// the bound factor (2). The doubling also covers the rounding of y -+ bound
// themselves (2u |y| at most against 15.5u |y| to spare), so the computed
// ends enclose the exact path's y.
//
// Branches: a lane goes on only when |(|phi| - half_pi)| > the poles'
// tolerance (the exact comparison, on the input) and |phi| < half_pi, so w
// lies in (0, pi/2): there tan w and the power are positive whatever their
// last bits, so t > 0 holds on the whole interval; any other phi, or NaN, is
// the exact path's.

#include "projlib/geodetic.hpp"
#include "projlib/mercator.hpp"
#include "projlib/transverse_mercator.hpp"

#include <cfloat>
#include <cstdint>
#include <cstring>

namespace converter::MERCATOR_LANES_SPACE {

using vd = double __attribute__((vector_size(MERCATOR_LANES * 8)));
using vl = std::int64_t __attribute__((vector_size(MERCATOR_LANES * 8)));
using vf = float __attribute__((vector_size(MERCATOR_LANES * 4)));
using vi = std::int32_t __attribute__((vector_size(MERCATOR_LANES * 4)));

#define MERCATOR_LANES_INLINE                                                  \
    MERCATOR_LANES_TARGET __attribute__((always_inline)) inline

constexpr double u = 0x1p-53;
// The libm's maximum error per call, in ulps, that the bound's constants
// (88u, 15.5u) were derived with.
[[maybe_unused]] constexpr int libm_ulps = 4;
constexpr double half_pi_rest = 6.123233995736766e-17;   // pi/2 - half_pi
constexpr double ln2_upper = 6.93147180369123816490e-01; // 21 zero bits
constexpr double ln2_lower = 1.90821492927058770002e-10;
constexpr double sqrt_two = 1.4142135623730951;

MERCATOR_LANES_INLINE vd splat(double value) { return vd{} + value; }

MERCATOR_LANES_INLINE vd abs_of(vd v) {
    return (vd)((vl)v & (vl{} + 0x7fffffffffffffff));
}

MERCATOR_LANES_INLINE vd choose(vl mask, vd yes, vd no) {
    return mask ? yes : no;
}

MERCATOR_LANES_INLINE vd fma_of(vd a, vd b, vd c) {
    return MERCATOR_LANES_FMA(a, b, c);
}

// sin x for |x| <= pi/2, the Taylor series to x^21 (see above).
MERCATOR_LANES_INLINE vd sin_poly(vd x) {
    const vd x2 = x * x;
    vd p = splat(1.9572941063391263e-20);
    p = fma_of(p, x2, splat(-8.22063524662433e-18));
    p = fma_of(p, x2, splat(2.8114572543455206e-15));
    p = fma_of(p, x2, splat(-7.647163731819816e-13));
    p = fma_of(p, x2, splat(1.6059043836821613e-10));
    p = fma_of(p, x2, splat(-2.505210838544172e-08));
    p = fma_of(p, x2, splat(2.7557319223985893e-06));
    p = fma_of(p, x2, splat(-0.0001984126984126984));
    p = fma_of(p, x2, splat(0.008333333333333333));
    p = fma_of(p, x2, splat(-0.16666666666666666));
    return fma_of(x * x2, p, x);
}

// atanh z for |z| <= 0.1716, its series to z^23 (see above).
MERCATOR_LANES_INLINE vd atanh_poly(vd z) {
    const vd z2 = z * z;
    vd p = splat(1.0 / 23);
    p = fma_of(p, z2, splat(1.0 / 21));
    p = fma_of(p, z2, splat(1.0 / 19));
    p = fma_of(p, z2, splat(1.0 / 17));
    p = fma_of(p, z2, splat(1.0 / 15));
    p = fma_of(p, z2, splat(1.0 / 13));
    p = fma_of(p, z2, splat(1.0 / 11));
    p = fma_of(p, z2, splat(1.0 / 9));
    p = fma_of(p, z2, splat(1.0 / 7));
    p = fma_of(p, z2, splat(1.0 / 5));
    p = fma_of(p, z2, splat(1.0 / 3));
    return fma_of(z * z2, p, z);
}

// atanh s for |s| <= 0.1, its series to s^17 (see above).
MERCATOR_LANES_INLINE vd small_atanh_poly(vd s) {
    const vd s2 = s * s;
    vd p = splat(1.0 / 17);
    p = fma_of(p, s2, splat(1.0 / 15));
    p = fma_of(p, s2, splat(1.0 / 13));
    p = fma_of(p, s2, splat(1.0 / 11));
    p = fma_of(p, s2, splat(1.0 / 9));
    p = fma_of(p, s2, splat(1.0 / 7));
    p = fma_of(p, s2, splat(1.0 / 5));
    p = fma_of(p, s2, splat(1.0 / 3));
    return fma_of(s * s2, p, s);
}

// ln q for a positive normal q.
MERCATOR_LANES_INLINE vd ln_poly(vd q) {
    const vl bits = (vl)q;
    const vl exponent = (bits >> 52) & 0x7ff;
    vd m = (vd)((bits & 0x000fffffffffffff) | 0x3ff0000000000000);
    const vl above = m > sqrt_two;
    m = choose(above, m * 0.5, m);
    // The exponent field as a double, exactly, without a 64-bit conversion.
    const vd field = (vd)(exponent | 0x4330000000000000) - 0x1p52;
    const vd k = (field - 1023.0) + choose(above, splat(1.0), splat(0.0));
    const vd z = (m - 1.0) / (m + 1.0);
    const vd ln_m = 2.0 * atanh_poly(z);
    return fma_of(k, splat(ln2_upper), fma_of(k, splat(ln2_lower), ln_m));
}

MERCATOR_LANES_INLINE vl lanes_of(vi mask) {
    return __builtin_convertvector(mask, vl);
}

// adjust_longitude's steps: |d| <= pi stays; pi < |d| with one turn off |d|
// at or below pi (exact: Sterbenz) takes it, the sign restored and zero as
// +0; anything else (more turns, NaN, infinities) is the exact path's.
MERCATOR_LANES_INLINE vl adjusted_longitude(vd d, vd &adjusted) {
    const vd d_size = abs_of(d);
    const vl within = d_size <= pi;
    const vd turned = d_size - two_pi;
    const vl one_turn = (d_size > pi) & (turned <= pi);
    const vd signed_turn =
        choose(turned == 0.0, splat(0.0), choose(d < 0.0, -turned, turned));
    adjusted = choose(within, d, signed_turn);
    return within | one_turn;
}

// MERCATOR_LANES points from lon and lat into x and y; the lanes accepted.
MERCATOR_LANES_INLINE vl step(const Mercator &k, vd lon, vd lat, vd &x, vd &y,
                              double scale, double bound_factor) {
    // The exact path's own operations for lam, phi and x.
    const vd lam = lon * (D);
    const vd phi = lat * (D);
    vd adjusted;
    const vl longitude_ok = adjusted_longitude(lam - k.lam0, adjusted);
    const double a_m1 = k.figure.a * k.m1;
    x = a_m1 * adjusted;

    const vd phi_size = abs_of(phi);
    const vl off_poles = (abs_of(phi_size - half_pi) > coincidence_tolerance) &
                         (phi_size < half_pi);
    const vd w = 0.5 * (half_pi - phi);
    const vd v = (half_pi - w) + half_pi_rest;
    const vd q = sin_poly(w) / sin_poly(v);
    const vd s = k.figure.e * sin_poly(phi);
    const vd l = fma_of(splat(k.figure.e), small_atanh_poly(s), ln_poly(q));
    y = -a_m1 * l;

    const double size_a_m1 = a_m1 < 0 ? -a_m1 : a_m1;
    const vd bound =
        bound_factor * (88 * u * size_a_m1 + (15.5 * u) * abs_of(y));
    const vd low = (y - bound) * scale;
    const vd high = (y + bound) * scale;
    const vl y_fits = (abs_of(low) < FLT_MAX) & (abs_of(high) < FLT_MAX);
    // One single at both ends, bit for bit (-0 and +0 differ).
    const vl one_single = lanes_of((vi) __builtin_convertvector(low, vf) ==
                                   (vi) __builtin_convertvector(high, vf));
    const vl x_fits = abs_of(x * scale) <= FLT_MAX;
    return longitude_ok & off_poles & y_fits & one_single & x_fits;
}

// The ellipsoidal Transverse Mercator (transverse_mercator.cpp,
// forward_ellipsoid) has no closed bound: its series cancel where T = tan^2
// phi is large. The lanes carry instead, beside each value v of the exact
// path's formula, a bound d on |v - v_exact|, taken through each operation
// in the exact path's own order:
//  - an operation of two values that the lanes and the exact path hold
//    alike (d = 0 for both) gives the same bits: d = 0; so does a product
//    with a factor 0 on both paths when the other factor's sign is the same
//    on both (|v| > d);
//  - otherwise the difference of the unrounded results (d_a + d_b for a sum;
//    |a| d_b + |b| d_a + d_a d_b for a product; (d_a + |a/b| d_b) /
//    (|b| - d_b) for a quotient, with |b| > 2 d_b or the lane is the exact
//    path's; d_a / sqrt(a) for a root), times (1 + 2^-50), plus both paths'
//    roundings, 2u (1 + 2^-49) |r| + 2^-1073 (an underflow's absolute
//    error);
//  - sin, cos and tan of phi (|phi| <= 1.53, else the exact path's) are the
//    lanes' series (32u, 34u, and their quotient 67u, relative to the true
//    value, as for Mercator) against libm's E = 4 ulp: (e_lanes + 8u) |v|
//    (1 + 2^-40); sin 2 phi = 2 sin phi cos phi and sin 4 phi = 2 sin 2 phi
//    cos 2 phi, cos 2 phi = (cos phi - sin phi)(cos phi + sin phi), are
//    carried the same way against the true values (2 phi and 4 phi are exact
//    doubles), plus libm's 8u |v|.
// Each bound's own rounding is a few u of it over some fifty operations,
// which the final factor (2) covers. A lane is taken only when x and y both
// give one single over [v - 2d, v + 2d] in metres, strictly within FLT_MAX.

struct Tracked {
    vd v; // the lanes' value
    vd d; // at most |v - the exact path's value|
};

constexpr double grow = 1 + 0x1p-50;
constexpr double rounding = 0x1p-52 * (1 + 0x1p-49);
constexpr double underflow = 0x1p-1073;

MERCATOR_LANES_INLINE Tracked exact_value(vd v) { return {v, vd{}}; }

// Whether v's interval, times the bound factor, gives one single in metres
// (bit for bit) strictly within FLT_MAX.
MERCATOR_LANES_INLINE vl one_single(Tracked t, double scale,
                                    double bound_factor) {
    const vd low = (t.v - bound_factor * t.d) * scale;
    const vd high = (t.v + bound_factor * t.d) * scale;
    const vl fits = (abs_of(low) < FLT_MAX) & (abs_of(high) < FLT_MAX);
    return fits & lanes_of((vi) __builtin_convertvector(low, vf) ==
                           (vi) __builtin_convertvector(high, vf));
}

MERCATOR_LANES_INLINE vd rounded_bound(vd difference, vd r, vd source) {
    const vd d = difference * grow + (rounding * abs_of(r) + underflow);
    // NaN (a refused quotient's inf times 0) stays NaN and refuses the lane.
    return choose(source != 0.0, d, splat(0.0));
}

MERCATOR_LANES_INLINE Tracked operator+(Tracked a, Tracked b) {
    const vd r = a.v + b.v;
    return {r, rounded_bound(a.d + b.d, r, a.d + b.d)};
}
MERCATOR_LANES_INLINE Tracked operator-(Tracked a, Tracked b) {
    const vd r = a.v - b.v;
    return {r, rounded_bound(a.d + b.d, r, a.d + b.d)};
}
MERCATOR_LANES_INLINE Tracked operator*(Tracked a, Tracked b) {
    const vd r = a.v * b.v;
    const vd difference = abs_of(a.v) * b.d + abs_of(b.v) * a.d + a.d * b.d;
    // A factor that is 0 on both paths and one whose sign both share give
    // the same signed zero (on the central meridian A is such a product).
    const vl zero = ((a.v == 0.0) & (a.d == 0.0) & (abs_of(b.v) > b.d)) |
                    ((b.v == 0.0) & (b.d == 0.0) & (abs_of(a.v) > a.d));
    return {r,
            choose(zero, splat(0.0), rounded_bound(difference, r, a.d + b.d))};
}
MERCATOR_LANES_INLINE Tracked operator/(Tracked a, Tracked b) {
    const vd r = a.v / b.v;
    const vd room = abs_of(b.v) - b.d;
    const vd difference = (a.d + abs_of(r) * grow * b.d) / room;
    const vd d = rounded_bound(difference, r, a.d + b.d);
    // A divisor that may be near 0 on the exact path: the lane is refused.
    const vd inf = splat(__builtin_inf());
    return {r, choose(abs_of(b.v) > 2.0 * b.d, d, inf)};
}
MERCATOR_LANES_INLINE Tracked root_of(Tracked a) {
    const vd r = MERCATOR_LANES_SQRT(a.v);
    const vd d = rounded_bound(a.d / r * grow, r, a.d);
    const vd inf = splat(__builtin_inf());
    return {r, choose(a.v > 2.0 * a.d, d, inf)};
}
MERCATOR_LANES_INLINE Tracked operator+(Tracked a, double b) {
    return a + exact_value(splat(b));
}
MERCATOR_LANES_INLINE Tracked operator+(double a, Tracked b) {
    return exact_value(splat(a)) + b;
}
MERCATOR_LANES_INLINE Tracked operator-(double a, Tracked b) {
    return exact_value(splat(a)) - b;
}
MERCATOR_LANES_INLINE Tracked operator-(Tracked a, double b) {
    return a - exact_value(splat(b));
}
MERCATOR_LANES_INLINE Tracked operator*(double a, Tracked b) {
    return exact_value(splat(a)) * b;
}
MERCATOR_LANES_INLINE Tracked operator*(Tracked a, double b) {
    return a * exact_value(splat(b));
}
MERCATOR_LANES_INLINE Tracked operator/(Tracked a, double b) {
    return a / exact_value(splat(b));
}

// A value of the lanes' series within `lanes_error` (relative) of the true
// value, against libm's 4 ulp on the exact path.
MERCATOR_LANES_INLINE Tracked against_libm(vd v, double lanes_error) {
    return {v, (lanes_error + 8 * u) * (1 + 0x1p-40) * abs_of(v)};
}
// The same for a value already carried against the true value.
MERCATOR_LANES_INLINE Tracked against_libm(Tracked t) {
    return {t.v, t.d + 8 * u * (1 + 0x1p-40) * (abs_of(t.v) + t.d)};
}

MERCATOR_LANES_INLINE vl step_tm(const TransverseMercator &k, vd lon, vd lat,
                                 vd &x_out, vd &y_out, double scale,
                                 double bound_factor) {
    const vd lam = lon * D;
    const vd phi = lat * D;
    vd dlam_v;
    const vl longitude_ok = adjusted_longitude(lam - k.lam0, dlam_v);
    const vd phi_size = abs_of(phi);
    const vl in_range = phi_size <= 1.53;

    // The lanes' sine and cosine of phi, against the true values.
    const vd sin_v = sin_poly(phi);
    const vd cos_v = sin_poly((half_pi - phi_size) + half_pi_rest);
    const Tracked sin_true{sin_v, 32 * u * (1 + 0x1p-40) * abs_of(sin_v)};
    const Tracked cos_true{cos_v, 34 * u * (1 + 0x1p-40) * abs_of(cos_v)};
    const Tracked sin_2_true = 2.0 * (sin_true * cos_true);
    const Tracked cos_2_true = (cos_true - sin_true) * (cos_true + sin_true);
    const Tracked sin_4_true = 2.0 * (sin_2_true * cos_2_true);

    const double a = k.figure.a;
    const double ep_sq = k.ep_sq;
    const Tracked dlam = exact_value(dlam_v);
    const Tracked cos_phi = against_libm(cos_v, 34 * u);
    const Tracked sin_phi = against_libm(sin_v, 32 * u);
    const Tracked A = cos_phi * dlam;
    const Tracked C = ep_sq * (cos_phi * cos_phi);
    const Tracked tq = against_libm(sin_v / cos_v, 67 * u);
    const Tracked T = tq * tq;
    const Tracked N = exact_value(splat(a)) /
                      root_of(1.0 - k.figure.e_sq * (sin_phi * sin_phi));
    const Tracked A2 = A * A;
    const Tracked A2_6 = A2 / 6;
    const Tracked A2_20 = A2 / 20;
    const Tracked A2_24 = A2 / 24;
    const Tracked A2_30 = A2 / 30;
    const Tracked phi_t = exact_value(phi);
    const Tracked distance =
        (k.series.e0 * phi_t - against_libm(sin_2_true) * k.series.e1) +
        against_libm(sin_4_true) * k.series.e2;
    const Tracked M = a * distance;
    const Tracked x =
        k.k0 * N * A *
        (1.0 +
         A2_6 * (1.0 - T + C +
                 A2_20 * (5.0 - 18.0 * T + T * T + 72.0 * C - 58 * ep_sq)));
    const Tracked y =
        k.k0 *
        ((M - k.M0) + N * tq * A2 *
                          (0.5 + A2_24 * (5.0 - T + 9.0 * C + 4.0 * (C * C) +
                                          A2_30 * (61.0 - 58.0 * T + T * T +
                                                   600.0 * C - 330 * ep_sq))));
    x_out = x.v;
    y_out = y.v;
    return longitude_ok & in_range & one_single(x, scale, bound_factor) &
           one_single(y, scale, bound_factor);
}

// The points of a batch, `step` a vector of lanes at a time (two a round
// where `two_a_round`: their chains of dependent operations interleave), the
// last few in lanes of their own with the unused ones at 0, 0.
template <class Figure, auto step, bool two_a_round>
MERCATOR_LANES_INLINE void
project_points(const Figure &k, std::size_t n, const double *lon,
               const double *lat, double *x, double *y, std::uint8_t *accepted,
               double scale, double bound_factor) {
    constexpr std::size_t lanes = MERCATOR_LANES;
    std::size_t j = 0;
    for (; two_a_round && j + 2 * lanes <= n; j += 2 * lanes) {
        vd lon_v[2];
        vd lat_v[2];
        std::memcpy(lon_v, lon + j, sizeof lon_v);
        std::memcpy(lat_v, lat + j, sizeof lat_v);
        vd x_v[2];
        vd y_v[2];
        const vl ok0 =
            step(k, lon_v[0], lat_v[0], x_v[0], y_v[0], scale, bound_factor);
        const vl ok1 =
            step(k, lon_v[1], lat_v[1], x_v[1], y_v[1], scale, bound_factor);
        std::memcpy(x + j, x_v, sizeof x_v);
        std::memcpy(y + j, y_v, sizeof y_v);
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            accepted[j + lane] = ok0[lane] != 0 ? 1 : 0;
            accepted[j + lanes + lane] = ok1[lane] != 0 ? 1 : 0;
        }
    }
    for (; j + lanes <= n; j += lanes) {
        vd lon_v;
        vd lat_v;
        std::memcpy(&lon_v, lon + j, sizeof lon_v);
        std::memcpy(&lat_v, lat + j, sizeof lat_v);
        vd x_v;
        vd y_v;
        const vl ok = step(k, lon_v, lat_v, x_v, y_v, scale, bound_factor);
        std::memcpy(x + j, &x_v, sizeof x_v);
        std::memcpy(y + j, &y_v, sizeof y_v);
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            accepted[j + lane] = ok[lane] != 0 ? 1 : 0;
        }
    }
    if (j < n) {
        vd lon_v{};
        vd lat_v{};
        for (std::size_t lane = 0; j + lane < n; ++lane) {
            lon_v[lane] = lon[j + lane];
            lat_v[lane] = lat[j + lane];
        }
        vd x_v;
        vd y_v;
        const vl ok = step(k, lon_v, lat_v, x_v, y_v, scale, bound_factor);
        for (std::size_t lane = 0; j + lane < n; ++lane) {
            x[j + lane] = x_v[lane];
            y[j + lane] = y_v[lane];
            accepted[j + lane] = ok[lane] != 0 ? 1 : 0;
        }
    }
}

MERCATOR_LANES_TARGET void project(const Mercator &k, std::size_t n,
                                   const double *lon, const double *lat,
                                   double *x, double *y, std::uint8_t *accepted,
                                   double scale, double bound_factor) {
    project_points<Mercator, step, true>(k, n, lon, lat, x, y, accepted, scale,
                                         bound_factor);
}

MERCATOR_LANES_TARGET void project_tm(const TransverseMercator &k,
                                      std::size_t n, const double *lon,
                                      const double *lat, double *x, double *y,
                                      std::uint8_t *accepted, double scale,
                                      double bound_factor) {
    // Two steps a round only where the registers hold both (AVX-512's 32).
    project_points<TransverseMercator, step_tm, MERCATOR_LANES == 8>(
        k, n, lon, lat, x, y, accepted, scale, bound_factor);
}

#undef MERCATOR_LANES_INLINE

} // namespace converter::MERCATOR_LANES_SPACE
