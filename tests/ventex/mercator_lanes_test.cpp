// The filtered Mercator and Transverse Mercator kernels against the exact
// path, bit for bit, on the
// points where a fast value is most likely to go wrong: the poles and just
// off them, beyond +-90 degrees, the equator, the central meridian, +-180
// degrees from it and the longitude rule's limits, NaN and infinities,
// points whose exact y lies within a few ulps of a single's rounding
// boundary (found by search), and values near FLT_MAX in metres. Every
// kernel this processor has is tried; an accepted point must be the exact
// path's, and the rows that only the exact path can decide must be left to
// it.

#include "platform/processors.hpp"
#include "projlib/mercator_lanes.hpp"
#include "projlib/projection_engine.hpp"
#include "projlib/transverse_mercator_lanes.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace converter {
namespace {

constexpr double metres = 1000;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

template <class Lanes> struct Kernel {
    const char *name;
    Lanes lanes;
};

template <class Lanes>
std::vector<Kernel<Lanes>> kernels_of(Lanes (*avx512)(), Lanes (*avx2)()) {
    std::vector<Kernel<Lanes>> found;
    const VectorExtensions extensions = vector_extensions();
    if (extensions.avx512 && avx512() != nullptr) {
        found.push_back({"avx512", avx512()});
    }
    if (extensions.avx2_fma && avx2() != nullptr) {
        found.push_back({"avx2", avx2()});
    }
    return found;
}

std::vector<Kernel<MercatorLanes>> kernels() {
    return kernels_of(mercator_lanes_avx512, mercator_lanes_avx2);
}

ProjectionEngine mercator(double a, double b, double lon0) {
    ProjectionParameters params{};
    params(1) = a;
    params(2) = b;
    params(3) = lon0;
    ProjectionEngine engine;
    EXPECT_EQ(engine.set_up(4, params), Outcome::done);
    EXPECT_TRUE(mercator_lanes_apply(std::get<Mercator>(engine.constants())));
    return engine;
}

ProjectionEngine transverse_mercator(double a, double b, double lon0) {
    ProjectionParameters params{};
    params(1) = a;
    params(2) = b;
    params(3) = lon0;
    params(4) = 0.9996;
    ProjectionEngine engine;
    EXPECT_EQ(engine.set_up(1, params), Outcome::done);
    EXPECT_TRUE(transverse_mercator_lanes_apply(
        std::get<TransverseMercator>(engine.constants())));
    return engine;
}

std::vector<Kernel<TransverseMercatorLanes>> tm_kernels() {
    return kernels_of(transverse_mercator_lanes_avx512,
                      transverse_mercator_lanes_avx2);
}

std::uint32_t single_bits(double v) {
    return std::bit_cast<std::uint32_t>(static_cast<float>(v * metres));
}

enum class Expect { any, accepted, exact_path };

struct Point {
    double lon;
    double lat;
    Expect expect;
};

// Runs every kernel over `points` (one batch, so the lanes' tail is met too)
// and checks each accepted point against the engine; returns how many the
// first kernel accepted.
template <class Constants = Mercator, class Lanes = MercatorLanes>
std::size_t check(const ProjectionEngine &engine,
                  const std::vector<Point> &points, const std::string &what,
                  const std::vector<Kernel<Lanes>> &found = kernels()) {
    const Constants &k = std::get<Constants>(engine.constants());
    std::vector<double> lon;
    std::vector<double> lat;
    for (const Point &point : points) {
        lon.push_back(point.lon);
        lat.push_back(point.lat);
    }
    std::size_t first_accepted = 0;
    for (const Kernel<Lanes> &kernel : found) {
        std::vector<double> x(points.size());
        std::vector<double> y(points.size());
        std::vector<std::uint8_t> accepted(points.size());
        kernel.lanes(k, points.size(), lon.data(), lat.data(), x.data(),
                     y.data(), accepted.data(), metres,
                     mercator_lanes_bound_factor);
        std::size_t count = 0;
        for (std::size_t j = 0; j < points.size(); ++j) {
            const std::string where = what + ", " + kernel.name + ", lon " +
                                      std::to_string(lon[j]) + " lat " +
                                      std::to_string(lat[j]);
            if (points[j].expect == Expect::accepted) {
                EXPECT_EQ(accepted[j], 1) << where;
            } else if (points[j].expect == Expect::exact_path) {
                EXPECT_EQ(accepted[j], 0) << where;
            }
            if (accepted[j] == 0) {
                continue;
            }
            ++count;
            MapPair map{nan, nan};
            const Outcome outcome = engine.forward({lon[j], lat[j]}, map);
            EXPECT_EQ(outcome, Outcome::done) << where;
            EXPECT_LE(std::fabs(map[0] * metres), FLT_MAX) << where;
            EXPECT_LE(std::fabs(map[1] * metres), FLT_MAX) << where;
            EXPECT_EQ(single_bits(x[j]), single_bits(map[0])) << where;
            EXPECT_EQ(single_bits(y[j]), single_bits(map[1])) << where;
            // Mercator's x is the exact path's own double.
            if (std::is_same_v<Constants, Mercator>) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(x[j]),
                          std::bit_cast<std::uint64_t>(map[0]))
                    << where;
            }
        }
        if (&kernel == &found.front()) {
            first_accepted = count;
        }
    }
    return first_accepted;
}

