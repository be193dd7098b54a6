#pragma once
// How setting a projection up or projecting a point ended, as the library
// reports it to its caller (the caller decides what to show).

#include <cstdint>

namespace converter {

// Every value but `done` is a failure. A set-up ends with done,
// illegal_projection (the code is none of 1 to 8), equal_opposite_parallels or
// improper_parameter; a point with done or one of the last three.
enum class Outcome : std::uint8_t {
    done,
    illegal_projection,
    equal_opposite_parallels,
    improper_parameter,
    cannot_be_projected,
    poles,
    projects_into_infinity,
};

} // namespace converter
