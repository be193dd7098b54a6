#include "conversion/parallel_pass.hpp"

#include "conversion/feature_plan.hpp"
#include "conversion/feature_splitter.hpp"
#include "conversion/line_smoother.hpp"
#include "exchange/feature_lines.hpp"
#include "exchange/recorded_lines.hpp"
#include "exchange/rings.hpp"
#include "platform/page_block.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace converter {

namespace {

// What the writer does with a record of a chunk.
enum class Work : std::uint8_t {
    walk,      // `walked` records that are not selected: only counted as done
    decided,   // loaded and decided by a worker: taken over and written
    in_order,  // loaded and written by the writer, as the one-thread pass
    stops_run, // its vertex range stops the run
    failed,    // the worker met an error: raised when the writer gets here
};

struct Entry {
    std::int64_t number; // the index record's number in the pass, from 1
    std::int64_t walked; // for a walk: the records from `number` on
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

// Records taken together by one worker, in record order.
struct Chunk {
    enum class State { free, forming, formed, working, done };
    State state = State::free;
    std::vector<Entry> entries;
    RecordedLines lines;
    std::vector<std::uint8_t> messages;
    // The error of the entry that failed, and the error met after the last
    // entry (the next index record could not be read).
    std::exception_ptr entry_failure, end_failure;
    bool last = false;     // the pass ends with this chunk
    std::size_t text = 0;  // what its lines may take: text bytes
    std::size_t steps = 0; // and steps
    // What deciding it takes beyond the storage it holds: more storage for
    // its lines and grown vertex buffers.
    std::size_t more = 0;
    // Bytes counted against the bound: its storage, and while it is taken,
    // `more`.
    std::size_t held = 0;
};

// Entries and index records of a chunk at most, so that the writer can
// begin early and a pass over records that are not selected still goes on
// in chunks.
constexpr std::size_t max_entries = 1024;
constexpr std::int64_t max_records = 65536;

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

// The vertex buffers of a record longer than the run's buffers, in pages of
// their own that are given back after it: whichever worker takes a long
// record, nothing of it stays behind. Only x and y: the classes that a
// worker decides for a long record (not a smoothed line) use no others, and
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

// What a worker works with: its own reader of the data base, its loader,
// vertex buffers and smoother.
struct WorkerParts {
    WorkerParts(const DataBase &data_base,
                std::unique_ptr<VertexWorker> vertex_loader)
        : reader(data_base, RecordFile::ThreadReader{}),
          loader(std::move(vertex_loader)) {}
    DataBase reader;
    std::unique_ptr<VertexWorker> loader;
    VertexBuffers buffers;
    LineSmoother smoother;
};

} // namespace

void write_record_in_order(const PassParts &parts, const IndexRecord &record,
                           const FeaturePlan &plan) {
    VertexBuffers &buffers = parts.buffers;
    if (plan.loads_vertices) {
        buffers.ensure_capacity(static_cast<std::size_t>(record.vertex_count));
        parts.source.load_vertices(parts.data_base, record, 0,
                                   record.vertex_count, buffers.x.data(),
                                   buffers.y.data());
    }
    parts.output.write_feature(plan, record, buffers);
}

class ParallelRun::Threads {
  public:
    Threads(const PassParts &parts, const RunSettings &settings)
        : parts_(parts), bound_(settings.bytes_in_flight),
          index_reader_(parts.data_base, RecordFile::ThreadReader{}) {}
    ~Threads() { stop(); }
    Threads(const Threads &) = delete;
    Threads &operator=(const Threads &) = delete;

    // Starts up to `workers` worker threads; false when none started.
    bool start(unsigned workers);
    // Runs a pass: the workers decide, the calling thread writes the chunks
    // in record order until the pass ends, and throws the pass's error
    // where the one-thread pass would.
    void run_pass(float selection, std::int64_t walked);

