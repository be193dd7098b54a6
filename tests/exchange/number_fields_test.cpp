/*
 * Checks the text that LineFormat makes from a picture and its numbers, first against expected
 * strings written out in tables, then against reference_field on random and near-tie values. The
 * table tests build a formatter through line or expect_fields and compare its whole output. The
 * reference tests use agrees, which formats one value both ways and reports it when the texts
 * differ. Constant seeds make a failing draw come back on the next run.
 */
#include "exchange/number_fields.hpp"
#include "support/number_field_reference.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace converter {
namespace {

using testing::reference_field;
using testing::reference_round;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A value as a stored single, widened exactly.
double single(double value) {
    // The inner cast does the rounding; widening back changes nothing. So single(2.675) is about
    // 2.67499995, while single(0.125) is still exactly 0.125.
    return static_cast<double>(static_cast<float>(value));
}

std::string line(std::string_view picture, std::vector<double> numbers,
                 std::vector<std::string_view> texts = {}) {
    return LineFormat(picture).to_string(numbers, texts);
}

const std::vector<std::string_view> commas = {",", ",", ","};

TEST(LineFormat, WritesTheLinesOfTheExchangeFiles) {
    struct Case {
        std::string_view picture;
        std::vector<double> numbers;
        std::string expected;
    };
    const Case cases[] = {
        {vertex_picture,
         {12.5, -3.25},
         "     "
         "      12.50"
         "   "
         "      -3.25"},
        {header_picture, {12}, "    12"},
        {point_picture,
         {7, 1234.5, -0.125},
         "    7"
         "  "
         "    1234.50"
         "  "
         "      -0.13"},
        {plane_corner_picture,
         {12.5, -20},
         "CORNERS = "
         "      12.50"
         "   "
         "     -20.00"},
        {projected_corner_picture,
         {500000, -4649776.22},
         "CORNERS(METERS) =   500000.00   -4649776.22"},
        // A stored plane value of 0.125 is exact in binary: a tie, away from
        // zero.
        {vertex_picture,
         {single(0.125), single(2.125)},
         "     "
         "       0.13"
         "   "
         "       2.13"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(line(c.picture, c.numbers), c.expected) << c.picture;
    }
    const std::string attributes =
        line(attribute_picture, {12, 101, 5, 0}, commas);
    EXPECT_EQ(attributes, "   12,  101,       5,       0");
    // Fields of 5, 5, 8 and 8 columns plus three commas: 26 + 3 = 29.
    EXPECT_EQ(attributes.size(), 29u);
}

// One numeric field at a time: the cases at the edges of the rules.
struct FieldCase {
    std::string_view picture;
    double value;
    std::string expected;
    const char *what;
};

void expect_fields(std::span<const FieldCase> cases) {
    for (const FieldCase &c : cases) {
        const double numbers[] = {c.value};
        EXPECT_EQ(LineFormat(c.picture).to_string(numbers), c.expected)
            << c.what << " (value " << c.value << ", picture \"" << c.picture
            << "\")";
    }
}

// Rounding takes two steps: first to 16 significant digits, with an exact half going to even, then
// to the field, with halves away from zero. The stored 1.005 is 1.00499999999999989..., which
// becomes 1.005000000000000 and then 1.01; rounding once from the binary value would give 1.00.
// For 1e15 + 0.5 the first step meets the half and picks the even 1000000000000000, so nothing is
// left for the second to round up.
TEST(LineFormat, RoundsHalvesAwayFromZeroOnSixteenDigits) {
    const FieldCase cases[] = {
        {"########.##", 2.675, "       2.68",
         "2.675000000000000 at 16 digits: a tie"},
        {"########.##", single(2.675), "       2.67",
         "single 2.675 lies below the tie"},
        {"########.##", single(2.125), "       2.13", "exact binary tie"},
        {"########.##", -2.125, "      -2.13",
         "negative tie goes away from zero"},
        {"########.##", 1.005, "       1.01",
         "1.00499999999999989... is 1.005 at 16 digits"},
        {"########.##", single(1.005), "       1.00",
         "the single lies below 1.005"},
        {"########.##", 0.125, "       0.13", "tie below 1"},
        {"########.##", 0.0049999999999999, "       0.00",
         "below the first tie"},
        {"########.##", 0.005, "       0.01", "the first tie"},
        {"########.##", 9.995, "       9.99",
         "9.994999999999999 at 16 digits: below the tie"},
        {"########.##", 9.9950000000000010, "      10.00",
         "just above: carry into a new digit"},
        {"########.##", 999.995, "    1000.00",
         "999.9950000000000: a tie that carries"},
        {"########.##", -999.995, "   -1000.00",
         "a tie that carries, negative"},
        {"#####", 2.5, "    3", "whole tie"},
        {"#####", -2.5, "   -3", "whole tie, negative"},
        {"#####", 3.5, "    4", "not to even"},
        {"#####", 2.4999999999999996, "    3",
         "below the tie, but 2.500000000000000 at 16 digits"},
        {"#####", 0.49999999999999994, "    0",
         "0.4999999999999999 at 16 digits"},
        {"#####", 1e15 + 0.5, "%1000000000000000",
         "the 17th digit is a tie: to even first"},
        {"###########", 12345678901234568.0, "%12345678901234570",
         "17-digit integer: its 16-digit expansion"},
    };
    expect_fields(cases);
}

// The sign comes from the value before rounding, so -0.004 keeps it, but a value equal to zero has
// none. A decimal field one column short gives up the 0 before the point: -0.50 needs five
// columns, "#.##" has four, and -.50 is written. No other digit may go, so -1.50 is widened
// instead, and a whole field keeps its single 0 even when -0 does not fit.
TEST(LineFormat, SignsZerosAndNarrowFields) {
    const FieldCase cases[] = {
        {"########.##", 0, "       0.00", "zero"},
        {"########.##", -0.0, "       0.00", "negative zero has no sign"},
        {"#####", -0.0, "    0", "negative zero, whole"},
        {"########.##", -0.004, "      -0.00",
         "negative rounding to zero keeps its sign"},
        {"#####", -0.4, "   -0", "whole field, negative rounding to zero"},
        {"########.##", 0.5, "       0.50", "0 before the point"},
        {"#.##", 0.5, "0.50", "0 before the point just fits"},
        {"#.##", -0.5, "-.50", "one column short: the 0 goes"},
        {"#.##", -0.004, "-.00", "one column short, negative zero result"},
        {"#.##", 9.99, "9.99", "fills the field"},
        {"#.##", -1.5, "%-1.50", "the sign does not fit"},
        {"#.##", 10, "%10.00", "two digits before the point"},
        {"##", -5, "-5", "sign and digit fill the field"},
        {"##", -10, "%-10", "negative overflow"},
        {"#", 0, "0", "one column"},
        {"#", -0.4, "%-0", "a whole field keeps its 0"},
        {"#", 9.5, "%10", "rounding carries past the field"},
    };
    expect_fields(cases);
}

// A value that is too wide is written in full after a percent sign, so the line grows. Whether it
// fits is decided after rounding: 99999999.995 carries to 100000000.00, which needs 12 columns
// where the field has 11. -DBL_MAX has 309 digits before the point, 16 significant ones and 293
// zeros.
TEST(LineFormat, WidensWithPercentWhenTheValueDoesNotFit) {
    const FieldCase cases[] = {
        {"#######", 1234567, "1234567", "seven digits fill seven columns"},
        {"#######", -123456, "-123456", "sign and six digits"},
        {"#######", 12345678, "%12345678", "eight digits"},
        {"#######", -1234567, "%-1234567", "negative, eight columns"},
        {"#######", single(2.5e9), "%2500000000", "a large single"},
        {"########.##", 99999999.99, "99999999.99", "fills the decimal field"},
        {"########.##", 99999999.995, "%100000000.00",
         "carry makes it overflow"},
        {"########.##", -12345678.5, "%-12345678.50", "negative overflow"},
        {"########.##", 1e20, "%100000000000000000000.00",
         "beyond 64-bit integers"},
        {"#####", 1e308, "%1" + std::string(308, '0'),
         "the largest powers of ten"},
        {"########.##", -DBL_MAX,
         "%-1797693134862316" + std::string(293, '0') + ".00",
         "the largest double"},
        {"########.##", 4.9406564584124654e-324, "       0.00",
         "the smallest double"},
    };
    expect_fields(cases);
}

// The percent sign is part of the word, which is set to the right of the field. A word wider than
// its field is written whole, with no second percent sign. The sign bit shows for infinities but
// not for NaN.
TEST(LineFormat, WritesNonFiniteValuesAsMarkedWords) {
    const FieldCase cases[] = {
        {"########.##", nan, "       %NAN", "NaN"},
        {"########.##", -nan, "       %NAN", "NaN with its sign bit set"},
        {"#####", inf, " %INF", "infinity"},
        {"########.##", -inf, "      %-INF", "minus infinity"},
        {"##", -inf, "%-INF", "wider than its field"},
    };
    expect_fields(cases);
}

TEST(LineFormat, TextFieldsAndLiterals) {
    EXPECT_EQ(line("#! #!", {1, 2}, {"ab", ""}), "1a 2 ")
        << "first character; empty is a blank";
    EXPECT_EQ(line("#!#!", {1, 2}, {";"}), "1;2 ")
        << "a missing text item is a blank";
    EXPECT_EQ(line("x ### y", {}), "x     y")
        << "a missing number leaves its field blank";
    EXPECT_EQ(line("END", {}), "END");
    // A point belongs to a number only with # on both sides; otherwise it is copied as it stands,
    // so "##." is a whole field followed by a literal point.
    EXPECT_EQ(line("a.b ##. .##", {1, 2}), "a.b  1. . 2")
        << "points that are no decimal field";
    // Both values are exact ties in binary. -0.063 needs six columns and its field has five, so
    // the 0 before the point goes.
    EXPECT_EQ(line("##.#|#.###", {2.25, -0.0625}), " 2.3|-.063")
        << "other decimal counts";
}

// max_length must be exact, not just an upper bound. -DBL_MAX gives the longest text: percent
// sign, minus and 309 digits make 311 characters in a whole field, and 314 with two decimals.
TEST(LineFormat, MaxLengthHoldsTheWidestLine) {
    for (const std::string_view picture :
         {header_picture, vertex_picture, point_picture, attribute_picture,
          projected_corner_picture, plane_corner_picture,
          std::string_view("#.##!#")}) {
        const LineFormat format(picture);
        const std::vector<double> widest(4, -DBL_MAX);
        const std::vector<std::string_view> texts(3, ",");
        EXPECT_EQ(format.to_string(widest, texts).size(), format.max_length())
            << picture;
    }
}

// The reference takes a width and a count of decimals instead of a picture, so `decimals` must
// match the digits after the point, and the picture must be one bare field because its length
// serves as the width.
struct ReferenceField {
    std::string_view picture;
    int decimals;
};

// Formats `value` through the formatter and through the reference; returns an
// explanation when they differ.
::testing::AssertionResult agrees(const ReferenceField &field, double value) {
    const double numbers[] = {value};
    const std::string got = LineFormat(field.picture).to_string(numbers);
    const std::string expected =
        reference_field(value, field.decimals, field.picture.size());
    if (got == expected) {
        return ::testing::AssertionSuccess();
    }
    // Seventeen significant digits identify a double exactly, so the failing value can be typed
    // back in. The longest such text has 24 characters.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return ::testing::AssertionFailure()
           << "value " << text << " in \"" << field.picture << "\": got \""
           << got << "\", expected \"" << expected << "\"";
}

// The random tests prove no more than the reference does, so it is held to results from the tables
// above. The last argument is the field width: 11 for "########.##".
TEST(LineFormatReference, FormatsTheTableCasesLikeTheFormatter) {
    // The reference itself, on cases whose result is known by hand.
    EXPECT_EQ(reference_field(2.675, 2, 11), "       2.68");
    EXPECT_EQ(reference_field(single(2.675), 2, 11), "       2.67");
    EXPECT_EQ(reference_field(99999999.995, 2, 11), "%100000000.00");
    EXPECT_EQ(reference_field(-0.5, 2, 4), "-.50");
    EXPECT_EQ(reference_field(-0.4, 0, 5), "   -0");
    EXPECT_EQ(reference_field(12345678, 0, 7), "%12345678");
}

// Singles of every magnitude that the formatter rounds straight from their
// binary value, against the decimal-text reference.
TEST(LineFormatReference, AgreesOnRandomSingles) {
    std::mt19937 random(1);
    const ReferenceField decimal{"########.##", 2};
    const ReferenceField whole{"#######", 0};
    for (int i = 0; i < 2000000; ++i) {
        // Uniform over bit patterns, so every exponent is drawn (and the
        // singles from 1e16 up, infinities and NaNs now and then).
        const auto f =
            std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        // One value in four goes to the whole field. The fatal assertion ends the test at the
        // first difference instead of reporting up to two million.
        ASSERT_TRUE(agrees(i % 4 == 0 ? whole : decimal, f));
    }
    // Singles of the sizes that coordinates and attributes have. (Drawn as
    // floats: GCC 12 at -O2 has been seen to drop the rounding of a
    // vectorised double -> float -> double pair.)
    std::uniform_real_distribution<float> metres(-2e7f, 2e7f);
    // Values near zero try the 0 before the point and the sign of -0.00. The larger ranges try the
    // widths: -20000000.00 needs 12 columns and is widened, while -200000 just fills the seven of
    // the whole field.
    std::uniform_real_distribution<float> small(-2.0f, 2.0f);
    std::uniform_real_distribution<float> attributes(-2e5f, 2e5f);
    for (int i = 0; i < 500000; ++i) {
        ASSERT_TRUE(agrees(decimal, metres(random)));
        ASSERT_TRUE(agrees(decimal, small(random)));
        ASSERT_TRUE(agrees(whole, attributes(random)));
    }
}

// Singles next to the ties of a two-decimal field and of a whole field.
TEST(LineFormatReference, AgreesNextToTies) {
    std::mt19937 random(2);
    std::uniform_int_distribution<int> cents(-200000000, 200000000);
    const ReferenceField fields[] = {
        {"########.##", 2}, {"#####", 0}, {"#.##", 2}};
    for (int i = 0; i < 300000; ++i) {
        const ReferenceField &field = fields[i % 3];
        const double scale = field.decimals == 2 ? 100.0 : 1.0;
        // A drawn whole number plus a half, scaled to the last decimal: with a divisor of 1, a
        // draw of 267 gives 267.5 / 100 = 2.675 for two decimals and 267.5 for a whole field.
        const double tie =
            (cents(random) / (i % 2 ? 1000.0 : 1.0) + 0.5) / scale;
        const float nearest = static_cast<float>(tie);
        // The single nearest to a tie may fall on either side of it, so both neighbours are tried
        // too. The bounds are floats to keep std::nextafter stepping by singles; `inf` is a double
        // and would make it step by doubles.
        for (const float f : {nearest, std::nextafter(nearest, 1e30f),
                              std::nextafter(nearest, -1e30f)}) {
            ASSERT_TRUE(agrees(field, static_cast<double>(f)));
        }
        // One step below a tie can still round up, because 16 digits may turn it back into the
        // tie, as with 2.4999999999999996.
        for (const double d :
             {tie, std::nextafter(tie, inf), std::nextafter(tie, -inf)}) {
            ASSERT_TRUE(agrees(field, d));
        }
    }
}

// Doubles of many magnitudes, which take the decimal-expansion path, in wide
// and narrow fields.
TEST(LineFormatReference, AgreesOnRandomDoubles) {
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-20, 308);
    // Seven fields, an odd count, so choosing the field by i % 7 and the sign by i & 1 gives each
    // field values of both signs. The 18-decimal field asks for more digits than the 16 kept from
    // a value of 1 or more.
    const ReferenceField fields[] = {{"########.##", 2},
                                     {"#######", 0},
                                     {"#.##", 2},
                                     {"##", 0},
                                     {"###.#", 1},
                                     {"#.####", 4},
                                     {"#.##################", 18}};
    for (int i = 0; i < 600000; ++i) {
        const int e = exponent(random);
        double value = mantissa(random) * std::pow(10.0, e);
        // With exponent 308 a mantissa above about 1.797 overflows. Infinities are left to the bit
        // patterns below.
        if (!std::isfinite(value)) {
            continue;
        }
        if (i & 1) {
            value = -value;
        }
        ASSERT_TRUE(agrees(
            fields[static_cast<std::size_t>(i) % std::size(fields)], value));
    }
    // Raw bit patterns: every exponent, subnormals, infinities and NaNs.
    for (int i = 0; i < 300000; ++i) {
        const double value = std::bit_cast<double>(random());
        ASSERT_TRUE(agrees(
            fields[static_cast<std::size_t>(i) % std::size(fields)], value));
    }
}

} // namespace
} // namespace converter
