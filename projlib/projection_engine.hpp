#pragma once
// The projection engine: the projection of one code set up at a time, then
// one coordinate pair per call, from longitude and latitude in decimal
// degrees to x and y in the unit of the axes. Every operation returns how it
// ended; the engine shows nothing and keeps no history, so what a caller
// does about a failure (show it, count it, set the code up again) is the
// caller's.

#include "projlib/geodetic.hpp"
#include "projlib/outcome.hpp"
#include "projlib/proj_form.hpp"
#include "projlib/projection_parameters.hpp"
#include "projlib/projection_registry.hpp"

#include <array>
#include <cmath>
#include <cstdint>

namespace converter {

using GeoPair =
    std::array<double, 2>; // [0] longitude, [1] latitude, decimal degrees
using MapPair = std::array<double, 2>; // [0] x, [1] y, axis units

class ProjectionEngine {
  public:
    // Sets up the projection of `code` from proj_params, in place of whatever
    // was set up. On a failure (illegal_projection, equal_opposite_parallels,
    // improper_parameter) nothing is set up: no point is ever computed with
    // constants that a failed set-up left half made.
    Outcome set_up(std::int16_t code, const ProjectionParameters &proj_params);

    // Projects geo into map with the projection set up. On any outcome but
    // `done` map is left as it was; while nothing is set up every point is
    // refused as illegal_projection. NaN or infinity never reaches map:
    // whatever a projection's own checks let through is cannot_be_projected.
    // Inline: the run calls it once per vertex.
    Outcome forward(const GeoPair &geo, MapPair &map) const {
        const double lam = geo[0] * D;
        const double phi = geo[1] * D;
        double x = 0;
        double y = 0;
        Outcome outcome = forward_(constants_, lam, phi, x, y);
        // The last guard: whatever a projection's own checks let through,
        // NaN or infinity never reaches the caller.
        if (outcome == Outcome::done &&
            !(std::isfinite(x) && std::isfinite(y))) {
            outcome = Outcome::cannot_be_projected;
        }
        if (outcome == Outcome::done) {
            map[0] = x;
            map[1] = y;
        }
        return outcome;
    }

    // The code set up, 0 while none is.
    std::int16_t code() const { return code_; }
    // The constants of the projection set up (std::monostate while none is).
    const ProjectionConstants &constants() const { return constants_; }
    // The PROJ form of the projection set up, from the parameters it was set
    // up with; an empty one while none is.
    ProjForm proj_form() const;

  private:
    ProjectionConstants constants_;
    ForwardFunction forward_ = forward_illegal;
    std::int16_t code_ = 0;
    const ProjectionEntry *entry_ = nullptr;
    ProjectionParameters proj_params_{};

    static Outcome forward_illegal(const ProjectionConstants &, double, double,
                                   double &, double &) {
        return Outcome::illegal_projection;
    }
};

} // namespace converter
