#pragma once
// The one table of projection codes. Each code names a projection: the items
// its parameter file holds after the two axes, the set-up that derives the
// projection's constants from the parameters (and chooses the forward
// transformation that suits them), and its form in PROJ's terms. The engine,
// the parameter reader and the PROJ definition of exchange-tool all take the
// codes from here; codes 1 and 6 are the same projection.

#include "projlib/albers_equal_area.hpp"
#include "projlib/equidistant_conic.hpp"
#include "projlib/lambert_conformal_conic.hpp"
#include "projlib/mercator.hpp"
#include "projlib/oblique_mercator.hpp"
#include "projlib/outcome.hpp"
#include "projlib/polyconic.hpp"
#include "projlib/proj_form.hpp"
#include "projlib/projection_parameters.hpp"
#include "projlib/transverse_mercator.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

namespace converter {

// The constants of whichever projection is set up: each projection's own
// struct, or none.
using ProjectionConstants =
    std::variant<std::monostate, TransverseMercator, AlbersEqualArea,
                 LambertConformalConic, Mercator, Polyconic, ObliqueMercator,
                 EquidistantConic>;

// From lam, phi (radians) to x, y (axis units), with the constants that the
// set-up which chose it left; writes x and y only on `done`.
using ForwardFunction = Outcome (*)(const ProjectionConstants &constants,
                                    double lam, double phi, double &x,
                                    double &y);

struct ProjectionEntry {
    std::int16_t code;
    std::string_view name; // e.g. "Transverse Mercator"
    // The items of the parameter file after the two axes, in file order.
    std::span<const ParameterItem> items;
    // Replaces `constants` with this projection's, derived from proj_params;
    // on `done` also sets `forward`. A figure without a shape (has_shape)
    // gets a forward transformation that refuses every point as
    // cannot_be_projected.
    Outcome (*set_up)(const ProjectionParameters &proj_params,
                      ProjectionConstants &constants, ForwardFunction &forward);
    // The PROJ form of the constants that this entry's set-up left, and of
    // the parameters it read them from.
    ProjForm (*proj_form)(const ProjectionConstants &constants,
                          const ProjectionParameters &proj_params);
};

// Every code, 1 to 8 in order.
std::span<const ProjectionEntry> projection_registry();

// The entry of a code; nullptr for a code other than 1 to 8.
const ProjectionEntry *find_projection(std::int16_t code);

} // namespace converter
