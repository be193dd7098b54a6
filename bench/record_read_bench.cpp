// The cost of reading and decoding coordinate records through the data base
// reader, as the conversion run does once per vertex.

#include "mapdb/data_base.hpp"
#include "mapdb/data_base_writer.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

// Times a sequential read of every coordinate record of one large feature, once for each
// coordinate layout. A data base with this many vertices is written to the temporary directory,
// opened and read through in full by each iteration, then deleted. Writing and opening stay
// outside the timing.
constexpr int vertices = 1 << 20;

std::string make_data_base(converter::CoordinateLayout layout) {
    // The process id and the layout suffix keep simultaneous runs and the two layouts from sharing
    // files. The name has no extension; read_all adds .NDX and .LSF.
    const std::string name =
        (std::filesystem::temp_directory_path() /
         ("record_read_bench_" + std::to_string(::getpid()) +
          (layout == converter::CoordinateLayout::latitude_longitude ? "_v"
                                                                     : "_k")))
            .string();
    converter::DataBaseWriter writer(name, layout);
    writer.begin_feature(5, 0, 0);
    for (int i = 0; i < vertices; ++i) {
        // The last vertex is at about 41.048575, -103.951425, so the values remain valid degrees.
        writer.add_vertex(40.0 + i * 1e-6, -105.0 + i * 1e-6);
    }
    writer.end_feature();
    writer.finish();
    return name;
}

void read_all(benchmark::State &state, converter::CoordinateLayout layout) {
    const std::string name = make_data_base(layout);
    {
        const converter::DataBase db(name + ".NDX", name + ".LSF", layout);
        const converter::IndexRecord record = db.read_index_record(1);
        for (auto _ : state) {
            double sum = 0;
            const double first = record.first_record;
            for (std::int64_t j = 0; j < record.vertex_count; ++j) {
                const converter::CoordinatePair pair =
                    db.read_coordinate_record(first + static_cast<double>(j));
                // Adding up both numbers and handing over the sum keeps the decoded values in use.
                sum += pair.first + pair.second;
            }
            benchmark::DoNotOptimize(sum);
        }
        // The rate assumes that the feature's vertex_count equals vertices.
        state.SetItemsProcessed(state.iterations() * vertices);
    }
    std::filesystem::remove(name + ".NDX");
    std::filesystem::remove(name + ".LSF");
}

void BM_ReadLatitudeLongitudeRecord(benchmark::State &state) {
    read_all(state, converter::CoordinateLayout::latitude_longitude);
}
BENCHMARK(BM_ReadLatitudeLongitudeRecord)->Unit(benchmark::kMillisecond);

void BM_ReadPlaneRecord(benchmark::State &state) {
    read_all(state, converter::CoordinateLayout::plane_x_y);
}
BENCHMARK(BM_ReadPlaneRecord)->Unit(benchmark::kMillisecond);

} // namespace
