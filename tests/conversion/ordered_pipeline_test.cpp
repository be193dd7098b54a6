// The scheduler of the passes on its own, with tokens that hold nothing but
// byte counts: whatever the stages take and however many workers there are,
// the tokens are written in the order they were formed, one form at a time
// and no kit on two threads at once; the bytes that the stages hold never
// exceed the bound; the sink renders no token above its limit; a failing
// render stops the pass at its token; and passes of many small tokens on
// 1 to 8 workers all end (a lost wake-up hangs, which the suite's timeout
// catches).

#include "conversion/ordered_pipeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace converter::testing {
namespace {

// The bytes that the stages have in use, as they take and give them back.
struct InUse {
    std::atomic<std::size_t> bytes{0};
    std::atomic<std::size_t> most{0};
    void add(std::size_t n) {
        const std::size_t now = bytes += n;
        std::size_t seen = most;
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }
    void take(std::size_t n) { bytes -= n; }
};

struct Token {
    std::int64_t number = -1; // in the pass, in the order formed
    std::size_t more = 0;
    std::size_t storage = 0;
    InUse *in_use = nullptr;
    std::size_t bytes() const { return storage; }
    void shed() {
        if (in_use != nullptr) {
            in_use->take(storage);
        }
        storage = 0;
    }
};

struct Kit {
    std::atomic<int> users{0};
};

struct Case {
    const char *what;
    unsigned workers;
    int passes;
    std::int64_t tokens;   // a pass
    std::size_t most_more; // what a token takes beyond its storage, at most
    bool delays;           // random waits in every stage
    std::int64_t fails_at; // a render throws there; -1: none
    std::int64_t ends_at;  // a render ends the pass there; -1: none
    bool sink_renders;     // the sink must have rendered a token itself
};

constexpr std::size_t bound = 64 << 10;
constexpr std::size_t sink_most = 8 << 10;
constexpr std::size_t kept = 4 << 10;

class Stages final : public OrderedPipeline<Token, Kit>::Stages {
  public:
    Stages(const Case &c, std::thread::id sink) : case_(c), sink_(sink) {}

    InUse in_use;
    std::vector<std::int64_t> written;
    std::atomic<int> forming{0};
    std::atomic<int> overlapping_forms{0};
    std::atomic<int> shared_kits{0};
    std::atomic<int> sink_renders{0};
    std::atomic<int> sink_above_limit{0};
    std::int64_t next = 0;

    FormedToken form(Token &token) override {
        if (forming++ != 0) {
            ++overlapping_forms;
        }
        wait(20);
        token.in_use = &in_use;
        token.number = next++;
        // Needs from nothing to the most, in a pattern of its own.
        token.more = static_cast<std::size_t>(token.number * 7919 % 97) *
                     case_.most_more / 96;
        --forming;
        return {token.more, token.number == case_.tokens - 1};
    }

    bool render(Token &token, Kit &kit, const std::atomic<bool> &) override {
        if (kit.users++ != 0) {
            ++shared_kits;
        }
        if (std::this_thread::get_id() == sink_) {
            ++sink_renders;
            if (token.more > sink_most) {
                ++sink_above_limit;
            }
        }
        in_use.add(token.more);
        token.storage += token.more;
        wait(200);
        // What rendering took beyond its result is given back.
        in_use.take(token.more / 2);
        token.storage -= token.more / 2;
        --kit.users;
        if (token.number == case_.fails_at) {
            throw std::runtime_error("token " + std::to_string(token.number));
        }
        return token.number != case_.ends_at;
    }

    void write(Token &token) override {
        EXPECT_EQ(std::this_thread::get_id(), sink_);
        written.push_back(token.number);
        wait(50);
        if (token.storage > kept) {
            in_use.take(token.storage - kept);
            token.storage = kept;
        }
    }

  private:
    void wait(int most_microseconds) {
        if (!case_.delays) {
            return;
        }
        thread_local std::minstd_rand random(std::random_device{}());
        std::this_thread::sleep_for(std::chrono::microseconds(
            random() % static_cast<unsigned>(most_microseconds)));
    }

