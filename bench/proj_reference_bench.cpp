// The points of bench/projection_bench.cpp through PROJ (proj_create and
// proj_trans_generic over arrays), for the same projections and parameters,
// next to our engine's forward call. BM_Ratio times both over the same 4096
// points in each iteration and reports ours_ns and proj_ns (per point) and
// ratio = ours / PROJ; timing both in one loop keeps the ratio steady when the
// machine's load changes. BM_RatioExactTmerc does the same for codes 1 and 6
// against PROJ's default tmerc.
//
// PROJ gets its input in radians, converted before the timing, and the
// projection forms of the cross-check table (tmerc +approx, aea, lcc, merc,
// poly, omerc two-point, eqdc); ours converts degrees inside forward.

#include "bench/projection_points.hpp"
#include "projlib/projection_engine.hpp"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace converter {
namespace {

using namespace converter::bench;

// One PROJ operation with its input arrays in radians.
class ProjRun {
  public:
    explicit ProjRun(const Region &region, const std::vector<GeoPair> &points)
        : context_(proj_context_create()),
          pj_(proj_create(context_, region.proj)) {
        for (const GeoPair &p : points) {
            lon_.push_back(p[0] * radians_per_degree);
            lat_.push_back(p[1] * radians_per_degree);
        }
        x_ = lon_;
        y_ = lat_;
    }
    ~ProjRun() {
        proj_destroy(pj_);
        proj_context_destroy(context_);
    }
    ProjRun(const ProjRun &) = delete;
    ProjRun &operator=(const ProjRun &) = delete;

    bool ok() const { return pj_ != nullptr; }
    // Restores the input (proj_trans_generic works in place); not timed.
    void reset() {
        x_ = lon_;
        y_ = lat_;
    }
    void run() {
        proj_trans_generic(pj_, PJ_FWD, x_.data(), sizeof(double), x_.size(),
                           y_.data(), sizeof(double), y_.size(), nullptr, 0, 0,
                           nullptr, 0, 0);
        benchmark::DoNotOptimize(x_.data());
        benchmark::DoNotOptimize(y_.data());
    }

  private:
    PJ_CONTEXT *context_;
    PJ *pj_;
    std::vector<double> lon_, lat_, x_, y_;
};

void run_ratio(benchmark::State &state, bool exact_tmerc) {
    using clock = std::chrono::steady_clock;
    const auto code = static_cast<std::int16_t>(state.range(0));
    Region region = region_of(code);
    std::string exact;
    if (exact_tmerc) {
        // PROJ's default Transverse Mercator, its exact series, instead of the
        // +approx form of the cross-check.
        exact = region.proj;
        exact.erase(exact.find(" +approx"), std::string(" +approx").size());
        region.proj = exact.c_str();
    }
    const std::vector<GeoPair> points = points_of(region);
    ProjRun proj(region, points);
    if (!proj.ok()) {
        state.SkipWithError("proj_create failed");
        return;
    }
    const ProjectionParameters params = parameters_of(region);
    ProjectionEngine engine;
    if (engine.set_up(code, params) != Outcome::done) {
        state.SkipWithError("the projection does not set up");
        return;
    }
    MapPair map{};
    clock::duration ours{};
    clock::duration theirs{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        for (const GeoPair &geo : points) {
            benchmark::DoNotOptimize(engine.forward(geo, map));
            benchmark::DoNotOptimize(map);
        }
        const auto t1 = clock::now();
        proj.reset();
        const auto t2 = clock::now();
        proj.run();
        const auto t3 = clock::now();
        ours += t1 - t0;
        theirs += t3 - t2;
    }
    const double count = static_cast<double>(state.iterations()) *
                         static_cast<double>(points.size());
    const double ours_ns =
        std::chrono::duration<double, std::nano>(ours).count() / count;
    const double proj_ns =
        std::chrono::duration<double, std::nano>(theirs).count() / count;
    state.counters["ours_ns"] = ours_ns;
    state.counters["proj_ns"] = proj_ns;
    state.counters["ratio"] = ours_ns / proj_ns;
}
void BM_Ratio(benchmark::State &state) { run_ratio(state, false); }
BENCHMARK(BM_Ratio)->DenseRange(1, 8)->ArgName("code");

// Codes 1 and 6 against PROJ's default (exact) tmerc.
void BM_RatioExactTmerc(benchmark::State &state) { run_ratio(state, true); }
BENCHMARK(BM_RatioExactTmerc)->Arg(1)->Arg(6)->ArgName("code");

} // namespace
} // namespace converter