  private:
    void work(WorkerParts &worker);
    Chunk *claim();
    // The next chunk if it can be taken now and needs no more than `most`
    // bytes beyond the storage it holds; null otherwise. With `may_form`
    // the caller forms the next chunk if none is formed yet, with `lock`
    // (on mutex_) let go meanwhile, which sets `*let_go`.
    Chunk *claim_now(std::unique_lock<std::mutex> &lock, std::size_t most,
                     bool may_form, bool *let_go = nullptr);
    void form(Chunk &chunk);
    void decide(Chunk &chunk, WorkerParts &worker);
    void decide_record(Chunk &chunk, Entry &entry, WorkerParts &worker);
    template <class Buffers>
    void decide_loaded(Chunk &chunk, Entry &entry, WorkerParts &worker,
                       Buffers &buffers);
    void decide_part(Chunk &chunk, Entry &entry, WorkerParts &worker);
    // Loads `count` vertices of the entry's record from `from` into x and y
    // and records the entry's lines with `record_lines()`; an entry whose
    // values depend on the vertices before it, or whose lines would take
    // more than the chunk was given, is left to the writer with nothing of
    // it kept.
    template <class RecordLines>
    void load_and_record(Chunk &chunk, Entry &entry, WorkerParts &worker,
                         std::int64_t from, std::int64_t count, float *x,
                         float *y, RecordLines record_lines);
    void finish(Chunk &chunk);
    void write_chunk(Chunk &chunk, RecordedLinesWriter &writer);
    void write_part(const Chunk &chunk, const Entry &entry,
                    RecordedLinesWriter &writer);
    template <class WriteLines>
    void write_part_lines(const Entry &entry, const float *x, const float *y,
                          WriteLines write_lines);
    void close_part_feature(const IndexRecord &record);
    void load_rest_after(const Entry &entry);
    void cut_back_record();
    void release(Chunk &chunk);
    void stop();

    const PassParts &parts_;
    const std::size_t bound_;
    std::size_t chunk_target_ = 0;
    std::size_t kept_ = 0; // storage a chunk keeps once written
    // The text and steps that every chunk reserves at least.
    std::size_t text_floor_ = 0, steps_floor_ = 0;
    DataBase index_reader_; // read under mutex_ by the worker forming a chunk

    std::mutex mutex_;
    std::condition_variable space_; // a pass or room for a chunk, or stop
    std::condition_variable done_;  // a chunk was done, or a worker failed
    std::unique_ptr<Chunk[]> chunks_;
    std::size_t slots_ = 0;
    std::uint64_t next_claim_ = 0;
    // The pass: its selection and records, and the next record to form.
    float selection_ = 0;
    std::int64_t walked_ = 0;
    std::int64_t next_record_ = 1;
    std::int64_t next_from_ = 0; // the next part of next_record_
    bool dispatch_ended_ = true;
    // Vertices of a part: as many as the vertex buffers hold, and fewer when
    // chunks are small.
    std::int64_t part_vertices_ = 0;
    // The writer's state in a record written in parts: a feature begun (a
    // line, or a ring and its first vertex), and where the two files stood
    // when the record began.
    bool feature_open_ = false;
    float ring_x_ = 0, ring_y_ = 0;
    std::uint64_t record_location_ = 0, record_attribute_ = 0;
    // The bytes of every chunk, taken or not (Chunk::held), and the chunks
    // taken and not yet written.
    std::size_t held_ = 0;
    std::size_t taken_ = 0;
    std::exception_ptr worker_failure_; // outside any record
    std::atomic<bool> stopping_{false};
    int waiting_workers_ = 0;
    bool writer_waiting_ = false;

