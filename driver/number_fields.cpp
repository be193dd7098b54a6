#include "driver/number_fields.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace converter {

namespace {

// Significant digits of the decimal expansion that the rounding works on.
constexpr int expansion_digits = 16;

// The largest finite double has 309 digits before the point; rounding it to 16
// digits cannot carry into a 310th (its expansion is 1.797693134862316e308).
constexpr std::size_t max_integer_digits = 309;

// Columns that a numeric field can need, whatever its picture: "%", "-", the
// integer digits, the point and the decimals.
constexpr std::size_t widest_number(std::size_t decimals) {
    return 2 + max_integer_digits + (decimals > 0 ? decimals + 1 : 0);
}

constexpr std::uint64_t powers_of_ten[] = {1u,
                                           10u,
                                           100u,
                                           1000u,
                                           10000u,
                                           100000u,
                                           1000000u,
                                           10000000u,
                                           100000000u,
                                           1000000000u,
                                           10000000000u,
                                           100000000000u,
                                           1000000000000u,
                                           10000000000000u,
                                           100000000000000u,
                                           1000000000000000u,
                                           10000000000000000u};

// --- Stage 1: the decimal expansion to 16 significant digits. ---------------

// magnitude = significand * 10^(exponent - 15), the significand holding 16
// digits (or 0 for zero): the correctly rounded expansion, as printf's "%.15e"
// gives it.
struct DecimalExpansion {
    std::uint64_t significand;
    int exponent;
};

DecimalExpansion expand_to_16_digits(double magnitude) {
    // "d.ddddddddddddddde+ddd" is at most 22 characters.
    char text[32];
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                      expansion_digits - 1);
    const char *p = text;
    std::uint64_t significand = static_cast<std::uint64_t>(*p++ - '0');
    ++p; // the point
    for (int i = 1; i < expansion_digits; ++i) {
        significand = significand * 10 + static_cast<std::uint64_t>(*p++ - '0');
    }
    ++p; // 'e'
    const bool negative_exponent = *p++ == '-';
    int exponent = 0;
    while (p < result.ptr) {
        exponent = exponent * 10 + (*p++ - '0');
    }
    return {significand, negative_exponent ? -exponent : exponent};
}

// --- Stage 2: rounding to the field's decimals. ------------------------------

// |value| * 10^decimals rounded to a whole number, written as scaled * 10^zeros:
// the digits of `scaled` followed by `zeros` zeros (zeros > 0 only for values
// whose expansion has fewer decimals than the field).
struct RoundedValue {
    std::uint64_t scaled;
    std::size_t zeros;
};

// Halves go away from zero: the digits beyond the field are dropped, and the
// kept part goes up by one when the dropped ones are 5000... or more. The
// increment carries through the kept digits by itself (9.995 -> 1000 -> 10.00).
RoundedValue round_half_away(DecimalExpansion expansion, std::size_t decimals) {
    const long long shift = static_cast<long long>(expansion.exponent) -
                            (expansion_digits - 1) + static_cast<long long>(decimals);
    if (shift >= 0) {
        return {expansion.significand, static_cast<std::size_t>(shift)};
    }
    const long long dropped = -shift;
    if (dropped > expansion_digits) {
        // Below a tenth of the last decimal: rounds to zero.
        return {0, 0};
    }
    const std::uint64_t unit = powers_of_ten[dropped];
    std::uint64_t kept = expansion.significand / unit;
    const std::uint64_t rest = expansion.significand % unit;
    if (rest >= unit / 2) {
        ++kept;
    }
    return {kept, 0};
}

// The same result straight from the binary value, for values that are exactly
// single-precision numbers (every vertex and every index value is one) and
// fields of at most two decimals.
//
// Why this equals rounding the 16-digit expansion: such a value is v = k / 2^p
// with a whole k < 2^24. For p <= 0, v is a whole number below 10^16, so it has
// at most 16 digits, the expansion is v itself and nothing is rounded. For
// p > 0, a tie of the field is t = (2m + 1) / (2 * 10^d); if v != t then
// |v - t| = |2 * 10^d * k - (2m + 1) * 2^p| / (2^(p+1) * 10^d) >= 1 / (2^(p+1)
// * 10^d), that is at least v / (2^25 * 10^d) > 2.9e-10 * v. The 16-digit
// expansion lies within 5e-16 * v of v, so it stays strictly on v's side of
// every tie it is not equal to. When v is a tie itself it has at most 16
// significant digits (a float with a fraction is below 2^24, so v has at most
// 8 digits before the point and d + 1 after it), the expansion is exact, and
// both round it away from zero. So the decimal step can never change the result.
constexpr std::size_t fast_path_max_decimals = 2;
constexpr double fast_path_limit = 1e16;

