#pragma once
// KESTEX's loading of the vertices: plane x and y as the coordinate records
// hold them, copied without projection or scaling. The run loads through it
// (PlaneCoordinates) and so does the GDAL driver.

#include "conversion/vertex_source.hpp"

#include <array>
#include <cstdint>
#include <memory>

namespace converter {

class PlaneLoader final : public VertexLoader {
  public:
    // The coordinate records are decoded by the kernel of the widest path at
    // or below `path` that the processor has (mapdb/mbf.hpp); every path
    // gives the same values.
    void use_vector_path(VectorPath path) override;
    std::array<double, 2> corner_values(const CoordinatePair &corner) override {
        return {corner.first, corner.second};
    }
    void load_vertices(const DataBase &data_base, const IndexRecord &record,
                       std::int64_t from, std::int64_t count, float *x,
                       float *y) override;
    // The same loading on a worker: plane vertices depend on nothing before.
    std::unique_ptr<VertexWorker> make_worker() const override;

  private:
    MbfSinglePairs decode_ = decode_mbf_single_pairs;
};

} // namespace converter
