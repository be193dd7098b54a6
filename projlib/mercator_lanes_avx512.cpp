// The filtered Mercator kernel for AVX-512 F and VL, eight points a step
// (mercator_lanes_body.hpp). Only this file's own functions carry the target
// attribute, so the rest of the program runs on any x86-64 processor; the
// kernel is called only once the processor is known to have the extensions.

#include "projlib/mercator_lanes.hpp"
#include "projlib/transverse_mercator_lanes.hpp"

#if defined(__x86_64__)

#include <immintrin.h>

#define MERCATOR_LANES 8
#define MERCATOR_LANES_TARGET __attribute__((target("avx512f,avx512vl")))
#define MERCATOR_LANES_FMA(a, b, c)                                            \
    ((vd)_mm512_fmadd_pd((__m512d)(a), (__m512d)(b), (__m512d)(c)))
// The zero-masked form: GCC 12 takes the plain one's undefined operand for
// an uninitialised value.
#define MERCATOR_LANES_SQRT(a) ((vd)_mm512_maskz_sqrt_pd(0xff, (__m512d)(a)))
#define MERCATOR_LANES_SPACE avx512_lanes
#include "projlib/mercator_lanes_body.hpp"

namespace converter {

MercatorLanes mercator_lanes_avx512() { return avx512_lanes::project; }

TransverseMercatorLanes transverse_mercator_lanes_avx512() {
    return avx512_lanes::project_tm;
}

} // namespace converter

#else

namespace converter {

MercatorLanes mercator_lanes_avx512() { return nullptr; }

TransverseMercatorLanes transverse_mercator_lanes_avx512() { return nullptr; }

} // namespace converter

#endif
