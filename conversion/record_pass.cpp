#include "conversion/record_pass.hpp"

#include "conversion/chunk_rendering.hpp"
#include "conversion/feature_output.hpp"
#include "conversion/ordered_pipeline.hpp"

#include <vector>

namespace converter {

// The pass on several threads: the three stages in the ordered pipeline.
class RecordPass::Threaded final
    : private OrderedPipeline<Chunk, WorkerKit>::Stages {
  public:
    Threaded(const PassContext &context, const RunSettings &settings)
        : context_(context), workers_(settings.threads - 1),
          sizes_(settings.bytes_in_flight, chunks(workers_)),
          index_reader_(context.data_base, RecordFile::ThreadReader{}),
          forming_(index_reader_, &sizes_),
          writing_(context, sizes_.part_vertices),
          vertex_lines_(vertex_lines_for(settings.vector_path)),
          pipeline_(*this, chunks(workers_), sizes_.bound, sizes_.target) {}
    Threaded(const Threaded &) = delete;
    Threaded &operator=(const Threaded &) = delete;

    // Starts the workers; false when the source has no worker loader or no
    // thread started.
    bool start() {
        // A kit for each worker and one for the writer's own chunks.
        for (unsigned w = 0; w <= workers_; ++w) {
            std::unique_ptr<VertexWorker> loader =
                context_.source.make_worker();
            if (!loader) {
                return false;
            }
            kits_.push_back(std::make_unique<WorkerKit>(context_.data_base,
                                                        std::move(loader)));
        }
        std::vector<WorkerKit *> worker_kits;
        for (unsigned w = 0; w < workers_; ++w) {
            worker_kits.push_back(kits_[w].get());
        }
        return pipeline_.start(worker_kits, *kits_.back());
    }

    void run_pass(float selection, std::int64_t records) {
        pipeline_.run([&] {
            // Every chunk of the pass before is written and free: no worker
            // reads now, so the readers can follow the data base's new pass.
            index_reader_.follow(context_.data_base);
            for (const std::unique_ptr<WorkerKit> &kit : kits_) {
                kit->reader.follow(context_.data_base);
            }
            forming_.start_pass(selection, records);
        });
    }

  private:
    // The chunks in flight at once: two for each worker and two more.
    static std::size_t chunks(unsigned workers) {
        return 2 * static_cast<std::size_t>(workers) + 2;
    }

    FormedToken form(Chunk &chunk) override {
        forming_.form(chunk);
        return {chunk.more, chunk.last};
    }
    bool render(Chunk &chunk, WorkerKit &kit,
                const std::atomic<bool> &stopping) override {
        chunk.lines.use_vertex_lines(vertex_lines_);
        return render_chunk(chunk, kit, stopping);
    }
    void write(Chunk &chunk) override { writing_.write(chunk, sizes_.kept); }

    const PassContext &context_;
    const unsigned workers_;
    const ChunkSizes sizes_;
    DataBase index_reader_; // the forming's alone
    ChunkForming forming_;
    ChunkWriting writing_;
    const VertexLinesFunction vertex_lines_;
    std::vector<std::unique_ptr<WorkerKit>> kits_;
    // Last: its threads are stopped and joined before the rest goes.
    OrderedPipeline<Chunk, WorkerKit> pipeline_;
};

RecordPass::RecordPass(const PassContext &context, const RunSettings &settings)
    : context_(context), settings_(settings),
      inline_forming_(context_.data_base, nullptr),
      inline_writing_(context_, 0) {}

RecordPass::~RecordPass() = default;

void RecordPass::run_pass(float selection, std::int64_t records) {
    context_.data_base.start_pass();
    context_.front.pass_started(records);
    if (settings_.threads >= 2 && !threads_unavailable_ && records >= 1 &&
        !threaded_) {
        threaded_ = std::make_unique<Threaded>(context_, settings_);
        if (!threaded_->start()) {
            threaded_.reset();
            threads_unavailable_ = true;
        }
    }
    if (threaded_ && records >= 1) {
        threaded_->run_pass(selection, records);
    } else {
        run_inline(selection, records);
    }
    context_.front.pass_ended();
}

void RecordPass::run_inline(float selection, std::int64_t records) {
    inline_forming_.start_pass(selection, records);
    do {
        inline_forming_.form(inline_chunk_);
        inline_writing_.write(inline_chunk_, 0);
    } while (!inline_chunk_.last);
}

} // namespace converter
