// Coordinate records decoded in AVX2 registers: eight records of two MBF
// singles, or four of two MBF doubles, a step, with the bit operations of
// decode_mbf_single and decode_mbf_double (mbf.cpp) lane by lane; the last
// records of a run, fewer than a step, are read and written through masks
// (runs are short: a feature holds 13.6 vertices on average). Only this
// file's own functions carry the target attribute.

#include "mapdb/mbf.hpp"

#include <cstdint>

#if defined(__x86_64__)

#include <immintrin.h>

namespace converter {

namespace {

#define MBF_PAIRS_TARGET __attribute__((target("avx2")))

// As singles_of in mbf_pairs_avx512.cpp, eight lanes.
MBF_PAIRS_TARGET __m256i singles_of(__m256i word) {
    const __m256i exponent = _mm256_srli_epi32(word, 24);
    const __m256i nonzero = _mm256_cmpgt_epi32(exponent, _mm256_set1_epi32(2));
    const __m256i fraction =
        _mm256_and_si256(word, _mm256_set1_epi32(0x7FFFFF));
    const __m256i sign =
        _mm256_and_si256(_mm256_slli_epi32(word, 8),
                         _mm256_set1_epi32(static_cast<int>(0x80000000u)));
    const __m256i biased =
        _mm256_slli_epi32(_mm256_sub_epi32(exponent, _mm256_set1_epi32(2)), 23);
    return _mm256_and_si256(
        nonzero, _mm256_or_si256(_mm256_or_si256(sign, biased), fraction));
}

MBF_PAIRS_TARGET void single_pairs(const unsigned char *records, std::size_t n,
                                   float *first, float *second) {
    // Each register's four records to their four first values, then their
    // four second values; the halves of the two registers then give the
    // eight of each.
    const __m256i split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8, records += 64) {
        const __m256i low = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(records)),
            split);
        const __m256i high = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(records + 32)),
            split);
        _mm256_storeu_si256(
            reinterpret_cast<__m256i *>(first + k),
            singles_of(_mm256_permute2x128_si256(low, high, 0x20)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i *>(second + k),
            singles_of(_mm256_permute2x128_si256(low, high, 0x31)));
    }
    if (k < n) {
        // The last 1 to 7 records through masks, which touch no byte beyond
        // the run: lane i of a register is read where i is below its count.
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const auto rest = static_cast<int>(n - k);
        const auto words = 2 * rest;
        const auto *ints = reinterpret_cast<const int *>(records);
        const __m256i low = _mm256_permutevar8x32_epi32(
            _mm256_maskload_epi32(
                ints, _mm256_cmpgt_epi32(_mm256_set1_epi32(words), lane)),
            split);
        const __m256i high = _mm256_permutevar8x32_epi32(
            _mm256_maskload_epi32(
                ints + 8,
                _mm256_cmpgt_epi32(_mm256_set1_epi32(words - 8), lane)),
            split);
        const __m256i store = _mm256_cmpgt_epi32(_mm256_set1_epi32(rest), lane);
        _mm256_maskstore_epi32(
            reinterpret_cast<int *>(first + k), store,
            singles_of(_mm256_permute2x128_si256(low, high, 0x20)));
        _mm256_maskstore_epi32(
            reinterpret_cast<int *>(second + k), store,
            singles_of(_mm256_permute2x128_si256(low, high, 0x31)));
    }
}

// As doubles_of in mbf_pairs_avx512.cpp, four lanes.
MBF_PAIRS_TARGET __m256i doubles_of(__m256i word) {
    const __m256i exponent = _mm256_srli_epi64(word, 56);
    const __m256i zero = _mm256_cmpeq_epi64(exponent, _mm256_setzero_si256());
    const __m256i fraction =
        _mm256_and_si256(word, _mm256_set1_epi64x((std::int64_t{1} << 55) - 1));
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i dropped = _mm256_and_si256(fraction, _mm256_set1_epi64x(7));
    const __m256i kept = _mm256_srli_epi64(fraction, 3);
    // All ones (minus one) where the value rounds up: dropped + odd > 4.
    const __m256i up = _mm256_cmpgt_epi64(
        _mm256_add_epi64(dropped, _mm256_and_si256(kept, one)),
        _mm256_set1_epi64x(4));
    const __m256i rounded = _mm256_sub_epi64(kept, up);
    const __m256i sign = _mm256_and_si256(
        _mm256_slli_epi64(word, 8),
        _mm256_set1_epi64x(static_cast<std::int64_t>(std::uint64_t{1} << 63)));
    const __m256i biased = _mm256_slli_epi64(
        _mm256_add_epi64(exponent, _mm256_set1_epi64x(894)), 52);
    return _mm256_andnot_si256(
        zero, _mm256_add_epi64(_mm256_add_epi64(sign, biased), rounded));
}

MBF_PAIRS_TARGET void double_pairs(const unsigned char *records, std::size_t n,
                                   double *first, double *second) {
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4, records += 64) {
        const __m256i low =
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(records));
        const __m256i high =
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(records + 32));
        // Within each half the first values pair up, then the second ones;
        // the order 0, 2, 1, 3 of the 64-bit lanes puts them in record order.
        const __m256i firsts =
            _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(low, high), 0xD8);
        const __m256i seconds =
            _mm256_permute4x64_epi64(_mm256_unpackhi_epi64(low, high), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(first + k),
                            doubles_of(firsts));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(second + k),
                            doubles_of(seconds));
    }
    if (k < n) {
        // The last 1 to 3 records through masks, as the singles' are.
        const __m256i lane = _mm256_setr_epi64x(0, 1, 2, 3);
        const auto rest = static_cast<long long>(n - k);
        const auto words = 2 * rest;
        const auto *longs = reinterpret_cast<const long long *>(records);
        const __m256i low = _mm256_maskload_epi64(
            longs, _mm256_cmpgt_epi64(_mm256_set1_epi64x(words), lane));
        const __m256i high = _mm256_maskload_epi64(
            longs + 4, _mm256_cmpgt_epi64(_mm256_set1_epi64x(words - 4), lane));
        const __m256i store =
            _mm256_cmpgt_epi64(_mm256_set1_epi64x(rest), lane);
        _mm256_maskstore_epi64(reinterpret_cast<long long *>(first + k), store,
                               doubles_of(_mm256_permute4x64_epi64(
                                   _mm256_unpacklo_epi64(low, high), 0xD8)));
        _mm256_maskstore_epi64(reinterpret_cast<long long *>(second + k), store,
                               doubles_of(_mm256_permute4x64_epi64(
                                   _mm256_unpackhi_epi64(low, high), 0xD8)));
    }
}

#undef MBF_PAIRS_TARGET

} // namespace

MbfSinglePairs mbf_single_pairs_avx2() { return single_pairs; }
MbfDoublePairs mbf_double_pairs_avx2() { return double_pairs; }

} // namespace converter

#else

namespace converter {

MbfSinglePairs mbf_single_pairs_avx2() { return nullptr; }
MbfDoublePairs mbf_double_pairs_avx2() { return nullptr; }

} // namespace converter

#endif
