#pragma once
// An ordered pipeline: tokens pass through three stages, each tagged as it
// may run.
//
//   form    serial in order: the tokens of a pass one after the other, by
//           whichever thread finds the next slot free (a worker, or the sink
//           while it waits); only the one who marked the slot forms it, so
//           what the input stage reads and counts is its own.
//   render  parallel: on any worker, or on the sink while the token it waits
//           for is not done, but then only a token that takes no more than
//           `sink_most` bytes: the tokens after the one it waits for would
//           wait for it.
//   write   serial in order, on the thread that runs the pass (the sink).
//
// Tokens live in a ring of slots reused from pass to pass; a token is let in
// by bytes, not by a count of tokens. Every slot is charged with the storage
// its token has (bytes()), and a taken one also with the `more` bytes that
// the input stage said its rendering takes. A token is taken only while the
// bytes charged stay within the bound, except the one the sink waits for,
// which is always taken (it waits for the tokens in order, so nothing else is
// taken then). Before a token waits for room, the idle slots give back their
// storage (shed()).
//
// A stage that throws stops the pipeline at its token: the tokens before it
// are written, none after it, and the sink throws the error where it would
// have written the token. A render that returns false ends the pass with its
// token in the same way, but the token is written, so that the write stage
// can raise what the token carries. Either way no token after it is formed, and
// the pipeline is only destroyed afterwards. The workers persist from one pass
// to the next, and are stopped and joined when the pipeline goes.
//
// The machinery (the slot ring and its states, the lock, the wake-ups, the
// byte count, stopping) is this file's alone: the stages see their tokens and
// their kits (what a thread renders with), nothing else.

#include "platform/process_signals.hpp"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace converter {

// What the input stage tells of a token it formed.
struct FormedToken {
    std::size_t more; // the bytes its rendering takes beyond its storage
    bool last;        // the pass ends with it
};

