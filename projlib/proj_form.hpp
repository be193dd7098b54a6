#pragma once
// A projection in PROJ's terms: the part of the PROJ definition string that
// names the projection and its parameters, and the whole definition in metres
// of the projection that a parameter file sets up.

#include "projlib/outcome.hpp"
#include "projlib/projection_parameters.hpp"

#include <cstdint>
#include <string>

namespace converter {

// The projection's part of a definition. The figure and the unit are added by
// proj_definition_in_metres (+a, +b, +units), which knows the unit of the
// axes.
struct ProjForm {
    // E.g. "+proj=tmerc +lat_0=0 +lon_0=-105 +k_0=0.9996 +x_0=0 +y_0=0";
    // empty when no PROJ form gives the projection exactly.
    std::string definition;
    // Why no PROJ form gives it exactly, when the definition is empty.
    std::string no_exact_form;
};

// The shortest decimal that reads back as the value, in fixed notation: PROJ
// reads its angle parameters as degrees-minutes-seconds text, where an
// exponent is not safe.
std::string proj_decimal(double value);

// The PROJ definition of the projection that proj_code and proj_params (as
// the parameter reader leaves them) set up, in metres: the file's axes are
// kilometres, the converters multiply by 1000, and no false easting or
// northing is applied. What stands in its way is told item by item, each
// found on its own, so that every caller reports the first of them in its own
// order and words.
struct ProjDefinition {
    bool known_code; // the code is one of 1 to 8
    // "projection code 9 is not one of 1 to 8" when it is not, or empty.
    std::string code_fault;
    std::string ellipsoid_fault; // why the axes describe no ellipsoid, or empty
    Outcome set_up;              // how the projection's set-up ended
    // "the projection refuses these parameters: ..." with the set-up's words
    // when it did not end well, or empty.
    std::string set_up_fault;
    std::string no_exact_form; // why no PROJ form gives it exactly, or empty
    // The whole string ("... +a=6378206.4 +b=6356583.8 +units=m +no_defs");
    // empty unless the code, the axes, the set-up and the form are all good.
    std::string definition;
};
ProjDefinition
proj_definition_in_metres(std::int16_t proj_code,
                          const ProjectionParameters &proj_params);

} // namespace converter