std::size_t check_tm(const ProjectionEngine &engine,
                     const std::vector<Point> &points,
                     const std::string &what) {
    return check<TransverseMercator>(engine, points, what, tm_kernels());
}

TEST(MercatorLanes, BoundaryPointsAgreeWithTheExactPath) {
    if (kernels().empty()) {
        GTEST_SKIP() << "this processor has no kernel's extensions";
    }
    const double just_below_pole = 90 - 1e-9; // 1.7e-11 rad off: a pole
    const double off_pole = 90 - 1e-7;        // 1.7e-9 rad off: projected
    const std::vector<Point> points = {
        // Ordinary points, which a kernel must take.
        {-100, 45, Expect::accepted},
        {-105.5, -33.25, Expect::accepted},
        {10, 70, Expect::accepted},
        {-170, -80, Expect::accepted},
        // The poles and beyond them: the exact path's.
        {-105, 90, Expect::exact_path},
        {-105, -90, Expect::exact_path},
        {-90, just_below_pole, Expect::exact_path},
        {-90, -just_below_pole, Expect::exact_path},
        {-90, off_pole, Expect::any},
        {-90, -off_pole, Expect::any},
        {-90, 90.5, Expect::exact_path},
        {-90, -100, Expect::exact_path},
        {-90, 180, Expect::exact_path},
        // The equator: y is no more than the exact path's rounding there.
        {-90, 0, Expect::any},
        {-90, -0.0, Expect::any},
        {-90, 1e-12, Expect::any},
        {-90, -1e-300, Expect::any},
        // The central meridian, and a half and a whole turn off it.
        {-105, 30, Expect::accepted},
        {75, 30, Expect::any},
        {-285, 30, Expect::any},
        {255, 30, Expect::any},
        {-465, 30, Expect::any},
        {180, 30, Expect::accepted},
        {-180, 30, Expect::accepted},
        {180.0000001, 30, Expect::accepted},
        {-285.0000001, 30, Expect::accepted},
        // Up to three half turns off the central meridian one turn is
        // taken off in the lanes; beyond, the exact path's loop.
        {434.9999, 30, Expect::accepted},
        {-644.9999, 30, Expect::accepted},
        {435.0001, 30, Expect::exact_path},
        {-645.0001, 30, Expect::exact_path},
        {1e6, 30, Expect::exact_path},
        {-1e300, 30, Expect::exact_path},
        // Not numbers.
        {nan, 30, Expect::exact_path},
        {-100, nan, Expect::exact_path},
        {inf, 30, Expect::exact_path},
        {-100, -inf, Expect::exact_path},
    };
    for (const double b : {6356.5838, 6378.2064}) { // Clarke 1866; a sphere
        const ProjectionEngine engine = mercator(6378.2064, b, -105);
        // Every length of batch, so that each point meets each of the
        // kernels' steps (two vectors, one, the last few lanes).
        for (std::size_t size = 1; size <= points.size(); ++size) {
            check(engine,
                  std::vector<Point>(points.begin(),
                                     points.begin() +
                                         static_cast<std::ptrdiff_t>(size)),
                  "b " + std::to_string(b) + ", " + std::to_string(size) +
                      " points");
        }
    }
}

