#pragma once
// Microsoft Binary Format numbers, as every number of both data base files is
// stored: least significant byte first, the biased exponent in the last byte,
// the sign in the top bit of the byte before it.

#include <cstddef>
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

// Runs of coordinate records decoded in one call: `n` records of two MBF
// singles (8 bytes) into first[k] and second[k], or of two MBF doubles (16
// bytes), each value exactly what decode_mbf_single or decode_mbf_double
// gives for its bytes. The plain ones loop over those; the vector ones give
// the same bits for every pattern.
using MbfSinglePairs = void (*)(const unsigned char *records, std::size_t n,
                                float *first, float *second);
using MbfDoublePairs = void (*)(const unsigned char *records, std::size_t n,
                                double *first, double *second);
void decode_mbf_single_pairs(const unsigned char *records, std::size_t n,
                             float *first, float *second);
void decode_mbf_double_pairs(const unsigned char *records, std::size_t n,
                             double *first, double *second);

// The kernels for AVX-512 F and VL (sixteen single records, eight double
// records a step) and for AVX2 (eight single records, four double records);
// null in a build for a processor without them. The caller picks one once,
// from the processor's extensions and the run's code path.
MbfSinglePairs mbf_single_pairs_avx512();
MbfDoublePairs mbf_double_pairs_avx512();
MbfSinglePairs mbf_single_pairs_avx2();
MbfDoublePairs mbf_double_pairs_avx2();

} // namespace converter
