// Equidistant Conic (code 8): a cone along two standard parallels (or one,
// when both are equal) on which every meridian is true to scale; the origin
// lies on the equator at the central meridian. Parameters: the axes a and b
// (elements 1 and 2), the standard parallels phi1 and phi2 (elements 3 and 4)
// and the central meridian lam0 (element 5), angles in degrees. x and y come
// out in the unit of the axes, with no false easting or northing. Every
// latitude gives a point; the poles are arcs.

#include "projlib/engine_state.hpp"
#include "projlib/geodetic.hpp"

#include <cmath>

namespace converter {

// Constants: a, e, e^2; e0, e1, e2; phi1, phi2; lam0; phi0 = 0; the cone
// constant n; G = m1 / n + M1 and M0 = M(phi0) (0), in units of a; rho0 =
// a (G - M0), the radius of the equator.

Outcome InitialiseEquidistantConic(EngineState &state,
                                   const ProjectionParameters &proj_params) {
    set_up_ellipsoid(state, proj_params);
    set_up_meridian_series(state, proj_params);
    if (set_up_standard_parallels(state, proj_params) != Outcome::done) {
        return Outcome::equal_opposite_parallels;
    }
    const double e = state.e;
    const double m1 =
        parallel_radius_factor(e, std::sin(state.phi1), std::cos(state.phi1));
    const double M1 =
        meridian_distance(state.e0, state.e1, state.e2, state.phi1);
    const double m2 =
        parallel_radius_factor(e, std::sin(state.phi2), std::cos(state.phi2));
    const double M2 =
        meridian_distance(state.e0, state.e1, state.e2, state.phi2);
    if (std::fabs(state.phi1 - state.phi2) < coincidence_tolerance) {
        state.n = std::sin(state.phi2); // one standard parallel
    } else {
        state.n = (m1 - m2) / (M2 - M1);
    }
    state.G = m1 / state.n + M1;
    state.M0 = meridian_distance(state.e0, state.e1, state.e2, state.phi0);
    state.rho0 = state.a * (state.G - state.M0);
    return Outcome::done;
}

Outcome ForwardEquidistantConic(const EngineState &state, double lam,
                                double phi, double &x, double &y) {
    const double M = meridian_distance(state.e0, state.e1, state.e2, phi);
    const double rho = state.a * (state.G - M); // radius of the parallel phi
    const double theta = state.n * adjust_longitude(lam - state.lam0);
    x = rho * std::sin(theta);
    y = state.rho0 - rho * std::cos(theta);
    return Outcome::done;
}

} // namespace converter
