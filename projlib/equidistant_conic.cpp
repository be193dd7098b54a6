/*
 * Projects points onto a cone whose parallels are spaced by their distance along the meridian. The
 * set-up fixes the cone constant and the radii once; the forward step then subtracts each point's
 * meridian distance from G and hands the radius to cone_point.
 */
#include "projlib/equidistant_conic.hpp"

#include "projlib/geodetic.hpp"

#include <cmath>

namespace converter {

Outcome set_up(EquidistantConic &k, const ProjectionParameters &proj_params) {
    k.figure = ellipsoid_of(proj_params);
    // Needs the figure's e_sq, so it follows ellipsoid_of.
    k.series = meridian_series_of(k.figure, proj_params);
    if (set_up(k.parallels, proj_params) != Outcome::done) {
        return Outcome::equal_opposite_parallels;
    }
    const double e = k.figure.e;
    const double phi1 = k.parallels.phi1;
    const double phi2 = k.parallels.phi2;
    const double m1 = parallel_radius_factor(e, std::sin(phi1), std::cos(phi1));
    const double M1 = meridian_distance(k.series, phi1);
    const double m2 = parallel_radius_factor(e, std::sin(phi2), std::cos(phi2));
    const double M2 = meridian_distance(k.series, phi2);
    // Equal parallels would make M2 - M1 zero.
    if (std::fabs(phi1 - phi2) < coincidence_tolerance) {
        k.n = std::sin(phi2); // one standard parallel
    } else {
        k.n = (m1 - m2) / (M2 - M1);
    }
    // On a sphere with both parallels at 30 degrees, n = 0.5 and G = 1.732 + 0.524 = 2.256, so the
    // pole, at M = 1.571, keeps a radius of 0.685 a.
    k.G = m1 / k.n + M1;
    k.M0 = meridian_distance(k.series, k.parallels.phi0);
    k.rho0 = k.figure.a * (k.G - k.M0);
    return Outcome::done;
}

Outcome forward(const EquidistantConic &k, double lam, double phi, double &x,
                double &y) {
    const double M = meridian_distance(k.series, phi);
    const double rho = k.figure.a * (k.G - M); // radius of the parallel phi
    cone_point(k.n, k.parallels, k.rho0, rho, lam, x, y);
    return Outcome::done;
}

ProjForm proj_form(const EquidistantConic &,
                   const ProjectionParameters &proj_params) {
    return {"+proj=eqdc" + proj_cone_text(proj_params) + " +x_0=0 +y_0=0",
            {},
            esri_projection_start("Equidistant_Conic") +
                esri_cone_text(proj_params)};
}

} // namespace converter
