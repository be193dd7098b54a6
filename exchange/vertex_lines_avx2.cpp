// Four vertex lines at once in AVX2 registers: the four values of x and the
// four of y each in a register of doubles, their fields' eight columns in
// 64-bit lanes as in the AVX-512 formatter (vertex_lines_avx512.cpp, whose
// comments say why the steps are exact), and each line laid down as its
// fixed characters with the fields copied over them (AVX2 permutes bytes
// only within 16-byte halves). A group with a widened field goes to the
// plain path, as does one with a value of 1e9 or more, NaN or an infinity.
// Only this file is compiled for AVX2, through the target attribute of its
// functions.

#include "exchange/vertex_lines.hpp"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace converter {

#if defined(__x86_64__)

namespace {

constexpr std::size_t line_bytes = fitting_vertex_line;
constexpr std::size_t x_whole = number_field(vertex_picture, 0).start;
constexpr std::size_t y_whole = number_field(vertex_picture, 1).start;
constexpr std::size_t whole_columns = 8;
static_assert(line_bytes == 32 && coordinate_width == whole_columns + 3);
constexpr std::size_t group = 4;

// A line of blanks with its points and its CR LF, over which the fields go.
struct FixedLine {
    char bytes[line_bytes];
};
constexpr FixedLine make_fixed_line() {
    FixedLine line{};
    for (std::size_t b = 0; b < line_bytes; ++b) {
        line.bytes[b] = b < vertex_picture.size() ? vertex_picture[b]
                        : b == line_bytes - 2     ? '\r'
                                                  : '\n';
    }
    return line;
}
alignas(32) constexpr FixedLine fixed_line = make_fixed_line();

// The eight columns of four fields (as the AVX-512 formatter's lanes hold
// them) and their two decimals; false when a field does not fit here.
__attribute__((target("avx2"))) inline bool
four_fields(__m128 values, std::uint64_t whole_text[group],
            std::uint64_t decimal_text[group]) {
    const __m256d v = _mm256_cvtps_pd(values);
    const __m256d magnitude =
        _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); // |v|, NaN kept
    const __m256d negative = _mm256_cmp_pd(v, _mm256_setzero_pd(), _CMP_LT_OQ);
    const __m256d below_limit =
        _mm256_cmp_pd(magnitude, _mm256_set1_pd(1e9), _CMP_LT_OQ);
    const __m256d hundredths = _mm256_round_pd(
        _mm256_add_pd(_mm256_mul_pd(magnitude, _mm256_set1_pd(100.0)),
                      _mm256_set1_pd(0.5)),
        _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m256d hundred = _mm256_set1_pd(100.0);
    __m256d whole =
        _mm256_round_pd(_mm256_mul_pd(hundredths, _mm256_set1_pd(0.01)),
                        _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    __m256d rest = _mm256_sub_pd(hundredths, _mm256_mul_pd(whole, hundred));
    const __m256d under = _mm256_cmp_pd(rest, _mm256_setzero_pd(), _CMP_LT_OQ);
    whole = _mm256_sub_pd(whole, _mm256_and_pd(under, _mm256_set1_pd(1.0)));
    rest = _mm256_add_pd(rest, _mm256_and_pd(under, hundred));
    const __m256d over = _mm256_cmp_pd(rest, hundred, _CMP_GE_OQ);
    whole = _mm256_add_pd(whole, _mm256_and_pd(over, _mm256_set1_pd(1.0)));
    rest = _mm256_sub_pd(rest, _mm256_and_pd(over, hundred));
    const __m256d columns =
        _mm256_blendv_pd(_mm256_set1_pd(1e8), _mm256_set1_pd(1e7), negative);
    const __m256d fitting =
        _mm256_and_pd(below_limit, _mm256_cmp_pd(whole, columns, _CMP_LT_OQ));
    if (_mm256_movemask_pd(fitting) != 0xf) {
        return false;
    }

    // Below 10^8 both fit 32 bits.
    const __m256i n = _mm256_cvtepu32_epi64(_mm256_cvttpd_epi32(whole));
    const __m256i high = _mm256_srli_epi64(
        _mm256_mul_epu32(n, _mm256_set1_epi64x(3518437209)), 45);
    const __m256i low =
        _mm256_sub_epi64(n, _mm256_mul_epu32(high, _mm256_set1_epi64x(10000)));
    const __m256i halves = _mm256_or_si256(high, _mm256_slli_epi64(low, 32));
    const __m256i hundreds = _mm256_srli_epi32(
        _mm256_mullo_epi32(halves, _mm256_set1_epi32(10486)), 20);
    const __m256i pairs = _mm256_or_si256(
        _mm256_slli_epi32(
            _mm256_sub_epi32(
                halves, _mm256_mullo_epi32(hundreds, _mm256_set1_epi32(100))),
            16),
        hundreds);
    const __m256i tens = _mm256_srli_epi16(
        _mm256_mullo_epi16(pairs, _mm256_set1_epi16(103)), 10);
    const __m256i digits = _mm256_or_si256(
        tens, _mm256_slli_epi16(
                  _mm256_sub_epi16(
                      pairs, _mm256_mullo_epi16(tens, _mm256_set1_epi16(10))),
                  8));

    // The leading zero digits but the last: every byte up to the first
    // nonzero one, found by spreading the zero bytes' mask upwards.
    __m256i blanks = _mm256_cmpeq_epi8(digits, _mm256_setzero_si256());
    blanks =
        _mm256_and_si256(blanks, _mm256_or_si256(_mm256_slli_epi64(blanks, 8),
                                                 _mm256_set1_epi64x(0xff)));
    blanks =
        _mm256_and_si256(blanks, _mm256_or_si256(_mm256_slli_epi64(blanks, 16),
                                                 _mm256_set1_epi64x(0xffff)));
    blanks = _mm256_and_si256(blanks,
                              _mm256_or_si256(_mm256_slli_epi64(blanks, 32),
                                              _mm256_set1_epi64x(0xffffffff)));
    blanks = _mm256_and_si256(blanks, _mm256_set1_epi64x(0x00ffffffffffffff));
    __m256i text = _mm256_or_si256(
        _mm256_andnot_si256(
            blanks,
            _mm256_add_epi64(digits, _mm256_set1_epi64x(0x3030303030303030))),
        _mm256_and_si256(blanks, _mm256_set1_epi64x(0x2020202020202020)));
    // The "-" in the last blank (a negative field that fits has one).
    const __m256i last_blank =
        _mm256_xor_si256(blanks, _mm256_srli_epi64(blanks, 8));
    text = _mm256_add_epi64(
        text, _mm256_and_si256(
                  _mm256_and_si256(last_blank, _mm256_castpd_si256(negative)),
                  _mm256_set1_epi64x(0x0d0d0d0d0d0d0d0d)));

    const __m256i r = _mm256_cvtepu32_epi64(_mm256_cvttpd_epi32(rest));
    const __m256i r_tens =
        _mm256_srli_epi64(_mm256_mul_epu32(r, _mm256_set1_epi64x(103)), 10);
    const __m256i r_ones =
        _mm256_sub_epi64(r, _mm256_mul_epu32(r_tens, _mm256_set1_epi64x(10)));
    const __m256i decimals =
        _mm256_add_epi64(_mm256_or_si256(r_tens, _mm256_slli_epi64(r_ones, 8)),
                         _mm256_set1_epi64x(0x3030));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(whole_text), text);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(decimal_text), decimals);
    return true;
}

