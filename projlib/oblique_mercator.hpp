#pragma once
// Oblique Mercator (code 7), the two-point form: the ellipsoid is first mapped
// conformally onto a sphere-like surface (exponent B, radius A), and an oblique
// cylinder touches that surface along the centre line through two given
// points. u runs along the centre line and v across it, both from the origin
// where the centre line crosses the equator of that surface at longitude lam0;
// x and y are u and v turned by the azimuth alpha of the centre line.
// Parameters: the axes a and b (elements 1 and 2), the scale factor k0 at the
// centre (element 3, a plain number), the latitude of the centre phi0
// (element 4) and the two points phi1, lam1 and phi2, lam2 (elements 6 to 9),
// angles in degrees; element 5 is not read. x and y come out in the unit of
// the axes, with no false easting or northing.

#include "projlib/ellipsoid.hpp"
#include "projlib/outcome.hpp"
#include "projlib/proj_form.hpp"
#include "projlib/projection_parameters.hpp"

namespace converter {

struct ObliqueMercator {
    Ellipsoid figure;
    // Exponent and radius (axis units, scaled by k0) of the conformal
    // sphere-like surface, and E = t0^B Fc, the centre constant.
    double B = 0;
    double A = 0;
    double E = 0;
    // At the centre, D = B sqrt(1 - e^2) / (cos phi0 sqrt(1 - e^2 sin^2 phi0))
    // and F = D + sgn(phi0) sqrt(D^2 - 1), kept for the PROJ form.
    double Dc = 0;
    double Fc = 0;
    double lam0 = 0; // the origin's longitude
    // Sine and cosine of gamma, the angle of the centre line with the
    // meridian at the origin, and of alpha, the azimuth of the centre line at
    // the centre.
    double sin_gamma = 0;
    double cos_gamma = 0;
    double sin_alpha = 0;
    double cos_alpha = 0;
};

Outcome set_up(ObliqueMercator &k, const ProjectionParameters &proj_params);
Outcome forward(const ObliqueMercator &k, double lam, double phi, double &x,
                double &y);
// PROJ's azimuth form with u from the natural origin (+no_uoff); none when the
// azimuth at the centre was clamped (the centre line does not reach the
// latitude of the centre) or the constants are not finite.
ProjForm proj_form(const ObliqueMercator &k,
                   const ProjectionParameters &proj_params);

} // namespace converter