    std::vector<std::unique_ptr<WorkerParts>> workers_;
    std::unique_ptr<WorkerParts> writer_parts_; // for the writer's own chunks
    std::vector<std::thread> threads_;
};

bool ParallelRun::Threads::start(unsigned workers) {
    slots_ = 2 * static_cast<std::size_t>(workers) + 2;
    // Chunks large enough that handing them on costs little beside the
    // work, small enough that all of them together take a third of the
    // bound: the rest is room for chunks larger than the target (a long
    // record is one), which would otherwise wait until the writer has
    // caught up with every chunk before them.
    chunk_target_ = std::clamp(bound_ / slots_ / 3, std::size_t{4} << 10,
                               std::size_t{1} << 20);
    kept_ = chunk_target_ + (std::size_t{4} << 10);
    part_vertices_ = std::clamp(
        static_cast<std::int64_t>(chunk_target_ / 48), std::int64_t{64},
        static_cast<std::int64_t>(VertexBuffers::minimum_capacity));
    // Of a chunk's storage, about three quarters text and a quarter steps.
    const RecordedLines sizes;
    const std::size_t step_bytes = sizes.storage(0, 1) - sizes.storage(0, 0);
    text_floor_ = chunk_target_ / 4 * 3;
    steps_floor_ = chunk_target_ / 4 / step_bytes;
    chunks_ = std::make_unique<Chunk[]>(slots_);
    for (unsigned w = 0; w <= workers; ++w) {
        std::unique_ptr<VertexWorker> loader = parts_.source.make_worker();
        if (!loader) {
            return false;
        }
        workers_.push_back(
            std::make_unique<WorkerParts>(parts_.data_base, std::move(loader)));
    }
    writer_parts_ = std::move(workers_.back());
    workers_.pop_back();
    for (const std::unique_ptr<WorkerParts> &worker : workers_) {
        try {
            threads_.emplace_back([this, &worker] { work(*worker); });
        } catch (const std::system_error &) {
            break; // as many as the system gives
        }
    }
    return !threads_.empty();
}

void ParallelRun::Threads::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    space_.notify_all();
    for (std::thread &thread : threads_) {
        thread.join();
    }
    threads_.clear();
}

void ParallelRun::Threads::work(WorkerParts &worker) {
    try {
        while (Chunk *chunk = claim()) {
            decide(*chunk, worker);
            finish(*chunk);
        }
    } catch (...) {
        // Outside any record (the chunk's own storage): the writer raises it.
        {
            const std::lock_guard lock(mutex_);
            if (!worker_failure_) {
                worker_failure_ = std::current_exception();
            }
            dispatch_ended_ = true;
        }
        done_.notify_one();
    }
}

void ParallelRun::Threads::finish(Chunk &chunk) {
    bool wake_writer, wake_worker;
    {
        const std::lock_guard lock(mutex_);
        // From the budget to what the lines hold: grown vertex buffers are
        // given back by now.
        held_ -= chunk.held;
        chunk.held = chunk.lines.bytes();
        held_ += chunk.held;
        chunk.state = Chunk::State::done;
        wake_writer = writer_waiting_;
        wake_worker = waiting_workers_ > 0;
    }
    if (wake_writer) {
        done_.notify_one();
    }
    if (wake_worker) {
        space_.notify_one(); // the bytes given back may admit a chunk
    }
}

Chunk *ParallelRun::Threads::claim() {
    std::unique_lock lock(mutex_);
    // A worker goes on from one pass to the next: it waits for the next pass
    // once the chunks of this one are taken.
    for (;;) {
        if (stopping_) {
            return nullptr;
        }
        if (!dispatch_ended_) {
            bool let_go = false;
            if (Chunk *chunk =
                    claim_now(lock, ~std::size_t{0}, true, &let_go)) {
                // There may be room for more than this one.
                if (waiting_workers_ > 0 && !dispatch_ended_) {
                    space_.notify_one();
                }
                return chunk;
            }
            if (let_go) {
                // What was told while the lock was let go is not heard by a
                // wait: look again first.
                continue;
            }
        }
        ++waiting_workers_;
        space_.wait(lock);
        --waiting_workers_;
    }
}

Chunk *ParallelRun::Threads::claim_now(std::unique_lock<std::mutex> &lock,
                                       std::size_t most, bool may_form,
                                       bool *let_go) {
    if (stopping_ || dispatch_ended_) {
        return nullptr;
    }
    Chunk &chunk = chunks_[next_claim_ % slots_];
    if (chunk.state == Chunk::State::free && may_form) {
        // Reading the index records takes a while: the others go on
        // meanwhile. Only the slot of the next chunk is ever formed, and only
        // by the one who marked it, so the index reader and the next record
        // are the former's alone.
        chunk.state = Chunk::State::forming;
        *let_go = true;
        lock.unlock();
        form(chunk);
        lock.lock();
        chunk.state = Chunk::State::formed;
        if (stopping_ || dispatch_ended_) {
            return nullptr;
        }
    }
    if (chunk.state != Chunk::State::formed || chunk.more > most) {
        return nullptr;
    }
    if (held_ + chunk.more > bound_) {
        // The storage that chunks waiting to be formed keep goes first.
        for (std::size_t s = 0; s < slots_ && held_ + chunk.more > bound_;
             ++s) {
            Chunk &idle = chunks_[s];
            if (&idle != &chunk && idle.state == Chunk::State::free) {
                idle.lines.clear(0);
                held_ -= idle.held;
                idle.held = idle.lines.bytes();
                held_ += idle.held;
            }
        }
    }
    // The writer waits for the chunks in order, so the chunk it waits for is
    // always taken: no other is taken then.
    if (taken_ > 0 && held_ + chunk.more > bound_) {
        return nullptr;
    }
    held_ += chunk.more;
    chunk.held += chunk.more;
    ++taken_;
    chunk.state = Chunk::State::working;
    ++next_claim_;
    if (chunk.last) {
        dispatch_ended_ = true;
    }
    return &chunk;
}

