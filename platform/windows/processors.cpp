#include "platform/processors.hpp"

#include <bit>
#include <thread>
#include <windows.h>

namespace converter {

unsigned usable_processors() {
    // A process in one processor group (the usual case) runs on the
    // processors of its affinity mask; one whose threads span several groups
    // may use every active processor of them.
    USHORT groups[64];
    USHORT group_count = 64;
    if (::GetProcessGroupAffinity(::GetCurrentProcess(), &group_count,
                                  groups) &&
        group_count > 1) {
        unsigned count = 0;
        for (USHORT group = 0; group < group_count; ++group) {
            count += ::GetActiveProcessorCount(groups[group]);
        }
        if (count > 0) {
            return count;
        }
    }
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask,
                                 &system_mask) &&
        process_mask != 0) {
        return static_cast<unsigned>(
            std::popcount(static_cast<unsigned long long>(process_mask)));
    }
    const unsigned reported = std::thread::hardware_concurrency();
    return reported > 0 ? reported : 1;
}

// None: the Windows build runs every computation on its plain path. GCC
// does not align the stack beyond 16 bytes on 64-bit Windows, so a spilled
// AVX register may fault, and the exact projection's libm there is not the
// one whose error bounds the projection kernels take.
VectorExtensions vector_extensions() { return {}; }

} // namespace converter
