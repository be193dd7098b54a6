#pragma once
// Transverse Mercator (codes 1 and 6): the cylinder touches the central
// meridian; the origin lies on the equator. Parameters: the axes a and b
// (elements 1 and 2), the central meridian lam0 (element 3, degrees) and the
// scale factor k0 along it (element 4, a plain number). x and y come out in
// the unit of the axes, with no false easting or northing. A sphere has
// closed formulas; an ellipsoid uses the power series in the longitude
// difference, truncated after the A^6 terms, which is why far from the
// central meridian the results drift from the exact projection.

#include "projlib/ellipsoid.hpp"
#include "projlib/outcome.hpp"
#include "projlib/proj_form.hpp"
#include "projlib/projection_parameters.hpp"

namespace converter {

struct TransverseMercator {
    Ellipsoid figure;
    MeridianSeries series;
    double lam0 = 0; // central meridian
    double k0 = 0;   // scale factor on the central meridian
    double phi0 = 0; // latitude of the origin (the equator)
    double M0 = 0;   // a M(phi0), the meridian distance of the origin (0)
    // The figure counts as a sphere (e below the sphere tolerance): the set-up
    // then chooses the closed formulas. Otherwise e'^2 = e^2 / (1 - e^2), the
    // second eccentricity squared.
    bool sphere = false;
    double ep_sq = 0;
};

Outcome set_up(TransverseMercator &k, const ProjectionParameters &proj_params);
// The closed formulas of the sphere.
Outcome forward_sphere(const TransverseMercator &k, double lam, double phi,
                       double &x, double &y);
// The power series of the ellipsoid.
Outcome forward_ellipsoid(const TransverseMercator &k, double lam, double phi,
                          double &x, double &y);
ProjForm proj_form(const TransverseMercator &k,
                   const ProjectionParameters &proj_params);

} // namespace converter
