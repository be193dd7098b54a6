// The shared geodetic functions at the values where a slip in a formula, a
// constant or a branch shows.

#include "projlib/geodetic.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace converter {
namespace {

constexpr double clarke_e_sq = 0.006768657997291094; // Clarke 1866
constexpr double angle_tolerance = 1e-15;

TEST(adjust_longitude, BringsIntoMinusPiToPiByWholeTurns) {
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
        {-2 * two_pi, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(adjust_longitude(c.x), c.expected) << c.x;
    }
    EXPECT_NEAR(adjust_longitude(7), 0.7168146928204138, 1e-15);
    EXPECT_NEAR(adjust_longitude(10), -2.566370614359172, 1e-15);
    // Whole turns of either sign end on +0, as (-2 pi) + 2 pi does.
    EXPECT_FALSE(std::signbit(adjust_longitude(-2 * two_pi)));
}

TEST(adjust_longitude, DamagedValuesEndQuickly) {
    // Huge values would need billions of turns (or never end); they are
    // reduced in one step. Infinity and NaN give NaN for the engine to refuse.
    const double huge = 1e300;
    EXPECT_LE(std::fabs(adjust_longitude(huge)), pi);
    EXPECT_LE(std::fabs(adjust_longitude(-1e12)), pi);
    EXPECT_TRUE(std::isnan(adjust_longitude(INFINITY)));
    EXPECT_TRUE(std::isnan(adjust_longitude(NAN)));
}

// The loop whose results adjust_longitude gives up to its limit, written out:
// one rounded subtraction per turn.
double turn_by_turn(double x) {
    while (std::fabs(x) > pi) {
        const double sgn = x > 0 ? 1.0 : -1.0;
        x = x - sgn * two_pi;
    }
    return x;
}

double steps_up(double x, int ulps) {
    for (; ulps > 0; --ulps) {
        x = std::nextafter(x, INFINITY);
    }
    for (; ulps < 0; ++ulps) {
        x = std::nextafter(x, 0.0);
    }
    return x;
}

// Bit patterns are compared, so that -0 and +0 differ; a wrong value is shown
// in hexadecimal, where a slip of one spacing is seen at once.
void expect_same_as_turn_by_turn(const std::vector<double> &magnitudes) {
    int mismatches = 0;
    for (const double m : magnitudes) {
        for (const double x : {m, -m}) {
            const double got = adjust_longitude(x);
            const double want = turn_by_turn(x);
            if (std::bit_cast<std::uint64_t>(got) !=
                std::bit_cast<std::uint64_t>(want)) {
                if (++mismatches <= 20) {
                    ADD_FAILURE() << std::hexfloat << "x = " << x << ": got "
                                  << got << ", turn by turn " << want;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(adjust_longitude, SameBitsAsTurnByTurnAtTheEdges) {
    std::vector<double> magnitudes = {pi, steps_up(pi, 1)};
    // Every binade from [4, 8) to the one of the limit: its bottom and the
    // values next to it, where the step size changes; the values from which
    // one turn lands next to the bottom or on it (in some binades through
    // rounding); and a value inside with both parities of the last bit, which
    // in [64, 128), where every step is a tie, take different first steps.
    for (int e = 2; e <= 22; ++e) {
        const double bottom = std::ldexp(1.0, e);
        magnitudes.push_back(bottom);
        magnitudes.push_back(steps_up(bottom, -1));
        magnitudes.push_back(steps_up(bottom, 1));
        for (int k = -2; k <= 2; ++k) {
            magnitudes.push_back(steps_up(bottom + two_pi, k));
        }
        const double inside = bottom * 1.2345678901;
        for (int k = -1; k <= 1; ++k) {
            magnitudes.push_back(steps_up(inside, k));
        }
    }
    // Odd multiples of pi end on +-pi or just inside it.
    for (const double k :
         {1.0, 2.0, 5.0, 50.0, 500.0, 5000.0, 50000.0, 499999.0}) {
        for (int ulps = -1; ulps <= 1; ++ulps) {
            magnitudes.push_back(steps_up((2 * k + 1) * pi, ulps));
        }
    }
    // Multiples of 2 pi, as one product and as k rounded additions, end next
    // to 0, and exactly on it (+0 for either sign) only up to ten turns: the
    // steps below 64 are exact, and 11 x 2 pi, in [64, 128), needs one bit
    // more than a double has there.
    double sum = 0;
    for (int k = 1; k <= 1000000; ++k) {
        sum = sum + two_pi;
        if (k <= 3 || k == 10 || k == 100 || k == 1000 || k == 10000 ||
            k == 100000 || k == 999999 || k == 1000000) {
            for (int ulps = -1; ulps <= 1; ++ulps) {
                magnitudes.push_back(steps_up(k * two_pi, ulps));
                magnitudes.push_back(steps_up(sum, ulps));
            }
        }
    }
    for (int ulps = -3; ulps <= 0; ++ulps) {
        magnitudes.push_back(steps_up(adjust_longitude_limit, ulps));
    }
    // Above the limit a value takes the one-step reduction instead.
    std::erase_if(magnitudes,
                  [](double m) { return m > adjust_longitude_limit; });
    expect_same_as_turn_by_turn(magnitudes);
}

TEST(adjust_longitude, SameBitsAsTurnByTurnOnRandomValues) {
    // Magnitudes spread evenly over the logarithm, from 1 to the limit, so
    // that the small binades get many values and the top few (up to a
    // million turns each for the reference) a few hundred together.
    std::mt19937_64 generator(20240531);
    const double top = std::log(adjust_longitude_limit);
    std::vector<double> magnitudes;
    for (int i = 0; i < 3000; ++i) {
        const double unit =
            static_cast<double>(generator() >> 11) * 0x1p-53; // [0, 1)
        magnitudes.push_back(
            std::fmin(std::exp(unit * top), adjust_longitude_limit));
    }
    expect_same_as_turn_by_turn(magnitudes);
}

TEST(ArcFunctions, ValuesLimitsAndClamping) {
    EXPECT_NEAR(clamped_arc_sine(0.5), pi / 6, angle_tolerance);
    EXPECT_EQ(arc_sine(1), half_pi);
    EXPECT_EQ(arc_sine(-1), -half_pi);
    EXPECT_EQ(clamped_arc_sine(1.5), arc_sine(1));
    EXPECT_EQ(clamped_arc_sine(-2), arc_sine(-1));
    EXPECT_NEAR(arc_sine(-0.5), -pi / 6, angle_tolerance);

    EXPECT_NEAR(arc_cosine(0.5), pi / 3, angle_tolerance);
    EXPECT_NEAR(arc_cosine(-0.5), -pi / 3, angle_tolerance); // not 2 pi / 3
    EXPECT_EQ(arc_cosine(0), half_pi);
    EXPECT_EQ(arc_cosine(1), 0);
    // Rounding past 1 (a ratio of cosines on the equator) counts as 1.
    EXPECT_EQ(arc_cosine(1.0000000000000002), 0);
    EXPECT_EQ(arc_cosine(-1.0000000000000002), arc_cosine(-1));
}

TEST(MeridianSeries, SphereAndClarkeCoefficients) {
    EXPECT_EQ(meridian_coef_a(0), 1);
    EXPECT_EQ(meridian_coef_b(0), 0);
    EXPECT_EQ(meridian_coef_c(0), 0);
    EXPECT_EQ(meridian_distance(1, 0, 0, 0.7), 0.7);

    // The expanded polynomials of the nested steps, to rounding (a slipped
    // constant would move them by far more).
    const double x = clarke_e_sq;
    EXPECT_NEAR(meridian_coef_a(x),
                1 - x / 4 - 3 * x * x / 64 - 5 * x * x * x / 256, 3e-16);
    EXPECT_NEAR(meridian_coef_b(x),
                3 * x / 8 + 3 * x * x / 32 + 45 * x * x * x / 1024, 1e-18);
    EXPECT_NEAR(meridian_coef_c(x), 15 * x * x / 256 + 45 * x * x * x / 1024,
                1e-20);

    // The quarter meridian of Clarke 1866 is 10001.888 km; the three-term
    // series falls short of it by well under a metre.
    const double a = 6378.2064;
    const double quarter =
        a * meridian_distance(meridian_coef_a(x), meridian_coef_b(x),
                              meridian_coef_c(x), half_pi);
    EXPECT_NEAR(quarter, 10001.888, 1e-3);
}

TEST(LatitudeFunctions, RadiusQAndT) {
    const double phi = 40 * D;
    const double s = std::sin(phi);
    const double c = std::cos(phi);
    const double e = std::sqrt(clarke_e_sq);

    EXPECT_EQ(parallel_radius_factor(0, s, c), c);
    EXPECT_NEAR(parallel_radius_factor(e, s, c),
                c / std::sqrt(1 - clarke_e_sq * s * s), 1e-16);

    // Below the sphere tolerance q is 2 sin phi; at it the full formula is
    // used.
    EXPECT_EQ(authalic_q(0, s, c), 2 * s);
    EXPECT_EQ(authalic_q(1e-8, s, c), 2 * s);
    // At e = 1e-7 the logarithm of a quotient next to 1 loses digits, so the
    // full formula misses 2 sin phi by far more than rounding: proof that it
    // is the formula taken there.
    EXPECT_GT(std::fabs(authalic_q(1e-7, s, c) - 2 * s), 1e-12);
    EXPECT_NEAR(authalic_q(1e-7, s, c), 2 * s, 1e-8);
    // On the ellipsoid q at the pole is
    // 1 - (1 - e^2) / (2e) ln((1 - e) / (1 + e)).
    EXPECT_NEAR(authalic_q(e, 1, 0),
                1 - (1 - clarke_e_sq) / (2 * e) * std::log((1 - e) / (1 + e)),
                1e-15);
    EXPECT_LT(authalic_q(e, s, c), 2 * s);

    EXPECT_NEAR(conformal_t(0, 0, 0), 1, 2.3e-16); // tan(pi/4) within rounding
    EXPECT_NEAR(conformal_t(0, phi, s), std::tan(pi / 4 - phi / 2), 1e-15);
    // t = tan(pi/4 - phi/2) ((1 + e sin phi) / (1 - e sin phi))^(e/2).
    EXPECT_NEAR(conformal_t(e, phi, s),
                std::tan(pi / 4 - phi / 2) *
                    std::pow((1 + e * s) / (1 - e * s), e / 2),
                1e-15);
    EXPECT_NEAR(conformal_t(e, -phi, -s) * conformal_t(e, phi, s), 1,
                1e-15); // t(-phi) = 1 / t(phi)
}

} // namespace
} // namespace converter
