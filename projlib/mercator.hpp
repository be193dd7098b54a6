#pragma once
// Mercator (code 4): the normal cylinder along the equator, angles true
// everywhere. Parameters: the axes a and b (elements 1 and 2), the central
// meridian lam0 (element 3) and the latitude of true scale phi1 (element 4),
// angles in degrees; the parameter file never supplies element 4, so the
// scale is true along the equator. x and y come out in the unit of the axes,
// with no false easting or northing. With e = 0 conformal_t takes its
// spherical value, so one set of formulas serves both figures.

#include "projlib/ellipsoid.hpp"
#include "projlib/outcome.hpp"
#include "projlib/proj_form.hpp"
#include "projlib/projection_parameters.hpp"

namespace converter {

struct Mercator {
    Ellipsoid figure;
    double lam0 = 0; // central meridian
    // cos phi1 / sqrt(1 - sin^2 phi1 e^2), the scale constant of the latitude
    // of true scale (1 on the equator).
    double m1 = 0;
};

Outcome set_up(Mercator &k, const ProjectionParameters &proj_params);
Outcome forward(const Mercator &k, double lam, double phi, double &x,
                double &y);
ProjForm proj_form(const Mercator &k, const ProjectionParameters &proj_params);

} // namespace converter