RoundedValue round_float_exactly(float magnitude, std::size_t decimals) {
    const auto bits = std::bit_cast<std::uint32_t>(magnitude);
    const std::uint32_t biased_exponent = bits >> 23;
    const std::uint64_t k = biased_exponent == 0 ? bits & 0x7FFFFFu : (bits & 0x7FFFFFu) | 0x800000u;
    const int p = biased_exponent == 0 ? 149 : 150 - static_cast<int>(biased_exponent);
    const std::uint64_t scale = powers_of_ten[decimals];
    if (p <= 0) {
        // Below 10^16 * 100: fits in 64 bits.
        return {(scale * k) << -p, 0};
    }
    // 2 * 100 * k < 2^32, so from p = 32 on the value times 10^d is below one
    // half and rounds to zero; below that everything fits in 64 bits.
    if (p >= 32) {
        return {0, 0};
    }
    // round(v * 10^d) = floor((2 * 10^d * k + 2^p) / 2^(p+1)), halves up.
    return {(2 * scale * k + (std::uint64_t{1} << p)) >> (p + 1), 0};
}

RoundedValue round_to_field(double magnitude, std::size_t decimals) {
    if (decimals <= fast_path_max_decimals && magnitude < fast_path_limit) {
        const float single = static_cast<float>(magnitude);
        if (static_cast<double>(single) == magnitude) {
            return round_float_exactly(single, decimals);
        }
    }
    return round_half_away(expand_to_16_digits(magnitude), decimals);
}

// --- Stage 3: measure, pad on the left, or widen with "%". ------------------

constexpr char digit_pairs[] = "00010203040506070809"
                               "10111213141516171819"
                               "20212223242526272829"
                               "30313233343536373839"
                               "40414243444546474849"
                               "50515253545556575859"
                               "60616263646566676869"
                               "70717273747576777879"
                               "80818283848586878889"
                               "90919293949596979899";

// Writes the digits of n so that they end at `end`; returns their start.
char *write_digits_backwards(std::uint64_t n, char *end) {
    while (n >= 100) {
        const auto pair = static_cast<std::size_t>(n % 100) * 2;
        n /= 100;
        end -= 2;
        std::memcpy(end, digit_pairs + pair, 2);
    }
    if (n >= 10) {
        end -= 2;
        std::memcpy(end, digit_pairs + static_cast<std::size_t>(n) * 2, 2);
    } else {
        *--end = static_cast<char>('0' + n);
    }
    return end;
}

// Writes characters [from, to) of `digits` followed by an endless run of zeros.
char *write_digit_range(char *out, const char *digits, std::size_t count, std::size_t from,
                        std::size_t to) {
    if (from < count) {
        const std::size_t n = std::min(to, count) - from;
        std::memcpy(out, digits + from, n);
        out += n;
        from += n;
    }
    if (to > from) {
        std::memset(out, '0', to - from);
        out += to - from;
    }
    return out;
}

char *write_padded(char *out, std::size_t length, std::size_t width) {
    if (length > width) {
        *out++ = '%';
    } else {
        std::memset(out, ' ', width - length);
        out += width - length;
    }
    return out;
}

