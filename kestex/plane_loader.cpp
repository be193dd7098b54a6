/*
 * Fills arrays of x and y from the coordinate records of one feature. The loader and its workers
 * share one loop, which asks the data base for run after run until the wanted count is reached.
 * What they carry is the decoding kernel: use_vector_path chooses it, and make_worker copies the
 * current choice into the worker.
 */
#include "kestex/plane_loader.hpp"

#include "conversion/run_settings.hpp"

namespace converter {

namespace {

// The records go straight into x and y, a window's run at a time.
void load_plane_vertices(const DataBase &data_base, const IndexRecord &record,
                         std::int64_t from, std::int64_t count, float *x,
                         float *y, MbfSinglePairs decode) {
    const double first = record.first_record;
    // The step is the number of vertices just read, at least one, so the loop ends; a count of
    // zero reads nothing. If a first call gives 600 of 1000, the next starts at from + 600 and
    // asks for 400.
    for (std::int64_t j = 0; j < count;) {
        j += data_base.read_plane_vertices(first, from + j, count - j, x + j,
                                           y + j, decode);
    }
}

// Keeps its own kernel, so a later use_vector_path on the loader does not reach a worker already
// made.
class PlaneWorker final : public VertexWorker {
  public:
    explicit PlaneWorker(MbfSinglePairs decode) : decode_(decode) {}
    bool load_vertices(const DataBase &data_base, const IndexRecord &record,
                       std::int64_t from, std::int64_t count, float *x,
                       float *y, std::vector<std::uint8_t> &,
                       CarriedValues &) override {
        load_plane_vertices(data_base, record, from, count, x, y, decode_);
        return true;
    }

  private:
    const MbfSinglePairs decode_;
};

} // namespace

void PlaneLoader::load_vertices(const DataBase &data_base,
                                const IndexRecord &record, std::int64_t from,
                                std::int64_t count, float *x, float *y) {
    load_plane_vertices(data_base, record, from, count, x, y, decode_);
}

// A null kernel means that no vector version was obtained; the portable decoder then takes its
// place, so decode_ can be called without a test.
void PlaneLoader::use_vector_path(VectorPath path) {
    MbfSinglePairs kernel = nullptr;
    switch (kernel_path(path)) {
    case VectorPath::avx512:
        kernel = mbf_single_pairs_avx512();
        break;
    case VectorPath::avx2:
        kernel = mbf_single_pairs_avx2();
        break;
    case VectorPath::plain:
        break;
    }
    // None off x86-64.
    decode_ = kernel != nullptr ? kernel : decode_mbf_single_pairs;
}

std::unique_ptr<VertexWorker> PlaneLoader::make_worker() const {
    return std::make_unique<PlaneWorker>(decode_);
}

} // namespace converter
