#pragma once
// Forming the chunks of a pass, the input stage of the pass's pipeline
// (conversion/record_pass.hpp): the index records in record order, taken
// together as a chunk, each selected one with its feature plan and what is
// to be done with it, and what its lines may take. A chunk is rendered by a
// worker (conversion/chunk_rendering.hpp) and written in record order
// (conversion/chunk_writing.hpp); on one thread every selected record is
// done in order by the writer, as it comes.

#include "conversion/feature_plan.hpp"
#include "conversion/vertex_source.hpp"
#include "exchange/recorded_lines.hpp"
#include "mapdb/data_base.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace converter {

// What the writer does with a record of a chunk.
enum class Work : std::uint8_t {
    skipped,   // records that are not selected: only counted as done
    rendered,  // loaded and rendered by a worker: taken over and written
    in_order,  // loaded and written by the writer, as the one-thread pass
    stops_run, // its vertex range stops the run
    failed,    // the worker met an error: raised when the writer gets here
};

struct Entry {
    std::int64_t number;  // the index record's number in the pass, from 1
    std::int64_t skipped; // for skipped: the records from `number` on
    IndexRecord record;
    FeaturePlan plan;
    Work work;
    std::size_t first_step, end_step;       // its lines
    std::size_t first_message, end_message; // its messages
    CarriedValues carried;
    // A part of a long line or polygon: its vertices from `from`, `count` of
    // them, and for a polygon where its values are held beside its lines.
    bool part;
    bool last_part;
    std::int64_t from, count;
    std::size_t values;
};

// Records taken together, in record order: a token of the pass's pipeline.
struct Chunk {
    std::vector<Entry> entries;
    RecordedLines lines;
    std::vector<std::uint8_t> messages;
    // The error of the entry that failed, and the error met after the last
    // entry (the next index record could not be read).
    std::exception_ptr entry_failure, end_failure;
    bool last = false;     // the pass ends with this chunk
    std::size_t text = 0;  // what its lines may take: text bytes
    std::size_t steps = 0; // and steps
    // What rendering it takes beyond the storage it has: more storage for
    // its lines and grown vertex buffers.
    std::size_t more = 0;

    // The storage it has, charged against the bytes in flight.
    std::size_t bytes() const { return lines.bytes(); }
    // Gives back its storage while it waits to be formed.
    void shed() { lines.clear(0); }
};

// The sizes of the chunks of a run on several threads, from its bytes in
// flight and the chunks in flight at once.
struct ChunkSizes {
    ChunkSizes(std::size_t bytes_in_flight, std::size_t chunks);
    std::size_t bound;  // the bytes in flight
    std::size_t target; // what a chunk's storage takes, the first entry aside
    std::size_t kept;   // storage a chunk keeps once written
    // The text and steps that every chunk reserves at least.
    std::size_t text_floor, steps_floor;
    // Vertices of a part: as many as the vertex buffers hold, and fewer when
    // chunks are small.
    std::int64_t part_vertices;
};

// The input stage: forms the chunks of a pass one after the other, reading
// the index records with its own reader.
class ChunkForming {
  public:
    // With `sizes`, for workers: records are rendered where they fit, long
    // lines and polygons in parts. Without, on one thread: every selected
    // record in order.
    ChunkForming(const DataBase &index_reader, const ChunkSizes *sizes)
        : index_reader_(index_reader), sizes_(sizes) {}

    // A pass over index records 1 to `records` with `selection`.
    void start_pass(float selection, std::int64_t records);
    // Forms the next chunk of the pass; sets chunk.last for its last.
    void form(Chunk &chunk);

  private:
    // Makes the selected record that the chunk ends with an entry for the
    // workers, or its parts; false when it starts the next chunk instead
    // (all of it, or the rest of its parts).
    bool add_for_workers(Chunk &chunk, std::size_t &text, std::size_t &steps,
                         std::size_t &buffers);

    const DataBase &index_reader_;
    const ChunkSizes *const sizes_;
    float selection_ = 0;
    std::int64_t records_ = 0;
    // An integer counter: a single-precision one would stop growing at 2^24.
    std::int64_t next_record_ = 1;
    std::int64_t next_from_ = 0; // the next part of next_record_
};

} // namespace converter
