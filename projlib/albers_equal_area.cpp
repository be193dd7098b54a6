/*
 * Projects points onto an equal-area cone. The set-up derives the cone's constants once from the
 * parameters, and the forward step reads them for each point, so it must come second. It turns the
 * latitude into a radius and leaves the placing by longitude to cone_point. The text form is built
 * from the parameters alone.
 */
#include "projlib/albers_equal_area.hpp"

#include "projlib/geodetic.hpp"

#include <cmath>

namespace converter {

Outcome set_up(AlbersEqualArea &k, const ProjectionParameters &proj_params) {
    k.figure = ellipsoid_of(proj_params);
    if (set_up(k.parallels, proj_params) != Outcome::done) {
        return Outcome::equal_opposite_parallels;
    }
    const double e = k.figure.e;
    const double phi0 = k.parallels.phi0;
    const double phi1 = k.parallels.phi1;
    const double phi2 = k.parallels.phi2;
    const double m1 = parallel_radius_factor(e, std::sin(phi1), std::cos(phi1));
    const double q1 = authalic_q(e, std::sin(phi1), std::cos(phi1));
    const double m2 = parallel_radius_factor(e, std::sin(phi2), std::cos(phi2));
    const double q2 = authalic_q(e, std::sin(phi2), std::cos(phi2));
    const double q0 = authalic_q(e, std::sin(phi0), std::cos(phi0));
    // Equal parallels would make the quotient 0 / 0, so its limit is used instead.
    if (std::fabs(phi1 - phi2) >= coincidence_tolerance) {
        k.n = (m1 * m1 - m2 * m2) / (q2 - q1);
    } else {
        k.n = std::sin(phi1); // one standard parallel
    }
    // On a sphere with both parallels at 30 degrees, n = 0.5, q1 = 1 and C = 0.75 + 0.5 = 1.25;
    // with q0 = 0, rho0 is about 2.236 a.
    k.C = m1 * m1 + k.n * q1;
    k.rho0 = k.figure.a * std::sqrt(k.C - k.n * q0) / k.n;
    return Outcome::done;
}

Outcome forward(const AlbersEqualArea &k, double lam, double phi, double &x,
                double &y) {
    const double q = authalic_q(k.figure.e, std::sin(phi), std::cos(phi));
    const double radicand = k.C - k.n * q;
    // Negative only through rounding, next to a standard parallel at a pole.
    if (!(radicand >= 0)) {
        // The negated test sends a NaN radicand here too; x and y stay unwritten.
        return Outcome::cannot_be_projected;
    }
    // The radius takes the sign of n, as rho0 does, so both are negative on a southern cone.
    const double rho =
        k.figure.a * std::sqrt(radicand) / k.n; // radius of the parallel phi
    cone_point(k.n, k.parallels, k.rho0, rho, lam, x, y);
    return Outcome::done;
}

ProjForm proj_form(const AlbersEqualArea &,
                   const ProjectionParameters &proj_params) {
    return {"+proj=aea" + proj_cone_text(proj_params) + " +x_0=0 +y_0=0",
            {},
            esri_projection_start("Albers") + esri_cone_text(proj_params)};
}

} // namespace converter
