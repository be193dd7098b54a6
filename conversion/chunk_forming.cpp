#include "conversion/chunk_forming.hpp"

#include "conversion/feature_output.hpp"
#include "exchange/number_fields.hpp"

#include <algorithm>

namespace converter {

namespace {

// Entries and index records of a chunk at most, so that the writer can
// begin early and a pass over records that are not selected still goes on
// in chunks. On one thread a chunk is only the next few records: the pass
// holds little more than the record it writes.
constexpr std::size_t max_entries = 1024;
constexpr std::size_t max_inline_entries = 64;
constexpr std::int64_t max_records = 65536;

// Whether a selected record is done in parts: a line or polygon longer than
// the parts. Its vertex lines are the same whatever lines come around them;
// the writer puts in the headers, END lines and attribute lines, finding the
// rings of a polygon as it goes.
bool in_parts(const IndexRecord &record, const FeaturePlan &plan,
              std::int64_t part_vertices) {
    return plan.loads_vertices && plan.outcome == FeatureOutcome::written &&
           (plan.feature_class == FeatureClass::line ||
            plan.feature_class == FeatureClass::polygon) &&
           record.vertex_count > part_vertices;
}

// What the lines of a record take when its numbers fit their columns, with
// room to spare, and what its vertex buffers grow by. A record whose lines
// need more than this is done by the writer.
struct Estimate {
    std::size_t text, steps, buffers;
};

// A vertex line and a point line with their line ends, their numbers fitting
// their columns.
constexpr std::size_t vertex_line = vertex_picture.size() + 2;
constexpr std::size_t point_line = point_picture.size() + 2;

Estimate estimate(const IndexRecord &record, const FeaturePlan &plan) {
    // A header, END and an attribute line, and their steps.
    constexpr std::size_t feature_text = 64, feature_steps = 8;
    // The count means something only where the plan loads the vertices: a
    // record passed over may claim any range, billions of vertices included.
    if (!plan.loads_vertices) {
        return {feature_text, feature_steps, 0};
    }
    const auto n = static_cast<std::size_t>(record.vertex_count);
    const std::size_t points_buffer = VertexBuffers::minimum_capacity;
    // A long record's vertex buffers are its x and y (a long smoothed line
    // is the writer's), whatever is written of it: a code in no class is
    // loaded all the same.
    const std::size_t buffers = n > points_buffer ? 2 * sizeof(float) * n : 0;
    if (plan.outcome != FeatureOutcome::written) {
        return {feature_text, feature_steps, buffers};
    }
    std::size_t lines = 0;  // vertex lines
    std::size_t points = 0; // point features
    switch (plan.feature_class) {
    case FeatureClass::line:
    case FeatureClass::polygon:
        lines = n;
        break;
    case FeatureClass::smoothed_line:
        // Up to 5 samples a vertex, at most the buffers' points, at least
        // one a vertex (conversion/line_smoother.hpp).
        lines = std::max(std::min(5 * n, points_buffer), n);
        break;
    case FeatureClass::point:
        points = n;
        break;
    case FeatureClass::alternate_point:
        points = n / 2 + 1;
        break;
    case FeatureClass::none:
        break;
    }
    // A quarter more text for numbers wider than their columns, a step for
    // every 16 vertex lines for more rings and runs of other lengths.
    const std::size_t text = vertex_line * lines + point_line * points;
    return {feature_text + text + text / 4,
            feature_steps + lines / 16 + 3 * points, buffers};
}

// What a part's vertex lines take, and a polygon part's values beside them.
Estimate estimate_part(const Entry &part) {
    const auto n = static_cast<std::size_t>(part.count);
    const std::size_t text = vertex_line * n;
    const std::size_t values = part.plan.feature_class == FeatureClass::polygon
                                   ? 2 * sizeof(float) * n
                                   : 0;
    return {text + text / 4 + values, 4 + n / 16, 0};
}

} // namespace

ChunkSizes::ChunkSizes(std::size_t bytes_in_flight, std::size_t chunks)
    : bound(bytes_in_flight) {
    // Chunks large enough that handing them on costs little beside the
    // work, small enough that all of them together take a third of the
    // bound: the rest is room for chunks larger than the target (a long
    // record is one), which would otherwise wait until the writer has
    // caught up with every chunk before them.
    target = std::clamp(bound / chunks / 3, std::size_t{4} << 10,
                        std::size_t{1} << 20);
    kept = target + (std::size_t{4} << 10);
    part_vertices =
        std::clamp(static_cast<std::int64_t>(target / 48), std::int64_t{64},
                   static_cast<std::int64_t>(VertexBuffers::minimum_capacity));
    // Of a chunk's storage, about three quarters text and a quarter steps.
    const RecordedLines lines;
    const std::size_t step_bytes = lines.storage(0, 1) - lines.storage(0, 0);
    text_floor = target / 4 * 3;
    steps_floor = target / 4 / step_bytes;
}

void ChunkForming::start_pass(float selection, std::int64_t records) {
    selection_ = selection;
    records_ = records;
    next_record_ = 1;
    next_from_ = 0;
}

void ChunkForming::form(Chunk &chunk) {
    chunk.entries.clear();
    chunk.end_failure = nullptr;
    chunk.entry_failure = nullptr;
    chunk.last = false;
    std::size_t text = 0, steps = 0, buffers = 0;
    const std::int64_t coordinate_records =
        index_reader_.coordinate_file().record_count();
    const std::int64_t first = next_record_;
    const std::size_t most_entries =
        sizes_ != nullptr ? max_entries : max_inline_entries;
    while (next_record_ <= records_ && chunk.entries.size() < most_entries &&
           next_record_ - first < max_records) {
        IndexRecord record;
        try {
            record = index_reader_.read_index_record(next_record_);
        } catch (...) {
            chunk.end_failure = std::current_exception();
            chunk.last = true;
            break;
        }
        if (!is_selected(selection_, record)) {
            if (chunk.entries.empty() ||
                chunk.entries.back().work != Work::skipped) {
                Entry &skipped = chunk.entries.emplace_back();
                skipped.number = next_record_;
                skipped.work = Work::skipped;
            }
            ++chunk.entries.back().skipped;
            ++next_record_;
            continue;
        }
        // Made in place, and taken out again when it starts the next chunk.
        Entry &entry = chunk.entries.emplace_back();
        entry.number = next_record_;
        entry.record = record;
        entry.plan = plan_feature(entry.record, coordinate_records);
        if (entry.plan.stops_run()) {
            entry.work = Work::stops_run;
            ++next_record_;
            chunk.last = true;
            break;
        }
        if (sizes_ == nullptr) {
            entry.work = Work::in_order;
            ++next_record_;
            continue;
        }
        if (!add_for_workers(chunk, text, steps, buffers)) {
            break;
        }
    }
    if (next_record_ > records_) {
        chunk.last = true;
    }
    if (sizes_ == nullptr) {
        return;
    }
    // At least the storage that every chunk keeps, so that a slot's storage
    // is taken again as it is rather than made anew for a chunk a little
    // larger than the one before.
    chunk.text = std::max(text, sizes_->text_floor);
    chunk.steps = std::max(steps, sizes_->steps_floor);
    const std::size_t storage = chunk.lines.storage(chunk.text, chunk.steps);
    chunk.more =
        (storage > chunk.lines.bytes() ? storage - chunk.lines.bytes() : 0) +
        buffers;
}

bool ChunkForming::add_for_workers(Chunk &chunk, std::size_t &text,
                                   std::size_t &steps, std::size_t &buffers) {
    const ChunkSizes &sizes = *sizes_;
    Entry &entry = chunk.entries.back();
    if (in_parts(entry.record, entry.plan, sizes.part_vertices)) {
        // As many parts as the chunk takes; the next chunk goes on with the
        // rest.
        const Entry whole = entry;
        chunk.entries.pop_back();
        const std::int64_t total = whole.record.vertex_count;
        while (next_from_ < total) {
            Entry part = whole;
            part.part = true;
            part.from = next_from_;
            part.count = std::min(sizes.part_vertices, total - next_from_);
            part.last_part = part.from + part.count == total;
            const Estimate need = estimate_part(part);
            if (!chunk.entries.empty() &&
                (chunk.entries.size() >= max_entries ||
                 chunk.lines.storage(text + need.text, steps + need.steps) +
                         buffers >
                     sizes.target)) {
                return false;
            }
            part.work = Work::rendered;
            text += need.text;
            steps += need.steps;
            chunk.entries.push_back(part);
            next_from_ += part.count;
        }
        next_from_ = 0;
        ++next_record_;
        return true;
    }
    const Estimate need = estimate(entry.record, entry.plan);
    const std::size_t record_bytes =
        chunk.lines.storage(need.text, need.steps) + need.buffers;
    // A smoothed line longer than the run's buffers grows the smoother's own
    // arrays, which a worker would keep: the writer smooths it.
    const bool long_smoothed =
        entry.plan.loads_vertices &&
        entry.plan.feature_class == FeatureClass::smoothed_line &&
        entry.record.vertex_count >
            static_cast<std::int64_t>(VertexBuffers::minimum_capacity);
    if (record_bytes > sizes.bound || long_smoothed) {
        entry.work = Work::in_order;
    } else {
        // Unless it is the chunk's first entry, it may start the next chunk.
        if (chunk.entries.size() > 1 &&
            chunk.lines.storage(text + need.text, steps + need.steps) +
                    std::max(buffers, need.buffers) >
                sizes.target) {
            chunk.entries.pop_back();
            return false; // it starts the next chunk
        }
        entry.work = Work::rendered;
        text += need.text;
        steps += need.steps;
        buffers = std::max(buffers, need.buffers);
    }
    ++next_record_;
    return true;
}

} // namespace converter
