// Decoding cost of the data base numbers: every vertex of a latitude/longitude
// data base is one 16-byte record of two MBF doubles.

#include "mapdb/mbf.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Times the decoding of MBF numbers from byte buffers that are filled by the matching encoder
// before the timed loop starts. The two double benchmarks walk the same kind of buffer, one value
// or one pair per iteration, while the single benchmark builds its own buffer of 4-byte values.
// Fixed seeds keep the input the same from run to run.
constexpr std::size_t record_count =
    4096; // a power of two: indices wrap by a mask

// Coordinate records of latitudes and longitudes in degrees.
std::vector<unsigned char> coordinate_records() {
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> latitude(-80.0, 84.0);
    std::uniform_real_distribution<double> longitude(-180.0, 180.0);
    std::vector<unsigned char> bytes(record_count * 16);
    for (std::size_t r = 0; r < record_count; ++r) {
        // Latitude takes the first 8 bytes of a record and longitude the next 8, so record 3 has
        // them at bytes 48 and 56.
        converter::encode_mbf_double(latitude(random), bytes.data() + 16 * r);
        converter::encode_mbf_double(longitude(random),
                                     bytes.data() + 16 * r + 8);
    }
    return bytes;
}

void BM_DecodeMbfDouble(benchmark::State &state) {
    const std::vector<unsigned char> bytes = coordinate_records();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            converter::decode_mbf_double(bytes.data() + 8 * i));
        // The buffer holds two doubles per record, 8192 in all, so the mask is 8191 and index 8191
        // steps back to 0.
        i = (i + 1) & (2 * record_count - 1);
    }
}
BENCHMARK(BM_DecodeMbfDouble);

void BM_DecodeCoordinateRecord(benchmark::State &state) {
    const std::vector<unsigned char> bytes = coordinate_records();
    std::size_t r = 0;
    for (auto _ : state) {
        const unsigned char *record = bytes.data() + 16 * r;
        // One iteration decodes both halves, so the reported time is per record, not per number.
        benchmark::DoNotOptimize(converter::decode_mbf_double(record));
        benchmark::DoNotOptimize(converter::decode_mbf_double(record + 8));
        r = (r + 1) & (record_count - 1);
    }
}
BENCHMARK(BM_DecodeCoordinateRecord);

void BM_DecodeMbfSingle(benchmark::State &state) {
    std::mt19937 random(2);
    std::uniform_real_distribution<float> value(-1e6f, 1e6f);
    std::vector<unsigned char> bytes(record_count * 4);
    for (std::size_t i = 0; i < record_count; ++i) {
        converter::encode_mbf_single(value(random), bytes.data() + 4 * i);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            converter::decode_mbf_single(bytes.data() + 4 * i));
        i = (i + 1) & (record_count - 1);
    }
}
BENCHMARK(BM_DecodeMbfSingle);

} // namespace
