// Coordinate records decoded in AVX-512 registers: sixteen records of two MBF
// singles, or eight of two MBF doubles, a step. The bit operations are those
// of decode_mbf_single and decode_mbf_double (mbf.cpp) lane by lane, so every
// pattern gives the same bits; the last records of a run are read and written
// through masks, which touch no byte beyond the run. Only this file's own
// functions carry the target attribute, so the rest of the program runs on
// any x86-64 processor; they are called only once the processor is known to
// have the extensions.

#include "mapdb/mbf.hpp"

#include <cstdint>

#if defined(__x86_64__)

// GCC's AVX-512 intrinsics start their shifts and sets from an undefined
// register, which its own warnings then take for uninitialised data.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace converter {

namespace {

#define MBF_PAIRS_TARGET __attribute__((target("avx512f,avx512vl")))

// Sixteen MBF singles, one a 32-bit lane, to their IEEE singles: the sign
// moves from bit 23 to bit 31 and the exponent loses the bias difference of
// 2; exponent bytes 0, 1 and 2 give +0.
MBF_PAIRS_TARGET __m512i singles_of(__m512i word) {
    const __m512i exponent = _mm512_srli_epi32(word, 24);
    const __mmask16 nonzero =
        _mm512_cmpgt_epu32_mask(exponent, _mm512_set1_epi32(2));
    const __m512i fraction =
        _mm512_and_si512(word, _mm512_set1_epi32(0x7FFFFF));
    const __m512i sign =
        _mm512_and_si512(_mm512_slli_epi32(word, 8),
                         _mm512_set1_epi32(static_cast<int>(0x80000000u)));
    const __m512i biased =
        _mm512_slli_epi32(_mm512_sub_epi32(exponent, _mm512_set1_epi32(2)), 23);
    return _mm512_maskz_mov_epi32(
        nonzero, _mm512_or_si512(_mm512_or_si512(sign, biased), fraction));
}

MBF_PAIRS_TARGET void single_pairs(const unsigned char *records, std::size_t n,
                                   float *first, float *second) {
    // Records 0 to 7 in one register and 8 to 15 in the other, their values
    // alternating; the even lanes of both are the first values.
    const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18,
                                            20, 22, 24, 26, 28, 30);
    const __m512i odds = _mm512_add_epi32(evens, _mm512_set1_epi32(1));
    std::size_t k = 0;
    for (; k + 16 <= n; k += 16, records += 128) {
        const __m512i low = _mm512_loadu_si512(records);
        const __m512i high = _mm512_loadu_si512(records + 64);
        _mm512_storeu_si512(
            first + k, singles_of(_mm512_permutex2var_epi32(low, evens, high)));
        _mm512_storeu_si512(
            second + k, singles_of(_mm512_permutex2var_epi32(low, odds, high)));
    }
    if (k < n) {
        const auto rest = static_cast<unsigned>(n - k); // 1 to 15 records
        const unsigned words = 2 * rest;
        const auto low_mask =
            static_cast<__mmask16>(words >= 16 ? 0xFFFFu : (1u << words) - 1);
        const auto high_mask =
            static_cast<__mmask16>(words > 16 ? (1u << (words - 16)) - 1 : 0u);
        const __m512i low = _mm512_maskz_loadu_epi32(low_mask, records);
        const __m512i high = _mm512_maskz_loadu_epi32(high_mask, records + 64);
        const auto store_mask = static_cast<__mmask16>((1u << rest) - 1);
        _mm512_mask_storeu_epi32(
            first + k, store_mask,
            singles_of(_mm512_permutex2var_epi32(low, evens, high)));
        _mm512_mask_storeu_epi32(
            second + k, store_mask,
            singles_of(_mm512_permutex2var_epi32(low, odds, high)));
    }
}

// Eight MBF doubles, one a 64-bit lane, to their IEEE doubles: the 55-bit
// fraction cut to 52 bits to nearest with ties to an even last bit, a carry
// running into the exponent; exponent byte 0 gives +0.
MBF_PAIRS_TARGET __m512i doubles_of(__m512i word) {
    const __m512i exponent = _mm512_srli_epi64(word, 56);
    const __mmask8 nonzero =
        _mm512_cmpneq_epu64_mask(exponent, _mm512_setzero_si512());
    const __m512i fraction =
        _mm512_and_si512(word, _mm512_set1_epi64((std::int64_t{1} << 55) - 1));
    const __m512i one = _mm512_set1_epi64(1);
    const __m512i dropped = _mm512_and_si512(fraction, _mm512_set1_epi64(7));
    __m512i kept = _mm512_srli_epi64(fraction, 3);
    // Up when the dropped bits exceed a half, or are a half and the kept
    // last bit is odd: dropped + odd > 4.
    const __mmask8 up = _mm512_cmpgt_epu64_mask(
        _mm512_add_epi64(dropped, _mm512_and_si512(kept, one)),
        _mm512_set1_epi64(4));
    kept = _mm512_mask_add_epi64(kept, up, kept, one);
    const __m512i sign = _mm512_and_si512(
        _mm512_slli_epi64(word, 8),
        _mm512_set1_epi64(static_cast<std::int64_t>(std::uint64_t{1} << 63)));
    const __m512i biased = _mm512_slli_epi64(
        _mm512_add_epi64(exponent, _mm512_set1_epi64(894)), 52);
    return _mm512_maskz_mov_epi64(
        nonzero, _mm512_add_epi64(_mm512_add_epi64(sign, biased), kept));
}

MBF_PAIRS_TARGET void double_pairs(const unsigned char *records, std::size_t n,
                                   double *first, double *second) {
    const __m512i evens = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14);
    const __m512i odds = _mm512_add_epi64(evens, _mm512_set1_epi64(1));
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8, records += 128) {
        const __m512i low = _mm512_loadu_si512(records);
        const __m512i high = _mm512_loadu_si512(records + 64);
        _mm512_storeu_si512(
            first + k, doubles_of(_mm512_permutex2var_epi64(low, evens, high)));
        _mm512_storeu_si512(
            second + k, doubles_of(_mm512_permutex2var_epi64(low, odds, high)));
    }
    if (k < n) {
        const auto rest = static_cast<unsigned>(n - k); // 1 to 7 records
        const unsigned words = 2 * rest;
        const auto low_mask =
            static_cast<__mmask8>(words >= 8 ? 0xFFu : (1u << words) - 1);
        const auto high_mask =
            static_cast<__mmask8>(words > 8 ? (1u << (words - 8)) - 1 : 0u);
        const __m512i low = _mm512_maskz_loadu_epi64(low_mask, records);
        const __m512i high = _mm512_maskz_loadu_epi64(high_mask, records + 64);
        const auto store_mask = static_cast<__mmask8>((1u << rest) - 1);
        _mm512_mask_storeu_epi64(
            first + k, store_mask,
            doubles_of(_mm512_permutex2var_epi64(low, evens, high)));
        _mm512_mask_storeu_epi64(
            second + k, store_mask,
            doubles_of(_mm512_permutex2var_epi64(low, odds, high)));
    }
}

#undef MBF_PAIRS_TARGET

} // namespace

MbfSinglePairs mbf_single_pairs_avx512() { return single_pairs; }
MbfDoublePairs mbf_double_pairs_avx512() { return double_pairs; }

} // namespace converter

#else

namespace converter {

MbfSinglePairs mbf_single_pairs_avx512() { return nullptr; }
MbfDoublePairs mbf_double_pairs_avx512() { return nullptr; }

} // namespace converter

#endif
