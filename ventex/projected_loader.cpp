#include "ventex/projected_loader.hpp"

#include "conversion/run_settings.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <variant>

namespace converter {

namespace {

// The parameter file gives the axes in kilometres.
constexpr double metres_per_unit = 1000;

// True when both values of a result, in metres, fit a single-precision vertex.
bool fits_single_metres(const MapPair &map) {
    constexpr double single_limit = std::numeric_limits<float>::max();
    return std::fabs(map[0] * metres_per_unit) <= single_limit &&
           std::fabs(map[1] * metres_per_unit) <= single_limit;
}

// Points are decoded this many at a time before any is projected, so that a
// filtered kernel (projlib/mercator_lanes.hpp) sees whole batches; the batch
// lives on the stack, so memory stays flat whatever a record holds.
constexpr std::int64_t batch_points = 1024;

struct PointBatch {
    double longitude[batch_points];
    double latitude[batch_points];
    // What an accepted lane gives: x and y whose singles in metres are the
    // exact path's (projlib/mercator_lanes.hpp); accepted[k] is 0 for a point
    // that the exact path decides.
    double x[batch_points];
    double y[batch_points];
    std::uint8_t accepted[batch_points];
};

// A load's kernel, with the constants it projects with: it fills a batch's
// x, y and accepted. None (false): every point takes the exact path.
struct LoadLanes {
    MercatorLanes mercator = nullptr;
    const Mercator *mercator_k = nullptr;
    TransverseMercatorLanes transverse_mercator = nullptr;
    const TransverseMercator *transverse_mercator_k = nullptr;
    // The batch's records are decoded by the run's path too.
    MbfDoublePairs decode = decode_mbf_double_pairs;

