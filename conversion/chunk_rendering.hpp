#pragma once
// Rendering a chunk, the parallel stage of the pass's pipeline
// (conversion/record_pass.hpp): on a worker thread, with its own reader of
// the data base, every record of the chunk that the forming left to the
// workers (conversion/chunk_forming.hpp) is loaded (VertexWorker) and its
// lines recorded (conversion/feature_splitter.hpp into
// exchange/recorded_lines.hpp), or a long record's part, its vertex lines
// only. What a worker cannot do alone it leaves to the writer, with nothing
// of it kept: a record whose first point was refused, and one whose lines
// take more than the chunk was given.

#include "conversion/chunk_forming.hpp"
#include "conversion/feature_output.hpp"
#include "conversion/line_smoother.hpp"
#include "conversion/vertex_source.hpp"
#include "mapdb/data_base.hpp"

#include <atomic>
#include <memory>

namespace converter {

// What a thread renders with: its own reader of the data base, its loader,
// vertex buffers and smoother.
struct WorkerKit {
    WorkerKit(const DataBase &data_base,
              std::unique_ptr<VertexWorker> vertex_loader)
        : reader(data_base, RecordFile::ThreadReader{}),
          loader(std::move(vertex_loader)) {}
    DataBase reader;
    std::unique_ptr<VertexWorker> loader;
    VertexBuffers buffers;
    LineSmoother smoother;
};

// Renders the chunk's entries for workers, until `stopping`. An entry that
// meets an error is marked failed with the error kept in the chunk, and
// nothing after it is rendered: false, the pass ends with this chunk.
bool render_chunk(Chunk &chunk, WorkerKit &kit,
                  const std::atomic<bool> &stopping);

} // namespace converter
