// A typed numeric answer, whatever its characters: the parser either refuses
// it or gives a finite value (within the single-precision range where the
// answer must fit a single), accepts nothing but the number grammar, and
// agrees with the C library on every plain decimal number.

#include "numbers/number_answer.hpp"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

using converter::NumberKind;
using converter::parse_number_answer;

[[noreturn]] void violation(const char *what, std::string_view answer) {
    std::fprintf(stderr, "invariant violated: %s\nanswer (%zu bytes): \"", what,
                 answer.size());
    for (const char c : answer) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '"' && c != '\\') {
            std::fputc(c, stderr);
        } else {
            std::fprintf(stderr, "\\x%02x", u);
        }
    }
    std::fprintf(stderr, "\"\n");
    std::abort();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A plain decimal number: sign, digits with at most one point (at least one
// digit), an optional exponent letter from `exponent_letters` with an optional
// sign and at least one digit. No blanks, no hexadecimal, no inf or nan.
bool is_plain_decimal(std::string_view text,
                      std::string_view exponent_letters) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    while (i < n && is_digit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && is_digit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < n && exponent_letters.find(text[i]) != std::string_view::npos) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        std::size_t exponent_digits = 0;
        while (i < n && is_digit(text[i])) {
            ++i;
            ++exponent_digits;
        }
        if (exponent_digits == 0) {
            return false;
        }
    }
    return i == n;
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

void check_kind(std::string_view answer, NumberKind kind) {
    const std::optional<double> parsed = parse_number_answer(answer, kind);
    const std::string_view core = trim_blanks(answer);

    if (parsed) {
        if (!std::isfinite(*parsed)) {
            violation("an accepted answer is not finite", answer);
        }
        if (kind == NumberKind::single_precision &&
            !(std::fabs(*parsed) <= FLT_MAX)) {
            violation("a single-precision answer lies beyond FLT_MAX", answer);
        }
        // Only the number grammar (with E or D for the exponent), or blanks
        // alone, may be accepted.
        if (!core.empty() && !is_plain_decimal(core, "eEdD")) {
            violation("an answer outside the number grammar was accepted",
                      answer);
        }
        if (core.empty() && *parsed != 0.0) {
            violation("an answer of blanks is not 0", answer);
        }
    }

    if (core.empty() || !is_plain_decimal(core, "eEdD")) {
        return;
    }
    // The answer is a number: strtod on the same digits (D exponent as E)
    // gives the value it must have.
    std::string text(core);
    for (char &c : text) {
        if (c == 'd' || c == 'D') {
            c = 'e';
        }
    }
    errno = 0;
    char *end = nullptr;
    const double expected = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) {
        violation("the reference did not read the whole number", answer);
    }
    const bool in_range =
        std::isfinite(expected) && (kind == NumberKind::double_precision ||
                                    std::fabs(expected) <= FLT_MAX);
    if (!in_range) {
        if (parsed) {
            violation("a number beyond the range of its kind was accepted",
                      answer);
        }
        return;
    }
    if (!parsed) {
        violation("a number within range was refused", answer);
    }
    if (!(*parsed == expected) ||
        std::signbit(*parsed) != std::signbit(expected)) {
        std::fprintf(stderr, "parsed %.17g, strtod %.17g\n", *parsed, expected);
        violation("the value differs from strtod's", answer);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
    const std::string_view answer(reinterpret_cast<const char *>(data), size);
    check_kind(answer, NumberKind::double_precision);
    check_kind(answer, NumberKind::single_precision);
    return 0;
}