// Latitudes whose exact y in metres lies within a few ulps of the midpoint
// between two singles, where only the bound keeps a lane from taking the
// wrong one: found by bisection on the exact path, then every double
// latitude from 40 below to 40 above.
TEST(MercatorLanes, PointsAtASinglesRoundingBoundary) {
    if (kernels().empty()) {
        GTEST_SKIP() << "this processor has no kernel's extensions";
    }
    const ProjectionEngine engine = mercator(6378.2064, 6356.5838, -105);
    const auto exact_y = [&engine](double lat) {
        MapPair map{nan, nan};
        EXPECT_EQ(engine.forward({-100, lat}, map), Outcome::done);
        return map[1] * metres;
    };
    std::size_t near_points = 0;
    std::size_t accepted = 0;
    for (const double start : {-79.3, -41.7, -3.1, 0.37, 12.9, 47.3, 83.9}) {
        const float single = static_cast<float>(exact_y(start));
        const float above =
            std::nextafter(single, std::numeric_limits<float>::infinity());
        const double boundary =
            (static_cast<double>(single) + static_cast<double>(above)) / 2;
        // y rises with the latitude: bisect for the boundary.
        double low = start;
        double high = start + 1e-3;
        ASSERT_GT(exact_y(high), boundary);
        for (int step = 0; step < 200 && std::nextafter(low, high) < high;
             ++step) {
            const double middle = low + (high - low) / 2;
            (exact_y(middle) < boundary ? low : high) = middle;
        }
        std::vector<Point> points;
        double lat = low;
        for (int i = 0; i < 40; ++i) {
            lat = std::nextafter(lat, -inf);
        }
        for (int i = 0; i < 81; ++i) {
            points.push_back({-100, lat, Expect::any});
            lat = std::nextafter(lat, inf);
        }
        // The search found the boundary: its two sides give two singles.
        EXPECT_NE(static_cast<float>(exact_y(points.front().lat)),
                  static_cast<float>(exact_y(points.back().lat)))
            << start;
        near_points += points.size();
        accepted += check(engine, points, "near " + std::to_string(start));
    }
    // Most of them lie too near the boundary for the bound: the exact path's.
    EXPECT_LT(accepted, near_points / 2);
}

// An axis so long that y in metres nears FLT_MAX: a point is taken only
// when its whole interval lies below it, and every one taken is the exact
// path's; past it, every point is refused by the exact path.
TEST(MercatorLanes, ValuesNearTheLargestSingle) {
    if (kernels().empty()) {
        GTEST_SKIP() << "this processor has no kernel's extensions";
    }
    // y = a ln tan(pi/4 + phi/2) about: 2.3 a at 80 degrees. With a chosen
    // so that the limit lies near 80 degrees, search the latitude where y in
    // metres passes FLT_MAX.
    const double a = FLT_MAX / metres / 2.4362;
    const ProjectionEngine engine = mercator(a, a * (6356.5838 / 6378.2064), 0);
    const auto y_of = [&engine](double lat) {
        MapPair map{nan, nan};
        EXPECT_EQ(engine.forward({10, lat}, map), Outcome::done);
        return map[1] * metres;
    };
    double low = 70;
    double high = 89;
    ASSERT_LT(y_of(low), FLT_MAX);
    ASSERT_GT(y_of(high), FLT_MAX);
    for (int step = 0; step < 200 && std::nextafter(low, high) < high; ++step) {
        const double middle = low + (high - low) / 2;
        (y_of(middle) <= FLT_MAX ? low : high) = middle;
    }
    std::vector<Point> points;
    double lat = low;
    for (int i = 0; i < 20; ++i) {
        lat = std::nextafter(lat, -inf);
    }
    for (int i = 0; i < 41; ++i) {
        points.push_back(
            {10, lat, lat > high ? Expect::exact_path : Expect::any});
        points.push_back(
            {10, -lat, lat > high ? Expect::exact_path : Expect::any});
        lat = std::nextafter(lat, inf);
    }
    points.push_back({10, low - 1e-6, Expect::accepted});
    points.push_back({10, high + 1e-6, Expect::exact_path});
    check(engine, points, "near FLT_MAX");
}

// The ellipsoidal Transverse Mercator on Clarke 1866: the kernels' bound
// grows with tan^2 phi and far from the central meridian, so they give up
// near the poles and beyond |phi| = 1.53, and every point they take is the
// exact path's.
TEST(TransverseMercatorLanes, BoundaryPointsAgreeWithTheExactPath) {
    if (tm_kernels().empty()) {
        GTEST_SKIP() << "this processor has no kernel's extensions";
    }
    const std::vector<Point> points = {
        // The zone and around it, which a kernel must take.
        {-105, 45, Expect::accepted},
        {-102.5, 33.3, Expect::accepted},
        {-108, -60, Expect::accepted},
        {-100, 80, Expect::accepted},
        // The central meridian (x is 0) and the equator (y is 0).
        {-105, 30, Expect::any},
        {-105, 0, Expect::any},
        {-101, 0, Expect::any},
        {-105, -0.0, Expect::any},
        // Far from the central meridian the series still gives values.
        {-15, 10, Expect::any},
        {75, 10, Expect::any},
        {-285, -20, Expect::any},
        {434.9999, 30, Expect::any},
        {435.0001, 30, Expect::exact_path},
        {-1e300, 30, Expect::exact_path},
        // The poles and beyond the kernels' latitudes.
        {-105, 90, Expect::exact_path},
        {-105, -90, Expect::exact_path},
        {-100, 87.7, Expect::exact_path},
        {-100, 87.6, Expect::any},
        {-100, 95, Expect::exact_path},
        {-100, -200, Expect::exact_path},
        // Not numbers.
        {nan, 30, Expect::exact_path},
        {-100, nan, Expect::exact_path},
        {inf, 30, Expect::exact_path},
        {-100, -inf, Expect::exact_path},
    };
    const ProjectionEngine engine =
        transverse_mercator(6378.2064, 6356.5838, -105);
    for (std::size_t size = 1; size <= points.size(); ++size) {
        check_tm(engine,
                 std::vector<Point>(points.begin(),
                                    points.begin() +
                                        static_cast<std::ptrdiff_t>(size)),
                 std::to_string(size) + " points");
    }
}

