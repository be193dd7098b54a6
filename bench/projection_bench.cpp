// Time per projected point for every projection code, over a fixed set of
// 4096 points spread over a region where the projection is valid, on the
// Clarke 1866 ellipsoid (axes in km), with the projection already set up: the
// engine's forward call alone, and VENTEX's call per vertex (the code
// compared with last_code, the engine, a refusal shown on the console). And
// the time per adjust_longitude call, which every projection makes per point,
// by the size of the longitude.

#include "bench/projection_points.hpp"
#include "platform/screen_model.hpp"
#include "projlib/geodetic.hpp"
#include "projlib/projection_engine.hpp"
#include "ventex/projection_console.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace converter {
namespace {

using namespace converter::bench;

void BM_ProjectPoint(benchmark::State &state) {
    const auto code = static_cast<std::int16_t>(state.range(0));
    const Region region = region_of(code);
    const std::vector<GeoPair> points = points_of(region);
    const ProjectionParameters params = parameters_of(region);
    ProjectionEngine engine;
    if (engine.set_up(code, params) != Outcome::done) {
        state.SkipWithError("the projection does not set up");
        return;
    }
    MapPair map{};
    // One iteration is one point, so the reported time is the time per point.
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.forward(points[i], map));
        benchmark::DoNotOptimize(map);
        i = (i + 1) % points.size();
    }
}
BENCHMARK(BM_ProjectPoint)->DenseRange(1, 8)->ArgName("code");

void BM_VentexPoint(benchmark::State &state) {
    const auto code = static_cast<std::int16_t>(state.range(0));
    const Region region = region_of(code);
    const std::vector<GeoPair> points = points_of(region);
    const ProjectionParameters params = parameters_of(region);
    ScreenModel screen; // no point of the set is refused: nothing is shown
    ConsoleProjection projection(screen);
    std::int16_t last_code = 0;
    MapPair map{};
    projection.project_point(points[0], map, last_code, code,
                             params); // sets the projection up
    std::size_t i = 0;
    for (auto _ : state) {
        projection.project_point(points[i], map, last_code, code, params);
        benchmark::DoNotOptimize(map);
        i = (i + 1) % points.size();
    }
    if (!projection.refusals().empty()) {
        state.SkipWithError("a point of the set was refused");
    }
}
BENCHMARK(BM_VentexPoint)->DenseRange(1, 8)->ArgName("code");

// The argument is the size of the longitude in radians: from one turn to just
// below adjust_longitude_limit, where the result is still that of a million
// rounded subtractions. The time should not grow with it. The values (both
// signs, within 1% below the size) vary from call to call, so that neither
// the compiler nor the branch predictor sees one value.
void BM_AdjustLongitude(benchmark::State &state) {
    const auto size = static_cast<double>(state.range(0));
    constexpr std::size_t count = 4096; // a power of two, for the wrap
    std::vector<double> values;
    std::mt19937_64 generator(1);
    for (std::size_t i = 0; i < count; ++i) {
        const double unit =
            static_cast<double>(generator() >> 11) * 0x1p-53; // [0, 1)
        const double x = size * (1 - 0.01 * unit);
        values.push_back(i % 2 == 0 ? x : -x);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(adjust_longitude(values[i]));
        i = (i + 1) & (count - 1);
    }
}
BENCHMARK(BM_AdjustLongitude)
    ->Arg(7)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(1000000)
    ->Arg(6283185)
    ->ArgName("size");

} // namespace
} // namespace converter
