// The vertex line's own fast path writes exactly what the general picture
// formatter writes, at the field's edges and on random singles.

#include "exchange/number_fields.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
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

} // namespace
} // namespace converter
