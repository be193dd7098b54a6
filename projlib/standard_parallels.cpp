#include "projlib/standard_parallels.hpp"

#include "projlib/geodetic.hpp"
#include "projlib/proj_form.hpp"

#include <cmath>

namespace converter {

Outcome set_up(StandardParallels &parallels,
               const ProjectionParameters &proj_params) {
    parallels.phi1 = proj_params(3) * D;
    parallels.phi2 = proj_params(4) * D;
    // Parallels equal and opposite (both on the equator included) give no
    // cone: its constant would be 0. NaN fails the test too.
    if (!(std::fabs(parallels.phi1 + parallels.phi2) >=
          coincidence_tolerance)) {
        return Outcome::equal_opposite_parallels;
    }
    parallels.lam0 = proj_params(5) * D;
    parallels.phi0 = 0;
    return Outcome::done;
}

std::string proj_cone_text(const ProjectionParameters &proj_params) {
    return " +lat_0=0 +lat_1=" + proj_decimal(proj_params(3)) +
           " +lat_2=" + proj_decimal(proj_params(4)) +
           " +lon_0=" + proj_decimal(proj_params(5));
}

std::string esri_cone_text(const ProjectionParameters &proj_params) {
    return esri_parameter("Central_Meridian", proj_params(5)) +
           esri_parameter("Standard_Parallel_1", proj_params(3)) +
           esri_parameter("Standard_Parallel_2", proj_params(4)) +
           esri_parameter("Latitude_Of_Origin", 0);
}

} // namespace converter
