#pragma once
// A projection in PROJ's terms: the part of the PROJ definition string that
// names the projection and its parameters, and the whole definition in metres
// of the projection that a parameter file sets up; beside it the same
// projection as the ESRI-style WKT 1 that shapefile readers take from a .prj
// file. One rule decides both: a projection has a WKT exactly when it has an
// exact PROJ form.

#include "projlib/outcome.hpp"
#include "projlib/projection_parameters.hpp"

#include <cstdint>
#include <string>
#include <string_view>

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
    // The same projection as ESRI WKT names it, from PROJECTION to its last
    // PARAMETER: 'PROJECTION["Transverse_Mercator"],PARAMETER[...],...'.
    // The parameters are angles and scale factors, so no unit is needed
    // here; empty exactly when the definition is.
    std::string esri_projection;
};

// The shortest decimal that reads back as the value, in fixed notation: PROJ
// reads its angle parameters as degrees-minutes-seconds text, where an
// exponent is not safe.
std::string proj_decimal(double value);

// A number of ESRI WKT: the value to 17 significant digits (%.17g, which
// every double survives), with ".0" after a whole number as ESRI writes it:
// 0.9996 gives "0.99960000000000004", -105 gives "-105.0".
std::string wkt_number(double value);

// The opening of every projection's ESRI part, with its false origin (the
// converters apply none): 'PROJECTION["NAME"],PARAMETER["False_Easting",0.0],
// PARAMETER["False_Northing",0.0]'; esri_parameter appends one more.
std::string esri_projection_start(std::string_view name);
std::string esri_parameter(std::string_view name, double value);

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
    // The same coordinate system as ESRI WKT 1, on one line without a line
    // end: PROJCS[NAME,GEOGCS[...,DATUM[...,SPHEROID[NAME,a,1/f]],PRIMEM,
    // UNIT["Degree"]],PROJECTION[...],PARAMETER[...]...,UNIT["Meter",1.0]],
    // with the axes in metres as the definition has them and the inverse
    // flattening a / (a - b), 0 for a sphere. Empty exactly when the
    // definition is.
    std::string esri_wkt;
};
ProjDefinition
proj_definition_in_metres(std::int16_t proj_code,
                          const ProjectionParameters &proj_params);

} // namespace converter
