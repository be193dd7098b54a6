/*
 * Escapes strings for JSON and formats numbers by std::to_chars, which does not depend on the
 * locale.
 */
#include "companion/json_text.hpp"

#include <charconv>
#include <cstdio>

namespace converter {

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x",
                              static_cast<unsigned>(c));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string shortest_number(double value) {
    // Room for any finite double in fixed notation, which needs fewer than 330 characters.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value,
                                      std::chars_format::fixed);
    return std::string(text, result.ptr);
}

// A separate overload, since 0.1f widened to double would print as 0.10000000149011612.
std::string shortest_number(float value) {
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value,
                                      std::chars_format::fixed);
    return std::string(text, result.ptr);
}

} // namespace converter
