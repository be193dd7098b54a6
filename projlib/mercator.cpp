/*
 * Projects points onto a cylinder with constants that set_up must have stored first; forward only
 * reads them, and writes x and y only when it returns done.
 */
#include "projlib/mercator.hpp"

#include "projlib/geodetic.hpp"

#include <cmath>

namespace converter {

Outcome set_up(Mercator &k, const ProjectionParameters &proj_params) {
    k.figure = ellipsoid_of(proj_params);
    k.lam0 = proj_params(3) * D;
    const double phi1 = proj_params(4) * D;
    const double sin_phi1 = std::sin(phi1);
    k.m1 =
        std::cos(phi1) / std::sqrt(1 - (sin_phi1 * sin_phi1) * k.figure.e_sq);
    return Outcome::done;
}

Outcome forward(const Mercator &k, double lam, double phi, double &x,
                double &y) {
    // Written as a negated comparison so that a NaN latitude also stops here, reported as poles.
    if (!(std::fabs(std::fabs(phi) - half_pi) > coincidence_tolerance)) {
        return Outcome::poles; // the poles lie at infinity
    }
    const double t = conformal_t(k.figure.e, phi, std::sin(phi));
    // Beyond +-90 degrees t is negative and its logarithm has no value.
    if (!(t > 0)) {
        return Outcome::cannot_be_projected;
    }
    x = k.figure.a * k.m1 * adjust_longitude(lam - k.lam0);
    // t is 1 on the equator and below 1 north of it, so the minus sign makes y grow northwards: on
    // a sphere, 30 degrees gives t = 0.5774 and y = 0.5493 * a * m1.
    y = -k.figure.a * std::log(t) * k.m1;
    return Outcome::done;
}

ProjForm proj_form(const Mercator &, const ProjectionParameters &proj_params) {
    return {"+proj=merc +lon_0=" + proj_decimal(proj_params(3)) +
                " +lat_ts=" + proj_decimal(proj_params(4)) + " +x_0=0 +y_0=0",
            {},
            esri_projection_start("Mercator") +
                esri_parameter("Central_Meridian", proj_params(3)) +
                esri_parameter("Standard_Parallel_1", proj_params(4))};
}

} // namespace converter
