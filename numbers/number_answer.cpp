/*
 * Turns a typed answer into a double in two stages: a hand-written scan checks the whole answer
 * and copies it into a normalised string, then from_chars converts that string. The scan decides
 * which spellings are accepted, so the conversion sees one form only. Text that does not fit, or a
 * value out of range for the requested kind, gives nullopt.
 */
#include "numbers/number_answer.hpp"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace converter {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<double> parse_number_answer(std::string_view answer,
                                          NumberKind kind) {
    std::size_t i = 0;
    const std::size_t n = answer.size();
    while (i < n && is_blank(answer[i])) {
        ++i;
    }
    if (i == n) {
        return 0.0; // an empty answer reads as 0
    }
    // Collect the number in the form from_chars reads: sign, digits, point, e.
    std::string text;
    // A plus sign is skipped, not copied, because from_chars rejects a leading one; after the
    // exponent letter it accepts one.
    if (answer[i] == '+' || answer[i] == '-') {
        if (answer[i] == '-') {
            text += '-';
        }
        ++i;
    }
    std::size_t digits = 0;
    while (i < n && is_digit(answer[i])) {
        text += answer[i++];
        ++digits;
    }
    if (i < n && answer[i] == '.') {
        text += answer[i++];
        while (i < n && is_digit(answer[i])) {
            text += answer[i++];
            ++digits;
        }
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass, while "." or a lone
    // "-" fails.
    if (digits == 0) {
        return std::nullopt;
    }
    if (i < n && (answer[i] == 'e' || answer[i] == 'E' || answer[i] == 'd' ||
                  answer[i] == 'D')) {
        // All four exponent letters become e, so "1D3" is converted as "1e3" and gives 1000.
        text += 'e';
        ++i;
        if (i < n && (answer[i] == '+' || answer[i] == '-')) {
            text += answer[i++];
        }
        std::size_t exponent_digits = 0;
        while (i < n && is_digit(answer[i])) {
            text += answer[i++];
            ++exponent_digits;
        }
        if (exponent_digits == 0) {
            return std::nullopt;
        }
    }
    while (i < n && is_blank(answer[i])) {
        ++i;
    }
    if (i != n) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars reports underflow and overflow alike; strtod tells them
        // apart (the program never changes the C locale, so its point is ".").
        value = std::strtod(text.c_str(), nullptr);
    } else if (result.ec != std::errc() ||
               result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // The value stays a double, not rounded to single: 1e39 is refused here but accepted for other
    // kinds.
    if (kind == NumberKind::single_precision &&
        !(std::fabs(value) <= FLT_MAX)) {
        return std::nullopt;
    }
    return value;
}

} // namespace converter
