#include "exchange/number_fields.hpp"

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
                                           10000000000000000u,
                                           100000000000000000u,
                                           1000000000000000000u,
                                           10000000000000000000u};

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
        std::to_chars(text, text + sizeof text, magnitude,
                      std::chars_format::scientific, expansion_digits - 1);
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

// |value| * 10^decimals rounded to a whole number, written as scaled *
// 10^zeros: the digits of `scaled` followed by `zeros` zeros (zeros > 0 only
// for values whose expansion has fewer decimals than the field).
struct RoundedValue {
    std::uint64_t scaled;
    std::size_t zeros;
};

// Halves go away from zero: the digits beyond the field are dropped, and the
// kept part goes up by one when the dropped ones are 5000... or more. The
// increment carries through the kept digits by itself (an expansion of
// 9.995000000000000 keeps 999, which becomes 1000: 10.00).
RoundedValue round_half_away(DecimalExpansion expansion, std::size_t decimals) {
    const long long shift = static_cast<long long>(expansion.exponent) -
                            (expansion_digits - 1) +
                            static_cast<long long>(decimals);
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

// The same result straight from the binary value, for values of at most 24
// significant bits (every single-precision value: all vertices and index
// values are singles) and fields of at most two decimals.
//
// Why this equals rounding the 16-digit expansion: such a value is v = k / 2^p
// with a whole k < 2^24. For p <= 0, v is a whole number below 10^16, so it has
// at most 16 digits, the expansion is v itself and nothing is rounded. For
// p > 0, a tie of the field is t = (2m + 1) / (2 * 10^d); if v != t then
// |v - t| = |2 * 10^d * k - (2m + 1) * 2^p| / (2^(p+1) * 10^d) >= 1 / (2^(p+1)
// * 10^d), that is at least v / (2^25 * 10^d) > 2.9e-10 * v. The 16-digit
// expansion lies within 5e-16 * v of v, so it stays strictly on v's side of
// every tie it is not equal to. When v is a tie itself it has at most 16
// significant digits (with p > 0, v < 2^24 has at most 8 digits before the
// point and d + 1 after it), the expansion is exact, and both round it away
// from zero. So the decimal step can never change the result.
constexpr std::size_t fast_path_max_decimals = 2;
constexpr double fast_path_limit = 1e16;
constexpr int dropped_double_bits = 52 - 23;
constexpr std::uint64_t dropped_bits_mask =
    (std::uint64_t{1} << dropped_double_bits) - 1;

// True when the double `bits` (of a value that is not negative) has at most 24
// significant bits: the 29 fraction bits that a single lacks are all zero.
// Zero and the doubles whose 24 bits lie below 2^-126 pass too; they are far
// below half a hundredth and round to zero below.
bool has_single_precision(std::uint64_t bits) {
    return (bits & dropped_bits_mask) == 0;
}

RoundedValue round_single_exactly(std::uint64_t bits, std::size_t decimals) {
    // v = (2^52 + fraction) * 2^(e - 1075) = k * 2^-p with k < 2^24.
    const auto biased_exponent = static_cast<int>(bits >> 52);
    const std::uint64_t k =
        ((bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52)) >>
        dropped_double_bits;
    const int p = 1075 - dropped_double_bits - biased_exponent;
    const std::uint64_t scale = powers_of_ten[decimals];
    if (p <= 0) {
        // Below 10^16 * 100: fits in 64 bits.
        return {(scale * k) << -p, 0};
    }
    // 2 * 100 * k < 2^32, so from p = 32 on the value times 10^d is below one
    // half and rounds to zero (zero itself has p = 1046); below that
    // everything fits in 64 bits.
    if (p >= 32) {
        return {0, 0};
    }
    // round(v * 10^d) = floor((2 * 10^d * k + 2^p) / 2^(p+1)), halves up.
    return {(2 * scale * k + (std::uint64_t{1} << p)) >> (p + 1), 0};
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

void write_pair(char *p, std::uint64_t n) {
    std::memcpy(p, digit_pairs + static_cast<std::size_t>(n) * 2, 2);
}

// Four digits, leading zeros included; the two halves are independent.
void write_four(char *p, std::uint64_t n) {
    write_pair(p, n / 100);
    write_pair(p + 2, n % 100);
}

// Writes the digits of n so that they end at `end`; returns their start.
// Splitting into groups of four keeps the chain of divisions short.
char *write_digits_backwards(std::uint64_t n, char *end) {
    while (n >= 100000000u) {
        const std::uint64_t low = n % 100000000u;
        n /= 100000000u;
        end -= 8;
        write_four(end, low / 10000);
        write_four(end + 4, low % 10000);
    }
    if (n >= 10000) {
        end -= 4;
        write_four(end, n % 10000);
        n /= 10000;
    }
    if (n >= 100) {
        end -= 2;
        write_pair(end, n % 100);
        n /= 100;
    }
    if (n >= 10) {
        end -= 2;
        write_pair(end, n);
    } else {
        *--end = static_cast<char>('0' + n);
    }
    return end;
}

std::size_t count_digits(std::uint64_t n) {
    // bit_width * log10(2) is the count or one less; 1233 / 4096 ~ log10(2).
    const auto guess =
        (static_cast<std::size_t>(std::bit_width(n | 1)) * 1233) >> 12;
    // n | 1 counts 0 as one digit and changes no other count (powers of ten
    // from 10 on are even).
    return guess + ((n | 1) >= powers_of_ten[guess] ? 1 : 0);
}

// Every numeric field has at least widest_number(0) characters of the output
// to itself (see max_length()), so blanks may be laid down in one fixed-size
// store that the digits then partly overwrite.
constexpr std::size_t blank_run = 32;
static_assert(blank_run <= widest_number(0));

void write_blanks(char *out, std::size_t count) {
    if (count <= blank_run) {
        std::memset(out, ' ', blank_run);
    } else {
        std::memset(out, ' ', count);
    }
}

// Writes characters [from, to) of `digits` followed by an endless run of zeros.
char *write_digit_range(char *out, const char *digits, std::size_t count,
                        std::size_t from, std::size_t to) {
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

// The digits of scaled * 10^zeros with the point before the last `decimals`,
// written so that they end at `end`.
void write_body_backwards(char *end, std::uint64_t scaled, std::size_t zeros,
                          std::size_t decimals, std::size_t integer_digits) {
    if (zeros > 0) {
        // A whole number far beyond 64 bits: digits, then zeros, then the
        // point.
        char buffer[24];
        char *const buffer_end = buffer + sizeof buffer;
        const char *digits = write_digits_backwards(scaled, buffer_end);
        const auto count = static_cast<std::size_t>(buffer_end - digits);
        const std::size_t total = count + zeros;
        char *out = end - (integer_digits + (decimals > 0 ? decimals + 1 : 0));
        out = write_digit_range(out, digits, count, 0, integer_digits);
        if (decimals > 0) {
            *out++ = '.';
            if (total < decimals) {
                // Only with more decimals than the expansion has digits.
                std::memset(out, '0', decimals - total);
                out += decimals - total;
            }
            write_digit_range(out, digits, count, integer_digits, total);
        }
        return;
    }
    std::size_t i = 0;
    for (; i + 2 <= decimals; i += 2) {
        end -= 2;
        write_pair(end, scaled % 100);
        scaled /= 100;
    }
    if (i < decimals) {
        *--end = static_cast<char>('0' + scaled % 10);
        scaled /= 10;
    }
    if (decimals > 0) {
        *--end = '.';
    }
    if (integer_digits > 0) {
        write_digits_backwards(scaled, end);
    }
}

char *write_number(char *out, bool negative, RoundedValue value,
                   std::size_t decimals, std::size_t width) {
    const std::size_t zeros = value.scaled == 0 ? 0 : value.zeros;
    const std::size_t total = count_digits(value.scaled) + zeros;

    // A whole field always has a digit before the point; a decimal field of a
    // value that rounds below 1 has none of its own and may show a 0 there.
    const std::size_t integer_digits = total > decimals ? total - decimals : 0;
    bool leading_zero = integer_digits == 0;
    std::size_t length = (negative ? 1 : 0) +
                         (leading_zero ? 1 : integer_digits) +
                         (decimals > 0 ? decimals + 1 : 0);
    if (length > width && leading_zero && length - 1 <= width) {
        // One column short: the 0 goes rather than the field growing.
        leading_zero = false;
        --length;
    }
    if (length > width) {
        *out++ = '%';
    } else {
        write_blanks(out, width - length);
        out += width - length;
    }
    char *const end = out + length;
    if (negative) {
        *out++ = '-';
    }
    if (leading_zero) {
        *out++ = '0';
    }
    write_body_backwards(end, value.scaled, zeros, decimals, integer_digits);
    return end;
}

// The words carry their own mark, so a narrow field just widens for them.
char *write_marked_word(char *out, std::string_view text, std::size_t width) {
    if (text.size() < width) {
        std::memset(out, ' ', width - text.size());
        out += width - text.size();
    }
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char *write_numeric_field(char *out, double value, std::size_t decimals,
                          std::size_t width) {
    // -0.0 is not below zero, so it has no sign.
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    if (decimals <= fast_path_max_decimals && magnitude < fast_path_limit &&
        has_single_precision(bits)) {
        return write_number(out, negative, round_single_exactly(bits, decimals),
                            decimals, width);
    }
    if (std::isnan(value)) {
        return write_marked_word(out, "%NAN", width);
    }
    if (std::isinf(value)) {
        return write_marked_word(out, negative ? "%-INF" : "%INF", width);
    }
    return write_number(
        out, negative,
        round_half_away(expand_to_16_digits(magnitude), decimals), decimals,
        width);
}

// Literals up to this length are copied as one block.
constexpr std::size_t copy_block = 16;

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
                fields_.push_back(
                    {Field::Kind::decimal, i - start, start, i - point - 1, 0});
            } else {
                fields_.push_back({Field::Kind::whole, i - start, start, 0, 0});
            }
        } else if (picture_[i] == '!') {
            ++i;
            fields_.push_back({Field::Kind::text, 1, start, 0, 0});
        } else {
            while (i < n && picture_[i] != '#' && picture_[i] != '!') {
                ++i;
            }
            fields_.push_back({Field::Kind::literal, i - start, start, 0, 0});
        }
    }
    std::vector<std::size_t> widest_starts;
    for (const Field &field : fields_) {
        const bool numeric = field.kind == Field::Kind::whole ||
                             field.kind == Field::Kind::decimal;
        widest_starts.push_back(max_length_);
        max_length_ +=
            numeric ? std::max(field.width, widest_number(field.decimals))
                    : field.width;
    }
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        fields_[f].room = max_length_ - widest_starts[f];
    }
    // Short literals are copied in one fixed-size block, which may read past
    // the end of the picture.
    picture_.append(copy_block, ' ');
}

