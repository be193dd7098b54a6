#pragma once
// VENTEX's loading of the vertices: latitude and longitude from the
// coordinate records, projected with a code and parameters, in metres. The
// run loads through it (ProjectedCoordinates, which asks for the parameter
// file) and so does the GDAL driver, with the parameters of a file it read.

#include "conversion/vertex_source.hpp"
#include "projlib/mercator_lanes.hpp"
#include "projlib/projection_parameters.hpp"
#include "projlib/transverse_mercator_lanes.hpp"
#include "ventex/projection_console.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace converter {

class ProjectedLoader final : public VertexLoader {
  public:
    // Refused points are shown on `front`.
    explicit ProjectedLoader(RunFront &front) : projection_(front) {}
    // Refused points are shown in the dialogue on `console`.
    explicit ProjectedLoader(Console &console) : projection_(console) {}
    // Refused points are shown nowhere, only counted (count_refusals_also).
    ProjectedLoader() = default;

    // The code and parameters that every point is projected with.
    void use_parameters(std::int16_t code,
                        const ProjectionParameters &parameters) {
        proj_code_ = code;
        proj_params_ = parameters;
    }
    // Every refused point is counted into `counts` too (null: no longer),
    // as ConsoleProjection::count_also.
    void count_refusals_also(RefusalCounts *counts) {
        projection_.count_also(counts);
    }

    // Mercator and the ellipsoidal Transverse Mercator then take the filtered
    // kernels of the widest path at or below `path` that the processor has
    // (projlib/mercator_lanes.hpp, transverse_mercator_lanes.hpp), for every
    // point that the state of the run lets through (load_vertices); plain:
    // every point takes the exact path.
    void use_vector_path(VectorPath path) override;
    void start() override {
        last_code_ = 0;
        first_vertex_ = true;
    }
    std::array<double, 2> corner_values(const CoordinatePair &corner) override;
    void load_vertices(const DataBase &data_base, const IndexRecord &record,
                       std::int64_t from, std::int64_t count, float *x,
                       float *y) override;

    // A worker's loader with a copy of the engine, once the corners have set
    // the projection up; none when the set-up failed, since then every point
    // is refused and takes the values of the point before.
    std::unique_ptr<VertexWorker> make_worker() const override;
    // Shows and counts the worker's refused points; the values carried are
    // the last point's, which a refused point of a later record takes.
    void take_over(std::span<const std::uint8_t> messages,
                   const CarriedValues &carried) override;

    // E.g. "57 points: POINT CANNOT BE PROJECTED (each holds the values of
    // the point before)".
    std::vector<std::string> refused_points() const {
        return projection_.refusal_summary(proj_code_);
    }

  private:
    ConsoleProjection projection_;
    std::int16_t proj_code_ = 0;
    std::int16_t last_code_ = 0;
    ProjectionParameters proj_params_{};
    // The kernels of the run's code path; null: none.
    struct Kernels {
        MercatorLanes mercator = nullptr;
        TransverseMercatorLanes transverse_mercator = nullptr;
        // The batches' decoding of the coordinate records.
        MbfDoublePairs decode = decode_mbf_double_pairs;
    };
    Kernels kernels_;
    // The first vertex after the corners takes the exact path: the corners
    // leave the values it starts from, which need not fit a single.
    bool first_vertex_ = true;
    // Kept from call to call: a refused point takes the previous point's
    // values.
    MapPair map_{0.0, 0.0};
    MapPair last_fitting_{0.0, 0.0};
};

} // namespace converter
