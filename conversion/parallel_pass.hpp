#pragma once
// A pass of a run on several threads. Worker threads take the index records
// in chunks, in record order, each with its own reader of the data base: they
// read every record, and for a selected one plan it, load its vertices
// (VertexWorker) and decide its lines (conversion/feature_splitter.hpp) into
// the chunk (exchange/recorded_lines.hpp). The calling thread is the one
// writer: it takes the chunks in record order and for every record does what
// the one-thread pass does at that point, in that order: the source takes
// over the worker's messages and carried values, the lines are written with
// the next feature numbers, the front hears that the record is done.
//
// What a worker cannot decide alone is done by the writer in order, exactly
// as the one-thread pass does it: a record whose first point was refused
// (its values are those of the record before), a record that would take more
// than the bytes in flight allow, and a record that stops the run. An error
// that a worker meets (a record it cannot read) is raised by the writer when
// it reaches that record, after everything before it is written; a failing
// write stops the writer where the one-thread pass stops. Either way the
// workers are stopped and joined before the error leaves the pass.

#include "conversion/conversion_run.hpp"
#include "conversion/feature_output.hpp"
#include "conversion/feature_plan.hpp"
#include "mapdb/data_base.hpp"
#include "platform/text_output.hpp"

#include <cstdint>
#include <memory>

namespace converter {

// What the passes work on: the run's data base, source, front, output files
// and the writer's vertex buffers.
struct PassParts {
    DataBase &data_base;
    VertexSource &source;
    RunFront &front;
    FeatureOutput &output;
    TextOutput &location;
    TextOutput &attribute;
    VertexBuffers &buffers;
};

// The one-thread steps for a selected record whose vertex range is good: its
// vertices loaded into the run's buffers, then its features written.
void write_record_in_order(const PassParts &parts, const IndexRecord &record,
                           const FeaturePlan &plan);

// The worker threads of a run, started at the first pass and kept for the
// passes after it; stopped and joined when it goes, however the run ends.
class ParallelRun {
  public:
    ParallelRun(const PassParts &parts, const RunSettings &settings);
    ~ParallelRun();
    ParallelRun(const ParallelRun &) = delete;
    ParallelRun &operator=(const ParallelRun &) = delete;

    // Runs the pass over index records 1 to `walked` with `selection`, the
    // data base's pass started. Returns false, having done nothing, when the
    // settings ask for one thread, the source has no worker loader or no
    // worker thread could be started: the caller then runs the pass on its
    // own thread.
    bool run_pass(float selection, std::int64_t walked);

    class Threads;

  private:
    const PassParts parts_;
    const RunSettings settings_;
    std::unique_ptr<Threads> threads_;
    bool unavailable_ = false;
};

} // namespace converter