// Points whose exact x or y in metres lies within a few ulps of a single's
// rounding boundary, found by bisection along the meridian (y) and the
// parallel (x).
TEST(TransverseMercatorLanes, PointsAtASinglesRoundingBoundary) {
    if (tm_kernels().empty()) {
        GTEST_SKIP() << "this processor has no kernel's extensions";
    }
    const ProjectionEngine engine =
        transverse_mercator(6378.2064, 6356.5838, -105);
    const auto exact = [&engine](double lon, double lat, int axis) {
        MapPair map{nan, nan};
        EXPECT_EQ(engine.forward({lon, lat}, map), Outcome::done);
        return map[static_cast<std::size_t>(axis)] * metres;
    };
    std::size_t near_points = 0;
    std::size_t accepted = 0;
    for (int axis = 0; axis < 2; ++axis) {
        for (const double start : {-61.3, -12.1, 0.77, 25.4, 48.9, 71.2}) {
            // x rises with the longitude east of the meridian, y with the
            // latitude.
            const double lon0 = -103.7;
            const auto at = [&](double t) {
                return axis == 0 ? exact(t, start, 0) : exact(lon0, t, 1);
            };
            const double from = axis == 0 ? lon0 : start;
            const float single = static_cast<float>(at(from));
            const float above =
                std::nextafter(single, std::numeric_limits<float>::infinity());
            const double boundary =
                (static_cast<double>(single) + static_cast<double>(above)) / 2;
            double low = from;
            double high = from + 1e-3;
            ASSERT_GT(at(high), boundary);
            for (int step = 0; step < 200 && std::nextafter(low, high) < high;
                 ++step) {
                const double middle = low + (high - low) / 2;
                (at(middle) < boundary ? low : high) = middle;
            }
            std::vector<Point> points;
            double t = low;
            for (int i = 0; i < 40; ++i) {
                t = std::nextafter(t, -inf);
            }
            for (int i = 0; i < 81; ++i) {
                points.push_back(axis == 0 ? Point{t, start, Expect::any}
                                           : Point{lon0, t, Expect::any});
                t = std::nextafter(t, inf);
            }
            EXPECT_NE(static_cast<float>(at(axis == 0 ? points.front().lon
                                                      : points.front().lat)),
                      static_cast<float>(at(axis == 0 ? points.back().lon
                                                      : points.back().lat)))
                << start;
            near_points += points.size();
            accepted += check_tm(engine, points,
                                 "axis " + std::to_string(axis) + " near " +
                                     std::to_string(start));
        }
    }
    // The nearest to each boundary lie within the bound: the exact path's.
    // (A step of a double latitude or longitude moves x and y by more than
    // Mercator's y, so more of the others are taken.)
    EXPECT_LT(accepted, near_points);
}

// An axis so long that x and y in metres near FLT_MAX.
TEST(TransverseMercatorLanes, ValuesNearTheLargestSingle) {
    if (tm_kernels().empty()) {
        GTEST_SKIP() << "this processor has no kernel's extensions";
    }
    const double a = FLT_MAX / metres / 1.2;
    const ProjectionEngine engine =
        transverse_mercator(a, a * (6356.5838 / 6378.2064), 0);
    std::vector<Point> points;
    for (double lat = 50; lat < 70; lat += 0.37) {
        points.push_back({1, lat, Expect::any});
        points.push_back({-1, -lat, Expect::any});
    }
    for (double lon = 50; lon < 75; lon += 0.41) {
        points.push_back({lon, 1, Expect::any});
    }
    const std::size_t taken = check_tm(engine, points, "near FLT_MAX");
    // Some are taken (below the limit), some refused by the exact path.
    EXPECT_GT(taken, 0u);
    std::size_t refused = 0;
    for (const Point &point : points) {
        MapPair map{nan, nan};
        if (engine.forward({point.lon, point.lat}, map) != Outcome::done ||
            !(std::fabs(map[0] * metres) <= FLT_MAX &&
              std::fabs(map[1] * metres) <= FLT_MAX)) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0u);
}

} // namespace
} // namespace converter
