#pragma once
// The ellipsoidal Transverse Mercator (codes 1 and 6, the figure not a
// sphere) several points at once, filtered as Mercator is
// (projlib/mercator_lanes.hpp): the lanes take the exact path's own formula
// in its own order with fast sine, cosine and tangent, and carry beside each
// value a bound on its distance from the exact path's (the rules are by the
// kernels' common body, mercator_lanes_body.hpp, and in
// docs/filtered-projection.md). x and y are both filtered.

#include "projlib/mercator_lanes.hpp"
#include "projlib/transverse_mercator.hpp"

#include <cstddef>
#include <cstdint>

namespace converter {

// As MercatorLanes, for the Transverse Mercator's constants.
using TransverseMercatorLanes = void (*)(const TransverseMercator &k,
                                         std::size_t n, const double *lon,
                                         const double *lat, double *x,
                                         double *y, std::uint8_t *accepted,
                                         double scale, double bound_factor);

// Whether the kernels hold for these constants: the ellipsoid's formulas (not
// the sphere's), a figure with a shape.
bool transverse_mercator_lanes_apply(const TransverseMercator &k);

TransverseMercatorLanes transverse_mercator_lanes_avx512();
TransverseMercatorLanes transverse_mercator_lanes_avx2();

} // namespace converter