void ParallelRun::Threads::form(Chunk &chunk) {
    chunk.entries.clear();
    chunk.end_failure = nullptr;
    chunk.entry_failure = nullptr;
    chunk.last = false;
    std::size_t text = 0, steps = 0, buffers = 0;
    const std::int64_t held = index_reader_.coordinate_file().record_count();
    const std::int64_t first = next_record_;
    while (next_record_ <= walked_ && chunk.entries.size() < max_entries &&
           next_record_ - first < max_records) {
        IndexRecord record;
        try {
            record = index_reader_.read_index_record(next_record_);
        } catch (...) {
            chunk.end_failure = std::current_exception();
            chunk.last = true;
            break;
        }
        if (selection_ != -1.0f && selection_ != record.code) {
            if (chunk.entries.empty() ||
                chunk.entries.back().work != Work::walk) {
                Entry &walk = chunk.entries.emplace_back();
                walk.number = next_record_;
                walk.work = Work::walk;
            }
            ++chunk.entries.back().walked;
            ++next_record_;
            continue;
        }
        Entry entry{};
        entry.number = next_record_;
        entry.record = record;
        entry.plan = plan_feature(entry.record, held);
        if (entry.plan.stops_run()) {
            entry.work = Work::stops_run;
            chunk.entries.push_back(entry);
            ++next_record_;
            chunk.last = true;
            break;
        }
        if (in_parts(entry.record, entry.plan, part_vertices_)) {
            // As many parts as the chunk takes; the next chunk goes on with
            // the rest.
            const std::int64_t total = entry.record.vertex_count;
            bool full = false;
            while (next_from_ < total) {
                Entry part = entry;
                part.part = true;
                part.from = next_from_;
                part.count = std::min(part_vertices_, total - next_from_);
                part.last_part = part.from + part.count == total;
                const Estimate need = estimate_part(part);
                if (!chunk.entries.empty() &&
                    (chunk.entries.size() >= max_entries ||
                     chunk.lines.storage(text + need.text, steps + need.steps) +
                             buffers >
                         chunk_target_)) {
                    full = true;
                    break;
                }
                part.work = Work::decided;
                text += need.text;
                steps += need.steps;
                chunk.entries.push_back(part);
                next_from_ += part.count;
            }
            if (full) {
                break;
            }
            next_from_ = 0;
            ++next_record_;
            continue;
        }
        const Estimate need = estimate(entry.record, entry.plan);
        const std::size_t record_bytes =
            chunk.lines.storage(need.text, need.steps) + need.buffers;
        // A smoothed line longer than the run's buffers grows the smoother's
        // own arrays, which a worker would keep: the writer smooths it.
        const bool long_smoothed =
            entry.plan.loads_vertices &&
            entry.plan.feature_class == FeatureClass::smoothed_line &&
            entry.record.vertex_count >
                static_cast<std::int64_t>(VertexBuffers::minimum_capacity);
        if (record_bytes > bound_ || long_smoothed) {
            entry.work = Work::in_order;
        } else {
            if (!chunk.entries.empty() &&
                chunk.lines.storage(text + need.text, steps + need.steps) +
                        std::max(buffers, need.buffers) >
                    chunk_target_) {
                break; // it starts the next chunk
            }
            entry.work = Work::decided;
            text += need.text;
            steps += need.steps;
            buffers = std::max(buffers, need.buffers);
        }
        chunk.entries.push_back(entry);
        ++next_record_;
    }
    if (next_record_ > walked_) {
        chunk.last = true;
    }
    // At least the storage that every chunk keeps, so that a slot's storage
    // is taken again as it is rather than made anew for a chunk a little
    // larger than the one before.
    chunk.text = std::max(text, text_floor_);
    chunk.steps = std::max(steps, steps_floor_);
    const std::size_t storage = chunk.lines.storage(chunk.text, chunk.steps);
    chunk.more =
        (storage > chunk.lines.bytes() ? storage - chunk.lines.bytes() : 0) +
        buffers;
}

