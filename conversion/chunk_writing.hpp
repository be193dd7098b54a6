#pragma once
// Writing the chunks in record order, the serial stage of the pass's
// pipeline (conversion/record_pass.hpp), on the thread that runs the pass:
// for every record of a chunk it does what the one-thread pass does at that
// point, in that order. The source takes over a worker's messages and
// carried values, the recorded lines are written with the next feature
// numbers, the front hears that the record is done. A record left to the
// writer (a refused first point, one above the bytes in flight, every record
// on one thread) is loaded and written here, and a long record's parts are
// written with their headers, END and attribute lines, finding the rings of
// a polygon as they come. An error is raised at its record, after everything
// before it is written, and leaves the files as the one-thread pass leaves
// them.

#include "conversion/chunk_forming.hpp"
#include "conversion/feature_output.hpp"
#include "conversion/feature_plan.hpp"
#include "conversion/run_front.hpp"
#include "conversion/vertex_source.hpp"
#include "exchange/recorded_lines.hpp"
#include "mapdb/data_base.hpp"
#include "platform/text_output.hpp"

#include <cstdint>

namespace converter {

// What a pass works with: the run's data base, source, front, output files
// and the writer's vertex buffers.
struct PassContext {
    DataBase &data_base;
    VertexLoader &source;
    RunFront &front;
    FeatureOutput &output;
    TextOutput &location;
    TextOutput &attribute;
    VertexBuffers &buffers;
};

// The one-thread steps for a selected record whose vertex range is good: its
// vertices loaded into the run's buffers, then its features written.
void write_record_in_order(const PassContext &context,
                           const IndexRecord &record, const FeaturePlan &plan);

// The writer of the chunks of a run, from one pass to the next.
class ChunkWriting {
  public:
    // `part_vertices`: the vertices of a long record's parts.
    ChunkWriting(const PassContext &context, std::int64_t part_vertices)
        : context_(context), part_vertices_(part_vertices),
          writer_(context.location, context.attribute) {}

    // Writes the chunk's records in order, then leaves it with at most
    // `kept` bytes of storage for the next chunk in its slot.
    void write(Chunk &chunk, std::size_t kept);

  private:
    void write_entries(Chunk &chunk);
    void write_part(const Chunk &chunk, const Entry &entry);
    template <class WriteLines>
    void write_part_lines(const Entry &entry, const float *x, const float *y,
                          WriteLines write_lines);
    void close_part_feature(const IndexRecord &record);
    void load_rest_after(const Entry &entry);
    void cut_back_record();

    const PassContext &context_;
    const std::int64_t part_vertices_;
    RecordedLinesWriter writer_;
    // The state in a record written in parts: a feature begun (a line, or a
    // ring and its first vertex), and where the two files stood when the
    // record began.
    bool feature_open_ = false;
    float ring_x_ = 0, ring_y_ = 0;
    std::uint64_t record_location_ = 0, record_attribute_ = 0;
};

} // namespace converter
