#include "projlib/proj_form.hpp"

#include <charconv>

namespace converter {

std::string proj_decimal(double value) {
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value,
                                      std::chars_format::fixed);
    return std::string(text, result.ptr);
}

} // namespace converter
