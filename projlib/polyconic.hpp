#pragma once
// Polyconic (code 5): every parallel is the arc of its own cone, drawn true
// to scale, and the central meridian is true to scale; the origin lies on the
// equator at the central meridian. Parameters: the axes a and b (elements 1
// and 2) and the central meridian lam0 (element 3, degrees). x and y come out
// in the unit of the axes, with no false easting or northing. Every latitude
// and longitude gives a point, the poles included.

#include "projlib/ellipsoid.hpp"
#include "projlib/outcome.hpp"
#include "projlib/proj_form.hpp"
#include "projlib/projection_parameters.hpp"

namespace converter {

struct Polyconic {
    Ellipsoid figure;
    MeridianSeries series;
    double lam0 = 0; // central meridian
    double phi0 = 0; // latitude of the origin (the equator)
    double M0 = 0;   // M(phi0) in units of a (0)
};

Outcome set_up(Polyconic &k, const ProjectionParameters &proj_params);
Outcome forward(const Polyconic &k, double lam, double phi, double &x,
                double &y);
ProjForm proj_form(const Polyconic &k, const ProjectionParameters &proj_params);

} // namespace converter
