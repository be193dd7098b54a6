// Formatting cost of the exchange-file lines. The vertex line is written tens
// of millions of times in a large conversion, so its decimal fields matter
// most.

#include "conversion/feature_output.hpp"
#include "exchange/number_fields.hpp"
#include "exchange/vertex_lines.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string_view>
#include <vector>

namespace {

using converter::LineFormat;

constexpr std::size_t sample_count =
    4096; // a power of two: the index wraps by a mask

// Vertices as the conversion run holds them: singles, widened to double.
// (Drawn as floats: GCC 12 at -O2 can drop the rounding of a paired
// double -> float -> double conversion when it vectorises it.)
std::vector<std::array<double, 2>> single_pairs(float x_low, float x_high,
                                                float y_low, float y_high) {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> x(x_low, x_high);
    std::uniform_real_distribution<float> y(y_low, y_high);
    std::vector<std::array<double, 2>> pairs(sample_count);
    for (auto &pair : pairs) {
        pair = {x(random), y(random)};
    }
    return pairs;
}

void run_vertex_lines(benchmark::State &state,
                      const std::vector<std::array<double, 2>> &pairs) {
    const LineFormat format(converter::vertex_picture);
    std::vector<char> out(format.max_length());
    std::size_t i = 0;
    std::size_t characters = 0;
    for (auto _ : state) {
        characters += format.format(out.data(), pairs[i]);
        benchmark::DoNotOptimize(out.data());
        i = (i + 1) & (sample_count - 1);
    }
    benchmark::DoNotOptimize(characters);
    state.counters["ns_per_field"] =
        benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}

// Projected coordinates in metres (a UTM-like zone).
void BM_VertexLineMetres(benchmark::State &state) {
    run_vertex_lines(
        state, single_pairs(166000.0f, 834000.0f, 3500000.0f, 5500000.0f));
}
BENCHMARK(BM_VertexLineMetres);

// Plane coordinates of a few units, mostly below 1000.
void BM_VertexLinePlane(benchmark::State &state) {
    run_vertex_lines(state, single_pairs(-50.0f, 1000.0f, -50.0f, 1000.0f));
}
BENCHMARK(BM_VertexLinePlane);

// Doubles that are not singles take the decimal-expansion path (corner lines).
void BM_VertexLineDoubles(benchmark::State &state) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> x(166000.0, 834000.0);
    std::vector<std::array<double, 2>> pairs(sample_count);
    for (auto &pair : pairs) {
        pair = {x(random), x(random) * 7};
    }
    run_vertex_lines(state, pairs);
}
BENCHMARK(BM_VertexLineDoubles);

void BM_AttributeLine(benchmark::State &state) {
    const LineFormat format(converter::attribute_picture);
    std::vector<char> out(format.max_length());
    const std::string_view commas[] = {",", ",", ","};
    std::mt19937 random(3);
    std::vector<std::array<double, 4>> rows(sample_count);
    double number = 1;
    for (auto &row : rows) {
        row = {number++, static_cast<double>(random() % 700),
               static_cast<double>(random() % 5000),
               static_cast<double>(random() % 100)};
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(format.format(out.data(), rows[i], commas));
        benchmark::DoNotOptimize(out.data());
        i = (i + 1) & (sample_count - 1);
    }
}
BENCHMARK(BM_AttributeLine);

void BM_HeaderLine(benchmark::State &state) {
    const LineFormat format(converter::header_picture);
    std::vector<char> out(format.max_length());
    double number = 1;
    for (auto _ : state) {
        const double numbers[] = {number};
        benchmark::DoNotOptimize(format.format(out.data(), numbers));
        benchmark::DoNotOptimize(out.data());
        number = number < 32767 ? number + 1 : 1;
    }
}
BENCHMARK(BM_HeaderLine);

} // namespace

namespace {

// The vertex line's own path, as the feature output writes every vertex.
void BM_VertexLineFastPath(benchmark::State &state) {
    const auto pairs =
        single_pairs(166000.0f, 834000.0f, 3500000.0f, 5500000.0f);
    std::vector<char> out(LineFormat(converter::vertex_picture).max_length());
    std::size_t i = 0;
    std::size_t characters = 0;
    for (auto _ : state) {
        characters += converter::format_vertex_line(
            out.data(), static_cast<float>(pairs[i][0]),
            static_cast<float>(pairs[i][1]));
        benchmark::DoNotOptimize(out.data());
        i = (i + 1) & (sample_count - 1);
    }
    benchmark::DoNotOptimize(characters);
    state.counters["ns_per_field"] =
        benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_VertexLineFastPath);

} // namespace

namespace {

// Runs of vertex lines, with their line ends, through a code path's
// formatter (exchange/vertex_lines.hpp), as the sinks give them: 4096 lines
// a run, in nanoseconds a line. Arguments: the path (0 plain, 1 AVX2, 2
// AVX-512, skipped where the processor lacks it); the values (0: Mercator
// metres of the whole world, where a quarter of the values are below -10^7 and
// widen their fields; 1: metres of a zone, every field fitting).
void BM_VertexLinesRun(benchmark::State &state) {
    const auto path = static_cast<converter::VectorPath>(state.range(0));
    if (!converter::allows(converter::best_vector_path(), path)) {
        state.SkipWithError("this processor lacks the code path");
        return;
    }
    const converter::VertexLinesFunction lines =
        converter::vertex_lines_for(path);
    const auto pairs =
        state.range(1) == 0
            ? single_pairs(-2e7f, 2e7f, -2e7f, 2e7f)
            : single_pairs(166000.0f, 834000.0f, 3500000.0f, 5500000.0f);
    std::vector<float> x(sample_count), y(sample_count);
    for (std::size_t i = 0; i < sample_count; ++i) {
        x[i] = static_cast<float>(pairs[i][0]);
        y[i] = static_cast<float>(pairs[i][1]);
    }
    std::vector<char> out(sample_count * converter::line_room(LineFormat(
                                             converter::vertex_picture)));
    std::size_t characters = 0;
    for (auto _ : state) {
        characters += lines(out.data(), x.data(), y.data(), sample_count);
        benchmark::DoNotOptimize(out.data());
    }
    benchmark::DoNotOptimize(characters);
    state.counters["ns_per_line"] =
        benchmark::Counter(static_cast<double>(sample_count),
                           benchmark::Counter::kIsIterationInvariantRate |
                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_VertexLinesRun)
    ->ArgsProduct({{static_cast<int>(converter::VectorPath::plain),
                    static_cast<int>(converter::VectorPath::avx2),
                    static_cast<int>(converter::VectorPath::avx512)},
                   {0, 1}});

} // namespace
