// The shared geodetic functions at the values where a slip in a formula, a
// constant or a branch shows.

#include "projlib/geodetic.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace converter {
namespace {

constexpr double clarke_e_sq = 0.006768657997291094; // Clarke 1866
constexpr double angle_tolerance = 1e-15;

TEST(AdjustLongitude, BringsIntoMinusPiToPiByWholeTurns) {
    struct Case {
        double x, expected;
    };
    const Case cases[] = {
        {7, 7 - 2 * pi},
        {10, (10 - 2 * pi) -
                 2 * pi}, // two turns, each subtraction rounded on its own
        {-10, (-10 + 2 * pi) + 2 * pi},
        {pi, pi}, // the test is strict
        {-pi, -pi},
        {-3, -3},
        {0, 0},
        {3 * pi, 3 * pi - 2 * pi},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AdjustLongitude(c.x), c.expected) << c.x;
    }
    EXPECT_NEAR(AdjustLongitude(7), 0.7168146928204138, 1e-15);
    EXPECT_NEAR(AdjustLongitude(10), -2.566370614359172, 1e-15);
}

TEST(AdjustLongitude, DamagedValuesEndQuickly) {
    // Huge values would need billions of turns (or never end); they are
    // reduced in one step. Infinity and NaN give NaN for the engine to refuse.
    const double huge = 1e300;
    EXPECT_LE(std::fabs(AdjustLongitude(huge)), pi);
    EXPECT_LE(std::fabs(AdjustLongitude(-1e12)), pi);
    EXPECT_TRUE(std::isnan(AdjustLongitude(INFINITY)));
    EXPECT_TRUE(std::isnan(AdjustLongitude(NAN)));
}

TEST(ArcFunctions, ValuesLimitsAndClamping) {
    EXPECT_NEAR(ClampedArcSine(0.5), pi / 6, angle_tolerance);
    EXPECT_EQ(ArcSine(1), half_pi);
    EXPECT_EQ(ArcSine(-1), -half_pi);
    EXPECT_EQ(ClampedArcSine(1.5), ArcSine(1));
    EXPECT_EQ(ClampedArcSine(-2), ArcSine(-1));
    EXPECT_NEAR(ArcSine(-0.5), -pi / 6, angle_tolerance);

    EXPECT_NEAR(ArcCosine(0.5), pi / 3, angle_tolerance);
    EXPECT_NEAR(ArcCosine(-0.5), -pi / 3, angle_tolerance); // not 2 pi / 3
    EXPECT_EQ(ArcCosine(0), half_pi);
    EXPECT_EQ(ArcCosine(1), 0);
    // Rounding past 1 (a ratio of cosines on the equator) counts as 1.
    EXPECT_EQ(ArcCosine(1.0000000000000002), 0);
    EXPECT_EQ(ArcCosine(-1.0000000000000002), ArcCosine(-1));
}

TEST(MaxOf, LargerOrCommonValue) {
    EXPECT_EQ(MaxOf(-1, 0), 0);
    EXPECT_EQ(MaxOf(0, -1), 0);
    EXPECT_EQ(MaxOf(2, 2), 2);
}

TEST(MeridianSeries, SphereAndClarkeCoefficients) {
    EXPECT_EQ(MeridianCoefA(0), 1);
    EXPECT_EQ(MeridianCoefB(0), 0);
    EXPECT_EQ(MeridianCoefC(0), 0);
    EXPECT_EQ(MeridianDistance(1, 0, 0, 0.7), 0.7);

    // The expanded polynomials of the nested steps, to rounding (a slipped
    // constant would move them by far more).
    const double x = clarke_e_sq;
    EXPECT_NEAR(MeridianCoefA(x),
                1 - x / 4 - 3 * x * x / 64 - 5 * x * x * x / 256, 3e-16);
    EXPECT_NEAR(MeridianCoefB(x),
                3 * x / 8 + 3 * x * x / 32 + 45 * x * x * x / 1024, 1e-18);
    EXPECT_NEAR(MeridianCoefC(x), 15 * x * x / 256 + 45 * x * x * x / 1024,
                1e-20);

    // The quarter meridian of Clarke 1866 is 10001.888 km; the three-term
    // series falls short of it by well under a metre.
    const double a = 6378.2064;
    const double quarter =
        a * MeridianDistance(MeridianCoefA(x), MeridianCoefB(x),
                             MeridianCoefC(x), half_pi);
    EXPECT_NEAR(quarter, 10001.888, 1e-3);
}

TEST(LatitudeFunctions, RadiusQAndT) {
    const double phi = 40 * D;
    const double s = std::sin(phi);
    const double c = std::cos(phi);
    const double e = std::sqrt(clarke_e_sq);

    EXPECT_EQ(ParallelRadiusFactor(0, s, c), c);
    EXPECT_NEAR(ParallelRadiusFactor(e, s, c),
                c / std::sqrt(1 - clarke_e_sq * s * s), 1e-16);

    // Below the sphere tolerance q is 2 sin phi; at it the full formula is
    // used.
    EXPECT_EQ(AuthalicQ(0, s, c), 2 * s);
    EXPECT_EQ(AuthalicQ(1e-8, s, c), 2 * s);
    // At e = 1e-7 the logarithm of a quotient next to 1 loses digits, so the
    // full formula misses 2 sin phi by far more than rounding: proof that it
    // is the formula taken there.
    EXPECT_GT(std::fabs(AuthalicQ(1e-7, s, c) - 2 * s), 1e-12);
    EXPECT_NEAR(AuthalicQ(1e-7, s, c), 2 * s, 1e-8);
    // On the ellipsoid q at the pole is
    // 1 - (1 - e^2) / (2e) ln((1 - e) / (1 + e)).
    EXPECT_NEAR(AuthalicQ(e, 1, 0),
                1 - (1 - clarke_e_sq) / (2 * e) * std::log((1 - e) / (1 + e)),
                1e-15);
    EXPECT_LT(AuthalicQ(e, s, c), 2 * s);

    EXPECT_NEAR(ConformalT(0, 0, 0), 1, 2.3e-16); // tan(pi/4) within rounding
    EXPECT_NEAR(ConformalT(0, phi, s), std::tan(pi / 4 - phi / 2), 1e-15);
    // t = tan(pi/4 - phi/2) ((1 + e sin phi) / (1 - e sin phi))^(e/2).
    EXPECT_NEAR(ConformalT(e, phi, s),
                std::tan(pi / 4 - phi / 2) *
                    std::pow((1 + e * s) / (1 - e * s), e / 2),
                1e-15);
    EXPECT_NEAR(ConformalT(e, -phi, -s) * ConformalT(e, phi, s), 1,
                1e-15); // t(-phi) = 1 / t(phi)
}

} // namespace
} // namespace converter
