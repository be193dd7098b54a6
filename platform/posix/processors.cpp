/*
 * Finds how many processors the process may run on and which vector instructions the processor
 * offers. The count is at least 1, so it can serve as a divisor or a number of threads.
 */
#include "platform/processors.hpp"

#include <sched.h>
#include <thread>

namespace converter {

unsigned usable_processors() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof mask, &mask) == 0) {
        // The affinity mask counts only permitted processors: a process bound to 2 of 16 gets 2.
        const int count = CPU_COUNT(&mask);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    // Reached when the mask cannot be read, for instance because the kernel's is larger than
    // cpu_set_t; the library may answer 0 for unknown.
    const unsigned reported = std::thread::hardware_concurrency();
    return reported > 0 ? reported : 1;
}

VectorExtensions vector_extensions() {
    VectorExtensions extensions;
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    extensions.avx2_fma =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    extensions.avx512 =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    // Set only together with avx512, so code that tests this flag may rely on the avx512f and
    // avx512vl instructions as well.
    extensions.avx512_bytes = extensions.avx512 &&
                              __builtin_cpu_supports("avx512bw") &&
                              __builtin_cpu_supports("avx512dq") &&
                              __builtin_cpu_supports("avx512cd") &&
                              __builtin_cpu_supports("avx512vbmi");
#endif
    return extensions;
}

} // namespace converter
