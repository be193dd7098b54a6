#pragma once
// Albers Equal-Area Conic (code 2): a cone cutting the figure along two
// standard parallels (or touching it along one, when both are equal), areas
// true everywhere; the origin lies on the equator at the central meridian, so
// a northern cone gives its mapped area large positive y. Parameters: the axes
// a and b (elements 1 and 2), the standard parallels phi1 and phi2 (elements 3
// and 4) and the central meridian lam0 (element 5), angles in degrees. x and y
// come out in the unit of the axes, with no false easting or northing. The
// sphere needs no formulas of its own: authalic_q takes its spherical form for
// e below the sphere tolerance.

#include "projlib/ellipsoid.hpp"
#include "projlib/outcome.hpp"
#include "projlib/proj_form.hpp"
#include "projlib/projection_parameters.hpp"
#include "projlib/standard_parallels.hpp"

namespace converter {

struct AlbersEqualArea {
    Ellipsoid figure;
    StandardParallels parallels;
    double n = 0;    // cone constant
    double C = 0;    // m1^2 + n q1
    double rho0 = 0; // radius of the equator, the parallel of the origin
};

Outcome set_up(AlbersEqualArea &k, const ProjectionParameters &proj_params);
Outcome forward(const AlbersEqualArea &k, double lam, double phi, double &x,
                double &y);
ProjForm proj_form(const AlbersEqualArea &k,
                   const ProjectionParameters &proj_params);

} // namespace converter
