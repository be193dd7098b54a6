#pragma once
// A pair of exchange files written by hand with a feature of every class and
// the cases the readers must treat with care: a clockwise ring, an open ring,
// rings of 2 and 1 distinct vertices, a line without vertices, coordinates and
// numbers widened behind "%".

#include "support/exchange_lines.hpp"

#include <cstdio>
#include <string>

namespace converter::testing {

// The number lines are those of the converters' tests; coordinates come as
// text here, so that widened and malformed fields can be written too.
inline constexpr auto &header = header_line;
inline std::string vertex(const char *x, const char *y) {
    char text[96];
    std::snprintf(text, sizeof text, "     %11s   %11s\r\n", x, y);
    return text;
}
inline std::string point(long n, const char *x, const char *y) {
    char text[96];
    std::snprintf(text, sizeof text, "%5ld  %11s  %11s\r\n", n, x, y);
    return text;
}
inline constexpr auto &attribute = attribute_line;
inline const std::string &end = end_line;

struct ExchangeFixture {
    std::string location;
    std::string attribute;
    std::size_t features;
};

inline ExchangeFixture every_class_fixture() {
    ExchangeFixture f;
    f.location =
        // 1: a line.
        header(1) + vertex("1000.00", "2000.00") +
        vertex("1500.25", "2600.75") + vertex("2100.50", "2400.00") + end +
        // 2: a smoothed line.
        header(2) + vertex("0.00", "0.00") + vertex("-250.50", "300.10") + end +
        // 3 and 4: the points of one point feature, a repeated vertex.
        point(3, "400.00", "500.00") + point(4, "400.00", "500.00") +
        // 5: a closed clockwise square.
        header(5) + vertex("0.00", "0.00") + vertex("0.00", "100.00") +
        vertex("100.00", "100.00") + vertex("100.00", "0.00") +
        vertex("0.00", "0.00") + end +
        // 6: a counter-clockwise tail that never returns to its first vertex.
        header(6) + vertex("200.00", "0.00") + vertex("300.00", "0.00") +
        vertex("250.00", "80.00") + end +
        // 7: a ring of 2 distinct vertices; 8: of 1.
        header(7) + vertex("10.00", "10.00") + vertex("20.00", "20.00") + end +
        header(8) + vertex("5.00", "5.00") + end +
        // 9: an alternate point.
        point(9, "-1234.56", "7.05") +
        // 10: a line without vertices.
        header(10) + end +
        // 11: a line whose coordinates do not fit their fields.
        header(11) + "     %123456789.00   %-98765432.10\r\n" +
        vertex("0.00", "-0.50") + end +
        // 123456: a point whose number does not fit its field.
        "%123456     -1000.00     -2000.00\r\n" +
        // The end of the file.
        end;
    f.attribute = attribute(1, 5, 1, 0) + attribute(2, 650, 2, 0) +
                  attribute(3, 150, 12, 3) + attribute(4, 150, 12, 3) +
                  attribute(5, 420, 7, 1) + attribute(6, 420, 7, 1) +
                  attribute(7, 401, 0, 0) + attribute(8, 499, -3, 0) +
                  attribute(9, 550, 1650, 0) + attribute(10, 7, 0, 0) +
                  "   11,   99, %12345678,      -1\r\n" +
                  "%123456,  399,       0,       0\r\n";
    f.features = 12;
    return f;
}

} // namespace converter::testing
