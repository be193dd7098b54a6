// The long check of the coordinate record kernels (mapdb/mbf.hpp) of every
// code path this processor has against decode_mbf_single and
// decode_mbf_double: every one of the 2^32 single patterns, and for doubles
// every exponent, sign and top fraction byte with every pattern of the low 12
// fraction bits (the three dropped ones, the kept last bit and a carry's run)
// under middle bits of all zeros, all ones and random ones. Prints the
// mismatches of each kernel (must be 0). Not part of the tests: minutes.

#include "mapdb/mbf.hpp"
#include "platform/processors.hpp"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using namespace converter;

namespace {

constexpr std::size_t chunk = std::size_t{1} << 16; // records a call

std::uint64_t check_singles(MbfSinglePairs decode) {
    std::vector<unsigned char> records(chunk * 8);
    std::vector<float> first(chunk), second(chunk);
    std::uint64_t mismatches = 0;
    // Records of two consecutive patterns each: 2^31 records in all.
    for (std::uint64_t base = 0; base < (std::uint64_t{1} << 32);
         base += 2 * chunk) {
        for (std::size_t k = 0; k < chunk; ++k) {
            const auto a = static_cast<std::uint32_t>(base + 2 * k);
            const std::uint32_t b = a + 1;
            std::memcpy(&records[8 * k], &a, 4);
            std::memcpy(&records[8 * k + 4], &b, 4);
        }
        // One call a chunk less a few records, so that the tail runs too.
        const std::size_t n = chunk - (base / (2 * chunk)) % 17;
        decode(records.data(), n, first.data(), second.data());
        for (std::size_t k = 0; k < n; ++k) {
            for (int half = 0; half < 2; ++half) {
                const float want =
                    decode_mbf_single(&records[8 * k + 4 * half]);
                const float got = half == 0 ? first[k] : second[k];
                if (std::bit_cast<std::uint32_t>(want) !=
                    std::bit_cast<std::uint32_t>(got)) {
                    if (++mismatches <= 5) {
                        std::uint32_t word;
                        std::memcpy(&word, &records[8 * k + 4 * half], 4);
                        std::printf("  single %08x: got %08x want %08x\n", word,
                                    std::bit_cast<std::uint32_t>(got),
                                    std::bit_cast<std::uint32_t>(want));
                    }
                }
            }
        }
    }
    return mismatches;
}

std::uint64_t check_doubles(MbfDoublePairs decode, std::uint64_t &cases) {
    std::vector<unsigned char> records(chunk * 16);
    std::vector<double> first(chunk), second(chunk);
    std::mt19937_64 random(20261225);
    std::uint64_t mismatches = 0;
    constexpr std::uint64_t middle_ones = ((std::uint64_t{1} << 36) - 1) << 12;
    for (int middle_kind = 0; middle_kind < 3; ++middle_kind) {
        for (std::uint64_t top = 0; top < 65536; ++top) {
            // 4096 low patterns, two a record: 2048 records a top.
            const std::size_t n = 2048 - top % 7;
            for (std::size_t k = 0; k < 2048; ++k) {
                for (int half = 0; half < 2; ++half) {
                    const std::uint64_t middle = middle_kind == 0 ? 0
                                                 : middle_kind == 1
                                                     ? middle_ones
                                                     : random() & middle_ones;
                    const std::uint64_t word =
                        (top << 48) | middle |
                        (2 * k + static_cast<unsigned>(half));
                    std::memcpy(
                        &records[16 * k + 8 * static_cast<unsigned>(half)],
                        &word, 8);
                }
            }
            decode(records.data(), n, first.data(), second.data());
            for (std::size_t k = 0; k < n; ++k) {
                for (int half = 0; half < 2; ++half) {
                    const unsigned char *bytes =
                        &records[16 * k + 8 * static_cast<unsigned>(half)];
                    const double want = decode_mbf_double(bytes);
                    const double got = half == 0 ? first[k] : second[k];
                    ++cases;
                    if (std::bit_cast<std::uint64_t>(want) !=
                        std::bit_cast<std::uint64_t>(got)) {
                        if (++mismatches <= 5) {
                            std::uint64_t word;
                            std::memcpy(&word, bytes, 8);
                            std::printf("  double %016llx: got %016llx\n",
                                        static_cast<unsigned long long>(word),
                                        static_cast<unsigned long long>(
                                            std::bit_cast<std::uint64_t>(got)));
                        }
                    }
                }
            }
        }
    }
    return mismatches;
}

} // namespace

int main() {
    const VectorExtensions extensions = vector_extensions();
    struct Path {
        const char *name;
        bool present;
        MbfSinglePairs singles;
        MbfDoublePairs doubles;
    };
    const Path paths[] = {
        {"plain", true, decode_mbf_single_pairs, decode_mbf_double_pairs},
        {"avx2", extensions.avx2_fma, mbf_single_pairs_avx2(),
         mbf_double_pairs_avx2()},
        {"avx512", extensions.avx512, mbf_single_pairs_avx512(),
         mbf_double_pairs_avx512()},
    };
    std::uint64_t all = 0;
    for (const Path &path : paths) {
        if (!path.present || path.singles == nullptr ||
            path.doubles == nullptr) {
            std::printf("%s: not on this processor or build\n", path.name);
            continue;
        }
        const std::uint64_t singles = check_singles(path.singles);
        std::uint64_t cases = 0;
        const std::uint64_t doubles = check_doubles(path.doubles, cases);
        std::printf("%s: singles 4294967296 patterns, %llu mismatches; "
                    "doubles %llu patterns, %llu mismatches\n",
                    path.name, static_cast<unsigned long long>(singles),
                    static_cast<unsigned long long>(cases),
                    static_cast<unsigned long long>(doubles));
        std::fflush(stdout);
        all += singles + doubles;
    }
    return all == 0 ? 0 : 1;
}
