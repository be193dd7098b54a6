// Transverse Mercator (codes 1 and 6): the cylinder touches the central
// meridian; the origin lies on the equator. Parameters: the axes a and b
// (elements 1 and 2), the central meridian lam0 (element 3, degrees) and the
// scale factor k0 along it (element 4, a plain number). x and y come out in
// the unit of the axes, with no false easting or northing. A sphere has
// closed formulas; an ellipsoid uses the power series in the longitude
// difference, truncated after the A^6 terms, which is why far from the
// central meridian the results drift from the exact projection.

#include "projlib/engine_state.hpp"
#include "projlib/geodetic.hpp"

#include <cmath>

namespace converter {

// Constants: a, e, e^2; e0, e1, e2; lam0; k0; phi0 = 0; M0 = a M(phi0) (0);
// the sphere flag and, on the ellipsoid, e'^2.

Outcome InitialiseTransverseMercator(EngineState &state,
                                     const ProjectionParameters &proj_params) {
    set_up_ellipsoid(state, proj_params);
    set_up_meridian_series(state, proj_params);
    state.lam0 = proj_params(3) * D;
    state.k0 = proj_params(4);
    state.phi0 = 0;
    state.M0 =
        state.a * meridian_distance(state.e0, state.e1, state.e2, state.phi0);
    state.sphere = true;
    if (state.e >= sphere_tolerance) {
        state.sphere = false;
        state.ep_sq = state.e_sq / (1 - state.e_sq);
    }
    return Outcome::done;
}

Outcome ForwardTransverseMercator(const EngineState &state, double lam,
                                  double phi, double &x, double &y) {
    const double dlam = adjust_longitude(
        lam - state.lam0); // longitude from the central meridian
    const double cos_phi = std::cos(phi);
    if (state.sphere) {
        const double sin_dlam = std::sin(dlam);
        const double cos_dlam = std::cos(dlam);
        // B: sine of the distance from the central meridian.
        const double B = cos_phi * sin_dlam;
        // On the equator 90 degrees from the central meridian the logarithm
        // below has no value; NaN fails the test too.
        if (!(std::fabs(std::fabs(B) - 1) > coincidence_tolerance)) {
            return Outcome::projects_into_infinity;
        }
        const double xs =
            0.5 * state.a * state.k0 * std::log((1 + B) / (1 - B));
        double c = arc_cosine(cos_phi * cos_dlam / std::sqrt(1 - B * B));
        if (phi < 0) {
            c = -c;
        }
        x = xs;
        y = state.a * state.k0 * (c - state.phi0);
        return Outcome::done;
    }
    const double sin_phi = std::sin(phi);
    const double A = cos_phi * dlam;
    const double C = state.ep_sq * (cos_phi * cos_phi);
    const double tq = std::tan(phi);
    const double T = tq * tq;
    // The prime vertical radius.
    const double N = state.a / std::sqrt(1 - state.e_sq * (sin_phi * sin_phi));
    // The quotients of the series are taken here, before the meridian
    // distance: the divider is then busy while the two sines run, not after
    // them. Only the schedule changes, not a bit of any value.
    const double A2 = A * A;
    const double A2_6 = A2 / 6;
    const double A2_20 = A2 / 20;
    const double A2_24 = A2 / 24;
    const double A2_30 = A2 / 30;
    const double M =
        state.a * meridian_distance(state.e0, state.e1, state.e2, phi);
    x = state.k0 * N * A *
        (1 + A2_6 * (1 - T + C +
                     A2_20 * (5 - 18 * T + T * T + 72 * C - 58 * state.ep_sq)));
    y = state.k0 * ((M - state.M0) +
                    N * tq * A2 *
                        (0.5 + A2_24 * (5 - T + 9 * C + 4 * (C * C) +
                                        A2_30 * (61 - 58 * T + T * T + 600 * C -
                                                 330 * state.ep_sq))));
    return Outcome::done;
}

} // namespace converter
