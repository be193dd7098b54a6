// projection_lanes_check: the long check of the filtered projection kernels
// against the exact path (not a test of the suite: it takes minutes). For
// Mercator and the Transverse Mercator (scale 0.9996) on Clarke 1866 and on
// WGS 84, central meridian 105 W, it projects
// random points (longitude uniform in -400..400 degrees, so that every
// longitude rule is met, latitude uniform in -90..90) and, given files of
// (longitude, latitude) doubles, every vertex of them, through each kernel
// this processor has and through ProjectionEngine::forward, and counts the
// points a kernel accepted whose singles in metres differ from the exact
// path's, or that the exact path refuses (mismatches: must be 0), and the
// points it left to the exact path (the fallback rate).
//
//   projection_lanes_check [--points N] [--bound-factor F] [--seed S]
//                          [FILE.f64 ...]
//
// --bound-factor 0 uses the fast value alone, with no bound: the
// mismatches it finds are what the bound is there for. Exit status 1 when a
// mismatch was found.

#include "platform/processors.hpp"
#include "projlib/mercator_lanes.hpp"
#include "projlib/projection_engine.hpp"
#include "projlib/transverse_mercator_lanes.hpp"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace converter;

constexpr double metres_per_unit = 1000;
constexpr std::size_t batch = 1024;

struct Tally {
    std::uint64_t points = 0;
    std::uint64_t accepted = 0;
    std::uint64_t mismatches = 0;
};

bool fits(const MapPair &map) {
    return std::fabs(map[0] * metres_per_unit) <= FLT_MAX &&
           std::fabs(map[1] * metres_per_unit) <= FLT_MAX;
}

std::uint32_t bits_of(double v) {
    return std::bit_cast<std::uint32_t>(
        static_cast<float>(v * metres_per_unit));
}

// Checks one batch through `lanes` against the engine.
template <class Constants, class Lanes>
void check_batch(const ProjectionEngine &engine, const Constants &k,
                 Lanes lanes, double bound_factor, std::size_t n,
                 const double *lon, const double *lat, Tally &tally,
                 std::uint64_t &shown) {
    double x[batch];
    double y[batch];
    std::uint8_t accepted[batch];
    lanes(k, n, lon, lat, x, y, accepted, metres_per_unit, bound_factor);
    for (std::size_t j = 0; j < n; ++j) {
        ++tally.points;
        if (accepted[j] == 0) {
            continue;
        }
        ++tally.accepted;
        MapPair map{0, 0};
        const Outcome outcome = engine.forward({lon[j], lat[j]}, map);
        const bool same = outcome == Outcome::done && fits(map) &&
                          bits_of(map[0]) == bits_of(x[j]) &&
                          bits_of(map[1]) == bits_of(y[j]);
        if (!same) {
            ++tally.mismatches;
            if (shown++ < 10) {
                std::printf("  mismatch: lon %.17g lat %.17g: exact %.9g %.9g, "
                            "lanes %.9g %.9g\n",
                            lon[j], lat[j],
                            static_cast<float>(map[0] * metres_per_unit),
                            static_cast<float>(map[1] * metres_per_unit),
                            static_cast<float>(x[j] * metres_per_unit),
                            static_cast<float>(y[j] * metres_per_unit));
            }
        }
    }
}

void report(const char *what, const Tally &tally) {
    const double fallback =
        tally.points == 0 ? 0.0
                          : static_cast<double>(tally.points - tally.accepted) /
                                static_cast<double>(tally.points);
    std::printf("%s: %llu points, %llu mismatches, fallback rate %.3g (%llu "
                "points)\n",
                what, static_cast<unsigned long long>(tally.points),
                static_cast<unsigned long long>(tally.mismatches), fallback,
                static_cast<unsigned long long>(tally.points - tally.accepted));
    std::fflush(stdout);
}

template <class Constants, class Lanes> struct Kernel {
    const char *name;
    Lanes lanes;
};

