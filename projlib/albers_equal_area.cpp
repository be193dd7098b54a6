// Albers Equal-Area Conic (code 2): a cone cutting the figure along two
// standard parallels (or touching it along one, when both are equal), areas
// true everywhere; the origin lies on the equator at the central meridian, so
// a northern cone gives its mapped area large positive y. Parameters: the axes
// a and b (elements 1 and 2), the standard parallels phi1 and phi2 (elements 3
// and 4) and the central meridian lam0 (element 5), angles in degrees. x and y
// come out in the unit of the axes, with no false easting or northing. The
// sphere needs no formulas of its own: authalic_q takes its spherical form for
// e below the sphere tolerance.

#include "projlib/engine_state.hpp"
#include "projlib/geodetic.hpp"

#include <cmath>

namespace converter {

// Constants: a, e, e^2; phi1, phi2; lam0; phi0 = 0; the cone constant n;
// C = m1^2 + n q1; rho0, the radius of the equator, the parallel of the origin.

Outcome InitialiseAlbersEqualArea(EngineState &state,
                                  const ProjectionParameters &proj_params) {
    set_up_ellipsoid(state, proj_params);
    if (set_up_standard_parallels(state, proj_params) != Outcome::done) {
        return Outcome::equal_opposite_parallels;
    }
    const double e = state.e;
    const double m1 =
        parallel_radius_factor(e, std::sin(state.phi1), std::cos(state.phi1));
    const double q1 = authalic_q(e, std::sin(state.phi1), std::cos(state.phi1));
    const double m2 =
        parallel_radius_factor(e, std::sin(state.phi2), std::cos(state.phi2));
    const double q2 = authalic_q(e, std::sin(state.phi2), std::cos(state.phi2));
    const double q0 = authalic_q(e, std::sin(state.phi0), std::cos(state.phi0));
    if (std::fabs(state.phi1 - state.phi2) >= coincidence_tolerance) {
        state.n = (m1 * m1 - m2 * m2) / (q2 - q1);
    } else {
        state.n = std::sin(state.phi1); // one standard parallel
    }
    state.C = m1 * m1 + state.n * q1;
    state.rho0 = state.a * std::sqrt(state.C - state.n * q0) / state.n;
    return Outcome::done;
}

Outcome ForwardAlbersEqualArea(const EngineState &state, double lam, double phi,
                               double &x, double &y) {
    const double q = authalic_q(state.e, std::sin(phi), std::cos(phi));
    const double radicand = state.C - state.n * q;
    // Negative only through rounding, next to a standard parallel at a pole.
    if (!(radicand >= 0)) {
        return Outcome::cannot_be_projected;
    }
    const double rho =
        state.a * std::sqrt(radicand) / state.n; // radius of the parallel phi
    const double theta = state.n * adjust_longitude(lam - state.lam0);
    x = rho * std::sin(theta);
    y = state.rho0 - rho * std::cos(theta);
    return Outcome::done;
}

} // namespace converter
