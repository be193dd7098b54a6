#include "ventex/projected_loader.hpp"

#include <cmath>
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

// The one projected load, in record order and on a worker alike: `count`
// vertices of `record` from its vertex `from`, each projected into `map` by
// `project(geo, map, j)`. A point whose metres a single-precision vertex
// cannot hold is refused like a point the projection cannot handle
// (`refuse(outcome, j)`): it takes the values of `last_fitting`, the last
// point whose metres fit. Either call returns false to give the record up
// (a worker's refused first point); the load then returns false.
template <class Project, class Refuse>
bool load_projected(const DataBase &data_base, const IndexRecord &record,
                    std::int64_t from, std::int64_t count, float *x, float *y,
                    MapPair &map, MapPair &last_fitting, Project &&project,
                    Refuse &&refuse) {
    const double first = record.first_record;
    for (std::int64_t j = 0; j < count; ++j) {
        const CoordinatePair stored = data_base.read_coordinate_record(
            first + static_cast<double>(from + j));
        const GeoPair geo{stored.second, stored.first}; // longitude, latitude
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
        x[j] = static_cast<float>(map[0] * metres_per_unit);
        y[j] = static_cast<float>(map[1] * metres_per_unit);
    }
    return true;
}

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
            refuse);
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
        });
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
