#pragma once
// VENTEX's vertices: latitude and longitude from the coordinate records,
// projected with the parameters of the projection parameter file, in metres.

#include "conversion/conversion_run.hpp"
#include "projlib/projection_engine.hpp"
#include "projlib/projection_parameters.hpp"
#include "ventex/projection_console.hpp"

namespace converter {

class ProjectedCoordinates final : public VertexSource {
  public:
    // Refused points are shown on `front`.
    explicit ProjectedCoordinates(RunFront &front);
    // Refused points are shown in the dialogue on `console`.
    explicit ProjectedCoordinates(Console &console);

    // Asks for the projection parameter file until it opens (the command
    // line's must open at once), then reads it.
    void ask_own_questions(RunFront &front) override;
    // The parameters of a file read elsewhere, in place of the question (for
    // a reader of the data base that asks nothing).
    void use_parameters(std::int16_t code,
                        const ProjectionParameters &parameters) {
        proj_code = code;
        proj_params = parameters;
    }
    // Every refused point is counted into `counts` too (null: no longer),
    // as ConsoleProjection::count_also.
    void count_refusals_also(RefusalCounts *counts) {
        projection_.count_also(counts);
    }
    void start() override { last_code = 0; }
    std::string_view corner_picture() const override;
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

    // The parameter file, once it has been opened.
    std::vector<GuardedFile> guarded_inputs() const override;
    std::vector<std::string> warnings() const override { return warnings_; }
    // E.g. "57 points: POINT CANNOT BE PROJECTED (each holds the values of
    // the point before)".
    std::vector<std::string> refused_points() const override;

  private:
    // The parameter file gives the axes in kilometres.
    static constexpr double metres_per_unit = 1000;

    // Projects one vertex into map_ and returns it in metres as singles. A
    // point whose metres a single-precision vertex cannot hold is refused like
    // a point the projection cannot handle: it takes the values of the last
    // point whose metres fit.
    void project_vertex(const CoordinatePair &stored, float &x, float &y);

    ConsoleProjection projection_;
    std::optional<FileIdentity> parameter_file_;
    std::vector<std::string> warnings_;
    std::int16_t proj_code = 0;
    std::int16_t last_code = 0;
    ProjectionParameters proj_params{};
    // Kept from call to call: a refused point takes the previous point's
    // values.
    MapPair map_{0.0, 0.0};
    MapPair last_fitting_{0.0, 0.0};
};

// The program's name, title, first question, record layout and usage.
const ProgramIdentity &ventex_program();

} // namespace converter
