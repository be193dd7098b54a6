#include "kestex/plane_loader.hpp"

namespace converter {

namespace {

void load_plane_vertices(const DataBase &data_base, const IndexRecord &record,
                         std::int64_t from, std::int64_t count, float *x,
                         float *y) {
    const double first = record.first_record;
    for (std::int64_t j = 0; j < count; ++j) {
        const CoordinatePair stored = data_base.read_coordinate_record(
            first + static_cast<double>(from + j));
        // Single values widened on reading: narrowing them back is exact.
        x[j] = static_cast<float>(stored.first);
        y[j] = static_cast<float>(stored.second);
    }
}

class PlaneWorker final : public VertexWorker {
  public:
    bool load_vertices(const DataBase &data_base, const IndexRecord &record,
                       std::int64_t from, std::int64_t count, float *x,
                       float *y, std::vector<std::uint8_t> &,
                       CarriedValues &) override {
        load_plane_vertices(data_base, record, from, count, x, y);
        return true;
    }
};

} // namespace

void PlaneLoader::load_vertices(const DataBase &data_base,
                                const IndexRecord &record, std::int64_t from,
                                std::int64_t count, float *x, float *y) {
    load_plane_vertices(data_base, record, from, count, x, y);
}

std::unique_ptr<VertexWorker> PlaneLoader::make_worker() const {
    return std::make_unique<PlaneWorker>();
}

} // namespace converter
