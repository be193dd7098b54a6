#pragma once
// KESTEX's vertices: plane x and y as the coordinate records hold them, copied
// without projection or scaling.

#include "conversion/conversion_run.hpp"
#include "kestex/plane_loader.hpp"

#include <memory>

namespace converter {

// The program's source: no questions of its own, nothing refused.
class PlaneCoordinates final : public VertexSource {
  public:
    std::string_view corner_picture() const override;
    void use_vector_path(VectorPath path) override {
        loader_.use_vector_path(path);
    }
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

  private:
    PlaneLoader loader_;
};

// The program's name, title, first question, record layout and usage.
const ProgramIdentity &kestex_program();

} // namespace converter
