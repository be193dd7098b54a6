#include "ventex/projected_loader.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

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
    // exact path's (lanes.hpp); accepted[k] is 0 for a point that the exact
    // path decides.
    double x[batch_points];
    double y[batch_points];
    std::uint8_t accepted[batch_points];
};

// The one projected load, in record order and on a worker alike: `count`
// vertices of `record` from its vertex `from`, each projected into `map` by
// `project(geo, map, j)`. A point whose metres a single-precision vertex
// cannot hold is refused like a point the projection cannot handle
// (`refuse(outcome, j)`): it takes the values of `last_fitting`, the last
// point whose metres fit. Either call returns false to give the record up
// (a worker's refused first point); the load then returns false.
//
// The points are decoded a batch at a time; `lanes(batch, n)` may then
// accept some of them, whose values are taken as they are (they fit, and
// they are the exact path's singles), and returns false when it accepted
// none. Every other point, and every message, comes from the exact path in
// point order. A read that fails inside a batch fails after the points
// before it are done, as it did point by point.
template <class Project, class Refuse, class Lanes>
bool load_projected(const DataBase &data_base, const IndexRecord &record,
                    std::int64_t from, std::int64_t count, float *x, float *y,
                    MapPair &map, MapPair &last_fitting, Project &&project,
                    Refuse &&refuse, Lanes &&lanes) {
    const double first = record.first_record;
    PointBatch batch;
    for (std::int64_t start = 0; start < count; start += batch_points) {
        const std::int64_t wanted = std::min(batch_points, count - start);
        std::int64_t decoded = 0;
        std::exception_ptr failure;
        try {
            for (; decoded < wanted; ++decoded) {
                const CoordinatePair stored = data_base.read_coordinate_record(
                    first + static_cast<double>(from + start + decoded));
                batch.longitude[decoded] = stored.second;
                batch.latitude[decoded] = stored.first;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        const bool any_accepted = decoded > 0 && lanes(batch, decoded);
        for (std::int64_t k = 0; k < decoded; ++k) {
            const std::int64_t j = start + k;
            if (any_accepted && batch.accepted[k] != 0) {
                map = {batch.x[k], batch.y[k]};
                last_fitting = map;
            } else {
                const GeoPair geo{batch.longitude[k], batch.latitude[k]};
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

// No lanes: every point takes the exact path.
bool no_lanes(PointBatch &, std::int64_t) { return false; }

// load_vertices on a worker, for a record whose first point is projected
// and fits: every later point is then refused, shown and given the values
// of the point before as the loader in order does it, from this record's
// points alone.
class ProjectedWorker final : public VertexWorker {
  public:
    explicit ProjectedWorker(const ProjectionEngine &engine)
        : engine_(engine) {}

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
            refuse, no_lanes);
        if (loaded) {
            carried = map;
        }
        return loaded;
    }

  private:
    const ProjectionEngine engine_;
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

void ProjectedLoader::load_vertices(const DataBase &data_base,
                                    const IndexRecord &record,
                                    std::int64_t from, std::int64_t count,
                                    float *x, float *y) {
    load_projected(
        data_base, record, from, count, x, y, map_, last_fitting_,
        [this](const GeoPair &geo, MapPair &map, std::int64_t) {
            projection_.project_point(geo, map, last_code_, proj_code_,
                                      proj_params_);
            return true;
        },
        [this](Outcome outcome, std::int64_t) {
            projection_.report(outcome);
            return true;
        },
        no_lanes);
}

std::unique_ptr<VertexWorker> ProjectedLoader::make_worker() const {
    const ProjectionEngine &engine = projection_.engine();
    if (proj_code_ == 0 || engine.code() != proj_code_ ||
        last_code_ != proj_code_) {
        return nullptr;
    }
    return std::make_unique<ProjectedWorker>(engine);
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