void ParallelRun::Threads::decide(Chunk &chunk, WorkerParts &worker) {
    chunk.messages.clear();
    chunk.lines.reserve(chunk.text, chunk.steps, true);
    for (Entry &entry : chunk.entries) {
        if (stopping_) {
            return;
        }
        if (entry.work != Work::decided) {
            continue;
        }
        entry.first_message = chunk.messages.size();
        try {
            if (entry.part) {
                decide_part(chunk, entry, worker);
            } else {
                decide_record(chunk, entry, worker);
            }
        } catch (...) {
            // The writer raises it at this record and goes no further.
            entry.work = Work::failed;
            entry.end_message = chunk.messages.size();
            chunk.entry_failure = std::current_exception();
            const std::lock_guard lock(mutex_);
            dispatch_ended_ = true;
            return;
        }
    }
}

void ParallelRun::Threads::decide_record(Chunk &chunk, Entry &entry,
                                         WorkerParts &worker) {
    // Only the vertices the plan loads are held: a record passed over may
    // claim billions.
    const std::int64_t count =
        entry.plan.loads_vertices ? entry.record.vertex_count : 0;
    if (count > static_cast<std::int64_t>(VertexBuffers::minimum_capacity)) {
        LongRecordBuffers buffers(static_cast<std::size_t>(count));
        decide_loaded(chunk, entry, worker, buffers);
    } else {
        decide_loaded(chunk, entry, worker, worker.buffers);
    }
}

template <class Buffers>
void ParallelRun::Threads::decide_loaded(Chunk &chunk, Entry &entry,
                                         WorkerParts &worker,
                                         Buffers &buffers) {
    load_and_record(chunk, entry, worker, 0, entry.record.vertex_count,
                    buffers.x.data(), buffers.y.data(), [&] {
                        // The splitter's numbers are not kept: the writer
                        // numbers the lines.
                        FeatureSplitter<float, RecordedLines> splitter(
                            chunk.lines, &worker.smoother);
                        splitter.split(entry.plan, entry.record, buffers);
                    });
}

void ParallelRun::Threads::decide_part(Chunk &chunk, Entry &entry,
                                       WorkerParts &worker) {
    float *x = worker.buffers.x.data();
    float *y = worker.buffers.y.data();
    load_and_record(chunk, entry, worker, entry.from, entry.count, x, y, [&] {
        for (std::int64_t j = 0; j < entry.count; ++j) {
            chunk.lines.vertex(x[j], y[j]);
        }
        if (entry.plan.feature_class == FeatureClass::polygon) {
            entry.values = chunk.lines.hold_values(
                x, y, static_cast<std::size_t>(entry.count));
        }
    });
}

