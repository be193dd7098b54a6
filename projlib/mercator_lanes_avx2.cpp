// The filtered Mercator kernel for AVX2 with FMA, four points a step
// (mercator_lanes_body.hpp). Only this file's own functions carry the target
// attribute, so the rest of the program runs on any x86-64 processor; the
// kernel is called only once the processor is known to have the extensions.

#include "projlib/mercator_lanes.hpp"
#include "projlib/transverse_mercator_lanes.hpp"

#if defined(__x86_64__)

#include <immintrin.h>

#define MERCATOR_LANES 4
#define MERCATOR_LANES_TARGET __attribute__((target("avx2,fma")))
#define MERCATOR_LANES_FMA(a, b, c)                                            \
    ((vd)_mm256_fmadd_pd((__m256d)(a), (__m256d)(b), (__m256d)(c)))
#define MERCATOR_LANES_SQRT(a) ((vd)_mm256_sqrt_pd((__m256d)(a)))
#define MERCATOR_LANES_SPACE avx2_lanes
#include "projlib/mercator_lanes_body.hpp"

namespace converter {

MercatorLanes mercator_lanes_avx2() { return avx2_lanes::project; }

TransverseMercatorLanes transverse_mercator_lanes_avx2() {
    return avx2_lanes::project_tm;
}

} // namespace converter

#else

namespace converter {

MercatorLanes mercator_lanes_avx2() { return nullptr; }

TransverseMercatorLanes transverse_mercator_lanes_avx2() { return nullptr; }

} // namespace converter

#endif
