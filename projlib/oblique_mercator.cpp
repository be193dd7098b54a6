#include "projlib/oblique_mercator.hpp"

#include "projlib/geodetic.hpp"

#include <algorithm>
#include <cmath>

namespace converter {

// Below this size the cosine of B dlam counts as 0: the point lies a quarter
// turn from the origin on the sphere-like surface, where the arc tangent form
// of u divides by it.
constexpr double quarter_turn_tolerance = 1e-7;

namespace {

double sgn(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

} // namespace

Outcome set_up(ObliqueMercator &k, const ProjectionParameters &proj_params) {
    k.figure = ellipsoid_of(proj_params);
    const double k0 = proj_params(3);
    const double phi0 = proj_params(4) * D; // latitude of the centre
    const double phi1 = proj_params(6) * D;
    const double lam1 = proj_params(7) * D;
    const double phi2 = proj_params(8) * D;
    double lam2 = proj_params(9) * D;
    // Two points of one latitude give no centre line (P below would be 0); a
    // first point or a centre at a pole has no direction (cos phi0 divides).
    // The second point may lie at a pole.
    if (!(std::fabs(phi1 - phi2) > coincidence_tolerance) ||
        !(std::fabs(std::fabs(phi1) - half_pi) > coincidence_tolerance) ||
        !(std::fabs(std::fabs(phi0) - half_pi) > coincidence_tolerance)) {
        return Outcome::improper_parameter;
    }
    const double e = k.figure.e;
    const double e_sq = k.figure.e_sq;

    // The centre.
    const double s0 = std::sin(phi0);
    const double c0 = std::cos(phi0);
    const double q = 1 - e_sq * s0 * s0;
    const double r = std::sqrt(1 - e_sq);
    const double B = std::sqrt(e_sq * std::pow(c0, 4) / (1 - e_sq) + 1);
    const double A = k.figure.a * B * k0 * r / q;
    const double t0 = conformal_t(e, phi0, s0);
    const double Dc = (B / (std::sqrt(q) * c0)) * r;
    const double Fc = Dc + sgn(phi0) * std::sqrt(std::max(Dc * Dc - 1, 0.0));
    const double E = std::pow(t0, B) * Fc;

    // The two points.
    const double t1 = conformal_t(e, phi1, std::sin(phi1));
    const double t2 = conformal_t(e, phi2, std::sin(phi2));
    const double H = std::pow(t1, B);
    const double L = std::pow(t2, B);
    const double Fp = E / H; // F'
    const double G = (Fp - 1 / Fp) * 0.5;
    // F' = 1 puts the first point on the origin's own parallel of the
    // sphere-like surface, where gamma below is undefined.
    if (!(G != 0)) {
        return Outcome::improper_parameter;
    }
    const double J = (E * E - L * H) / (E * E + L * H);
    const double P = (L - H) / (L + H);

    // The longitude of the origin; points that straddle the 180-degree
    // meridian are brought together first.
    double dlam = lam1 - lam2;
    if (dlam < -pi) {
        lam2 = lam2 - two_pi;
    }
    if (dlam > pi) {
        lam2 = lam2 + two_pi;
    }
    dlam = lam1 - lam2;
    const double lam0 =
        (lam1 + lam2) * 0.5 - std::atan(std::tan(0.5 * B * dlam) * J / P) / B;

    // The centre line's angles.
    const double dlam1 = adjust_longitude(lam1 - lam0);
    const double gamma = std::atan(std::sin(B * dlam1) / G);
    const double alpha = clamped_arc_sine(Dc * std::sin(gamma));

    k.B = B;
    k.A = A;
    k.E = E;
    k.Dc = Dc;
    k.Fc = Fc;
    k.lam0 = lam0;
    k.sin_gamma = std::sin(gamma);
    k.cos_gamma = std::cos(gamma);
    k.sin_alpha = std::sin(alpha);
    k.cos_alpha = std::cos(alpha);
    return Outcome::done;
}

Outcome forward(const ObliqueMercator &k, double lam, double phi, double &x,
                double &y) {
    const double A = k.A;
    const double B = k.B;
    const double s = std::sin(phi);
    const double dlam = adjust_longitude(lam - k.lam0);
    const double V = std::sin(B * dlam);
    // U: sine of the distance from the centre line on the sphere-like surface.
    double U;
    double u; // distance along the centre line from the origin
    if (!(std::fabs(std::fabs(phi) - half_pi) > coincidence_tolerance)) {
        U = sgn(phi) * k.sin_gamma; // the poles, whatever the longitude
        u = A * phi / B;
    } else {
        const double t = conformal_t(k.figure.e, phi, s);
        const double Q = k.E / std::pow(t, B);
        const double S = (Q - 1 / Q) * 0.5;
        const double T = (1 / Q + Q) * 0.5;
        U = (S * k.sin_gamma - V * k.cos_gamma) / T;
        const double c = std::cos(B * dlam);
        if (std::fabs(c) >= quarter_turn_tolerance) {
            u = std::atan((S * k.cos_gamma + V * k.sin_gamma) / c) * A / B;
            if (c < 0) {
                u = pi * A / B + u;
            }
        } else {
            u = A * B * dlam;
        }
    }
    // U = +-1: the poles of the oblique cylinder.
    if (!(std::fabs(std::fabs(U) - 1) > coincidence_tolerance)) {
        return Outcome::projects_into_infinity;
    }
    const double ratio = (1 - U) / (1 + U);
    if (!(ratio > 0)) {
        return Outcome::cannot_be_projected; // |U| beyond 1: no logarithm
    }
    const double v =
        std::log(ratio) * 0.5 * A / B; // distance across the centre line
    x = v * k.cos_alpha + u * k.sin_alpha;
    y = u * k.cos_alpha - v * k.sin_alpha;
    return Outcome::done;
}

// PROJ's initialisation derives the angle of the centre line at the origin as
// asin(sin(alpha) / D) and the origin's longitude as
// lonc - asin(sqrt(D^2 - 1) tan(gamma0)) / B, so alpha is our azimuth at the
// centre, the grid rotation is that same alpha, and lonc is solved from our
// lam0. Both inversions hold exactly when D sin(gamma) <= 1, that is when our
// azimuth was not clamped: the centre line reaches the latitude of the centre.
ProjForm proj_form(const ObliqueMercator &k,
                   const ProjectionParameters &proj_params) {
    const double gamma = std::atan2(k.sin_gamma, k.cos_gamma);
    const double alpha = std::atan2(k.sin_alpha, k.cos_alpha);
    const double reach = k.Dc * k.sin_gamma;
    if (!(std::fabs(reach) <= 1)) {
        return {{},
                "no PROJ form gives this Oblique Mercator exactly: the centre "
                "line does not reach the latitude of the centre, so its "
                "azimuth there is clamped to 90 degrees",
                {}};
    }
    const double shift = 0.5 * (k.Fc - 1 / k.Fc) * std::tan(gamma);
    const double lonc = adjust_longitude(k.lam0 + std::asin(shift) / k.B);
    if (!std::isfinite(lonc) || !std::isfinite(alpha)) {
        return {{},
                "no PROJ form gives this Oblique Mercator exactly: its "
                "constants are not finite",
                {}};
    }
    const std::string alpha_text = proj_decimal(alpha / D);
    // ESRI's natural-origin form takes gamma equal to alpha and u from the
    // natural origin: the very string above.
    return {"+proj=omerc +lat_0=" + proj_decimal(proj_params(4)) +
                " +lonc=" + proj_decimal(lonc / D) + " +alpha=" + alpha_text +
                " +gamma=" + alpha_text + " +k_0=" +
                proj_decimal(proj_params(3)) + " +x_0=0 +y_0=0 +no_uoff",
            {},
            esri_projection_start(
                "Hotine_Oblique_Mercator_Azimuth_Natural_Origin") +
                esri_parameter("Scale_Factor", proj_params(3)) +
                esri_parameter("Azimuth", alpha / D) +
                esri_parameter("Longitude_Of_Center", lonc / D) +
                esri_parameter("Latitude_Of_Center", proj_params(4))};
}

} // namespace converter
