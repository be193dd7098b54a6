#include "projlib/polyconic.hpp"

#include "projlib/geodetic.hpp"

#include <cmath>

namespace converter {

// Below this latitude (radians) a point counts as lying on the equator, where
// the cone of its parallel degenerates into the cylinder and the general
// formulas would divide by sin phi = 0.
constexpr double equator_tolerance = 1e-7;

Outcome set_up(Polyconic &k, const ProjectionParameters &proj_params) {
    k.figure = ellipsoid_of(proj_params);
    k.series = meridian_series_of(k.figure, proj_params);
    k.lam0 = proj_params(3) * D;
    k.phi0 = 0;
    k.M0 = meridian_distance(k.series, k.phi0);
    return Outcome::done;
}

Outcome forward(const Polyconic &k, double lam, double phi, double &x,
                double &y) {
    const double a = k.figure.a;
    const double dlam = adjust_longitude(lam - k.lam0);
    if (std::fabs(phi) <= equator_tolerance) {
        x = a * dlam;
        y = a * k.M0;
        return Outcome::done;
    }
    const double s = std::sin(phi);
    const double c = std::cos(phi);
    const double M = meridian_distance(k.series, phi);
    const double m = parallel_radius_factor(k.figure.e, s, c);
    const double E =
        dlam * s; // angle of the arc of the parallel phi on its cone
    x = a * m * std::sin(E) / s;
    y = a * ((M - k.M0) + m * (1 - std::cos(E)) / s);
    return Outcome::done;
}

ProjForm proj_form(const Polyconic &, const ProjectionParameters &proj_params) {
    return {"+proj=poly +lat_0=0 +lon_0=" + proj_decimal(proj_params(3)) +
                " +x_0=0 +y_0=0",
            {},
            esri_projection_start("Polyconic") +
                esri_parameter("Central_Meridian", proj_params(3)) +
                esri_parameter("Latitude_Of_Origin", 0)};
}

} // namespace converter
