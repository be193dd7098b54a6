#pragma once
// A projection in PROJ's terms: the part of the PROJ definition string that
// names the projection and its parameters. The figure and the unit are the
// caller's to add (+a, +b, +units), since only the caller knows the unit of
// the axes.

#include <string>

namespace converter {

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

} // namespace converter
