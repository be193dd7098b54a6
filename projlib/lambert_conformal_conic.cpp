// Lambert Conformal Conic (code 3): a cone cutting the figure along two
// standard parallels (or touching it along one, when both are equal), angles
// true everywhere; the origin lies on the equator at the central meridian.
// Parameters: the axes a and b (elements 1 and 2), the standard parallels phi1
// and phi2 (elements 3 and 4) and the central meridian lam0 (element 5),
// angles in degrees. x and y come out in the unit of the axes, with no false
// easting or northing. The sphere needs no formulas of its own: with e = 0
// parallel_radius_factor and conformal_t take their spherical values.

#include "projlib/engine_state.hpp"
#include "projlib/geodetic.hpp"

#include <cmath>

namespace converter {

// Constants: a, e, e^2; phi1, phi2; lam0; phi0 = 0; the cone constant n;
// F = m1 / (n t1^n); rho0 = a F t0^n, the radius of the equator.

Outcome
InitialiseLambertConformalConic(EngineState &state,
                                const ProjectionParameters &proj_params) {
    set_up_ellipsoid(state, proj_params);
    if (set_up_standard_parallels(state, proj_params) != Outcome::done) {
        return Outcome::equal_opposite_parallels;
    }
    const double e = state.e;
    const double sin_phi1 = std::sin(state.phi1);
    const double sin_phi2 = std::sin(state.phi2);
    const double m1 = parallel_radius_factor(e, sin_phi1, std::cos(state.phi1));
    const double t1 = conformal_t(e, state.phi1, sin_phi1);
    const double m2 = parallel_radius_factor(e, sin_phi2, std::cos(state.phi2));
    const double t2 = conformal_t(e, state.phi2, sin_phi2);
    const double t0 = conformal_t(e, state.phi0, std::sin(state.phi0));
    if (std::fabs(state.phi1 - state.phi2) >= coincidence_tolerance) {
        state.n = std::log(m1 / m2) / std::log(t1 / t2);
    } else {
        state.n = sin_phi1; // one standard parallel
    }
    state.F = m1 / (state.n * std::pow(t1, state.n));
    state.rho0 = state.a * state.F * std::pow(t0, state.n);
    return Outcome::done;
}

Outcome ForwardLambertConformalConic(const EngineState &state, double lam,
                                     double phi, double &x, double &y) {
    double rho; // radius of the parallel phi
    if (std::fabs(std::fabs(phi) - half_pi) > coincidence_tolerance) {
        const double t = conformal_t(state.e, phi, std::sin(phi));
        // t is positive on the figure; beyond the poles its power has no value.
        if (!(t > 0)) {
            return Outcome::cannot_be_projected;
        }
        rho = state.a * state.F * std::pow(t, state.n);
    } else if (phi * state.n > 0) {
        rho = 0; // the pole at the apex of the cone
    } else {
        // The pole on the far side of the cone.
        return Outcome::cannot_be_projected;
    }
    const double theta = state.n * adjust_longitude(lam - state.lam0);
    x = rho * std::sin(theta);
    y = state.rho0 - rho * std::cos(theta);
    return Outcome::done;
}

} // namespace converter
