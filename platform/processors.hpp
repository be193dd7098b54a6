#pragma once
// How many processors this process may run on, and which vector extensions
// its code may use.

namespace converter {

// The processors of the process's affinity mask, so that taskset, cpusets
// and container limits count; at least 1.
unsigned usable_processors();

// The vector extensions that this processor has and that this build may use
// in kernels of its own. Each flag names a set that a kernel uses whole.
struct VectorExtensions {
    bool avx2_fma = false;     // AVX2 with FMA
    bool avx512 = false;       // AVX-512 F and VL
    bool avx512_bytes = false; // AVX-512 F, VL, BW, DQ, CD and VBMI
};
VectorExtensions vector_extensions();

} // namespace converter