template <class RecordLines>
void ParallelRun::Threads::load_and_record(Chunk &chunk, Entry &entry,
                                           WorkerParts &worker,
                                           std::int64_t from,
                                           std::int64_t count, float *x,
                                           float *y, RecordLines record_lines) {
    if (entry.plan.loads_vertices &&
        !worker.loader->load_vertices(worker.reader, entry.record, from, count,
                                      x, y, chunk.messages, entry.carried)) {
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

void ParallelRun::Threads::run_pass(float selection, std::int64_t walked) {
    std::uint64_t k = 0;
    {
        const std::lock_guard lock(mutex_);
        // Every chunk of the pass before is written and free: no worker
        // reads now, so the readers can follow the data base's new pass.
        index_reader_.follow(parts_.data_base);
        for (const std::unique_ptr<WorkerParts> &worker : workers_) {
            worker->reader.follow(parts_.data_base);
        }
        writer_parts_->reader.follow(parts_.data_base);
        selection_ = selection;
        walked_ = walked;
        next_record_ = 1;
        next_from_ = 0;
        dispatch_ended_ = false;
        k = next_claim_;
    }
    space_.notify_all();
    RecordedLinesWriter writer(parts_.location, parts_.attribute);
    for (;; ++k) {
        Chunk &chunk = chunks_[k % slots_];
        for (std::unique_lock lock(mutex_);
             chunk.state != Chunk::State::done;) {
            if (worker_failure_) {
                std::rethrow_exception(worker_failure_);
            }
            // Rather than wait, the writer decides a chunk of its own,
            // forming it if none is formed, but not a long one: the chunks
            // after the one it waits for would wait for it. A chunk it
            // formed and left is a worker's.
            bool let_go = false;
            if (Chunk *own = claim_now(lock, chunk_target_, true, &let_go)) {
                lock.unlock();
                decide(*own, *writer_parts_);
                finish(*own);
                lock.lock();
                continue;
            }
            if (let_go) {
                if (waiting_workers_ > 0) {
                    space_.notify_one();
                }
                continue; // what was told meanwhile is not heard by a wait
            }
            writer_waiting_ = true;
            done_.wait(lock);
            writer_waiting_ = false;
        }
        write_chunk(chunk, writer);
        const bool last = chunk.last;
        release(chunk);
        if (last) {
            return;
        }
    }
}

void ParallelRun::Threads::write_chunk(Chunk &chunk,
                                       RecordedLinesWriter &writer) {
    for (const Entry &entry : chunk.entries) {
        switch (entry.work) {
        case Work::walk:
            for (std::int64_t r = entry.number; r < entry.number + entry.walked;
                 ++r) {
                parts_.front.record_done(r);
            }
            continue;
        case Work::stops_run:
            parts_.data_base.check_vertex_range(entry.record); // raises it
            break;
        case Work::in_order:
            if (entry.part) {
                write_part(chunk, entry, writer);
            } else {
                write_record_in_order(parts_, entry.record, entry.plan);
            }
            break;
        case Work::decided:
        case Work::failed:
            if (entry.plan.loads_vertices) {
                parts_.source.take_over(
                    std::span(chunk.messages)
                        .subspan(entry.first_message,
                                 entry.end_message - entry.first_message),
                    entry.carried);
            }
            if (entry.work == Work::failed) {
                if (entry.part && entry.from > 0) {
                    cut_back_record();
                }
                std::rethrow_exception(chunk.entry_failure);
            }
            if (entry.part) {
                write_part(chunk, entry, writer);
                break;
            }
            parts_.output.set_feature_number(
                writer.write(chunk.lines, entry.first_step, entry.end_step,
                             parts_.output.feature_number()));
            break;
        }
        if (!entry.part || entry.last_part) {
            parts_.front.record_done(entry.number);
        }
    }
    if (chunk.end_failure) {
        std::rethrow_exception(chunk.end_failure);
    }
}

// A part in record order. The one-thread pass loads the whole record before
// it writes a line of it; so that a failure leaves what that pass leaves, an
// error in loading a later part cuts the record's lines off both files, and
// an error in writing loads the rest of the record first, which shows its
// messages (or meets the loading error that the one-thread pass meets
// first).
void ParallelRun::Threads::write_part(const Chunk &chunk, const Entry &entry,
                                      RecordedLinesWriter &writer) {
    if (entry.from == 0) {
        feature_open_ = false;
        record_location_ = parts_.location.position();
        record_attribute_ = parts_.attribute.position();
    }
    float *x = parts_.buffers.x.data();
    float *y = parts_.buffers.y.data();
    if (entry.work == Work::in_order) {
        try {
            parts_.source.load_vertices(parts_.data_base, entry.record,
                                        entry.from, entry.count, x, y);
        } catch (...) {
            if (entry.from > 0) {
                cut_back_record();
            }
            throw;
        }
    } else if (entry.plan.feature_class == FeatureClass::polygon) {
        chunk.lines.copy_values(entry.values,
                                static_cast<std::size_t>(entry.count), x, y);
    }
    try {
        if (entry.work == Work::in_order) {
            write_part_lines(entry, x, y,
                             [this, x, y](std::int64_t j, std::int64_t n) {
                                 for (std::int64_t i = j; i < j + n; ++i) {
                                     parts_.output.write_vertex(x[i], y[i]);
                                 }
                             });
            return;
        }
        RecordedLinesWriter::VertexCursor cursor{entry.first_step, 0};
        write_part_lines(
            entry, x, y,
            [&writer, &chunk, &cursor](std::int64_t, std::int64_t n) {
                writer.write_vertex_lines(chunk.lines, cursor, n);
            });
    } catch (...) {
        load_rest_after(entry);
        throw;
    }
}

// The lines of a part: `write_lines(j, n)` writes its vertex lines j to
// j + n - 1, whose values are x[j] and y[j] (read for a polygon only).
template <class WriteLines>
void ParallelRun::Threads::write_part_lines(const Entry &entry, const float *x,
                                            const float *y,
                                            WriteLines write_lines) {
    const bool rings = entry.plan.feature_class == FeatureClass::polygon;
    FeatureOutput &output = parts_.output;
    std::int64_t j = 0;
    while (j < entry.count) {
        if (!feature_open_) {
            open_vertex_feature(output, output.feature_number());
            feature_open_ = true;
            if (rings) {
                // The ring's first vertex, which closes it (exchange/
                // rings.hpp).
                ring_x_ = x[j];
                ring_y_ = y[j];
                write_lines(j, 1);
                ++j;
                continue;
            }
        }
        if (!rings) {
            write_lines(j, entry.count - j);
            break;
        }
        const std::int64_t k =
            ring_close(x, y, j, entry.count, ring_x_, ring_y_);
        if (k == entry.count) {
            write_lines(j, k - j);
            break;
        }
        write_lines(j, k - j + 1);
        close_part_feature(entry.record);
        j = k + 1;
    }
    if (entry.last_part && feature_open_) {
        close_part_feature(entry.record);
    }
}

void ParallelRun::Threads::close_part_feature(const IndexRecord &record) {
    FeatureOutput &output = parts_.output;
    const std::int64_t number = output.feature_number();
    close_vertex_feature(output, number, record);
    output.set_feature_number(number + 1);
    feature_open_ = false;
}

void ParallelRun::Threads::load_rest_after(const Entry &entry) {
    float *x = parts_.buffers.x.data();
    float *y = parts_.buffers.y.data();
    const std::int64_t total = entry.record.vertex_count;
    try {
        for (std::int64_t from = entry.from + entry.count; from < total;
             from += part_vertices_) {
            parts_.source.load_vertices(parts_.data_base, entry.record, from,
                                        std::min(part_vertices_, total - from),
                                        x, y);
        }
    } catch (...) {
        cut_back_record();
        throw;
    }
}

void ParallelRun::Threads::cut_back_record() {
    parts_.location.cut_back(record_location_);
    parts_.attribute.cut_back(record_attribute_);
}

void ParallelRun::Threads::release(Chunk &chunk) {
    chunk.lines.clear(kept_);
    chunk.messages.clear();
    if (chunk.messages.capacity() > kept_) {
        chunk.messages = std::vector<std::uint8_t>();
    }
    bool wake_worker;
    {
        const std::lock_guard lock(mutex_);
        held_ -= chunk.held;
        chunk.held = chunk.lines.bytes();
        held_ += chunk.held;
        --taken_;
        chunk.state = Chunk::State::free;
        wake_worker = waiting_workers_ > 0 && !dispatch_ended_;
    }
    if (wake_worker) {
        space_.notify_one();
    }
}

ParallelRun::ParallelRun(const PassParts &parts, const RunSettings &settings)
    : parts_(parts), settings_(settings) {}

ParallelRun::~ParallelRun() = default;

bool ParallelRun::run_pass(float selection, std::int64_t walked) {
    if (settings_.threads < 2 || unavailable_ || walked < 1) {
        return false;
    }
    if (!threads_) {
        threads_ = std::make_unique<Threads>(parts_, settings_);
        if (!threads_->start(settings_.threads - 1)) {
            threads_.reset();
            unavailable_ = true;
            return false;
        }
    }
    threads_->run_pass(selection, walked);
    return true;
}

} // namespace converter