// Token: default-constructible, with `std::size_t bytes() const` (the storage
// it has now) and `void shed()` (gives its storage back while it is idle).
// Kit: what one thread renders with.
template <class Token, class Kit> class OrderedPipeline {
  public:
    class Stages {
      public:
        // Serial in order: forms the next token of the pass.
        virtual FormedToken form(Token &token) = 0;
        // Parallel: renders a formed token with `kit`; may stop early once
        // `stopping` is set (the token is then never written). False: the
        // pass ends with this token.
        virtual bool render(Token &token, Kit &kit,
                            const std::atomic<bool> &stopping) = 0;
        // Serial in order, on the sink: writes a rendered token and leaves
        // it with the storage it keeps for the next one.
        virtual void write(Token &token) = 0;

      protected:
        ~Stages() = default;
    };

    // `tokens` slots; at most `bound` bytes charged; the sink renders tokens
    // that take at most `sink_most` bytes more itself.
    OrderedPipeline(Stages &stages, std::size_t tokens, std::size_t bound,
                    std::size_t sink_most)
        : stages_(stages), slots_(std::make_unique<Slot[]>(tokens)),
          slot_count_(tokens), bound_(bound), sink_most_(sink_most) {}
    ~OrderedPipeline() { stop(); }
    OrderedPipeline(const OrderedPipeline &) = delete;
    OrderedPipeline &operator=(const OrderedPipeline &) = delete;

    // Starts a worker thread for each of `worker_kits`, as many as the
    // system gives; `sink_kit` is the sink's own. The kits must outlive the
    // pipeline. False when no thread started.
    bool start(const std::vector<Kit *> &worker_kits, Kit &sink_kit) {
        sink_kit_ = &sink_kit;
        const ThreadsWithoutTerminationSignals signals_stay_here;
        for (Kit *kit : worker_kits) {
            try {
                threads_.emplace_back([this, kit] { work(*kit); });
            } catch (const std::system_error &) {
                break;
            }
        }
        return !threads_.empty();
    }

    // Runs a pass on the calling thread, the sink: `begin()` first, with no
    // stage running (every token of the pass before is written), then the
    // tokens until the one formed last is written. Throws a stage's error at
    // its token.
    template <class Begin> void run(Begin begin) {
        std::uint64_t k = 0;
        {
            const std::lock_guard lock(mutex_);
            begin();
            input_ended_ = false;
            k = next_claim_;
        }
        space_.notify_all();
        for (;; ++k) {
            Slot &slot = slots_[k % slot_count_];
            for (std::unique_lock lock(mutex_); slot.state != State::done;) {
                // Rather than wait, the sink renders a token of its own,
                // forming it if none is formed. A token it formed and left
                // is a worker's.
                bool let_go = false;
                if (Slot *own = claim_now(lock, sink_most_, let_go)) {
                    lock.unlock();
                    render_slot(*own, *sink_kit_);
                    lock.lock();
                    continue;
                }
                if (let_go) {
                    if (waiting_workers_ > 0) {
                        space_.notify_one();
                    }
                    continue; // what was told meanwhile is not heard by a wait
                }
                sink_waiting_ = true;
                done_.wait(lock);
                sink_waiting_ = false;
            }
            if (slot.failure) {
                std::rethrow_exception(slot.failure);
            }
            stages_.write(slot.token);
            const bool last = slot.last;
            release(slot);
            if (last) {
                return;
            }
        }
    }

  private:
    enum class State { free, forming, formed, working, done };
    struct Slot {
        Token token;
        State state = State::free;
        FormedToken formed{0, false};
        bool last = false; // the pass ends with it
        // The bytes it is charged with against the bound: its storage, and
        // while it is taken, `formed.more`.
        std::size_t charged = 0;
        std::exception_ptr failure; // of its forming or rendering
    };

    void work(Kit &kit) {
        while (Slot *slot = claim()) {
            render_slot(*slot, kit);
        }
    }

    // The next slot for a worker, waiting for a pass or for room; null once
    // the pipeline stops. A worker goes on from one pass to the next.
    Slot *claim() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stopping_) {
                return nullptr;
            }
            if (!input_ended_) {
                bool let_go = false;
                if (Slot *slot = claim_now(lock, ~std::size_t{0}, let_go)) {
                    // There may be room for more than this one.
                    if (waiting_workers_ > 0 && !input_ended_) {
                        space_.notify_one();
                    }
                    return slot;
                }
                if (let_go) {
                    // What was told while the lock was let go is not heard
                    // by a wait: look again first.
                    continue;
                }
            }
            ++waiting_workers_;
            space_.wait(lock);
            --waiting_workers_;
        }
    }

    // The next slot if it can be taken now and its token takes no more than
    // `most` bytes beyond its storage; null otherwise. The caller forms the
    // next token if none is formed yet, with `lock` let go meanwhile, which
    // sets `let_go`.
    Slot *claim_now(std::unique_lock<std::mutex> &lock, std::size_t most,
                    bool &let_go) {
        if (stopping_ || input_ended_) {
            return nullptr;
        }
        Slot &slot = slots_[next_claim_ % slot_count_];
        if (slot.state == State::free) {
            // Forming takes a while: the others go on meanwhile. Only the
            // next slot is ever formed, and only by the one who marked it.
            slot.state = State::forming;
            let_go = true;
            lock.unlock();
            FormedToken formed{0, true};
            std::exception_ptr failure;
            try {
                formed = stages_.form(slot.token);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            slot.formed = formed;
            slot.last = formed.last;
            slot.failure = failure;
            slot.state = State::formed;
            if (stopping_ || input_ended_) {
                return nullptr;
            }
        }
        if (slot.state != State::formed || slot.formed.more > most) {
            return nullptr;
        }
        const std::size_t more = slot.formed.more;
        if (charged_ + more > bound_) {
            // The storage of the slots waiting to be formed goes first.
            for (std::size_t s = 0; s < slot_count_ && charged_ + more > bound_;
                 ++s) {
                Slot &idle = slots_[s];
                if (&idle != &slot && idle.state == State::free) {
                    idle.token.shed();
                    recharge(idle);
                }
            }
        }
        // The sink waits for the tokens in order, so the one it waits for is
        // always taken: no other is taken then.
        if (taken_ > 0 && charged_ + more > bound_) {
            return nullptr;
        }
        charged_ += more;
        slot.charged += more;
        ++taken_;
        slot.state = State::working;
        ++next_claim_;
        if (slot.last) {
            input_ended_ = true;
        }
        return &slot;
    }

    void render_slot(Slot &slot, Kit &kit) {
        bool go_on = true;
        std::exception_ptr failure = slot.failure;
        if (!failure) {
            try {
                go_on = stages_.render(slot.token, kit, stopping_);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        bool wake_sink = false, wake_worker = false;
        {
            const std::lock_guard lock(mutex_);
            // From what it was given to the storage it has: what rendering
            // took beyond that is given back by now.
            recharge(slot);
            if (failure || !go_on) {
                slot.failure = failure;
                slot.last = true;
                input_ended_ = true;
            }
            slot.state = State::done;
            wake_sink = sink_waiting_;
            wake_worker = waiting_workers_ > 0;
        }
        if (wake_sink) {
            done_.notify_one();
        }
        if (wake_worker) {
            space_.notify_one(); // the bytes given back may admit a token
        }
    }

    // After the write stage left the token with what it keeps.
    void release(Slot &slot) {
        bool wake_worker = false;
        {
            const std::lock_guard lock(mutex_);
            recharge(slot);
            --taken_;
            slot.state = State::free;
            wake_worker = waiting_workers_ > 0 && !input_ended_;
        }
        if (wake_worker) {
            space_.notify_one();
        }
    }

    // Charges a slot with the storage its token has now; under mutex_.
    void recharge(Slot &slot) {
        charged_ -= slot.charged;
        slot.charged = slot.token.bytes();
        charged_ += slot.charged;
    }

    void stop() {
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

    Stages &stages_;
    const std::unique_ptr<Slot[]> slots_;
    const std::size_t slot_count_;
    const std::size_t bound_;
    const std::size_t sink_most_;
    Kit *sink_kit_ = nullptr;

    std::mutex mutex_;
    std::condition_variable space_; // a pass or room for a token, or stop
    std::condition_variable done_;  // a token was rendered
    std::uint64_t next_claim_ = 0;
    bool input_ended_ = true; // no token is formed or taken until a pass
    // The bytes charged to every slot, taken or not, and the tokens taken
    // and not yet written.
    std::size_t charged_ = 0;
    std::size_t taken_ = 0;
    std::atomic<bool> stopping_{false};
    int waiting_workers_ = 0;
    bool sink_waiting_ = false;
    std::vector<std::thread> threads_;
};

} // namespace converter
