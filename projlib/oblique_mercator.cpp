// Oblique Mercator (code 7), the two-point form: the ellipsoid is first mapped
// conformally onto a sphere-like surface (exponent B, radius A), and an oblique
// cylinder touches that surface along the centre line through two given
// points. u runs along the centre line and v across it, both from the origin
// where the centre line crosses the equator of that surface at longitude lam0;
// x and y are u and v turned by the azimuth alpha of the centre line.
// Parameters: the axes a and b (elements 1 and 2), the scale factor k0 at the
// centre (element 3, a plain number), the latitude of the centre phi0
// (element 4) and the two points phi1, lam1 and phi2, lam2 (elements 6 to 9),
// angles in degrees; element 5 is not read. x and y come out in the unit of
// the axes, with no false easting or northing.

#include "projlib/engine_state.hpp"
#include "projlib/geodetic.hpp"

#include <cmath>

namespace converter {

// Below this size the cosine of B dlam counts as 0: the point lies a quarter
// turn from the origin on the sphere-like surface, where the arc tangent form
// of u divides by it.
constexpr double quarter_turn_tolerance = 1e-7;

namespace {

double sgn(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

} // namespace

// Constants: a, e, e^2; B; A (axis units); E = t0^B Fc; lam0; sin and cos of
// gamma, the angle of the centre line with the meridian at the origin, and of
// alpha, the azimuth of the centre line at the centre.

Outcome InitialiseObliqueMercator(EngineState &state,
                                  const ProjectionParameters &proj_params) {
    set_up_ellipsoid(state, proj_params);
    const double k0 = proj_params(3);
    const double phi0 = proj_params(4) * D; // latitude of the centre
    const double phi1 = proj_params(6) * D;
    const double lam1 = proj_params(7) * D;
    const double phi2 = proj_params(8) * D;
    double lam2 = proj_params(9) * D;
    // Two points of one latitude give no centre line (P below would be 0); a
    // first point or a centre at a pole has no direction (cos phi0 divides).
    // The second point may lie at a pole.
    if (!(std::fabs(phi1 - phi2) > coincidence_tolerance) ||
        !(std::fabs(std::fabs(phi1) - half_pi) > coincidence_tolerance) ||
        !(std::fabs(std::fabs(phi0) - half_pi) > coincidence_tolerance)) {
        return Outcome::improper_parameter;
    }
    const double e = state.e;
    const double e_sq = state.e_sq;

    // The centre.
    const double s0 = std::sin(phi0);
    const double c0 = std::cos(phi0);
    const double q = 1 - e_sq * s0 * s0;
    const double r = std::sqrt(1 - e_sq);
    const double B = std::sqrt(e_sq * std::pow(c0, 4) / (1 - e_sq) + 1);
    const double A = state.a * B * k0 * r / q;
    const double t0 = conformal_t(e, phi0, s0);
    const double Dc = (B / (std::sqrt(q) * c0)) * r;
    const double Fc = Dc + sgn(phi0) * std::sqrt(MaxOf(Dc * Dc - 1, 0));
    const double E = std::pow(t0, B) * Fc;

    // The two points.
    const double t1 = conformal_t(e, phi1, std::sin(phi1));
    const double t2 = conformal_t(e, phi2, std::sin(phi2));
    const double H = std::pow(t1, B);
    const double L = std::pow(t2, B);
    const double Fp = E / H; // F'
    const double G = (Fp - 1 / Fp) * 0.5;
    // F' = 1 puts the first point on the origin's own parallel of the
    // sphere-like surface, where gamma below is undefined.
    if (!(G != 0)) {
        return Outcome::improper_parameter;
    }
    const double J = (E * E - L * H) / (E * E + L * H);
    const double P = (L - H) / (L + H);

    // The longitude of the origin; points that straddle the 180-degree
    // meridian are brought together first.
    double dlam = lam1 - lam2;
    if (dlam < -pi) {
        lam2 = lam2 - two_pi;
    }
    if (dlam > pi) {
        lam2 = lam2 + two_pi;
    }
    dlam = lam1 - lam2;
    const double lam0 =
        (lam1 + lam2) * 0.5 - std::atan(std::tan(0.5 * B * dlam) * J / P) / B;

    // The centre line's angles.
    const double dlam1 = adjust_longitude(lam1 - lam0);
    const double gamma = std::atan(std::sin(B * dlam1) / G);
    const double alpha = clamped_arc_sine(Dc * std::sin(gamma));

    state.B = B;
    state.A = A;
    state.E = E;
    state.lam0 = lam0;
    state.sin_gamma = std::sin(gamma);
    state.cos_gamma = std::cos(gamma);
    state.sin_alpha = std::sin(alpha);
    state.cos_alpha = std::cos(alpha);
    return Outcome::done;
}

Outcome ForwardObliqueMercator(const EngineState &state, double lam, double phi,
                               double &x, double &y) {
    const double A = state.A;
    const double B = state.B;
    const double s = std::sin(phi);
    const double dlam = adjust_longitude(lam - state.lam0);
    const double V = std::sin(B * dlam);
    // U: sine of the distance from the centre line on the sphere-like surface.
    double U;
    double u; // distance along the centre line from the origin
    if (!(std::fabs(std::fabs(phi) - half_pi) > coincidence_tolerance)) {
        U = sgn(phi) * state.sin_gamma; // the poles, whatever the longitude
        u = A * phi / B;
    } else {
        const double t = conformal_t(state.e, phi, s);
        const double Q = state.E / std::pow(t, B);
        const double S = (Q - 1 / Q) * 0.5;
        const double T = (1 / Q + Q) * 0.5;
        U = (S * state.sin_gamma - V * state.cos_gamma) / T;
        const double c = std::cos(B * dlam);
        if (std::fabs(c) >= quarter_turn_tolerance) {
            u = std::atan((S * state.cos_gamma + V * state.sin_gamma) / c) * A /
                B;
            if (c < 0) {
                u = pi * A / B + u;
            }
        } else {
            u = A * B * dlam;
        }
    }
    // U = +-1: the poles of the oblique cylinder.
    if (!(std::fabs(std::fabs(U) - 1) > coincidence_tolerance)) {
        return Outcome::projects_into_infinity;
    }
    const double ratio = (1 - U) / (1 + U);
    if (!(ratio > 0)) {
        return Outcome::cannot_be_projected; // |U| beyond 1: no logarithm
    }
    const double v =
        std::log(ratio) * 0.5 * A / B; // distance across the centre line
    x = v * state.cos_alpha + u * state.sin_alpha;
    y = u * state.cos_alpha - v * state.sin_alpha;
    return Outcome::done;
}

} // namespace converter
