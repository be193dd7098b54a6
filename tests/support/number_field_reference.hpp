#pragma once
// The slow, obviously correct reference of the number-field rules: the
// 16-significant-digit expansion from snprintf("%.15e"), rounded half away
// from zero as decimal text, then padded or widened. The formatter's tests and
// its fuzz target both compare against it.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace converter::testing {

// ---------------------------------------------------------------------------
// The reference: the rules applied to decimal text, one step at a time.

struct ReferenceDecimal {
    std::string integer_digits;  // without leading zeros; empty below 1
    std::string fraction_digits; // exactly `decimals` digits
};

// snprintf("%.15e") gives the 16 significant digits; the point is moved in the
// text, the digits beyond the field are dropped and, when the first of them is
// 5 or more, one is added to the kept digits by hand.
inline ReferenceDecimal reference_round(double magnitude, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15e", magnitude);
    const std::string mantissa =
        std::string(1, text[0]) + std::string(text + 2, 15);
    const int exponent = std::atoi(std::strchr(text, 'e') + 1);
    // All digits, with the point after position `point` (which may lie
    // outside).
    std::string digits = mantissa;
    int point = exponent + 1;
    if (point < 0) {
        digits = std::string(static_cast<std::size_t>(-point), '0') + digits;
        point = 0;
    }
    if (point > static_cast<int>(digits.size())) {
        digits +=
            std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    }
    const int wanted = point + decimals;
    if (static_cast<int>(digits.size()) < wanted) {
        digits +=
            std::string(static_cast<std::size_t>(wanted) - digits.size(), '0');
    }
    // A leading 0 takes the carry of 9.99... -> 10.00.
    std::string kept(1, '0');
    kept.append(digits, 0, static_cast<std::size_t>(wanted));
    const bool up = static_cast<int>(digits.size()) > wanted &&
                    digits[static_cast<std::size_t>(wanted)] >= '5';
    if (up) {
        std::size_t i = kept.size();
        while (true) {
            --i;
            if (kept[i] == '9') {
                kept[i] = '0';
            } else {
                ++kept[i];
                break;
            }
        }
    }
    ReferenceDecimal result;
    const std::size_t integer_end =
        kept.size() - static_cast<std::size_t>(decimals);
    result.integer_digits = kept.substr(0, integer_end);
    result.fraction_digits = kept.substr(integer_end);
    const std::size_t first = result.integer_digits.find_first_not_of('0');
    result.integer_digits =
        first == std::string::npos ? "" : result.integer_digits.substr(first);
    return result;
}

inline std::string reference_field(double value, int decimals,
                                   std::size_t width) {
    auto pad = [width](const std::string &text) {
        return std::string(width > text.size() ? width - text.size() : 0, ' ') +
               text;
    };
    if (!std::isfinite(value)) {
        return pad(std::isnan(value) ? "%NAN" : value > 0 ? "%INF" : "%-INF");
    }
    const ReferenceDecimal d = reference_round(std::fabs(value), decimals);
    const std::string sign = value < 0 ? "-" : "";
    const std::string integer =
        d.integer_digits.empty() ? "0" : d.integer_digits;
    const std::string fraction = decimals > 0 ? "." + d.fraction_digits : "";
    std::string text = sign + integer + fraction;
    if (text.size() > width && decimals > 0 && d.integer_digits.empty() &&
        text.size() - 1 <= width) {
        text = sign + fraction; // one column short: without the 0
    }
    return text.size() > width ? "%" + text : pad(text);
}

} // namespace converter::testing
