#pragma once
// Microsoft Binary Format numbers, as every number of both data base files is
// stored: least significant byte first, the biased exponent in the last byte,
// the sign in the top bit of the byte before it.

#include <cstdint>

namespace converter {

// 4 bytes -> the IEEE single with the same value. Exponent bytes 0, 1 and 2
// read as zero.
float decode_mbf_single(const unsigned char *bytes);

// 8 bytes -> IEEE double: the 55-bit fraction is cut to 52 bits, rounded to
// nearest with ties to an even last bit; a carry raises the exponent.
double decode_mbf_double(const unsigned char *bytes);

// The inverse, for fixtures, samples and benchmark data. Returns false (and
// writes nothing) for a value that MBF cannot hold: not finite, or outside its
// exponent range. Zero (of either sign) is 00 00 00 00.
bool encode_mbf_single(float value, unsigned char *bytes);
bool encode_mbf_double(double value, unsigned char *bytes);

} // namespace converter
