#pragma once
// The PROJ definition string of the projection that a projection parameter
// file sets up, in metres, as exchange-tool tells it: the string itself is
// projlib's (projlib/proj_form.hpp); the tool reads the file and words the
// first thing that stands in its way.

#include "projlib/projection_parameters.hpp"

#include <cstdint>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

namespace converter {

// The string for proj_code and proj_params as the parameter reader leaves them.
// Throws FatalError("SOURCE: ...") when the code is not 1 to 8, the axes do not
// describe an ellipsoid, the projection's initialisation refuses the
// parameters, or no PROJ form gives the same projection exactly (code 7).
std::string proj_definition(std::int16_t proj_code,
                            const ProjectionParameters &proj_params,
                            const std::string &source);

// Reads the parameter file and returns its string; throws FatalError naming
// the file on every failure, the parameter reader's refusals included, in
// the words VENTEX uses for them. The reader's warnings (a semi-major axis
// that looks like metres) go to `messages`, one a line after
// "exchange-tool: ", before the string or the failure.
std::string proj_definition_of_file(const std::string &path,
                                    std::ostream &messages);

} // namespace converter
