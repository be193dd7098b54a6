// Cost of smoothing one line: repeat removal, chord lengths, the two spline
// fits and 5 samples per vertex, as the feature output runs it for every line
// of the smoothed class.
//
// Each iteration copies the stored line into the X and Y buffers (the smoother
// works in place) and then smooths it; the copy is inside the timing. It moves
// 2 x N floats, against some 2 x (N + 5 N) evaluated spline expressions and
// the fits, so it is a small part of the figure. The buffers and the smoother
// are made once, so no iteration allocates.
//
// Reported: time per iteration, vertices per second (items_per_second) and
// time per input vertex (time_per_vertex, in seconds with an SI prefix).

#include "conversion/line_smoother.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// A winding line of distinct vertices in metres, chords of some 50 to 500 m.
void make_line(int count, std::vector<float> &x, std::vector<float> &y) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> chord(50.0, 500.0);
    std::normal_distribution<double> turn(0.0, 0.4);
    double px = 4.1e5, py = 5.6e6, heading = 0.3;
    for (int i = 0; i < count; ++i) {
        x.push_back(static_cast<float>(px));
        y.push_back(static_cast<float>(py));
        heading += turn(random);
        const double length = chord(random);
        px += length * std::cos(heading);
        py += length * std::sin(heading);
    }
}

void BM_SmoothLine(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<float> line_x, line_y;
    make_line(n, line_x, line_y);
    const std::size_t size =
        std::max<std::size_t>(static_cast<std::size_t>(n), 8000);
    std::vector<float> x(size), y(size), s(size), w(size);
    converter::LineSmoother smoother;
    for (auto _ : state) {
        std::copy(line_x.begin(), line_x.end(), x.begin());
        std::copy(line_y.begin(), line_y.end(), y.begin());
        const std::int64_t count =
            smoother.smooth_line(x.data(), y.data(), s.data(), w.data(), n);
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["time_per_vertex"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}
// 1000 vertices is the figure of record; 100 and 8000 show how it scales.
BENCHMARK(BM_SmoothLine)->Arg(1000)->Arg(100)->Arg(8000);

} // namespace