std::size_t LineFormat::format(char *out, std::span<const double> numbers,
                               std::span<const std::string_view> texts) const {
    char *const start = out;
    std::size_t next_number = 0;
    std::size_t next_text = 0;
    for (const Field &field : fields_) {
        switch (field.kind) {
        case Field::Kind::literal:
            if (field.width <= copy_block && field.room >= copy_block) {
                std::memcpy(out, picture_.data() + field.offset, copy_block);
            } else {
                std::memcpy(out, picture_.data() + field.offset, field.width);
            }
            out += field.width;
            break;
        case Field::Kind::whole:
        case Field::Kind::decimal:
            if (next_number < numbers.size()) {
                out = write_numeric_field(out, numbers[next_number++],
                                          field.decimals, field.width);
            } else {
                std::memset(out, ' ', field.width);
                out += field.width;
            }
            break;
        case Field::Kind::text: {
            const bool given =
                next_text < texts.size() && !texts[next_text].empty();
            *out++ = given ? texts[next_text].front() : ' ';
            ++next_text;
            break;
        }
        }
    }
    return static_cast<std::size_t>(out - start);
}

std::string
LineFormat::to_string(std::span<const double> numbers,
                      std::span<const std::string_view> texts) const {
    std::string line(max_length_, '\0');
    line.resize(format(line.data(), numbers, texts));
    return line;
}

