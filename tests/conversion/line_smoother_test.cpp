// The line smoother's bookkeeping and its outer behaviour: which vertices the
// repeat removal keeps, the chord lengths, the output point count, the vertex
// counts that come out of smooth_line, the ends of a smoothed line, a straight
// line, and the lines it must leave unsmoothed.

#include "conversion/line_smoother.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace converter {
namespace {

struct Point {
    float x, y;
};

// The four buffers of one line, each as large as the smoother requires.
struct Buffers {
    std::vector<float> x, y, s, w;
    explicit Buffers(const std::vector<Point> &line) {
        const std::size_t size = std::max<std::size_t>(line.size(), 8000);
        x.assign(size, 0.0f);
        y.assign(size, 0.0f);
        s.assign(size, 0.0f);
        w.assign(size, 0.0f);
        for (std::size_t i = 0; i < line.size(); ++i) {
            x[i] = line[i].x;
            y[i] = line[i].y;
        }
    }
};

bool same_bits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The first count entries of the buffers are exactly the expected points.
::testing::AssertionResult holds_exactly(const Buffers &b,
                                         const std::vector<Point> &expected,
                                         std::int64_t count) {
    if (count != static_cast<std::int64_t>(expected.size())) {
        return ::testing::AssertionFailure()
               << count << " vertices instead of " << expected.size();
    }
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const Point &p = expected[k];
        if (!same_bits(b.x[k], p.x) || !same_bits(b.y[k], p.y)) {
            return ::testing::AssertionFailure()
                   << "vertex " << k << " is (" << b.x[k] << ", " << b.y[k]
                   << "), expected (" << p.x << ", " << p.y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult all_finite(const Buffers &b, std::int64_t count) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        if (!std::isfinite(b.x[i]) || !std::isfinite(b.y[i])) {
            return ::testing::AssertionFailure()
                   << "point " << i << " is not finite";
        }
    }
    return ::testing::AssertionSuccess();
}

// A gently curving line of distinct vertices about one unit apart.
std::vector<Point> curve(int count) {
    std::vector<Point> line;
    for (int i = 0; i < count; ++i) {
        const double u = i;
        line.push_back({static_cast<float>(u + 0.3 * std::sin(0.7 * u)),
                        static_cast<float>(0.5 * u + std::cos(0.4 * u))});
    }
    return line;
}

// --- Repeat removal and chord lengths -------------------------------------

struct RepeatCase {
    std::string name;
    std::vector<Point> input;
    std::vector<Point> kept;
};

TEST(RepeatRemoval, KeepsTheFirstOfEveryRunOfEqualVertices) {
    const Point a{1, 2}, b{4, 6}, c{4, 7}, d{5, 7};
    const RepeatCase cases[] = {
        {"no repeats", {a, b, c, d}, {a, b, c, d}},
        {"a repeat at the start", {a, a, b, c}, {a, b, c}},
        {"a run of three in the middle", {a, b, b, b, c}, {a, b, c}},
        {"a repeat at the end", {a, b, c, c}, {a, b, c}},
        {"several runs", {a, a, b, b, c, c, d, d}, {a, b, c, d}},
        {"a vertex met again after others is no repeat",
         {a, b, a, b},
         {a, b, a, b}},
        {"equal x alone is no repeat", {b, c, b}, {b, c, b}},
        {"all vertices equal", {a, a, a, a, a, a}, {a}},
        {"zeros of either sign are equal; the first is kept",
         {{0.0f, 0.0f}, {-0.0f, 0.0f}, {0.0f, -0.0f}, a},
         {{0.0f, 0.0f}, a}},
    };
    LineSmoother smoother;
    for (const RepeatCase &rc : cases) {
        SCOPED_TRACE(rc.name);
        Buffers buffers(rc.input);
        const SmoothingCounts counts = smoother.prepare_smoothing(
            buffers.x.data(), buffers.y.data(), buffers.s.data(),
            static_cast<std::int64_t>(rc.input.size()));
        EXPECT_TRUE(holds_exactly(buffers, rc.kept, counts.kept));
        EXPECT_EQ(counts.samples, 5 * counts.kept);
    }
}

TEST(RepeatRemoval, ChordLengthsAccumulateOverTheKeptVertices) {
    // Chords of 5, 5 and 12 between the kept vertices; the repeat adds none.
    const std::vector<Point> line = {{0, 0}, {3, 4}, {3, 4}, {6, 8}, {6, 20}};
    Buffers buffers(line);
    LineSmoother smoother;
    const SmoothingCounts counts = smoother.prepare_smoothing(
        buffers.x.data(), buffers.y.data(), buffers.s.data(), 5);
    ASSERT_EQ(counts.kept, 4);
    EXPECT_EQ(buffers.s[0], 0.0f);
    EXPECT_EQ(buffers.s[1], 5.0f);
    EXPECT_EQ(buffers.s[2], 10.0f);
    EXPECT_EQ(buffers.s[3], 22.0f);
}

TEST(RepeatRemoval, ChordIsRoundedOnceFromTheDoubleSum) {
    // The second chord is sqrt(53); added to S(2) = 1 in double and rounded
    // once it is the float nearest 1 + sqrt(53), which rounding sqrt(53) to
    // float first would miss by one unit in the last place.
    const std::vector<Point> line = {{0, 0}, {1, 0}, {3, 7}};
    Buffers buffers(line);
    LineSmoother smoother;
    smoother.prepare_smoothing(buffers.x.data(), buffers.y.data(),
                               buffers.s.data(), 3);
    const float once = static_cast<float>(1.0 + std::sqrt(53.0));
    EXPECT_EQ(buffers.s[2], once);
    const float twice = 1.0f + static_cast<float>(std::sqrt(53.0));
    ASSERT_NE(once, twice)
        << "the fixture no longer tells the two roundings apart";
}

// --- Output point count ----------------------------------------------------

TEST(OutputCount, FivePerVertexWithinTheBuffersThenTheLargestMultipleThatFits) {
    struct CountCase {
        std::int64_t n, m;
    };
    const CountCase cases[] = {
        {1, 5},       {6, 30},      {1600, 8000}, {1601, 6404},
        {2000, 8000}, {2001, 6003}, {2667, 5334}, {4000, 8000},
        {4001, 4001}, {8000, 8000}, {8001, 8001}, {9000, 9000},
    };
    LineSmoother smoother;
    for (const CountCase &cc : cases) {
        std::vector<Point> line;
        for (int i = 0; i < cc.n; ++i) {
            line.push_back({static_cast<float>(i), 0.0f});
        }
        Buffers buffers(line);
        const SmoothingCounts counts = smoother.prepare_smoothing(
            buffers.x.data(), buffers.y.data(), buffers.s.data(), cc.n);
        EXPECT_EQ(counts.kept, cc.n);
        EXPECT_EQ(counts.samples, cc.m) << "for " << cc.n << " vertices";
    }
}

// --- smooth_line: counts and ends ------------------------------------------

std::vector<Point> with_vertex_repeated(std::vector<Point> line,
                                        std::size_t index, int times) {
    line.insert(line.begin() + static_cast<std::ptrdiff_t>(index),
                static_cast<std::size_t>(times), line[index]);
    return line;
}

TEST(smooth_line, VertexCountsOfSmoothedLines) {
    struct CountCase {
        std::string name;
        std::vector<Point> input;
        int remaining; // after repeat removal
        int expected;
    };
    const CountCase cases[] = {
        {"6 distinct vertices", curve(6), 6, 30},
        {"8 vertices whose vertices 3 and 4 are equal",
         with_vertex_repeated(curve(7), 2, 1), 7, 35},
        {"6 vertices that become 4",
         with_vertex_repeated(with_vertex_repeated(curve(4), 1, 1), 3, 1), 4,
         20},
        {"600 vertices, past the nominal coefficient size", curve(600), 600,
         3000},
        {"1601 vertices, past five points per vertex", curve(1601), 1601, 6404},
        {"9000 vertices, past the buffers' nominal size", curve(9000), 9000,
         9000},
    };
    LineSmoother smoother; // one smoother for all lines, as in a run
    for (const CountCase &cc : cases) {
        SCOPED_TRACE(cc.name);
        Buffers buffers(cc.input);
        const float first_x = buffers.x[0], first_y = buffers.y[0];
        const float last_x = cc.input.back().x, last_y = cc.input.back().y;
        const std::int64_t count = smoother.smooth_line(
            buffers.x.data(), buffers.y.data(), buffers.s.data(),
            buffers.w.data(), static_cast<std::int64_t>(cc.input.size()));
        ASSERT_EQ(count, cc.expected);
        EXPECT_TRUE(all_finite(buffers, count));
        // The first sample is taken at s = 0, t = 0: the first vertex exactly.
        EXPECT_TRUE(same_bits(buffers.x[0], first_x));
        EXPECT_TRUE(same_bits(buffers.y[0], first_y));
        // The last is taken where the accumulated position ends: each of the
        // count additions may be off by half a unit in the last place of the
        // line's length, and the curve moves at most about one unit of
        // coordinate per unit of chord length.
        const float length =
            buffers.s[static_cast<std::size_t>(cc.remaining - 1)];
        const double ulp = std::nextafter(length, 2 * length) - length;
        const double tolerance =
            count * ulp + 1e-6 * (std::fabs(last_x) + std::fabs(last_y));
        const std::size_t last = static_cast<std::size_t>(count - 1);
        EXPECT_NEAR(buffers.x[last], last_x, tolerance);
        EXPECT_NEAR(buffers.y[last], last_y, tolerance);
    }
}

TEST(smooth_line, LinesOfFewerThanFourVerticesAreLeftUnsmoothed) {
    const Point a{10, 20}, b{11, 20.5f}, c{12.5f, 21};
    struct ShortCase {
        std::string name;
        std::vector<Point> input;
        std::vector<Point> expected;
    };
    // Fewer than four knots cannot carry the two not-a-knot conditions.
    const ShortCase cases[] = {
        {"3 distinct vertices", {a, a, b, c, c, c}, {a, b, c}},
        {"3 distinct vertices without repeats", {a, b, c}, {a, b, c}},
        {"2 distinct vertices", {a, a, a, b, b, b}, {a, b}},
        {"one repeated vertex", {a, a, a, a, a, a}, {a}},
    };
    LineSmoother smoother;
    for (const ShortCase &sc : cases) {
        SCOPED_TRACE(sc.name);
        Buffers buffers(sc.input);
        const std::int64_t count = smoother.smooth_line(
            buffers.x.data(), buffers.y.data(), buffers.s.data(),
            buffers.w.data(), static_cast<std::int64_t>(sc.input.size()));
        EXPECT_TRUE(holds_exactly(buffers, sc.expected, count));
        // No sample was taken: nothing is written past the line, nor into
        // the resample buffer.
        EXPECT_EQ(buffers.x[sc.input.size()], 0.0f);
        EXPECT_EQ(buffers.y[sc.input.size()], 0.0f);
        EXPECT_TRUE(std::all_of(buffers.w.begin(), buffers.w.end(),
                                [](float w) { return w == 0.0f; }));
    }
}

TEST(smooth_line,
     EquallySpacedCollinearVerticesGiveEquallySpacedCollinearSamples) {
    // Ten vertices 5 apart on the line 4x + 3y = 100, from (10, 20) in the
    // direction (3, -4).
    std::vector<Point> line;
    for (int i = 0; i < 10; ++i) {
        line.push_back(
            {static_cast<float>(10 + 3 * i), static_cast<float>(20 - 4 * i)});
    }
    Buffers buffers(line);
    LineSmoother smoother;
    const std::int64_t count =
        smoother.smooth_line(buffers.x.data(), buffers.y.data(),
                             buffers.s.data(), buffers.w.data(), 10);
    ASSERT_EQ(count, 50);
    // The samples sit at positions grown by 49 single-precision additions of
    // the step; each may round by half a unit in the last place of 45.
    const double spacing = 45.0 / 49.0;
    const double ulp = std::nextafter(45.0f, 46.0f) - 45.0f;
    double previous_along = 0.0;
    for (int i = 0; i < count; ++i) {
        const double x = buffers.x[static_cast<std::size_t>(i)];
        const double y = buffers.y[static_cast<std::size_t>(i)];
        // Distance from the line, and distance along it from the first vertex.
        const double off = (4.0 * x + 3.0 * y - 100.0) / 5.0;
        const double along = (3.0 * (x - 10.0) - 4.0 * (y - 20.0)) / 5.0;
        EXPECT_NEAR(off, 0.0, 2 * ulp) << "sample " << i;
        EXPECT_NEAR(along, i * spacing, count * ulp) << "sample " << i;
        if (i > 0) {
            EXPECT_NEAR(along - previous_along, spacing, 6 * ulp)
                << "sample " << i;
        }
        previous_along = along;
    }
}

// --- Lines that cannot be fitted in single precision ----------------------

TEST(smooth_line, LinesWhoseFitIsNotFiniteStayAsTheyAre) {
    struct DegenerateCase {
        std::string name;
        std::vector<Point> input;
    };
    // Half a unit added to 3e7 is lost in the running chord length: two knots
    // coincide and the divided difference would divide by zero.
    const std::vector<Point> lost_chord = {{0, 0},       {3e7f, 0},
                                           {3e7f, 0.5f}, {3e7f, 1.5f},
                                           {3e7f, 3.0f}, {3e7f, 5.0f}};
    // Chords of 1e-20: the third derivative of y, 6 H / D^2, overflows single
    // precision while x still fits, so the x samples already made must be
    // given up as well.
    std::vector<Point> tiny;
    for (const Point &p : curve(8)) {
        tiny.push_back({p.x * 1e-20f, p.y * 1e-20f});
    }
    // The difference of two opposite huge coordinates overflows to infinity.
    const std::vector<Point> huge = {{-3e38f, 0}, {3e38f, 1},  {-3e38f, 2},
                                     {3e38f, 3},  {-3e38f, 4}, {3e38f, 5}};
    const DegenerateCase cases[] = {
        {"a chord lost to rounding of the running length", lost_chord},
        {"curvature beyond single precision", tiny},
        {"a chord beyond single precision", huge},
    };
    LineSmoother smoother;
    for (const DegenerateCase &dc : cases) {
        SCOPED_TRACE(dc.name);
        Buffers buffers(dc.input);
        const std::int64_t count = smoother.smooth_line(
            buffers.x.data(), buffers.y.data(), buffers.s.data(),
            buffers.w.data(), static_cast<std::int64_t>(dc.input.size()));
        EXPECT_TRUE(holds_exactly(buffers, dc.input, count));
        EXPECT_TRUE(all_finite(buffers, count));
    }
}

} // namespace
} // namespace converter
