#pragma once
// Lambert Conformal Conic (code 3): a cone cutting the figure along two
// standard parallels (or touching it along one, when both are equal), angles
// true everywhere; the origin lies on the equator at the central meridian.
// Parameters: the axes a and b (elements 1 and 2), the standard parallels phi1
// and phi2 (elements 3 and 4) and the central meridian lam0 (element 5),
// angles in degrees. x and y come out in the unit of the axes, with no false
// easting or northing. The sphere needs no formulas of its own: with e = 0
// parallel_radius_factor and conformal_t take their spherical values.

#include "projlib/ellipsoid.hpp"
#include "projlib/outcome.hpp"
#include "projlib/proj_form.hpp"
#include "projlib/projection_parameters.hpp"
#include "projlib/standard_parallels.hpp"

namespace converter {

struct LambertConformalConic {
    Ellipsoid figure;
    StandardParallels parallels;
    double n = 0;    // cone constant
    double F = 0;    // m1 / (n t1^n)
    double rho0 = 0; // a F t0^n, the radius of the equator
};

Outcome set_up(LambertConformalConic &k,
               const ProjectionParameters &proj_params);
Outcome forward(const LambertConformalConic &k, double lam, double phi,
                double &x, double &y);
ProjForm proj_form(const LambertConformalConic &k,
                   const ProjectionParameters &proj_params);

} // namespace converter