namespace {

// The eight digits of n < 10^8 as byte values 0 to 9, the first digit in the
// lowest byte: both halves of four digits are split at once, then the four
// pairs. In each lane x * 10486 >> 20 is x / 100 for x < 10^4, and
// x * 103 >> 10 is x / 10 for x < 100; what a shift brings over from the lane
// above lies outside the lane's mask.
std::uint64_t eight_digit_bytes(std::uint32_t n) {
    const std::uint64_t halves = n / 10000 | std::uint64_t{n % 10000} << 32;
    const std::uint64_t hundreds = (halves * 10486 >> 20) & 0x0000007f0000007fu;
    const std::uint64_t pairs = (halves - 100 * hundreds) << 16 | hundreds;
    const std::uint64_t tens = (pairs * 103 >> 10) & 0x000f000f000f000fu;
    return tens + ((pairs - 10 * tens) << 8);
}

// A two-decimal field of 11 columns for a single value below 1e9, written at
// `out`; returns its end, or nullptr when the value needs the general path.
// The digits are those of round_single_exactly, so the result is the general
// path's: right-aligned when it fits, "%" and the widened field when not.
char *write_vertex_field(char *out, float value) {
    constexpr std::size_t width = coordinate_width;
    // The digits below fill eight columns, the point and two decimals.
    static_assert(width == 11 &&
                  vertex_picture.substr(number_field(vertex_picture, 0).start,
                                        width) == "########.##");
    const double widened = value;
    if (!(std::fabs(widened) < 1e9)) {
        return nullptr; // beyond these digits, and NaN or infinity
    }
    const bool negative = widened < 0;
    const std::uint64_t scaled =
        round_single_exactly(std::bit_cast<std::uint64_t>(std::fabs(widened)),
                             2)
            .scaled;
    const std::uint64_t whole = scaled / 100;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight columns before the point hold the whole part and its sign:
        // the digits in one word, the leading zeros (all but the last)
        // turned to blanks and the "-" put in the blank before the first.
        if (whole < (negative ? 10000000u : 100000000u)) {
            const std::uint64_t digits =
                eight_digit_bytes(static_cast<std::uint32_t>(whole));
            // The bit at 56 keeps the last digit, zero or not.
            const int blanks =
                std::countr_zero(digits | std::uint64_t{1} << 56) / 8;
            const std::uint64_t blank_mask =
                (std::uint64_t{1} << (8 * blanks)) - 1;
            std::uint64_t text =
                ((digits + 0x3030303030303030u) & ~blank_mask) |
                (0x2020202020202020u & blank_mask);
            if (negative) {
                text += std::uint64_t{'-' - ' '} << (8 * (blanks - 1));
            }
            std::memcpy(out, &text, 8);
            out[8] = '.';
            write_pair(out + 9, scaled % 100);
            return out + width;
        }
    }
    // Written backwards into a run of blanks: sign, at least one integer
    // digit, the point, two decimals; a fitting field is then one fixed-size
    // copy of the run's last 11 characters.
    char text[16];
    std::memset(text, ' ', sizeof text);
    char *const end = text + sizeof text;
    char *first = end - 2;
    write_pair(first, scaled % 100);
    *--first = '.';
    first = write_digits_backwards(whole, first);
    if (negative) {
        *--first = '-';
    }
    const auto length = static_cast<std::size_t>(end - first);
    if (length <= width) {
        std::memcpy(out, end - width, width);
        return out + width;
    }
    *out++ = '%';
    std::memcpy(out, first, length);
    return out + length;
}

} // namespace

