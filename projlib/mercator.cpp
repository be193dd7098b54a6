// Mercator (code 4): the normal cylinder along the equator, angles true
// everywhere. Parameters: the axes a and b (elements 1 and 2), the central
// meridian lam0 (element 3) and the latitude of true scale phi1 (element 4),
// angles in degrees; the parameter file never supplies element 4, so the
// scale is true along the equator. x and y come out in the unit of the axes,
// with no false easting or northing. With e = 0 conformal_t takes its
// spherical value, so one set of formulas serves both figures.

#include "projlib/engine_state.hpp"
#include "projlib/geodetic.hpp"

#include <cmath>

namespace converter {

// Constants: a, e, e^2; lam0; m1 = cos phi1 / sqrt(1 - sin^2 phi1 e^2), the
// scale constant of the latitude of true scale (1 on the equator).

Outcome InitialiseMercator(EngineState &state,
                           const ProjectionParameters &proj_params) {
    set_up_ellipsoid(state, proj_params);
    state.lam0 = proj_params(3) * D;
    const double phi1 = proj_params(4) * D;
    const double sin_phi1 = std::sin(phi1);
    state.m1 =
        std::cos(phi1) / std::sqrt(1 - (sin_phi1 * sin_phi1) * state.e_sq);
    return Outcome::done;
}

Outcome ForwardMercator(const EngineState &state, double lam, double phi,
                        double &x, double &y) {
    if (!(std::fabs(std::fabs(phi) - half_pi) > coincidence_tolerance)) {
        return Outcome::poles; // the poles lie at infinity
    }
    const double t = conformal_t(state.e, phi, std::sin(phi));
    // Beyond +-90 degrees t is negative and its logarithm has no value.
    if (!(t > 0)) {
        return Outcome::cannot_be_projected;
    }
    x = state.a * state.m1 * adjust_longitude(lam - state.lam0);
    y = -state.a * std::log(t) * state.m1;
    return Outcome::done;
}

} // namespace converter