// Every kernel of one projection on one figure: random points, then the
// files. False when a kernel accepted a point that is not the exact path's.
template <class Constants, class Lanes>
bool check_projection(const char *projection, std::int16_t code,
                      const ProjectionParameters &params, const char *figure,
                      const std::vector<Kernel<Constants, Lanes>> &kernels,
                      std::uint64_t points, double bound_factor,
                      std::uint64_t seed, const std::vector<std::string> &files,
                      bool (*apply)(const Constants &)) {
    ProjectionEngine engine;
    if (engine.set_up(code, params) != Outcome::done) {
        std::printf("%s on %s: the set-up fails\n", projection, figure);
        return false;
    }
    const Constants &k = std::get<Constants>(engine.constants());
    if (!apply(k)) {
        std::printf("%s on %s: outside the kernels' bound\n", projection,
                    figure);
        return false;
    }
    bool agreed = true;
    for (const auto &kernel : kernels) {
        std::printf("%s on %s, %s kernel, bound factor %g\n", projection,
                    figure, kernel.name, bound_factor);
        std::uint64_t shown = 0;
        Tally random_tally;
        std::mt19937_64 random(seed);
        std::uniform_real_distribution<double> lon_of(-400.0, 400.0);
        std::uniform_real_distribution<double> lat_of(-90.0, 90.0);
        double lon[batch];
        double lat[batch];
        for (std::uint64_t done = 0; done < points;) {
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::uint64_t>(batch, points - done));
            for (std::size_t j = 0; j < n; ++j) {
                lon[j] = lon_of(random);
                lat[j] = lat_of(random);
            }
            check_batch(engine, k, kernel.lanes, bound_factor, n, lon, lat,
                        random_tally, shown);
            done += n;
        }
        report("  random", random_tally);
        agreed = agreed && random_tally.mismatches == 0;
        for (const std::string &file : files) {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::fprintf(stderr,
                             "projection_lanes_check: %s: cannot be opened\n",
                             file.c_str());
                return false;
            }
            Tally file_tally;
            std::vector<double> pairs(2 * batch);
            while (in) {
                in.read(reinterpret_cast<char *>(pairs.data()),
                        static_cast<std::streamsize>(pairs.size() *
                                                     sizeof(double)));
                const std::size_t n = static_cast<std::size_t>(in.gcount()) /
                                      (2 * sizeof(double));
                for (std::size_t j = 0; j < n; ++j) {
                    lon[j] = pairs[2 * j];
                    lat[j] = pairs[2 * j + 1];
                }
                check_batch(engine, k, kernel.lanes, bound_factor, n, lon, lat,
                            file_tally, shown);
            }
            report(("  " + file).c_str(), file_tally);
            agreed = agreed && file_tally.mismatches == 0;
        }
    }
    return agreed;
}

} // namespace

int main(int argc, char **argv) {
    std::uint64_t points = 100000000;
    double bound_factor = mercator_lanes_bound_factor;
    std::uint64_t seed = 20261225;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--points" && i + 1 < argc) {
            points = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--bound-factor" && i + 1 < argc) {
            bound_factor = std::strtod(argv[++i], nullptr);
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            files.push_back(arg);
        }
    }
    const VectorExtensions extensions = vector_extensions();
    if (!extensions.avx512 && !extensions.avx2_fma) {
        std::printf("no kernel for this processor\n");
        return 0;
    }
    struct Figure {
        const char *name;
        double a, b;
    };
    const Figure figures[] = {{"Clarke 1866", 6378.2064, 6356.5838},
                              {"WGS 84", 6378.137, 6356.752314245}};
    bool mismatched = false;
    for (const Figure &figure : figures) {
        ProjectionParameters params{};
        params(1) = figure.a;
        params(2) = figure.b;
        params(3) = -105;
        std::vector<Kernel<Mercator, MercatorLanes>> mercator;
        if (extensions.avx512 && mercator_lanes_avx512() != nullptr) {
            mercator.push_back({"avx512", mercator_lanes_avx512()});
        }
        if (extensions.avx2_fma && mercator_lanes_avx2() != nullptr) {
            mercator.push_back({"avx2", mercator_lanes_avx2()});
        }
        mismatched |= !check_projection<Mercator>(
            "Mercator", 4, params, figure.name, mercator, points, bound_factor,
            seed, files, mercator_lanes_apply);
        params(4) = 0.9996;
        std::vector<Kernel<TransverseMercator, TransverseMercatorLanes>> tm;
        if (extensions.avx512 &&
            transverse_mercator_lanes_avx512() != nullptr) {
            tm.push_back({"avx512", transverse_mercator_lanes_avx512()});
        }
        if (extensions.avx2_fma &&
            transverse_mercator_lanes_avx2() != nullptr) {
            tm.push_back({"avx2", transverse_mercator_lanes_avx2()});
        }
        mismatched |= !check_projection<TransverseMercator>(
            "Transverse Mercator", 1, params, figure.name, tm, points,
            bound_factor, seed, files, transverse_mercator_lanes_apply);
    }
    return mismatched ? 1 : 0;
}
