#pragma once
// The projection engine: one coordinate pair per call, from longitude and
// latitude in decimal degrees to x and y in the unit of the axes, with the
// projection that proj_code selects. The constants of a projection are derived
// from proj_params when the engine first meets its code and are kept while
// proj_code equals last_code. Failures are reported on the console; the call
// then leaves MapPair as it was.

#include "platform/console.hpp"
#include "projlib/engine_state.hpp"
#include "projlib/projection_parameters.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace converter {

using GeoPair =
    std::array<double, 2>; // [0] longitude, [1] latitude, decimal degrees
using MapPair = std::array<double, 2>; // [0] x, [1] y, axis units

class ProjectionEngine { // the engine state: one per run
  public:
    explicit ProjectionEngine(Console &console);

    // Projects geo into map. A proj_code other than last_code first stores the
    // code into last_code and initialises it; a failed initialisation is
    // repeated (and fails again) on every later call with that code, so no
    // point is computed with constants it did not set. The caller sets
    // last_code to 0 once before the first call, and again to make the engine
    // read changed parameters.
    void project_point(const GeoPair &geo, MapPair &map,
                       std::int16_t &last_code, std::int16_t proj_code,
                       const ProjectionParameters &proj_params);

    // The constants as the last initialisation left them.
    const EngineState &constants() const { return state_; }

    // Prints the message of a refused point and counts it. The engine does so
    // for every point it refuses; a caller that refuses a point the engine
    // computed (its values do not fit the caller's storage) does so too.
    void report(Outcome outcome);

    // How many points were refused with each message, in the order the
    // messages first appeared.
    struct RefusalCount {
        Outcome outcome;
        std::int64_t points;
    };
    const std::vector<RefusalCount> &refusals() const { return refusals_; }

  private:
    void initialise(std::int16_t proj_code,
                    const ProjectionParameters &proj_params);

    Console &console_;
    std::vector<RefusalCount> refusals_;
    EngineState state_{};
    // The code whose initialisation succeeded, 0 for none, and its forward
    // transformation (one that refuses every point while there is none).
    std::int16_t ready_code_ = 0;
    ForwardFunction forward_;
};

} // namespace converter
