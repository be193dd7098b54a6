// Time per projected point for every projection code: ProjectPoint over a
// fixed set of 4096 points spread over a region where the projection is
// valid, on the Clarke 1866 ellipsoid (axes in km), with the projection
// already set up (LastCode holds the code), as the driver calls it per vertex.

#include "projlib/projection_engine.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace converter {
namespace {

// Swallows every message (no point of the sets is refused).
class SilentConsole final : public Console {
  public:
    void key_legend_off() override {}
    void set_colours(int, int) override {}
    void clear() override {}
    void locate(int, int) override {}
    void write(std::string_view) override {}
    void write_line(std::string_view) override {}
    std::optional<std::string> read_line(std::string_view) override {
        return std::nullopt;
    }
    bool wait_key() override { return false; }
    void finish() override {}
};

// The same regions and parameters as bench/proj_reference_bench.cpp.
struct Region {
    std::array<double, 9> params;
    double west, east, south, north; // degrees
};

Region RegionOf(int code) {
    constexpr double a = 6378.2064;
    constexpr double b = 6356.5838;
    switch (code) {
    case 1:
    case 6:
        return {{a, b, -105, 0.9996, 0, 0, 0, 0, 0}, -108, -102, 25, 60};
    case 4:
        return {{a, b, -96, 0, 0, 0, 0, 0, 0}, -125, -67, -60, 70};
    case 5:
        return {{a, b, -96, 0, 0, 0, 0, 0, 0}, -110, -82, 20, 55};
    case 7:
        return {{a, b, 0.9996, 40, 0, 35, -90, 45, -70}, -95, -60, 30, 50};
    default: // the conics 2, 3 and 8
        return {{a, b, 29.5, 45.5, -96, 0, 0, 0, 0}, -125, -67, 24, 50};
    }
}

constexpr int grid = 64; // 64 x 64 = 4096 points

std::vector<GeoPair> PointsOf(const Region &r) {
    std::vector<GeoPair> points;
    for (int i = 0; i < grid; ++i) {
        for (int j = 0; j < grid; ++j) {
            points.push_back(
                {r.west + (r.east - r.west) * (i + 0.5) / grid,
                 r.south + (r.north - r.south) * (j + 0.5) / grid});
        }
    }
    return points;
}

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
