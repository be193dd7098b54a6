// Time per point of the projection a batch at a time, as VENTEX's loader
// projects: Mercator (code 4, argument 4) and the Transverse Mercator (code
// 1, argument 1) over the 4096 points of each one's benchmark region
// (bench/projection_points.hpp), in batches of 1024, by the exact path
// (ProjectionEngine::forward a point at a time) and by each filtered kernel
// this processor has (its points left to the exact path included, as the
// loader does them). The kernels' fallback rate is reported as a counter.

#include "bench/projection_points.hpp"
#include "platform/processors.hpp"
#include "projlib/mercator_lanes.hpp"
#include "projlib/projection_engine.hpp"
#include "projlib/transverse_mercator_lanes.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <variant>
#include <vector>

namespace converter {
namespace {

using namespace converter::bench;

// Compares projecting points one by one through the engine with projecting them in batches through
// a vector kernel. Both ways set up an engine for the code's region, split its points into
// coordinate arrays and walk them batch by batch, ending with coordinates scaled and narrowed to
// float. A kernel marks which points it accepted, and the engine projects the rest inside the
// timed loop. A set-up failure or an absent kernel skips the benchmark.
constexpr std::size_t batch = 1024;
// The axes are in kilometres, so the engine's results are too; this factor brings them to metres.
constexpr double metres = 1000;

struct Batches {
    std::vector<double> lon;
    std::vector<double> lat;
};

// The kernels read longitudes and latitudes from two contiguous arrays, so the pairs are split
// here, before any timing.
Batches batches_of(const std::vector<GeoPair> &points) {
    Batches batches;
    for (const GeoPair &point : points) {
        batches.lon.push_back(point[0]);
        batches.lat.push_back(point[1]);
    }
    return batches;
}

void BM_BatchExact(benchmark::State &state) {
    const auto code = static_cast<std::int16_t>(state.range(0));
    const Region region = region_of(code);
    const Batches points = batches_of(points_of(region));
    ProjectionEngine engine;
    if (engine.set_up(code, parameters_of(region)) != Outcome::done) {
        state.SkipWithError("the projection does not set up");
        return;
    }
    std::vector<float> x(batch);
    std::vector<float> y(batch);
    std::size_t start = 0;
    for (auto _ : state) {
        for (std::size_t j = 0; j < batch; ++j) {
            MapPair map{0, 0};
            engine.forward({points.lon[start + j], points.lat[start + j]}, map);
            // Scaling and narrowing to float are timed here as well, because the kernel loop does
            // the same work on its results.
            x[j] = static_cast<float>(map[0] * metres);
            y[j] = static_cast<float>(map[1] * metres);
        }
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y.data());
        // The batch size must divide the number of points, or start + j would run past the arrays.
        // With 4096 points, start goes 0, 1024, 2048, 3072 and back to 0.
        start = (start + batch) % points.lon.size();
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(batch));
}
BENCHMARK(BM_BatchExact)->Arg(4)->Arg(1);

// Constants must be the type the engine holds after being set up for this code, since std::get
// throws std::bad_variant_access on any other. Lanes is deduced from the kernel pointer, which may
// be null.
template <class Constants, class Lanes>
void run_kernel(benchmark::State &state, std::int16_t code, Lanes lanes) {
    if (lanes == nullptr) {
        state.SkipWithError("no kernel for this processor");
        return;
    }
    const Region region = region_of(code);
    const Batches points = batches_of(points_of(region));
    ProjectionEngine engine;
    if (engine.set_up(code, parameters_of(region)) != Outcome::done) {
        state.SkipWithError("the projection does not set up");
        return;
    }
    const Constants &k = std::get<Constants>(engine.constants());
    std::vector<double> xd(batch);
    std::vector<double> yd(batch);
    std::vector<std::uint8_t> accepted(batch);
    std::vector<float> x(batch);
    std::vector<float> y(batch);
    std::size_t start = 0;
    std::int64_t fallbacks = 0;
    for (auto _ : state) {
        // The kernel fills xd and yd for the whole batch and sets one accepted flag per point. The
        // same bound factor is passed for both projections.
        lanes(k, batch, points.lon.data() + start, points.lat.data() + start,
              xd.data(), yd.data(), accepted.data(), metres,
              mercator_lanes_bound_factor);
        for (std::size_t j = 0; j < batch; ++j) {
            // A zero flag means the kernel's result for that point is not used: the engine's
            // values overwrite it. They are still unscaled, so the scaling below serves both kinds
            // of point.
            if (accepted[j] == 0) {
                ++fallbacks;
                MapPair map{0, 0};
                engine.forward({points.lon[start + j], points.lat[start + j]},
                               map);
                xd[j] = map[0];
                yd[j] = map[1];
            }
            x[j] = static_cast<float>(xd[j] * metres);
            y[j] = static_cast<float>(yd[j] * metres);
        }
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y.data());
        start = (start + batch) % points.lon.size();
    }
    // Counts points projected, repeats included, so the rate is a share of the work done: 16
    // fallbacks in every batch of 1024 would give 0.015625. The zero test avoids dividing 0 by 0.
    const std::int64_t done = static_cast<std::int64_t>(state.iterations()) *
                              static_cast<std::int64_t>(batch);
    state.SetItemsProcessed(done);
    state.counters["fallback_rate"] =
        done == 0 ? 0.0
                  : static_cast<double>(fallbacks) / static_cast<double>(done);
}

// The processor is asked at run time; without the extension a null kernel is passed and run_kernel
// skips. Argument 4 picks Mercator, and any other value runs code 1.
void BM_BatchAvx512(benchmark::State &state) {
    const bool has = vector_extensions().avx512;
    if (state.range(0) == 4) {
        run_kernel<Mercator>(state, 4, has ? mercator_lanes_avx512() : nullptr);
    } else {
        run_kernel<TransverseMercator>(
            state, 1, has ? transverse_mercator_lanes_avx512() : nullptr);
    }
}
BENCHMARK(BM_BatchAvx512)->Arg(4)->Arg(1);

// Follows the same selection as the AVX-512 benchmark, but depends on the avx2_fma flag.
void BM_BatchAvx2(benchmark::State &state) {
    const bool has = vector_extensions().avx2_fma;
    if (state.range(0) == 4) {
        run_kernel<Mercator>(state, 4, has ? mercator_lanes_avx2() : nullptr);
    } else {
        run_kernel<TransverseMercator>(
            state, 1, has ? transverse_mercator_lanes_avx2() : nullptr);
    }
}
BENCHMARK(BM_BatchAvx2)->Arg(4)->Arg(1);

} // namespace
} // namespace converter
