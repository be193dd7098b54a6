#pragma once
// VENTEX's vertices: latitude and longitude from the coordinate records,
// projected with the parameters of the projection parameter file, in metres
// (ventex/projected_loader.hpp).

#include "conversion/conversion_run.hpp"
#include "platform/file_identity.hpp"
#include "ventex/projected_loader.hpp"

#include <optional>
#include <string>
#include <vector>

namespace converter {

// The program's source: the projection parameter file asked for and read,
// the loading left to a ProjectedLoader.
class ProjectedCoordinates final : public VertexSource {
  public:
    // Refused points are shown on `front`.
    explicit ProjectedCoordinates(RunFront &front) : loader_(front) {}
    // Refused points are shown in the dialogue on `console`.
    explicit ProjectedCoordinates(Console &console) : loader_(console) {}

    // Asks for the projection parameter file until it opens (the command
    // line's must open at once), then reads it.
    void ask_own_questions(RunFront &front) override;
    void use_vector_path(VectorPath path) override {
        loader_.use_vector_path(path);
    }
    void start() override { loader_.start(); }
    std::string_view corner_picture() const override;
    std::array<double, 2> corner_values(const CoordinatePair &corner) override {
        return loader_.corner_values(corner);
    }
    void load_vertices(const DataBase &data_base, const IndexRecord &record,
                       std::int64_t from, std::int64_t count, float *x,
                       float *y) override {
        loader_.load_vertices(data_base, record, from, count, x, y);
    }
    std::unique_ptr<VertexWorker> make_worker() const override {
        return loader_.make_worker();
    }
    void take_over(std::span<const std::uint8_t> messages,
                   const CarriedValues &carried) override {
        loader_.take_over(messages, carried);
    }

    // The parameter file, once it has been opened.
    std::vector<GuardedFile> guarded_inputs() const override;
    std::vector<std::string> warnings() const override { return warnings_; }
    // E.g. "57 points: POINT CANNOT BE PROJECTED (each holds the values of
    // the point before)".
    std::vector<std::string> refused_points() const override {
        return loader_.refused_points();
    }
    // The parameter file's projection as ESRI WKT, for every code whose
    // parameters have an exact PROJ form (projlib/proj_form.hpp): none for
    // a set-up that fails, nor before the file was read.
    std::optional<std::string> coordinate_system() const override;

  private:
    ProjectedLoader loader_;
    std::optional<FileIdentity> parameter_file_;
    std::int16_t proj_code_ = 0; // as the parameter file gave them
    ProjectionParameters proj_params_{};
    std::vector<std::string> warnings_;
};

// The program's name, title, first question, record layout and usage.
const ProgramIdentity &ventex_program();

} // namespace converter
