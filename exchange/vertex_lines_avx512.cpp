// Eight vertex lines at once in AVX-512 registers: the eight values of x and
// the eight of y each in a register of doubles, their fields' characters in
// 64-bit lanes, and the lines put together two to a register by byte
// permutes (VBMI). Only this file is compiled for those extensions, through
// the target attribute of its functions, so the rest of the program runs on
// any x86-64 processor; the run calls it only where the processor has them.

#include "exchange/vertex_lines.hpp"

#include <array>
#include <cstdint>

#if defined(__x86_64__)
// GCC 12's AVX-512 intrinsics start some results from _mm512_undefined_*(),
// which its own warnings then take for uninitialised data.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

namespace converter {

#if defined(__x86_64__)

namespace {

// The line "     ########.##   ########.##" and its CR LF: where each field's
// eight columns before the point, its point and its two decimals stand.
constexpr std::size_t line_bytes = fitting_vertex_line;
constexpr std::size_t x_whole = number_field(vertex_picture, 0).start;
constexpr std::size_t y_whole = number_field(vertex_picture, 1).start;
constexpr std::size_t whole_columns = 8;
static_assert(line_bytes == 32 && coordinate_width == whole_columns + 3 &&
              vertex_lead.size() == 5 && vertex_gap.size() == 3);

constexpr bool is_whole_column(std::size_t b, std::size_t field) {
    return b >= field && b < field + whole_columns;
}
constexpr bool is_decimal_column(std::size_t b, std::size_t field) {
    return b == field + whole_columns + 1 || b == field + whole_columns + 2;
}

// For the register of lines 0 and 1 (line h in bytes 32h to 32h + 31): which
// byte of the whole parts (x's lanes in bytes 0 to 63, y's in 64 to 127) and
// of the decimals (lane L: x's two digits in bytes 8L, 8L + 1, y's in 8L + 2,
// 8L + 3) each byte takes. Lines 2k and 2k + 1 take the same bytes 16k on.
struct LinePermutes {
    std::array<std::uint8_t, 64> whole{}, decimals{}, fixed{};
    std::uint64_t whole_mask = 0, decimal_mask = 0;
};

constexpr LinePermutes make_line_permutes() {
    LinePermutes p;
    for (std::size_t j = 0; j < 64; ++j) {
        const std::size_t h = j / line_bytes;
        const std::size_t b = j % line_bytes;
        p.fixed[j] = static_cast<std::uint8_t>(b < vertex_picture.size()
                                                   ? vertex_picture[b]
                                               : b == line_bytes - 2 ? '\r'
                                                                     : '\n');
        if (is_whole_column(b, x_whole)) {
            p.whole[j] = static_cast<std::uint8_t>(8 * h + b - x_whole);
            p.whole_mask |= std::uint64_t{1} << j;
        } else if (is_whole_column(b, y_whole)) {
            p.whole[j] = static_cast<std::uint8_t>(64 + 8 * h + b - y_whole);
            p.whole_mask |= std::uint64_t{1} << j;
        } else if (is_decimal_column(b, x_whole)) {
            p.decimals[j] = static_cast<std::uint8_t>(
                8 * h + b - (x_whole + whole_columns + 1));
            p.decimal_mask |= std::uint64_t{1} << j;
        } else if (is_decimal_column(b, y_whole)) {
            p.decimals[j] = static_cast<std::uint8_t>(
                8 * h + 2 + b - (y_whole + whole_columns + 1));
            p.decimal_mask |= std::uint64_t{1} << j;
        }
    }
    return p;
}

constexpr LinePermutes line_permutes = make_line_permutes();
static_assert(vertex_line_group == 8);

// The fields of eight values: the eight columns before the point (blanks,
// the "-", the digits) in a 64-bit lane each, the first column in the lowest
// byte; the two decimals as characters in the lowest two bytes; and which
// lanes fit their field on this path.
struct EightFields {
    __m512i whole;
    __m512i decimals;
    __mmask8 fitting;
    // For a group with widened fields: the lanes below 1e9 (the others go
    // to the plain path), the signs and the whole parts.
    __mmask8 below_limit;
    __mmask8 negative;
    __m512d whole_part;
};

// The parts of widened fields (see widened_parts).
struct WidenedParts {
    __m512i body;   // the eight columns, or the last eight digits widened
    __m512i prefix; // "%", then "-" or the ninth digit, then that digit
    __m512i prefix_length; // 0 (fitting), 2 or 3
};

// The eight digits of n below 10^8 as bytes 0 to 9, the first in the lowest
// byte, as eight_digit_bytes in number_fields.cpp splits them: four and four
// (n * 3518437209 >> 45 is n / 10000 for n below 2^32), then two and two,
// then one and one.
__attribute__((target("avx512f,avx512vl,avx512bw,avx512dq,avx512cd,"
                      "avx512vbmi"))) inline __m512i
eight_digit_bytes(__m512i n) {
    const __m512i high = _mm512_srli_epi64(
        _mm512_mul_epu32(n, _mm512_set1_epi64(3518437209)), 45);
    const __m512i low =
        _mm512_sub_epi64(n, _mm512_mul_epu32(high, _mm512_set1_epi64(10000)));
    const __m512i halves = _mm512_or_si512(high, _mm512_slli_epi64(low, 32));
    const __m512i hundreds = _mm512_srli_epi32(
        _mm512_mullo_epi32(halves, _mm512_set1_epi32(10486)), 20);
    const __m512i pairs = _mm512_or_si512(
        _mm512_slli_epi32(
            _mm512_sub_epi32(
                halves, _mm512_mullo_epi32(hundreds, _mm512_set1_epi32(100))),
            16),
        hundreds);
    const __m512i tens = _mm512_srli_epi16(
        _mm512_mullo_epi16(pairs, _mm512_set1_epi16(103)), 10);
    return _mm512_or_si512(
        tens, _mm512_slli_epi16(
                  _mm512_sub_epi16(
                      pairs, _mm512_mullo_epi16(tens, _mm512_set1_epi16(10))),
                  8));
}

// Why these steps give round_single_exactly's digits: a single has 24
// significant bits, so |v| * 100 (at most 31) is exact in double, and for
// |v| below 1e9 it is below 2^37. Adding 0.5 then rounds only when the sum
// needs more than 53 bits, and the sum lies then at least one unit of |v| *
// 100's last bit (2^(e - 30) for |v| * 100 in [2^e, 2^(e + 1))) away from
// the integers, far beyond half an ulp of the sum (about 2^(e - 53)): the
// floor of the rounded sum is floor(|v| * 100 + 0.5), the hundredths rounded
// half up. Their quotient by 100 taken as floor(h * 0.01) is off by at most
// one (h * 0.01 lies within 2^-51 of h / 100 relatively, below 2.3e-7 for h
// below 1e11), and the exact remainder h - 100 q, outside [0, 100) when it
// is, puts it right.
__attribute__((target("avx512f,avx512vl,avx512bw,avx512dq,avx512cd,"
                      "avx512vbmi"))) inline EightFields
eight_fields(__m256 values) {
    const __m512d v = _mm512_cvtps_pd(values);
    const __m512d magnitude = _mm512_abs_pd(v);
    // -0.0 is not below zero: it has no sign.
    const __mmask8 negative =
        _mm512_cmp_pd_mask(v, _mm512_setzero_pd(), _CMP_LT_OQ);
    // False for NaN: every lane beyond 1e9 goes to the plain path.
    const __mmask8 below_limit =
        _mm512_cmp_pd_mask(magnitude, _mm512_set1_pd(1e9), _CMP_LT_OQ);
    const __m512d hundredths = _mm512_roundscale_pd(
        _mm512_add_pd(_mm512_mul_pd(magnitude, _mm512_set1_pd(100.0)),
                      _mm512_set1_pd(0.5)),
        _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512d hundred = _mm512_set1_pd(100.0);
    __m512d whole =
        _mm512_roundscale_pd(_mm512_mul_pd(hundredths, _mm512_set1_pd(0.01)),
                             _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    __m512d rest = _mm512_sub_pd(hundredths, _mm512_mul_pd(whole, hundred));
    const __mmask8 under =
        _mm512_cmp_pd_mask(rest, _mm512_setzero_pd(), _CMP_LT_OQ);
    whole = _mm512_mask_sub_pd(whole, under, whole, _mm512_set1_pd(1.0));
    rest = _mm512_mask_add_pd(rest, under, rest, hundred);
    const __mmask8 over = _mm512_cmp_pd_mask(rest, hundred, _CMP_GE_OQ);
    whole = _mm512_mask_add_pd(whole, over, whole, _mm512_set1_pd(1.0));
    rest = _mm512_mask_sub_pd(rest, over, rest, hundred);
    // Eight columns hold the whole part, and its "-" when negative.
    const __m512d columns = _mm512_mask_blend_pd(negative, _mm512_set1_pd(1e8),
                                                 _mm512_set1_pd(1e7));
    const __mmask8 fitting =
        below_limit & _mm512_cmp_pd_mask(whole, columns, _CMP_LT_OQ);

    // The digits of a fitting field (those of a wider one are found again
    // when needed, by widened_parts).
    const __m512i digits = eight_digit_bytes(_mm512_cvttpd_epu64(whole));

    // The leading zeros but the last digit become blanks; the "-" goes in
    // the blank before the first digit (a negative value that fits has at
    // least one: its whole part is below 10^7).
    const __m512i marked =
        _mm512_or_si512(digits, _mm512_set1_epi64(std::int64_t{1} << 56));
    const __m512i lowest_bit = _mm512_and_si512(
        marked, _mm512_sub_epi64(_mm512_setzero_si512(), marked));
    const __m512i blank_bits = _mm512_andnot_si512(
        _mm512_set1_epi64(7), _mm512_sub_epi64(_mm512_set1_epi64(63),
                                               _mm512_lzcnt_epi64(lowest_bit)));
    const __m512i blank_mask =
        _mm512_sub_epi64(_mm512_sllv_epi64(_mm512_set1_epi64(1), blank_bits),
                         _mm512_set1_epi64(1));
    __m512i text = _mm512_or_si512(
        _mm512_andnot_si512(
            blank_mask,
            _mm512_add_epi64(digits, _mm512_set1_epi64(0x3030303030303030))),
        _mm512_and_si512(blank_mask, _mm512_set1_epi64(0x2020202020202020)));
    text = _mm512_mask_add_epi64(
        text, negative, text,
        _mm512_sllv_epi64(_mm512_set1_epi64('-' - ' '),
                          _mm512_sub_epi64(blank_bits, _mm512_set1_epi64(8))));

    // The two decimals, tens first.
    const __m512i r = _mm512_cvttpd_epu64(rest);
    const __m512i r_tens =
        _mm512_srli_epi64(_mm512_mul_epu32(r, _mm512_set1_epi64(103)), 10);
    const __m512i r_ones =
        _mm512_sub_epi64(r, _mm512_mul_epu32(r_tens, _mm512_set1_epi64(10)));
    const __m512i decimals =
        _mm512_add_epi64(_mm512_or_si512(r_tens, _mm512_slli_epi64(r_ones, 8)),
                         _mm512_set1_epi64(0x3030));
    return {text, decimals, fitting, below_limit, negative, whole};
}

// A widened field below 1e9 has at most nine digits: the ninth apart, and
// the other eight as a fitting field's. The quotient by 10^8 is put right by
// its exact remainder, as that of the hundredths by 100.
__attribute__((target("avx512f,avx512vl,avx512bw,avx512dq,avx512cd,"
                      "avx512vbmi"))) inline WidenedParts
widened_parts(const EightFields &f) {
    const __m512d hundred_million = _mm512_set1_pd(1e8);
    __m512d top =
        _mm512_roundscale_pd(_mm512_mul_pd(f.whole_part, _mm512_set1_pd(1e-8)),
                             _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    __m512d low_eight =
        _mm512_sub_pd(f.whole_part, _mm512_mul_pd(top, hundred_million));
    const __mmask8 top_over =
        _mm512_cmp_pd_mask(low_eight, _mm512_setzero_pd(), _CMP_LT_OQ);
    top = _mm512_mask_sub_pd(top, top_over, top, _mm512_set1_pd(1.0));
    low_eight =
        _mm512_mask_add_pd(low_eight, top_over, low_eight, hundred_million);
    const __mmask8 top_under =
        _mm512_cmp_pd_mask(low_eight, hundred_million, _CMP_GE_OQ);
    top = _mm512_mask_add_pd(top, top_under, top, _mm512_set1_pd(1.0));
    low_eight =
        _mm512_mask_sub_pd(low_eight, top_under, low_eight, hundred_million);
    const __m512i digits = eight_digit_bytes(_mm512_cvttpd_epu64(low_eight));
    // "%", the "-" when negative, the ninth digit when there is one, then
    // all eight digits.
    const __m512i top_digit =
        _mm512_add_epi64(_mm512_cvttpd_epu64(top), _mm512_set1_epi64('0'));
    const __mmask8 nine_digits =
        _mm512_cmp_pd_mask(f.whole_part, hundred_million, _CMP_GE_OQ);
    const __m512i second =
        _mm512_mask_blend_epi64(f.negative, top_digit, _mm512_set1_epi64('-'));
    const __m512i prefix = _mm512_or_si512(
        _mm512_or_si512(_mm512_set1_epi64('%'), _mm512_slli_epi64(second, 8)),
        _mm512_slli_epi64(top_digit, 16));
    const __m512i prefix_length = _mm512_maskz_mov_epi64(
        static_cast<__mmask8>(~f.fitting),
        _mm512_mask_blend_epi64(f.negative & nine_digits, _mm512_set1_epi64(2),
                                _mm512_set1_epi64(3)));
    const __m512i body = _mm512_mask_blend_epi64(
        f.fitting,
        _mm512_add_epi64(digits, _mm512_set1_epi64(0x3030303030303030)),
        f.whole);
    return {body, prefix, prefix_length};
}

// Each field as a 16-byte image, four to a register: its eight columns (or
// widened digits), the point, the two decimals, the prefix of a widened
// field, a blank and `last` (the line's CR or LF). The even values' images
// in `even`, the odd values' in `odd`.
struct FieldImages {
    __m512i even, odd;
};
__attribute__((target("avx512f,avx512vl,avx512bw,avx512dq,avx512cd,"
                      "avx512vbmi"))) inline FieldImages
field_images(const EightFields &f, const WidenedParts &w, char last) {
    const __m512i high = _mm512_or_si512(
        _mm512_or_si512(_mm512_set1_epi64('.'),
                        _mm512_slli_epi64(f.decimals, 8)),
        _mm512_or_si512(_mm512_slli_epi64(w.prefix, 24),
                        _mm512_set1_epi64(std::int64_t{' '} << 48 |
                                          std::int64_t{last} << 56)));
    return {_mm512_unpacklo_epi64(w.body, high),
            _mm512_unpackhi_epi64(w.body, high)};
}
constexpr std::size_t image_point = 8, image_prefix = 11, image_blank = 14,
                      image_last = 15;

// For a line whose fields have prefixes of px and py bytes (0, 2 or 3), the
// byte of the field images (x's image at 0, y's at 64) that each byte of the
// line takes; the line's images stand in the lowest 16 bytes of each half.
constexpr std::array<std::uint8_t, 64> widened_line_index(std::size_t px,
                                                          std::size_t py) {
    std::array<std::uint8_t, 64> index{};
    std::size_t j = 0;
    const auto put = [&index, &j](std::size_t from) {
        index[j++] = static_cast<std::uint8_t>(from);
    };
    for (std::size_t i = 0; i < vertex_lead.size(); ++i) {
        put(image_blank);
    }
    const auto field = [&put](std::size_t image, std::size_t prefix) {
        for (std::size_t i = 0; i < prefix; ++i) {
            put(image + image_prefix + i);
        }
        for (std::size_t i = 0; i <= image_point + 2; ++i) {
            put(image + i);
        }
    };
    field(0, px);
    for (std::size_t i = 0; i < vertex_gap.size(); ++i) {
        put(image_blank);
    }
    field(64, py);
    put(image_last);
    put(64 + image_last);
    while (j < index.size()) {
        put(image_blank);
    }
    return index;
}

struct WidenedLineIndexes {
    std::array<std::array<std::uint8_t, 64>, 16> by_lengths{};
};
// By 4 * px + py.
constexpr WidenedLineIndexes make_widened_line_indexes() {
    WidenedLineIndexes w;
    for (std::size_t px : {0u, 2u, 3u}) {
        for (std::size_t py : {0u, 2u, 3u}) {
            w.by_lengths[4 * px + py] = widened_line_index(px, py);
        }
    }
    return w;
}
constexpr WidenedLineIndexes widened_line_indexes = make_widened_line_indexes();

// The first `lines` lines of a group with a widened field, each put
// together in a register and stored where the line before ended (a store
// reaches at most 64 - 32 bytes beyond its line: within the room of the
// lines written). Returns the bytes written.
__attribute__((target("avx512f,avx512vl,avx512bw,avx512dq,avx512cd,"
                      "avx512vbmi"))) inline std::size_t
write_widened_lines(char *out, const EightFields &fx, const EightFields &fy,
                    int lines) {
    const WidenedParts wx = widened_parts(fx);
    const WidenedParts wy = widened_parts(fy);
    const FieldImages x = field_images(fx, wx, '\r');
    const FieldImages y = field_images(fy, wy, '\n');
    alignas(64) std::uint64_t lengths[8];
    _mm512_store_si512(lengths,
                       _mm512_or_si512(_mm512_slli_epi64(wx.prefix_length, 2),
                                       wy.prefix_length));
    char *const start = out;
    for (int line = 0; line < lines; ++line) {
        const std::uint64_t key = lengths[line];
        const __m512i index = _mm512_add_epi8(
            _mm512_loadu_si512(widened_line_indexes.by_lengths[key].data()),
            _mm512_set1_epi8(static_cast<char>(16 * (line / 2))));
        const __m512i bytes =
            line % 2 == 0 ? _mm512_permutex2var_epi8(x.even, index, y.even)
                          : _mm512_permutex2var_epi8(x.odd, index, y.odd);
        _mm512_storeu_si512(out, bytes);
        out += line_bytes + (key >> 2) + (key & 3);
    }
    return static_cast<std::size_t>(out - start);
}

// Writes the first `lines` lines of the values' lanes (the others hold
// zeros) and returns the bytes written, or writes nothing and returns 0 when
// a value is 1e9 or more, NaN or an infinity. Lines that fit are written
// eight at a time: up to 256 - 32 bytes beyond the last line, within the
// room of the lines written.
__attribute__((target("avx512f,avx512vl,avx512bw,avx512dq,avx512cd,"
                      "avx512vbmi"))) inline std::size_t
write_lines(char *out, __m256 x_values, __m256 y_values, int lines) {
    const EightFields fx = eight_fields(x_values);
    const EightFields fy = eight_fields(y_values);
    if ((fx.fitting & fy.fitting) != 0xff) {
        if ((fx.below_limit & fy.below_limit) != 0xff) {
            return 0;
        }
        return write_widened_lines(out, fx, fy, lines);
    }
    const __m512i decimals =
        _mm512_or_si512(fx.decimals, _mm512_slli_epi64(fy.decimals, 16));
    const __m512i whole_index = _mm512_loadu_si512(line_permutes.whole.data());
    const __m512i decimal_index =
        _mm512_loadu_si512(line_permutes.decimals.data());
    const __m512i fixed = _mm512_loadu_si512(line_permutes.fixed.data());
    const __mmask64 whole_mask = line_permutes.whole_mask;
    const __mmask64 decimal_mask = line_permutes.decimal_mask;
    for (int k = 0; k < 4; ++k) {
        const __m512i step = _mm512_set1_epi8(static_cast<char>(16 * k));
        __m512i two_lines = _mm512_permutex2var_epi8(
            fx.whole, _mm512_add_epi8(whole_index, step), fy.whole);
        two_lines = _mm512_mask_permutexvar_epi8(
            two_lines, decimal_mask, _mm512_add_epi8(decimal_index, step),
            decimals);
        two_lines =
            _mm512_mask_blend_epi8(whole_mask | decimal_mask, fixed, two_lines);
        _mm512_storeu_si512(out + 64 * k, two_lines);
    }
    return static_cast<std::size_t>(lines) * line_bytes;
}

} // namespace

__attribute__((target("avx512f,avx512vl,avx512bw,avx512dq,avx512cd,"
                      "avx512vbmi"))) std::size_t
format_vertex_lines_avx512(char *out, const float *x, const float *y,
                           std::size_t count) {
    char *const start = out;
    std::size_t i = 0;
    for (; i + vertex_line_group <= count; i += vertex_line_group) {
        if (const std::size_t written =
                write_lines(out, _mm256_loadu_ps(x + i), _mm256_loadu_ps(y + i),
                            vertex_line_group)) {
            out += written;
        } else {
            _mm256_zeroupper(); // see below
            out += format_vertex_lines(out, x + i, y + i, vertex_line_group);
        }
    }
    // The last few lines in lanes of their own; a masked load reads nothing
    // beyond them.
    if (i < count) {
        const int left = static_cast<int>(count - i);
        const auto lanes = static_cast<__mmask8>((1u << left) - 1);
        if (const std::size_t written =
                write_lines(out, _mm256_maskz_loadu_ps(lanes, x + i),
                            _mm256_maskz_loadu_ps(lanes, y + i), left)) {
            out += written;
        } else {
            _mm256_zeroupper();
            out += format_vertex_lines(out, x + i, y + i, count - i);
        }
    }
    // The rest of the program is built for any x86-64 processor: its SSE
    // code (the plain path above included) runs slower while the registers'
    // upper halves hold data, and GCC leaves them so here (write_lines, not
    // inlined, takes 256-bit registers).
    _mm256_zeroupper();
    return static_cast<std::size_t>(out - start);
}

#else

// No such registers on this processor family: never chosen.
std::size_t format_vertex_lines_avx512(char *out, const float *x,
                                       const float *y, std::size_t count) {
    return format_vertex_lines(out, x, y, count);
}

#endif

} // namespace converter
