#pragma once
// The lines of the exchange files as the tests expect them, for values whose
// two-decimal form has no tie to decide.

#include <cstdio>
#include <string>

namespace converter::testing {

inline std::string header_line(long n) {
    char text[64];
    std::snprintf(text, sizeof text, "%6ld\r\n", n);
    return text;
}
inline std::string vertex_line(double x, double y) {
    char text[96];
    std::snprintf(text, sizeof text, "     %11.2f   %11.2f\r\n", x, y);
    return text;
}
inline std::string point_line(long n, double x, double y) {
    char text[96];
    std::snprintf(text, sizeof text, "%5ld  %11.2f  %11.2f\r\n", n, x, y);
    return text;
}
inline std::string attribute_line(long n, long code, long a1, long a2) {
    char text[96];
    std::snprintf(text, sizeof text, "%5ld, %4ld, %7ld, %7ld\r\n", n, code, a1,
                  a2);
    return text;
}
inline const std::string end_line = "END\r\n";

} // namespace converter::testing
