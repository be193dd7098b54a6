// Time per projected point for every projection code: ProjectPoint over a
// fixed set of 4096 points spread over a region where the projection is
// valid, on the Clarke 1866 ellipsoid (axes in km), with the projection
// already set up (LastCode holds the code), as the driver calls it per vertex.

#include "bench/projection_points.hpp"
#include "projlib/projection_engine.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace converter {
namespace {

using namespace converter::bench;

void BM_ProjectPoint(benchmark::State &state) {
    const auto code = static_cast<std::int16_t>(state.range(0));
    const Region region = RegionOf(code);
    const std::vector<GeoPair> points = PointsOf(region);
    ProjectionParameters params;
    params.element = region.params;
    SilentConsole console;
    ProjectionEngine engine(console);
    std::int16_t LastCode = 0;
    MapPair map{};
    engine.ProjectPoint(points[0], map, LastCode, code,
                        params); // sets the projection up
    // One iteration is one point, so the reported time is the time per point.
    std::size_t i = 0;
    for (auto _ : state) {
        engine.ProjectPoint(points[i], map, LastCode, code, params);
        benchmark::DoNotOptimize(map);
        i = (i + 1) % points.size();
    }
}
BENCHMARK(BM_ProjectPoint)->DenseRange(1, 8)->ArgName("code");

} // namespace
} // namespace converter