    const Case &case_;
    const std::thread::id sink_;
};

TEST(OrderedPipeline, KeepsOrderBoundAndFailures) {
    const Case cases[] = {
        {.what = "one worker, random waits",
         .workers = 1,
         .passes = 3,
         .tokens = 200,
         .most_more = 16 << 10,
         .delays = true,
         .fails_at = -1,
         .ends_at = -1,
         .sink_renders = true},
        {.what = "eight workers, random waits",
         .workers = 8,
         .passes = 3,
         .tokens = 300,
         .most_more = 16 << 10,
         .delays = true,
         .fails_at = -1,
         .ends_at = -1,
         .sink_renders = false},
        {.what = "a render that throws stops the pass at its token",
         .workers = 4,
         .passes = 1,
         .tokens = 500,
         .most_more = 16 << 10,
         .delays = true,
         .fails_at = 137,
         .ends_at = -1,
         .sink_renders = false},
        {.what = "the first token throws",
         .workers = 3,
         .passes = 1,
         .tokens = 50,
         .most_more = 16 << 10,
         .delays = true,
         .fails_at = 0,
         .ends_at = -1,
         .sink_renders = false},
        {.what = "a render that ends the pass: written, none after it",
         .workers = 4,
         .passes = 1,
         .tokens = 400,
         .most_more = 16 << 10,
         .delays = true,
         .fails_at = -1,
         .ends_at = 211,
         .sink_renders = false},
    };
    std::vector<Case> table(std::begin(cases), std::end(cases));
    // Many small tokens in many passes, no waits: a lost wake-up hangs.
    for (unsigned workers = 1; workers <= 8; ++workers) {
        table.push_back({.what = "many small tokens, many passes",
                         .workers = workers,
                         .passes = 40,
                         .tokens = 150,
                         .most_more = 512,
                         .delays = false,
                         .fails_at = -1,
                         .ends_at = -1,
                         .sink_renders = false});
    }
    for (const Case &c : table) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.workers) +
                     " workers");
        Stages stages(c, std::this_thread::get_id());
        std::vector<std::unique_ptr<Kit>> kits;
        std::vector<Kit *> worker_kits;
        for (unsigned w = 0; w <= c.workers; ++w) {
            kits.push_back(std::make_unique<Kit>());
            worker_kits.push_back(kits.back().get());
        }
        worker_kits.pop_back(); // the sink's
        OrderedPipeline<Token, Kit> pipeline(stages, 2 * c.workers + 2, bound,
                                             sink_most);
        ASSERT_TRUE(pipeline.start(worker_kits, *kits.back()));
        for (int pass = 0; pass < c.passes; ++pass) {
            SCOPED_TRACE("pass " + std::to_string(pass));
            stages.written.clear();
            std::string failure;
            try {
                pipeline.run([&stages] { stages.next = 0; });
            } catch (const std::runtime_error &error) {
                failure = error.what();
            }
            std::int64_t expected = c.tokens;
            if (c.fails_at >= 0) {
                expected = c.fails_at;
                EXPECT_EQ(failure, "token " + std::to_string(c.fails_at));
            } else {
                EXPECT_EQ(failure, "");
            }
            if (c.ends_at >= 0) {
                expected = c.ends_at + 1;
            }
            ASSERT_EQ(stages.written.size(),
                      static_cast<std::size_t>(expected));
            for (std::int64_t k = 0; k < expected; ++k) {
                ASSERT_EQ(stages.written[static_cast<std::size_t>(k)], k);
            }
        }
        EXPECT_LE(stages.in_use.most.load(), bound);
        EXPECT_EQ(stages.overlapping_forms.load(), 0);
        EXPECT_EQ(stages.shared_kits.load(), 0);
        EXPECT_EQ(stages.sink_above_limit.load(), 0);
        if (c.sink_renders) {
            EXPECT_GT(stages.sink_renders.load(), 0);
        }
    }
}

} // namespace
} // namespace converter::testing
