#include "projlib/transverse_mercator.hpp"

#include "projlib/geodetic.hpp"

#include <cmath>

namespace converter {

Outcome set_up(TransverseMercator &k, const ProjectionParameters &proj_params) {
    k.figure = ellipsoid_of(proj_params);
    k.series = meridian_series_of(k.figure, proj_params);
    k.lam0 = proj_params(3) * D;
    k.k0 = proj_params(4);
    k.phi0 = 0;
    k.M0 = k.figure.a * meridian_distance(k.series, k.phi0);
    k.sphere = true;
    if (k.figure.e >= sphere_tolerance) {
        k.sphere = false;
        k.ep_sq = k.figure.e_sq / (1 - k.figure.e_sq);
    }
    return Outcome::done;
}

Outcome forward_sphere(const TransverseMercator &k, double lam, double phi,
                       double &x, double &y) {
    const double dlam =
        adjust_longitude(lam - k.lam0); // longitude from the central meridian
    const double cos_phi = std::cos(phi);
    const double sin_dlam = std::sin(dlam);
    const double cos_dlam = std::cos(dlam);
    // B: sine of the distance from the central meridian.
    const double B = cos_phi * sin_dlam;
    // On the equator 90 degrees from the central meridian the logarithm
    // below has no value; NaN fails the test too.
    if (!(std::fabs(std::fabs(B) - 1) > coincidence_tolerance)) {
        return Outcome::projects_into_infinity;
    }
    const double xs = 0.5 * k.figure.a * k.k0 * std::log((1 + B) / (1 - B));
    double c = arc_cosine(cos_phi * cos_dlam / std::sqrt(1 - B * B));
    if (phi < 0) {
        c = -c;
    }
    x = xs;
    y = k.figure.a * k.k0 * (c - k.phi0);
    return Outcome::done;
}

Outcome forward_ellipsoid(const TransverseMercator &k, double lam, double phi,
                          double &x, double &y) {
    const double a = k.figure.a;
    const double ep_sq = k.ep_sq;
    const double dlam =
        adjust_longitude(lam - k.lam0); // longitude from the central meridian
    const double cos_phi = std::cos(phi);
    const double sin_phi = std::sin(phi);
    const double A = cos_phi * dlam;
    const double C = ep_sq * (cos_phi * cos_phi);
    const double tq = std::tan(phi);
    const double T = tq * tq;
    // The prime vertical radius.
    const double N = a / std::sqrt(1 - k.figure.e_sq * (sin_phi * sin_phi));
    // The quotients of the series are taken here, before the meridian
    // distance: the divider is then busy while the two sines run, not after
    // them. Only the schedule changes, not a bit of any value.
    const double A2 = A * A;
    const double A2_6 = A2 / 6;
    const double A2_20 = A2 / 20;
    const double A2_24 = A2 / 24;
    const double A2_30 = A2 / 30;
    const double M = a * meridian_distance(k.series, phi);
    x = k.k0 * N * A *
        (1 + A2_6 * (1 - T + C +
                     A2_20 * (5 - 18 * T + T * T + 72 * C - 58 * ep_sq)));
    y = k.k0 *
        ((M - k.M0) + N * tq * A2 *
                          (0.5 + A2_24 * (5 - T + 9 * C + 4 * (C * C) +
                                          A2_30 * (61 - 58 * T + T * T +
                                                   600 * C - 330 * ep_sq))));
    return Outcome::done;
}

ProjForm proj_form(const TransverseMercator &,
                   const ProjectionParameters &proj_params) {
    return {"+proj=tmerc +lat_0=0 +lon_0=" + proj_decimal(proj_params(3)) +
                " +k_0=" + proj_decimal(proj_params(4)) + " +x_0=0 +y_0=0",
            {},
            esri_projection_start("Transverse_Mercator") +
                esri_parameter("Central_Meridian", proj_params(3)) +
                esri_parameter("Scale_Factor", proj_params(4)) +
                esri_parameter("Latitude_Of_Origin", 0)};
}

} // namespace converter