char *write_number(char *out, bool negative, RoundedValue value, std::size_t decimals,
                   std::size_t width) {
    char buffer[24];
    char *const end = buffer + sizeof buffer;
    const char *digits = write_digits_backwards(value.scaled, end);
    const auto digit_count = static_cast<std::size_t>(end - digits);
    const std::size_t zeros = value.scaled == 0 ? 0 : value.zeros;
    const std::size_t total = digit_count + zeros;

    // A whole field always has a digit before the point; a decimal field of a
    // value that rounds below 1 has none of its own and may show a 0 there.
    const std::size_t integer_digits = total > decimals ? total - decimals : 0;
    bool leading_zero = integer_digits == 0;
    std::size_t length = (negative ? 1 : 0) + (leading_zero ? 1 : integer_digits) +
                         (decimals > 0 ? decimals + 1 : 0);
    if (length > width && leading_zero && length - 1 <= width) {
        // One column short: the 0 goes rather than the field growing.
        leading_zero = false;
        --length;
    }
    out = write_padded(out, length, width);
    if (negative) {
        *out++ = '-';
    }
    if (integer_digits == 0) {
        if (leading_zero) {
            *out++ = '0';
        }
    } else {
        out = write_digit_range(out, digits, digit_count, 0, integer_digits);
    }
    if (decimals > 0) {
        *out++ = '.';
        if (total < decimals) {
            std::memset(out, '0', decimals - total);
            out += decimals - total;
            out = write_digit_range(out, digits, digit_count, 0, total);
        } else {
            out = write_digit_range(out, digits, digit_count, integer_digits, total);
        }
    }
    return out;
}

char *write_text_right_aligned(char *out, std::string_view text, std::size_t width) {
    out = write_padded(out, text.size(), width);
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char *write_numeric_field(char *out, double value, std::size_t decimals, std::size_t width) {
    if (std::isnan(value)) {
        return write_text_right_aligned(out, "%NAN", width);
    }
    if (std::isinf(value)) {
        return write_text_right_aligned(out, value < 0 ? "%-INF" : "%INF", width);
    }
    // -0.0 is not below zero, so it has no sign.
    const bool negative = value < 0;
    return write_number(out, negative, round_to_field(std::fabs(value), decimals), decimals,
                        width);
}

} // namespace

// A picture is literal text, "#" runs (a run followed by a point and a second
// run is one decimal field, its decimals the length of the second run) and "!"
// fields. A number or text item that the caller does not supply leaves its
// field blank.
LineFormat::LineFormat(std::string_view picture) : picture_(picture) {
    const std::size_t n = picture_.size();
    std::size_t i = 0;
    while (i < n) {
        const std::size_t start = i;
        if (picture_[i] == '#') {
            while (i < n && picture_[i] == '#') {
                ++i;
            }
            if (i + 1 < n && picture_[i] == '.' && picture_[i + 1] == '#') {
                const std::size_t point = i++;
                while (i < n && picture_[i] == '#') {
                    ++i;
                }
                fields_.push_back({Field::Kind::decimal, i - start, start, i - point - 1});
            } else {
                fields_.push_back({Field::Kind::whole, i - start, start, 0});
            }
        } else if (picture_[i] == '!') {
            ++i;
            fields_.push_back({Field::Kind::text, 1, start, 0});
        } else {
            while (i < n && picture_[i] != '#' && picture_[i] != '!') {
                ++i;
            }
            fields_.push_back({Field::Kind::literal, i - start, start, 0});
        }
    }
    for (const Field &field : fields_) {
        const bool numeric =
            field.kind == Field::Kind::whole || field.kind == Field::Kind::decimal;
        max_length_ += numeric ? std::max(field.width, widest_number(field.decimals)) : field.width;
    }
}

std::size_t LineFormat::format(char *out, std::span<const double> numbers,
                               std::span<const std::string_view> texts) const {
    char *const start = out;
    std::size_t next_number = 0;
    std::size_t next_text = 0;
    for (const Field &field : fields_) {
        switch (field.kind) {
        case Field::Kind::literal:
            std::memcpy(out, picture_.data() + field.offset, field.width);
            out += field.width;
            break;
        case Field::Kind::whole:
        case Field::Kind::decimal:
            if (next_number < numbers.size()) {
                out = write_numeric_field(out, numbers[next_number++], field.decimals,
                                          field.width);
            } else {
                std::memset(out, ' ', field.width);
                out += field.width;
            }
            break;
        case Field::Kind::text: {
            const bool given = next_text < texts.size() && !texts[next_text].empty();
            *out++ = given ? texts[next_text].front() : ' ';
            ++next_text;
            break;
        }
        }
    }
    return static_cast<std::size_t>(out - start);
}

std::string LineFormat::to_string(std::span<const double> numbers,
                                  std::span<const std::string_view> texts) const {
    std::string line(max_length_, '\0');
    line.resize(format(line.data(), numbers, texts));
    return line;
}

} // namespace converter
