#pragma once
// How a coordinate record becomes a vertex, apart from the run that asks for
// it. A VertexLoader loads the vertices (in record order, or on a worker
// thread through its VertexWorker); the run and the GDAL driver both load
// through one. A VertexSource is a program's loader together with what the
// program asks for it and reports of it: its own questions, the files it
// guards, the corner report's picture, its warnings and refused points.

#include "conversion/run_front.hpp"
#include "conversion/run_settings.hpp"
#include "mapdb/data_base.hpp"
#include "platform/file_identity.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

// The values a vertex loader carries from one record's vertices to the next
// record's (VENTEX: the last point's projected values, which a refused point
// takes).
using CarriedValues = std::array<double, 2>;

// A vertex loader's loading on a worker thread of a run on several threads,
// from the worker's own reader of the data base
// (DataBase(const DataBase &, RecordFile::ThreadReader)).
class VertexWorker {
  public:
    virtual ~VertexWorker() = default;
    // Loads `count` (> 0) vertices of `record` from its vertex `from` (0:
    // the first) into x and y as the loader's load_vertices would, whatever
    // records and vertices came before, and appends to
    // `messages` the messages that the load would show, as the loader's own
    // codes, and sets `carried` to what the next record starts from. Returns
    // false when the vertices depend on the ones before (a refused first
    // point): then the loader loads them itself, in record order, and the
    // worker's result is dropped.
    virtual bool load_vertices(const DataBase &data_base,
                               const IndexRecord &record, std::int64_t from,
                               std::int64_t count, float *x, float *y,
                               std::vector<std::uint8_t> &messages,
                               CarriedValues &carried) = 0;
};

// The loading of the vertices, as the run and the GDAL driver both use it.
class VertexLoader {
  public:
    virtual ~VertexLoader() = default;
    // The widest code path the loader's kernels may take (a run's
    // RunSettings::vector_path); told before start(). Every path loads the
    // same values.
    virtual void use_vector_path(VectorPath path) { (void)path; }
    // Called once before the corners (in a run: once both output files
    // exist, before the corner report).
    virtual void start() {}
    // The two values that the corner report shows for a corner as stored.
    // A loader that carries values from point to point starts from the
    // corners', so they are asked for in order before any record's vertices.
    virtual std::array<double, 2>
    corner_values(const CoordinatePair &corner) = 0;
    // Loads `count` (> 0) vertices of `record` from its vertex `from` (0:
    // the first) into x and y. A record may be loaded in parts, in order:
    // the parts give what one load of the whole record gives.
    virtual void load_vertices(const DataBase &data_base,
                               const IndexRecord &record, std::int64_t from,
                               std::int64_t count, float *x, float *y) = 0;

    // A loader for a worker thread, made once the corner report is done; none
    // when the vertices can only be loaded in order (the run then stays on
    // one thread).
    virtual std::unique_ptr<VertexWorker> make_worker() const {
        return nullptr;
    }
    // Takes over, in record order, a record that a worker loaded: shows and
    // counts its messages as load_vertices would have, and keeps `carried`
    // for the records after it.
    virtual void take_over(std::span<const std::uint8_t> messages,
                           const CarriedValues &carried) {
        (void)messages;
        (void)carried;
    }
};

// A program's loader with what the program asks for it and reports of it.
class VertexSource : public VertexLoader {
  public:
    // The program's own questions, asked after the data base name and before
    // the output file names.
    virtual void ask_own_questions(RunFront &front) { (void)front; }
    // The picture of one corner line of the corner report.
    virtual std::string_view corner_picture() const = 0;

    // The files of the program's own questions that no output may overwrite.
    virtual std::vector<GuardedFile> guarded_inputs() const { return {}; }
    // Lines for standard error that came up on the way (without the program
    // name), shown once the console is put back.
    virtual std::vector<std::string> warnings() const { return {}; }
    // One line per kind of refused point with its count (without the program
    // name); any line makes a normal end exit with status 3.
    virtual std::vector<std::string> refused_points() const { return {}; }
    // The coordinate system of the vertices as ESRI WKT 1, the bytes of the
    // coordinate system file beside the location file
    // (conversion/coordinate_system_file.hpp); none when the source has none
    // to give exactly.
    virtual std::optional<std::string> coordinate_system() const {
        return std::nullopt;
    }
};

} // namespace converter