    explicit operator bool() const {
        return mercator_k != nullptr || transverse_mercator_k != nullptr;
    }
    void operator()(PointBatch &batch, std::int64_t n) const {
        const auto points = static_cast<std::size_t>(n);
        if (mercator_k != nullptr) {
            mercator(*mercator_k, points, batch.longitude, batch.latitude,
                     batch.x, batch.y, batch.accepted, metres_per_unit,
                     mercator_lanes_bound_factor);
        } else {
            transverse_mercator(*transverse_mercator_k, points, batch.longitude,
                                batch.latitude, batch.x, batch.y,
                                batch.accepted, metres_per_unit,
                                mercator_lanes_bound_factor);
        }
    }
};

// The one projected load, in record order and on a worker alike: `count`
// vertices of `record` from its vertex `from`, each projected into `map` by
// `project(geo, map, j)`. A point whose metres a single-precision vertex
// cannot hold is refused like a point the projection cannot handle
// (`refuse(outcome, j)`): it takes the values of `last_fitting`, the last
// point whose metres fit. Either call returns false to give the record up
// (a worker's refused first point); the load then returns false.
//
// With a kernel (`lanes`) the points are decoded a batch at a time and the
// kernel accepts some of them, whose values are taken as they are (they fit,
// and they are the exact path's singles); every other point, and every
// message, comes from the exact path in point order. A read that fails inside
// a batch fails after the points before it are done, as it did point by
// point. Without a kernel each point is decoded and projected in turn.
template <class Project, class Refuse>
bool load_projected(const DataBase &data_base, const IndexRecord &record,
                    std::int64_t from, std::int64_t count, float *x, float *y,
                    MapPair &map, MapPair &last_fitting, Project &&project,
                    Refuse &&refuse, const LoadLanes &lanes) {
    const double first = record.first_record;
    // The exact path for point j, into map.
    const auto exact_point = [&](const GeoPair &geo, std::int64_t j) {
        if (!project(geo, map, j)) {
            return false;
        }
        if (fits_single_metres(map)) {
            last_fitting = map;
        } else {
            if (!refuse(Outcome::cannot_be_projected, j)) {
                return false;
            }
            map = last_fitting;
        }
        return true;
    };
    if (!lanes) {
        // No kernel for this load: each point decoded and projected in turn,
        // without the batch's extra pass.
        for (std::int64_t j = 0; j < count; ++j) {
            const CoordinatePair stored = data_base.read_coordinate_record(
                first + static_cast<double>(from + j));
            const GeoPair geo{stored.second,
                              stored.first}; // longitude, latitude
            if (!exact_point(geo, j)) {
                return false;
            }
            x[j] = static_cast<float>(map[0] * metres_per_unit);
            y[j] = static_cast<float>(map[1] * metres_per_unit);
        }
        return true;
    }
    PointBatch batch;
    for (std::int64_t start = 0; start < count; start += batch_points) {
        const std::int64_t wanted = std::min(batch_points, count - start);
        std::int64_t decoded = 0;
        std::exception_ptr failure;
        try {
            while (decoded < wanted) {
                decoded += data_base.read_geographic_vertices(
                    first, from + start + decoded, wanted - decoded,
                    batch.latitude + decoded, batch.longitude + decoded,
                    lanes.decode);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (decoded > 0) {
            lanes(batch, decoded);
        }
        for (std::int64_t k = 0; k < decoded; ++k) {
            const std::int64_t j = start + k;
            if (batch.accepted[k] != 0) {
                map = {batch.x[k], batch.y[k]};
                last_fitting = map;
            } else if (!exact_point({batch.longitude[k], batch.latitude[k]},
                                    j)) {
                return false;
            }
            x[j] = static_cast<float>(map[0] * metres_per_unit);
            y[j] = static_cast<float>(map[1] * metres_per_unit);
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    return true;
}

// The kernel that a load may project with on `engine` as set up for
// `proj_code` (last set up for `last_code`): only while the three agree, so
// that a set-up still to be made or repeated (and shown) stays with the exact
// path, and only for constants whose bound the kernels hold.
template <class Kernels>
LoadLanes lanes_for(const Kernels &kernels, const ProjectionEngine &engine,
                    std::int16_t proj_code, std::int16_t last_code) {
    LoadLanes lanes;
    lanes.decode = kernels.decode;
    if (engine.code() != proj_code || last_code != proj_code) {
        return lanes;
    }
    constexpr std::int16_t mercator_code = 4;
    const ProjectionConstants &constants = engine.constants();
    if (const auto *k = std::get_if<Mercator>(&constants);
        k != nullptr && proj_code == mercator_code &&
        kernels.mercator != nullptr && mercator_lanes_apply(*k)) {
        lanes.mercator = kernels.mercator;
        lanes.mercator_k = k;
    }
    // Codes 1 and 6.
    if (const auto *k = std::get_if<TransverseMercator>(&constants);
        k != nullptr && (proj_code == 1 || proj_code == 6) &&
        kernels.transverse_mercator != nullptr &&
        transverse_mercator_lanes_apply(*k)) {
        lanes.transverse_mercator = kernels.transverse_mercator;
        lanes.transverse_mercator_k = k;
    }
    return lanes;
}

// load_vertices on a worker, for a record whose first point is projected
// and fits: every later point is then refused, shown and given the values
// of the point before as the loader in order does it, from this record's
// points alone.
class ProjectedWorker final : public VertexWorker {
  public:
    template <class Kernels>
    ProjectedWorker(const ProjectionEngine &engine, const Kernels &kernels)
        : engine_(engine),
          lanes_(lanes_for(kernels, engine_, engine_.code(), engine_.code())) {}

    bool load_vertices(const DataBase &data_base, const IndexRecord &record,
                       std::int64_t from, std::int64_t count, float *x,
                       float *y, std::vector<std::uint8_t> &messages,
                       CarriedValues &carried) override {
        MapPair map{0.0, 0.0};
        MapPair last_fitting{0.0, 0.0};
        // A refused first point holds the record before's values.
        const auto refuse = [&messages](Outcome outcome, std::int64_t j) {
            if (j == 0) {
                return false;
            }
            messages.push_back(static_cast<std::uint8_t>(outcome));
            return true;
        };
        const bool loaded = load_projected(
            data_base, record, from, count, x, y, map, last_fitting,
            [this, &refuse](const GeoPair &geo, MapPair &into, std::int64_t j) {
                const Outcome outcome = engine_.forward(geo, into);
                return outcome == Outcome::done || refuse(outcome, j);
            },
            refuse, lanes_);
        if (loaded) {
            carried = map;
        }
        return loaded;
    }

  private:
    const ProjectionEngine engine_;
    const LoadLanes lanes_; // with constants in engine_
};

} // namespace

std::array<double, 2>
ProjectedLoader::corner_values(const CoordinatePair &corner) {
    const GeoPair geo{corner.second, corner.first}; // longitude, latitude
    projection_.project_point(geo, map_, last_code_, proj_code_, proj_params_);
    if (fits_single_metres(map_)) {
        last_fitting_ = map_;
    }
    return {map_[0] * metres_per_unit, map_[1] * metres_per_unit};
}

void ProjectedLoader::use_vector_path(VectorPath path) {
    kernels_ = {};
    switch (kernel_path(path)) {
    case VectorPath::avx512:
        kernels_ = {mercator_lanes_avx512(), transverse_mercator_lanes_avx512(),
                    mbf_double_pairs_avx512()};
        break;
    case VectorPath::avx2:
        kernels_ = {mercator_lanes_avx2(), transverse_mercator_lanes_avx2(),
                    mbf_double_pairs_avx2()};
        break;
    case VectorPath::plain:
        break;
    }
    if (kernels_.decode == nullptr) {
        kernels_.decode = decode_mbf_double_pairs;
    }
}

void ProjectedLoader::load_vertices(const DataBase &data_base,
                                    const IndexRecord &record,
                                    std::int64_t from, std::int64_t count,
                                    float *x, float *y) {
    const auto project = [this](const GeoPair &geo, MapPair &map,
                                std::int64_t) {
        projection_.project_point(geo, map, last_code_, proj_code_,
                                  proj_params_);
        return true;
    };
    const auto refuse = [this](Outcome outcome, std::int64_t) {
        projection_.report(outcome);
        return true;
    };
    if (first_vertex_) {
        first_vertex_ = false;
        load_projected(data_base, record, from, 1, x, y, map_, last_fitting_,
                       project, refuse, LoadLanes{});
        ++from;
        ++x;
        ++y;
        if (--count == 0) {
            return;
        }
    }
    // The state the exact path left decides, for the whole load: within it
    // the exact path sets nothing up again once the codes agree.
    const LoadLanes lanes =
        lanes_for(kernels_, projection_.engine(), proj_code_, last_code_);
    load_projected(data_base, record, from, count, x, y, map_, last_fitting_,
                   project, refuse, lanes);
}

std::unique_ptr<VertexWorker> ProjectedLoader::make_worker() const {
    const ProjectionEngine &engine = projection_.engine();
    if (proj_code_ == 0 || engine.code() != proj_code_ ||
        last_code_ != proj_code_) {
        return nullptr;
    }
    return std::make_unique<ProjectedWorker>(engine, kernels_);
}

void ProjectedLoader::take_over(std::span<const std::uint8_t> messages,
                                const CarriedValues &carried) {
    for (const std::uint8_t message : messages) {
        projection_.report(static_cast<Outcome>(message));
    }
    // After every point the point's values are the last that fit.
    map_ = carried;
    last_fitting_ = carried;
}

} // namespace converter
