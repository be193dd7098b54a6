#include "mapdb/mbf.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace converter {

namespace {

// MBF puts the binary point before the hidden bit and biases by 129; IEEE puts
// it after and biases by 127 (single) or 1023 (double). Both keep the hidden
// bit implicit, so only the exponent bias moves.
constexpr unsigned single_bias_shift = 2;   // IEEE single exponent = E - 2
constexpr unsigned double_bias_shift = 894; // IEEE double exponent = E + 894

// The three fraction bits that an IEEE double has no room for.
constexpr unsigned dropped_double_bits = 3;

constexpr std::uint64_t double_fraction_mask = (std::uint64_t{1} << 52) - 1;

// The bytes as one little-endian number, as they are stored.
template <typename Unsigned>
Unsigned load_little_endian(const unsigned char *bytes) {
    Unsigned value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, bytes, sizeof value);
    } else {
        for (std::size_t i = sizeof value; i-- > 0;) {
            value = static_cast<Unsigned>((value << 8) | bytes[i]);
        }
    }
    return value;
}

} // namespace

float decode_mbf_single(const unsigned char *bytes) {
    const unsigned exponent = bytes[3];
    if (exponent <= single_bias_shift) {
        // 0 is the format's zero; 1 and 2 would need IEEE exponents 0 or
        // below, and the data base treats them as zero too.
        return 0.0f;
    }
    const auto word = load_little_endian<std::uint32_t>(bytes);
    const std::uint32_t sign = (word >> 23) & 1u;
    const std::uint32_t fraction = word & 0x7FFFFFu;
    const std::uint32_t bits =
        (sign << 31) | ((exponent - single_bias_shift) << 23) | fraction;
    return std::bit_cast<float>(bits);
}

double decode_mbf_double(const unsigned char *bytes) {
    const unsigned exponent = bytes[7];
    if (exponent == 0) {
        return 0.0;
    }
    const auto word = load_little_endian<std::uint64_t>(bytes);
    const std::uint64_t sign = (word >> 55) & 1u;
    const std::uint64_t fraction = word & ((std::uint64_t{1} << 55) - 1);
    // 55 bits to 52, to nearest, ties to an even last bit.
    const unsigned dropped = fraction & 0x7u;
    std::uint64_t kept = fraction >> dropped_double_bits;
    if (dropped > 4 || (dropped == 4 && (kept & 1u) != 0)) {
        ++kept;
    }
    // A carry out of the fraction (all ones rounded up) leaves kept == 2^52:
    // adding it into the exponent field raises the exponent by one and clears
    // the fraction, which is exactly the rounded value.
    const std::uint64_t bits =
        (sign << 63) + ((std::uint64_t{exponent} + double_bias_shift) << 52) +
        kept;
    return std::bit_cast<double>(bits);
}

void decode_mbf_single_pairs(const unsigned char *records, std::size_t n,
                             float *first, float *second) {
    for (std::size_t k = 0; k < n; ++k, records += 8) {
        first[k] = decode_mbf_single(records);
        second[k] = decode_mbf_single(records + 4);
    }
}

void decode_mbf_double_pairs(const unsigned char *records, std::size_t n,
                             double *first, double *second) {
    for (std::size_t k = 0; k < n; ++k, records += 16) {
        first[k] = decode_mbf_double(records);
        second[k] = decode_mbf_double(records + 8);
    }
}

bool encode_mbf_single(float value, unsigned char *bytes) {
    if (!std::isfinite(value)) {
        return false;
    }
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t ieee_exponent = (bits >> 23) & 0xFFu;
    if ((bits & 0x7FFFFFFFu) == 0) {
        std::memset(bytes, 0, 4);
        return true;
    }
    // Subnormal singles lie below the smallest MBF value (exponent byte 3);
    // IEEE exponents above 253 lie beyond the largest (exponent byte 255).
    if (ieee_exponent == 0 || ieee_exponent + single_bias_shift > 255) {
        return false;
    }
    bytes[0] = static_cast<unsigned char>(bits & 0xFFu);
    bytes[1] = static_cast<unsigned char>((bits >> 8) & 0xFFu);
    bytes[2] = static_cast<unsigned char>(((bits >> 16) & 0x7Fu) |
                                          ((bits >> 31) << 7));
    bytes[3] = static_cast<unsigned char>(ieee_exponent + single_bias_shift);
    return true;
}

bool encode_mbf_double(double value, unsigned char *bytes) {
    if (!std::isfinite(value)) {
        return false;
    }
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if ((bits << 1) == 0) {
        std::memset(bytes, 0, 8);
        return true;
    }
    const std::uint64_t ieee_exponent = (bits >> 52) & 0x7FFu;
    // MBF exponent bytes 1 to 255 hold IEEE exponents 895 to 1149.
    if (ieee_exponent <= double_bias_shift ||
        ieee_exponent > 255 + double_bias_shift) {
        return false;
    }
    // The 52-bit fraction widens exactly to 55 bits.
    const std::uint64_t fraction = (bits & double_fraction_mask)
                                   << dropped_double_bits;
    for (int i = 0; i < 6; ++i) {
        bytes[i] = static_cast<unsigned char>((fraction >> (8 * i)) & 0xFFu);
    }
    bytes[6] = static_cast<unsigned char>(((fraction >> 48) & 0x7Fu) |
                                          ((bits >> 63) << 7));
    bytes[7] = static_cast<unsigned char>(ieee_exponent - double_bias_shift);
    return true;
}

} // namespace converter
