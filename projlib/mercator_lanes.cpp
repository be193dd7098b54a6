/*
 * Decides from a projection's constants alone, without looking at a point, whether the batch
 * kernels may serve it.
 */
#include "projlib/mercator_lanes.hpp"

#include "projlib/ellipsoid.hpp"
#include "projlib/transverse_mercator_lanes.hpp"

namespace converter {

bool mercator_lanes_apply(const Mercator &k) {
    const double a_m1 = k.figure.a * k.m1;
    const double size = a_m1 < 0 ? -a_m1 : a_m1;
    // A NaN in e or size fails these comparisons and gives false.
    return has_shape(k.figure) && k.figure.e >= 0 && k.figure.e <= 0.1 &&
           size >= 1e-100 && size <= 1e100;
}

bool transverse_mercator_lanes_apply(const TransverseMercator &k) {
    return has_shape(k.figure) && !k.sphere;
}

} // namespace converter
