#pragma once
// A pass of a run over the index records: one pipeline of three stages,
// each in a file of its own.
//
//   conversion/chunk_forming     the records in record order, taken together
//                                as chunks, each selected one planned
//   conversion/chunk_rendering   on the workers: the chunk's records loaded
//                                and their lines recorded
//   conversion/chunk_writing     on the calling thread, in record order: the
//                                lines written, the records left to it done
//                                as the one-thread pass does them
//   conversion/ordered_pipeline  the scheduler between them: the ring of
//                                chunks, the bytes in flight, the wake-ups
//
// On one thread the same stages run inline, every selected record done in
// order by the writer as it comes: that pass is the reference that a pass on
// several threads matches, byte for byte and call for call. A record that a
// worker cannot do alone is done by the writer in order, exactly as the
// one-thread pass does it: a record whose first point was refused (its
// values are those of the record before), a record that would take more than
// the bytes in flight allow, and a record that stops the run. An error that a
// worker meets (a record it cannot read) is raised by the writer when it
// reaches that record, after everything before it is written; a failing
// write stops the writer where the one-thread pass stops. Either way the
// workers are stopped and joined before the error leaves the run.

#include "conversion/chunk_forming.hpp"
#include "conversion/chunk_writing.hpp"
#include "conversion/run_front.hpp"
#include "conversion/run_settings.hpp"
#include "conversion/vertex_source.hpp"

#include <cstdint>
#include <memory>

namespace converter {

// The passes of a run. The worker threads start at the first pass and are
// kept for the passes after it; they are stopped and joined when this goes,
// however the run ends.
class RecordPass {
  public:
    RecordPass(const PassContext &context, const RunSettings &settings);
    ~RecordPass();
    RecordPass(const RecordPass &) = delete;
    RecordPass &operator=(const RecordPass &) = delete;

    // Runs a pass over index records 1 to `records` with `selection`: the
    // data base's pass started, the front told of its start, every record
    // and its end. On several threads when the settings ask for them, the
    // source has a worker loader and a worker thread could be started;
    // otherwise on the calling thread.
    void run_pass(float selection, std::int64_t records);

  private:
    class Threaded;
    void run_inline(float selection, std::int64_t records);

    const PassContext context_;
    const RunSettings settings_;
    ChunkForming inline_forming_;
    ChunkWriting inline_writing_;
    Chunk inline_chunk_;
    std::unique_ptr<Threaded> threaded_;
    bool threads_unavailable_ = false;
};

} // namespace converter
