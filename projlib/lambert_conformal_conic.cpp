/*
 * Projects points onto a cone in two stages: set_up turns the parameters into constants once, and
 * forward reads them for each point without changing them. forward finds the radius of the point's
 * parallel, then passes it with rho0 and the longitude to cone_point for x and y. proj_form works
 * from the parameters alone and needs no earlier set_up.
 */
#include "projlib/lambert_conformal_conic.hpp"

#include "projlib/geodetic.hpp"

#include <cmath>

namespace converter {

Outcome set_up(LambertConformalConic &k,
               const ProjectionParameters &proj_params) {
    k.figure = ellipsoid_of(proj_params);
    if (set_up(k.parallels, proj_params) != Outcome::done) {
        // Every failure of the parallels comes out as this one outcome, with n, F and rho0 not yet
        // written.
        return Outcome::equal_opposite_parallels;
    }
    const double e = k.figure.e;
    const double phi0 = k.parallels.phi0;
    const double phi1 = k.parallels.phi1;
    const double phi2 = k.parallels.phi2;
    const double sin_phi1 = std::sin(phi1);
    const double sin_phi2 = std::sin(phi2);
    const double m1 = parallel_radius_factor(e, sin_phi1, std::cos(phi1));
    const double t1 = conformal_t(e, phi1, sin_phi1);
    const double m2 = parallel_radius_factor(e, sin_phi2, std::cos(phi2));
    const double t2 = conformal_t(e, phi2, sin_phi2);
    const double t0 = conformal_t(e, phi0, std::sin(phi0));
    // Equal parallels would make n 0/0. On a sphere, 30 and 60 degrees give ln(0.8660 / 0.5) /
    // ln(0.5774 / 0.2679) = 0.716.
    if (std::fabs(phi1 - phi2) >= coincidence_tolerance) {
        k.n = std::log(m1 / m2) / std::log(t1 / t2);
    } else {
        k.n = sin_phi1; // one standard parallel
    }
    k.F = m1 / (k.n * std::pow(t1, k.n));
    k.rho0 = k.figure.a * k.F * std::pow(t0, k.n);
    return Outcome::done;
}

Outcome forward(const LambertConformalConic &k, double lam, double phi,
                double &x, double &y) {
    double rho; // radius of the parallel phi
    // At a pole t tends to 0 or grows without limit, so the sign of phi * n decides: with n =
    // -0.5, phi = -90 degrees gets rho = 0 and +90 is refused, as is NaN.
    if (std::fabs(std::fabs(phi) - half_pi) > coincidence_tolerance) {
        const double t = conformal_t(k.figure.e, phi, std::sin(phi));
        // t is positive on the figure; beyond the poles its power has no value.
        if (!(t > 0)) {
            return Outcome::cannot_be_projected;
        }
        rho = k.figure.a * k.F * std::pow(t, k.n);
    } else if (phi * k.n > 0) {
        rho = 0; // the pole at the apex of the cone
    } else {
        // The pole on the far side of the cone.
        return Outcome::cannot_be_projected;
    }
    cone_point(k.n, k.parallels, k.rho0, rho, lam, x, y);
    return Outcome::done;
}

ProjForm proj_form(const LambertConformalConic &,
                   const ProjectionParameters &proj_params) {
    return {"+proj=lcc" + proj_cone_text(proj_params) + " +x_0=0 +y_0=0",
            {},
            esri_projection_start("Lambert_Conformal_Conic") +
                esri_cone_text(proj_params)};
}

} // namespace converter
