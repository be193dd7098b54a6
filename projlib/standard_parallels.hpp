#pragma once
// What the three conic projections (codes 2, 3 and 8) share: two standard
// parallels, the central meridian and the origin on the equator.

#include "projlib/outcome.hpp"
#include "projlib/projection_parameters.hpp"

#include "projlib/geodetic.hpp"

#include <cmath>
#include <string>

namespace converter {

// Angles in radians.
struct StandardParallels {
    double phi1 = 0; // first standard parallel
    double phi2 = 0; // second standard parallel
    double lam0 = 0; // central meridian
    double phi0 = 0; // latitude of the origin (always the equator)
};

// The two standard parallels (elements 3 and 4), refused when equal and
// opposite, then the central meridian (element 5) and the origin.
Outcome set_up(StandardParallels &parallels,
               const ProjectionParameters &proj_params);

// A point of the cone with constant n whose parallel of the origin has radius
// rho0: the radius rho of the point's parallel, turned by n times the
// longitude from the central meridian.
inline void cone_point(double n, const StandardParallels &parallels,
                       double rho0, double rho, double lam, double &x,
                       double &y) {
    const double theta = n * adjust_longitude(lam - parallels.lam0);
    x = rho * std::sin(theta);
    y = rho0 - rho * std::cos(theta);
}

// The PROJ parameters of the same cone, as the file gives them:
// " +lat_0=0 +lat_1=... +lat_2=... +lon_0=...".
std::string proj_cone_text(const ProjectionParameters &proj_params);
// The same as ESRI WKT parameters: ',PARAMETER["Central_Meridian",...],
// PARAMETER["Standard_Parallel_1",...],PARAMETER["Standard_Parallel_2",...],
// PARAMETER["Latitude_Of_Origin",0.0]'.
std::string esri_cone_text(const ProjectionParameters &proj_params);

} // namespace converter
