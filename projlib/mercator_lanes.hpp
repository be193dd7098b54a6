#pragma once
// Mercator (code 4) several points at once, filtered: a fast evaluation of y
// with a rigorous bound on how far it can lie from what the exact path
// (projlib/mercator.cpp through ProjectionEngine::forward) computes, used
// only where the whole interval gives the exact path's single. x is the exact
// path's own operations. Every point a kernel does not accept is left to the
// exact path, which then decides its value, its refusal and its message; the
// derivation of the bound is beside the kernels' common body
// (mercator_lanes_body.hpp) and in docs/filtered-projection.md.

#include "projlib/mercator.hpp"

#include <cstddef>
#include <cstdint>

namespace converter {

// The derived bound is taken this many times over.
inline constexpr double mercator_lanes_bound_factor = 2;

// Projects points k of a batch (longitude lon[k] and latitude lat[k] in
// degrees, k < n) as the exact path does and sets accepted[k] to 1 for each
// point whose values it vouches for: the exact path would project it, both
// values times `scale` fit a single (|v * scale| <= FLT_MAX, the caller's
// refusal test), and static_cast<float>(x[k] * scale) and
// static_cast<float>(y[k] * scale) are the exact path's singles. x[k] is
// then the exact path's x itself; y[k] is a value whose single is the exact
// path's. Every other point gets accepted[k] = 0 and x[k], y[k] undefined.
// `bound_factor` is mercator_lanes_bound_factor except in the checks that
// show what a smaller bound lets through.
using MercatorLanes = void (*)(const Mercator &k, std::size_t n,
                               const double *lon, const double *lat, double *x,
                               double *y, std::uint8_t *accepted, double scale,
                               double bound_factor);

// Whether the kernels' bound holds for these constants: a figure with a
// shape, 0 <= e <= 0.1 and a scale a * m1 from 1e-100 to 1e100 (so no
// intermediate value of y underflows past the bound's absolute term). Other
// constants stay on the exact path.
bool mercator_lanes_apply(const Mercator &k);

// The kernel for AVX-512 F and VL, eight points a step, and for AVX2 with
// FMA, four; null in a build for a processor without them. The caller picks
// one once, from the processor's extensions and the run's code path.
MercatorLanes mercator_lanes_avx512();
MercatorLanes mercator_lanes_avx2();

} // namespace converter
