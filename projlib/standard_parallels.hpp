#pragma once
// What the three conic projections (codes 2, 3 and 8) share: two standard
// parallels, the central meridian and the origin on the equator.

#include "projlib/outcome.hpp"
#include "projlib/projection_parameters.hpp"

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

// The PROJ parameters of the same cone, as the file gives them:
// " +lat_0=0 +lat_1=... +lat_2=... +lon_0=...".
std::string proj_cone_text(const ProjectionParameters &proj_params);

} // namespace converter
