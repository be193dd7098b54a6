// Polyconic (code 5): every parallel is the arc of its own cone, drawn true
// to scale, and the central meridian is true to scale; the origin lies on the
// equator at the central meridian. Parameters: the axes a and b (elements 1
// and 2) and the central meridian lam0 (element 3, degrees). x and y come out
// in the unit of the axes, with no false easting or northing. Every latitude
// and longitude gives a point, the poles included.

#include "projlib/engine_state.hpp"
#include "projlib/geodetic.hpp"

#include <cmath>

namespace converter {

// Below this latitude (radians) a point counts as lying on the equator, where
// the cone of its parallel degenerates into the cylinder and the general
// formulas would divide by sin phi = 0.
constexpr double equator_tolerance = 1e-7;

// Constants: a, e, e^2; e0, e1, e2; lam0; phi0 = 0; M0 = M(phi0) in units of a
// (0).

Outcome InitialisePolyconic(EngineState &state,
                            const ProjectionParameters &proj_params) {
    set_up_ellipsoid(state, proj_params);
    set_up_meridian_series(state, proj_params);
    state.lam0 = proj_params(3) * D;
    state.phi0 = 0;
    state.M0 = meridian_distance(state.e0, state.e1, state.e2, state.phi0);
    return Outcome::done;
}

Outcome ForwardPolyconic(const EngineState &state, double lam, double phi,
                         double &x, double &y) {
    const double dlam = adjust_longitude(lam - state.lam0);
    if (std::fabs(phi) <= equator_tolerance) {
        x = state.a * dlam;
        y = state.a * state.M0;
        return Outcome::done;
    }
    const double s = std::sin(phi);
    const double c = std::cos(phi);
    const double M = meridian_distance(state.e0, state.e1, state.e2, phi);
    const double m = parallel_radius_factor(state.e, s, c);
    const double E =
        dlam * s; // angle of the arc of the parallel phi on its cone
    x = state.a * m * std::sin(E) / s;
    y = state.a * ((M - state.M0) + m * (1 - std::cos(E)) / s);
    return Outcome::done;
}

} // namespace converter
