// The vertex line's own fast path writes exactly what the general picture
// formatter writes, at the field's edges and on random singles; the value a
// coordinate field shows is what reading the written line gives back.

#include "exchange/number_fields.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string_view>
#include <vector>

namespace converter {
namespace {

std::string fast_line(float x, float y) {
    std::string line(LineFormat(vertex_picture).max_length(), '\0');
    line.resize(format_vertex_line(line.data(), x, y));
    return line;
}

std::string general_line(float x, float y) {
    const double values[] = {x, y};
    return LineFormat(vertex_picture).to_string(values);
}

TEST(VertexLine, FastPathAgreesAtTheFieldEdges) {
    const std::vector<float> edges = {0.0f,
                                      -0.0f,
                                      0.004f,
                                      -0.004f,
                                      0.005f,
                                      -0.005f,
                                      0.125f,
                                      2.125f,
                                      2.675f,
                                      -2.125f,
                                      0.5f,
                                      -0.5f,
                                      99999999.99f,
                                      99999999.0f,
                                      100000000.0f,
                                      -9999999.0f,
                                      -9999999.5f,
                                      -10000000.0f,
                                      12.5f,
                                      -3.25f,
                                      1e-30f,
                                      -1e-30f,
                                      1e9f,
                                      -1e9f,
                                      3.4e38f,
                                      -3.4e38f,
                                      std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::denorm_min(),
                                      9999999.995f,
                                      -999999.995f};
    for (const float x : edges) {
        for (const float y : {0.0f, -1.0f, x}) {
            SCOPED_TRACE(testing::Message() << x << " " << y);
            EXPECT_EQ(fast_line(x, y), general_line(x, y));
        }
    }
    EXPECT_EQ(fast_line(12.5f, -3.25f), "           12.50         -3.25");
}

TEST(VertexLine, FastPathAgreesOnRandomSingles) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> any_bits;
    std::uniform_real_distribution<float> coordinates(-2e7f, 2e7f);
    for (int i = 0; i < 300000; ++i) {
        const float x = i % 2 ? std::bit_cast<float>(any_bits(random))
                              : coordinates(random);
        const float y = coordinates(random) / static_cast<float>(1 << (i % 24));
        ASSERT_EQ(fast_line(x, y), general_line(x, y)) << x << " " << y;
    }
}

// The coordinates of a written line read back as a reader reads them: each
// blank-separated field without its "%", by std::from_chars (which rounds as
// strtod does).
std::vector<double> read_back(std::string_view line) {
    std::vector<double> values;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '%')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') {
            ++i;
        }
        if (i > start) {
            double value = 0;
            const auto read =
                std::from_chars(line.data() + start, line.data() + i, value);
            EXPECT_EQ(read.ptr, line.data() + i) << line;
            values.push_back(value);
        }
    }
    return values;
}

// Bit for bit: -0.0 and 0.0 differ.
bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// x and y written on a vertex line and on a point line, then read back,
// against coordinate_as_written.
bool reads_back(float x, float y) {
    static const LineFormat point(point_picture);
    const double xy[] = {1, x, y};
    const std::vector<double> from_vertex = read_back(fast_line(x, y));
    const std::vector<double> from_point = read_back(point.to_string(xy));
    const double shown_x = coordinate_as_written(x);
    const double shown_y = coordinate_as_written(y);
    const bool same = from_vertex.size() == 2 && from_point.size() == 3 &&
                      same_bits(from_vertex[0], shown_x) &&
                      same_bits(from_vertex[1], shown_y) &&
                      same_bits(from_point[1], shown_x) &&
                      same_bits(from_point[2], shown_y);
    if (!same) {
        ADD_FAILURE() << std::hexfloat << x << " " << y << ": written \""
                      << fast_line(x, y) << "\", given " << shown_x << " "
                      << shown_y;
    }
    return same;
}

TEST(CoordinateAsWritten, IsWhatReadingTheWrittenFieldGives) {
    const float edges[] = {0.0f,
                           -0.0f, // written "0.00": no sign comes back
                           0.004f,
                           -0.004f, // written "-0.00": -0.0 comes back
                           -1e-30f,
                           -std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::denorm_min(),
                           0.005f,
                           -0.005f,
                           0.125f,
                           -0.375f,
                           2.675f,
                           158437.453125f,
                           9999999.995f,
                           16777215.5f,
                           16777216.0f,
                           99999999.99f,
                           100000000.0f, // widened from here on
                           -100000000.0f,
                           1e9f,
                           9.999999e15f,
                           1e16f, // the 16-digit expansion from here on
                           -3.0e17f,
                           std::numeric_limits<float>::max(),
                           -std::numeric_limits<float>::max()};
    for (const float x : edges) {
        ASSERT_TRUE(reads_back(x, -x));
    }
    EXPECT_EQ(coordinate_as_written(158437.453125f), 158437.45);
    EXPECT_TRUE(std::signbit(coordinate_as_written(-0.004f)));
    EXPECT_FALSE(std::signbit(coordinate_as_written(-0.0f)));

    // Every exponent, uniform over the bit patterns; the sizes coordinates
    // have; and the singles next to the ties of the second decimal.
    std::mt19937 random(11);
    std::uniform_int_distribution<std::uint32_t> any_bits;
    std::uniform_real_distribution<float> metres(-2e7f, 2e7f);
    std::uniform_int_distribution<int> cents(-2000000000, 2000000000);
    for (int i = 0; i < 400000; ++i) {
        const float any = std::bit_cast<float>(any_bits(random));
        if (std::isfinite(any)) {
            ASSERT_TRUE(reads_back(any, metres(random)));
        }
        const float tie = static_cast<float>((cents(random) + 0.5) /
                                             (i % 2 ? 100.0 : 100000.0));
        ASSERT_TRUE(reads_back(std::nextafter(tie, -1e30f), tie));
        ASSERT_TRUE(reads_back(std::nextafter(tie, 1e30f), -tie));
    }

    // Not finite: written as a mark that no reader takes, given as it is.
    EXPECT_EQ(coordinate_as_written(std::numeric_limits<float>::infinity()),
              std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(
        coordinate_as_written(std::numeric_limits<float>::quiet_NaN())));
}

} // namespace
} // namespace converter