double coordinate_as_written(float value) {
    const double widened = value;
    if (!std::isfinite(widened)) {
        return widened;
    }
    // -0.0 is not below zero and is written "0.00", without its sign.
    const bool negative = widened < 0;
    const double magnitude = std::fabs(widened);
    double shown = magnitude;
    if (magnitude < 0x1p24) {
        // The hundredths written are a whole number below 2^31, exact as a
        // double, so one correctly rounded division gives the double nearest
        // to the decimal, as reading its digits does.
        const std::uint64_t hundredths =
            round_single_exactly(std::bit_cast<std::uint64_t>(magnitude), 2)
                .scaled;
        shown = static_cast<double>(hundredths) / 100;
    } else if (!(magnitude < fast_path_limit)) {
        // From 2^24 on a single is a whole number, written exactly up to 16
        // digits. Beyond, the field holds the 16-digit expansion followed by
        // zeros (no decimal is left to round), and the double nearest to it
        // is found by reading those digits: never a map's coordinate.
        char text[32];
        const std::to_chars_result written =
            std::to_chars(text, text + sizeof text, magnitude,
                          std::chars_format::scientific, expansion_digits - 1);
        std::from_chars(text, written.ptr, shown);
    }
    return negative ? -shown : shown;
}

std::size_t format_vertex_line(char *out, float x, float y) {
    // "     ########.##   ########.##"
    std::memcpy(out, vertex_lead.data(), vertex_lead.size());
    if (char *middle = write_vertex_field(out + vertex_lead.size(), x)) {
        std::memcpy(middle, vertex_gap.data(), vertex_gap.size());
        if (char *end = write_vertex_field(middle + vertex_gap.size(), y)) {
            return static_cast<std::size_t>(end - out);
        }
    }
    static const LineFormat general(vertex_picture);
    const double values[] = {x, y};
    return general.format(out, values);
}

} // namespace converter