// The four lines of x[0..3], y[0..3] (128 bytes); false, with nothing
// written, when a field does not fit here.
__attribute__((target("avx2"))) inline bool
write_four_lines(char *out, const float *x, const float *y) {
    alignas(32) std::uint64_t x_text[group], x_decimals[group];
    alignas(32) std::uint64_t y_text[group], y_decimals[group];
    if (!four_fields(_mm_loadu_ps(x), x_text, x_decimals) ||
        !four_fields(_mm_loadu_ps(y), y_text, y_decimals)) {
        return false;
    }
    const __m256i fixed =
        _mm256_load_si256(reinterpret_cast<const __m256i *>(fixed_line.bytes));
    for (std::size_t line = 0; line < group; ++line) {
        char *at = out + line * line_bytes;
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(at), fixed);
        std::memcpy(at + x_whole, &x_text[line], whole_columns);
        std::memcpy(at + x_whole + whole_columns + 1, &x_decimals[line], 2);
        std::memcpy(at + y_whole, &y_text[line], whole_columns);
        std::memcpy(at + y_whole + whole_columns + 1, &y_decimals[line], 2);
    }
    return true;
}

} // namespace

__attribute__((target("avx2"))) std::size_t
format_vertex_lines_avx2(char *out, const float *x, const float *y,
                         std::size_t count) {
    char *const start = out;
    std::size_t i = 0;
    for (; i + group <= count; i += group) {
        if (write_four_lines(out, x + i, y + i)) {
            out += group * line_bytes;
        } else {
            // The plain path is SSE code: the upper halves cleared first.
            _mm256_zeroupper();
            out += format_vertex_lines(out, x + i, y + i, group);
        }
    }
    _mm256_zeroupper();
    out += format_vertex_lines(out, x + i, y + i, count - i);
    return static_cast<std::size_t>(out - start);
}

#else

// No such registers on this processor family: never chosen.
std::size_t format_vertex_lines_avx2(char *out, const float *x, const float *y,
                                     std::size_t count) {
    return format_vertex_lines(out, x, y, count);
}

#endif

} // namespace converter
