/*
 * Checks the one-value MBF decoders and encoders, singles first and then doubles, in both
 * directions. Fixed byte samples pin the layout, and the decoders are then compared with
 * references computed independently: a formula in double for singles and an exact long double for
 * doubles. Round trips feed random values to the encoder and, where it accepts them, its bytes
 * back to the decoder, so they rely on the samples to catch an error that both share. The
 * encoders' refusals are checked together with the rule that a refused value leaves the output
 * bytes untouched. The random generators have constant seeds, so a failure repeats on the next
 * run.
 */
#include "mapdb/mbf.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace converter {
namespace {

using Single = std::array<unsigned char, 4>;
using Double = std::array<unsigned char, 8>;

// The bytes of the data base format, in file order, and the values they hold.
struct SingleCase {
    // Lowest fraction byte first; the top bit of the third byte is the sign, its other seven bits
    // are the highest fraction bits, and the last byte is the exponent.
    Single bytes;
    float value;
};

// The value is (1 + f / 2^23) * 2^(E - 129) with the sign applied. For 10.0, E is 0x84 = 132,
// which gives 2^3, and 0x20 in the third byte is a fraction of 0.25, so 1.25 * 8 = 10. In the last
// case 0xC0 is the sign plus a fraction of 0.5, and E = 127 gives 2^-2, so the value is -1.5 *
// 0.25 = -0.375.
const SingleCase single_cases[] = {
    {{0x00, 0x00, 0x00, 0x00}, 0.0f},  {{0x00, 0x00, 0x00, 0x80}, 0.5f},
    {{0x00, 0x00, 0x00, 0x81}, 1.0f},  {{0x00, 0x00, 0x80, 0x81}, -1.0f},
    {{0x00, 0x00, 0x20, 0x84}, 10.0f}, {{0x00, 0x00, 0x48, 0x87}, 100.0f},
    {{0x00, 0x00, 0x40, 0x82}, 3.0f},  {{0x00, 0x00, 0xC0, 0x7F}, -0.375f},
};

TEST(MbfSingle, DecodesAndEncodesTheDocumentedValues) {
    for (const SingleCase &c : single_cases) {
        EXPECT_EQ(decode_mbf_single(c.bytes.data()), c.value) << c.value;
        // Filled with a non-zero pattern so that a byte the encoder fails to write shows up, even
        // where the expected byte is 0.
        Single written{0xAA, 0xAA, 0xAA, 0xAA};
        ASSERT_TRUE(encode_mbf_single(c.value, written.data())) << c.value;
        EXPECT_EQ(written, c.bytes) << c.value;
    }
}

TEST(MbfSingle, ExponentBytesBelowThreeReadAsZero) {
    // Whatever the fraction and sign bits hold.
    for (unsigned char exponent : {0x00, 0x01, 0x02}) {
        for (const Single fraction :
             {Single{0, 0, 0, 0}, Single{0xFF, 0xFF, 0xFF, 0},
              Single{0x01, 0x00, 0x80, 0}}) {
            Single bytes = fraction;
            bytes[3] = exponent;
            const float value = decode_mbf_single(bytes.data());
            EXPECT_EQ(value, 0.0f);
            // Negative zero compares equal to 0.0f, so the sign needs its own check; two of the
            // three patterns have the sign bit set.
            EXPECT_FALSE(std::signbit(value));
        }
    }
    // Exponent byte 3 is the smallest value that is not zero.
    const Single smallest{0, 0, 0, 0x03};
    // 2^(3 - 129) = 2^-126, the smallest normal float.
    EXPECT_EQ(decode_mbf_single(smallest.data()), FLT_MIN);
}

TEST(MbfSingle, AgreesWithTheFormulaForEveryExponent) {
    std::mt19937 random(7);
    // Starts at 3 because lower exponent bytes read as zero and do not follow the formula.
    for (unsigned exponent = 3; exponent <= 255; ++exponent) {
        for (int i = 0; i < 200; ++i) {
            const std::uint32_t fraction = random() & 0x7FFFFFu;
            const bool negative = (random() & 1u) != 0;
            const Single bytes{
                static_cast<unsigned char>(fraction & 0xFF),
                static_cast<unsigned char>((fraction >> 8) & 0xFF),
                static_cast<unsigned char>((fraction >> 16) |
                                           (negative ? 0x80 : 0)),
                static_cast<unsigned char>(exponent)};
            // (-1)^s (1 + f / 2^23) 2^(E - 129), exact in a double.
            const double magnitude =
                std::ldexp(1.0 + std::ldexp(fraction, -23),
                           static_cast<int>(exponent) - 129);
            const double expected = negative ? -magnitude : magnitude;
            // Widening the decoded float to double is exact, so the comparison hides no rounding.
            ASSERT_EQ(static_cast<double>(decode_mbf_single(bytes.data())),
                      expected)
                << "exponent " << exponent << " fraction " << fraction;
        }
    }
}

TEST(MbfSingle, RoundTripsRandomValues) {
    std::mt19937 random(11);
    for (int i = 0; i < 1000000; ++i) {
        const auto value =
            std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        Single bytes{};
        const bool held = encode_mbf_single(value, bytes.data());
        // The MBF exponent byte is the IEEE one plus 2: 1.0 has 127 in IEEE and 0x81 = 129 here.
        // IEEE exponents 1 to 253 therefore become 3 to 255, while 254 would need 256, which does
        // not fit in a byte.
        const int ieee_exponent = static_cast<int>(
            (std::bit_cast<std::uint32_t>(value) >> 23) & 0xFF);
        const bool expected_held =
            std::isfinite(value) && ieee_exponent >= 1 && ieee_exponent <= 253;
        // Zero has IEEE exponent 0, outside that range, yet the format holds it, so it is allowed
        // for separately.
        ASSERT_EQ(held, expected_held || value == 0.0f) << value;
        if (held) {
            // Bits are compared so that the sign of zero counts: negative zero must come back as
            // plain zero.
            ASSERT_EQ(
                std::bit_cast<std::uint32_t>(decode_mbf_single(bytes.data())),
                std::bit_cast<std::uint32_t>(value == 0.0f ? 0.0f : value))
                << value;
        }
    }
}

TEST(MbfSingle, EncoderRejectsWhatTheFormatCannotHold) {
    Single bytes{0x5A, 0x5A, 0x5A, 0x5A};
    for (const float value :
         {std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::quiet_NaN(),
          std::numeric_limits<float>::denorm_min(), FLT_MIN / 2,
          std::ldexp(1.0f, 127), FLT_MAX, -FLT_MAX}) {
        EXPECT_FALSE(encode_mbf_single(value, bytes.data())) << value;
    }
    EXPECT_EQ(bytes, (Single{0x5A, 0x5A, 0x5A, 0x5A}))
        << "nothing written on refusal";

    // The ends of the range, and negative zero as plain zero.
    const float largest = std::nextafter(std::ldexp(1.0f, 127), 0.0f);
    // The largest value has exponent byte 255 and all fraction bits set; the next float up, 2^127,
    // is among those refused above.
    for (const float value : {FLT_MIN, -FLT_MIN, largest, -largest}) {
        ASSERT_TRUE(encode_mbf_single(value, bytes.data())) << value;
        EXPECT_EQ(decode_mbf_single(bytes.data()), value);
    }
    // The buffer still holds the bytes of -largest, so this also shows that encoding zero
    // overwrites all four.
    ASSERT_TRUE(encode_mbf_single(-0.0f, bytes.data()));
    EXPECT_EQ(bytes, (Single{0, 0, 0, 0}));
}

// Builds MBF double bytes from the exponent byte, sign and 55-bit fraction.
Double mbf_double(unsigned exponent, bool negative, std::uint64_t fraction) {
    // Expects an exponent of 0 to 255 and a fraction below 2^55; a higher exponent would lose its
    // upper bits in the cast to a byte.
    Double bytes{};
    for (int i = 0; i < 7; ++i) {
        bytes[static_cast<std::size_t>(i)] =
            static_cast<unsigned char>((fraction >> (8 * i)) & 0xFF);
    }
    // The seventh byte is shared: its low seven bits are fraction bits 48 to 54 and its top bit is
    // the sign.
    bytes[6] =
        static_cast<unsigned char>((bytes[6] & 0x7F) | (negative ? 0x80 : 0));
    bytes[7] = static_cast<unsigned char>(exponent);
    return bytes;
}

TEST(MbfDouble, DecodesTheDocumentedValues) {
    const Double one{0, 0, 0, 0, 0, 0, 0x00, 0x81};
    EXPECT_EQ(decode_mbf_double(one.data()), 1.0);
    const Double minus_ten{0, 0, 0, 0, 0, 0, 0xA0, 0x84};
    EXPECT_EQ(decode_mbf_double(minus_ten.data()), -10.0);
    // Exponent byte 0 is zero whatever else the record holds; 1 is not.
    EXPECT_EQ(decode_mbf_double(mbf_double(0, true, 0x7FFFFFFFFFFFFF).data()),
              0.0);
    // Singles read exponent byte 1 as zero because 2^-128 is below the smallest normal float; a
    // double holds it easily.
    EXPECT_EQ(decode_mbf_double(mbf_double(1, false, 0).data()),
              std::ldexp(1.0, -128));
}

TEST(MbfDouble, CutsTheFractionToNearestWithTiesToEven) {
    // 1 + fraction / 2^55 at exponent byte 0x81 (value 1 to 2); ulp = 2^-52.
    const double ulp = std::ldexp(1.0, -52);
    struct Case {
        std::uint64_t fraction;
        double expected;
        const char *what;
    };
    // A double keeps 52 of the 55 fraction bits, so the low three are cut and 0b100 is exactly
    // half a unit. 0b1100 keeps an odd 1 with a tie and goes up to 2 ulp; 0b1011 keeps 1 and drops
    // 0b011, less than half, so it stays at 1 ulp.
    const Case cases[] = {
        {0b100, 1.0, "tie, even last bit kept"},
        {0b1100, 1.0 + 2 * ulp, "tie, odd last bit rounded up"},
        {0b101, 1.0 + ulp, "above the tie"},
        {0b011, 1.0, "below the tie"},
        {0b1011, 1.0 + ulp, "below the tie, odd"},
        {0b111, 1.0 + ulp, "just below the next value"},
        {(std::uint64_t{1} << 55) - 1, 2.0,
         "all 55 bits set: carry into the exponent"},
        {(std::uint64_t{1} << 55) - 4, 2.0,
         "tie on an odd 52nd bit carries too"},
        {(std::uint64_t{1} << 55) - 5, 2.0 - ulp, "just below that tie"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(decode_mbf_double(mbf_double(0x81, false, c.fraction).data()),
                  c.expected)
            << c.what;
        // Ties to even mirror around zero, so a negative value must round to the same magnitude.
        EXPECT_EQ(decode_mbf_double(mbf_double(0x81, true, c.fraction).data()),
                  -c.expected)
            << c.what;
    }
    // The carry at the top of the range still gives a finite double.
    EXPECT_EQ(decode_mbf_double(
                  mbf_double(255, false, (std::uint64_t{1} << 55) - 1).data()),
              std::ldexp(1.0, 127));
}

TEST(MbfDouble, AgreesWithHardwareRoundingOfTheExactValue) {
    // The significand is the implied leading 1 plus 55 fraction bits. Where long double is no
    // wider than double, this stops the build.
    static_assert(std::numeric_limits<long double>::digits >= 56,
                  "the reference needs an exact 56-bit significand");
    std::mt19937_64 random(3);
    for (int i = 0; i < 1000000; ++i) {
        const std::uint64_t fraction =
            random() & ((std::uint64_t{1} << 55) - 1);
        // Gives 1 to 255; byte 0 means zero and has no leading 1 to compare.
        const auto exponent = static_cast<unsigned>(1 + random() % 255);
        const bool negative = (random() & 1u) != 0;
        // The exact value in extended precision, rounded once by the hardware.
        const long double exact = std::ldexp(
            static_cast<long double>((std::uint64_t{1} << 55) | fraction),
            static_cast<int>(exponent) - 129 - 55);
        // The only rounding happens in this cast; scaling by a power of two is exact, and the
        // smallest magnitude, 2^-128, is a normal double.
        const double expected = static_cast<double>(negative ? -exact : exact);
        ASSERT_EQ(
            decode_mbf_double(mbf_double(exponent, negative, fraction).data()),
            expected)
            << "exponent " << exponent << " fraction " << fraction;
    }
}

TEST(MbfDouble, RoundTripsRandomValues) {
    std::mt19937_64 random(5);
    int held_count = 0;
    for (int i = 0; i < 1000000; ++i) {
        const auto value = std::bit_cast<double>(random());
        Double bytes{};
        const bool held = encode_mbf_double(value, bytes.data());
        const double magnitude = std::fabs(value);
        // Exponent bytes 1 and 255 set these limits. NaN fails both comparisons and infinity the
        // second, so both are expected to be refused.
        const bool expected_held = magnitude >= std::ldexp(1.0, -128) &&
                                   magnitude < std::ldexp(1.0, 127);
        ASSERT_EQ(held, expected_held) << value;
        if (held) {
            ++held_count;
            // Exact equality is right here: a double's 53 significant bits fit in the format's 56,
            // so encoding loses nothing.
            ASSERT_EQ(decode_mbf_double(bytes.data()), value) << value;
        }
    }
    // Random bit patterns rarely fall in the MBF range; draw values there too.
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    // These exponents with a mantissa from 1 to 2 span the whole range from 2^-128 up to 2^127,
    // each power of two equally likely.
    std::uniform_int_distribution<int> exponent(-128, 126);
    for (int i = 0; i < 1000000; ++i) {
        const double value =
            std::ldexp(mantissa(random), exponent(random)) * ((i & 1) ? -1 : 1);
        Double bytes{};
        ASSERT_TRUE(encode_mbf_double(value, bytes.data())) << value;
        ASSERT_EQ(decode_mbf_double(bytes.data()), value) << value;
    }
    // Guards against the first loop passing without a single round trip.
    EXPECT_GT(held_count, 0);
}

TEST(MbfDouble, EncoderRejectsWhatTheFormatCannotHold) {
    Double bytes{};
    bytes.fill(0x5A);
    // Apart from infinity and NaN these are ordinary doubles; the limits tested are 2^127, the
    // first magnitude too large, and the double just under 2^-128.
    for (const double value :
         {std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN(), std::ldexp(1.0, 127),
          -std::ldexp(1.0, 127), std::nextafter(std::ldexp(1.0, -128), 0.0),
          std::numeric_limits<double>::denorm_min(), DBL_MAX}) {
        EXPECT_FALSE(encode_mbf_double(value, bytes.data())) << value;
    }
    Double untouched{};
    untouched.fill(0x5A);
    EXPECT_EQ(bytes, untouched) << "nothing written on refusal";

    ASSERT_TRUE(encode_mbf_double(1.0, bytes.data()));
    EXPECT_EQ(bytes, (Double{0, 0, 0, 0, 0, 0, 0, 0x81}));
    // The exponent byte still holds 0x81 from 1.0, so the encoder must clear it as well as drop
    // the sign.
    ASSERT_TRUE(encode_mbf_double(-0.0, bytes.data()));
    EXPECT_EQ(bytes, (Double{}));
}

} // namespace
} // namespace converter
