#include "conversion/chunk_rendering.hpp"

#include "conversion/feature_splitter.hpp"
#include "platform/page_block.hpp"

namespace converter {

namespace {

// The vertex buffers of a record longer than the run's buffers, in pages of
// their own that are given back after it: whichever worker takes a long
// record, nothing of it stays behind. Only x and y: the classes that a
// worker renders for a long record (not a smoothed line) use no others, and
// the splitter smooths only buffers that have the smoother's arrays.
struct LongRecordBuffers {
    struct Array {
        float *entries = nullptr;
        float *data() const { return entries; }
    };
    explicit LongRecordBuffers(std::size_t count)
        : pages(2 * sizeof(float) * count) {
        x.entries = reinterpret_cast<float *>(pages.data());
        y.entries = x.entries + count;
    }
    PageBlock pages;
    Array x, y;
};

// Loads `count` vertices of the entry's record from `from` into x and y and
// records the entry's lines with `record_lines()`; an entry whose values
// depend on the vertices before it, or whose lines would take more than the
// chunk was given, is left to the writer with nothing of it kept.
template <class RecordLines>
void load_and_record(Chunk &chunk, Entry &entry, WorkerKit &kit,
                     std::int64_t from, std::int64_t count, float *x, float *y,
                     RecordLines record_lines) {
    if (entry.plan.loads_vertices &&
        !kit.loader->load_vertices(kit.reader, entry.record, from, count, x, y,
                                   chunk.messages, entry.carried)) {
        // Its values depend on the vertices before it: the writer loads it.
        chunk.messages.resize(entry.first_message);
        entry.work = Work::in_order;
        return;
    }
    entry.end_message = chunk.messages.size();
    const RecordedLines::Mark mark = chunk.lines.mark();
    chunk.lines.start_record();
    entry.first_step = chunk.lines.position();
    try {
        record_lines();
    } catch (const RecordedLines::LimitReached &) {
        // More lines than the bound allows: the writer does the entry.
        chunk.lines.go_back(mark);
        chunk.messages.resize(entry.first_message);
        entry.work = Work::in_order;
    }
    entry.end_step = chunk.lines.position();
}

template <class Buffers>
void render_loaded(Chunk &chunk, Entry &entry, WorkerKit &kit,
                   Buffers &buffers) {
    load_and_record(chunk, entry, kit, 0, entry.record.vertex_count,
                    buffers.x.data(), buffers.y.data(), [&] {
                        // The splitter's numbers are not kept: the writer
                        // numbers the lines.
                        FeatureSplitter<float, RecordedLines> splitter(
                            chunk.lines, &kit.smoother);
                        splitter.split(entry.plan, entry.record, buffers);
                    });
}

void render_record(Chunk &chunk, Entry &entry, WorkerKit &kit) {
    // Only the vertices the plan loads are held: a record passed over may
    // claim billions.
    const std::int64_t count =
        entry.plan.loads_vertices ? entry.record.vertex_count : 0;
    if (count > static_cast<std::int64_t>(VertexBuffers::minimum_capacity)) {
        LongRecordBuffers buffers(static_cast<std::size_t>(count));
        render_loaded(chunk, entry, kit, buffers);
    } else {
        render_loaded(chunk, entry, kit, kit.buffers);
    }
}

void render_part(Chunk &chunk, Entry &entry, WorkerKit &kit) {
    float *x = kit.buffers.x.data();
    float *y = kit.buffers.y.data();
    load_and_record(chunk, entry, kit, entry.from, entry.count, x, y, [&] {
        chunk.lines.write_vertices(x, y, static_cast<std::size_t>(entry.count));
        if (entry.plan.feature_class == FeatureClass::polygon) {
            entry.values = chunk.lines.hold_values(
                x, y, static_cast<std::size_t>(entry.count));
        }
    });
}

} // namespace

bool render_chunk(Chunk &chunk, WorkerKit &kit,
                  const std::atomic<bool> &stopping) {
    chunk.messages.clear();
    chunk.lines.reserve(chunk.text, chunk.steps, true);
    for (Entry &entry : chunk.entries) {
        if (stopping) {
            return true;
        }
        if (entry.work != Work::rendered) {
            continue;
        }
        entry.first_message = chunk.messages.size();
        try {
            if (entry.part) {
                render_part(chunk, entry, kit);
            } else {
                render_record(chunk, entry, kit);
            }
        } catch (...) {
            // The writer raises it at this record and goes no further.
            entry.work = Work::failed;
            entry.end_message = chunk.messages.size();
            chunk.entry_failure = std::current_exception();
            return false;
        }
    }
    return true;
}

} // namespace converter
