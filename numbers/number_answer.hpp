#pragma once
// A number as the user answers a question or a parameter file writes an item:
// optional blanks, an optional sign, digits with an optional decimal point, an
// optional exponent (E or D), optional blanks.

#include <optional>
#include <string_view>

namespace converter {

// What a numeric answer must fit: a single-precision value (the selection code)
// or a double-precision one.
enum class NumberKind { single_precision, double_precision };

// Parses a numeric answer. An answer of blanks only is 0. Empty optional: not a
// number, or a value beyond the range of the kind.
std::optional<double>
parse_number_answer(std::string_view answer,
                    NumberKind kind = NumberKind::double_precision);

} // namespace converter
