#pragma once
// KESTEX's vertices: plane x and y as the coordinate records hold them, copied
// without projection or scaling.

#include "conversion/conversion_run.hpp"

namespace converter {

class PlaneCoordinates final : public VertexSource {
  public:
    std::string_view corner_picture() const override;
    std::array<double, 2> corner_values(const CoordinatePair &corner) override {
        return {corner.first, corner.second};
    }
    void load_vertices(const DataBase &data_base, const IndexRecord &record,
                       std::int64_t from, std::int64_t count, float *x,
                       float *y) override;
    // The same loading on a worker: plane vertices depend on nothing before.
    std::unique_ptr<VertexWorker> make_worker() const override;
};

// The program's name, title, first question, record layout and usage.
const ProgramIdentity &kestex_program();

} // namespace converter
