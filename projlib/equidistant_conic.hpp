#pragma once
// Equidistant Conic (code 8): a cone along two standard parallels (or one,
// when both are equal) on which every meridian is true to scale; the origin
// lies on the equator at the central meridian. Parameters: the axes a and b
// (elements 1 and 2), the standard parallels phi1 and phi2 (elements 3 and 4)
// and the central meridian lam0 (element 5), angles in degrees. x and y come
// out in the unit of the axes, with no false easting or northing. Every
// latitude gives a point; the poles are arcs.

#include "projlib/ellipsoid.hpp"
#include "projlib/outcome.hpp"
#include "projlib/proj_form.hpp"
#include "projlib/projection_parameters.hpp"
#include "projlib/standard_parallels.hpp"

namespace converter {

struct EquidistantConic {
    Ellipsoid figure;
    MeridianSeries series;
    StandardParallels parallels;
    double n = 0;    // cone constant
    double G = 0;    // m1 / n + M1, in units of a
    double M0 = 0;   // M(phi0), in units of a (0)
    double rho0 = 0; // a (G - M0), the radius of the equator
};

Outcome set_up(EquidistantConic &k, const ProjectionParameters &proj_params);
Outcome forward(const EquidistantConic &k, double lam, double phi, double &x,
                double &y);
ProjForm proj_form(const EquidistantConic &k,
                   const ProjectionParameters &proj_params);

} // namespace converter
