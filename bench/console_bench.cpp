// The terminal rendering's cost and memory for a run that writes many
// messages (a refused point prints one line each): the model behind the
// terminal keeps one screen, so what it holds must not grow with the lines.

#include "platform/terminal_rendering.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>

namespace {

void TerminalMessages(benchmark::State &state) {
    const auto lines = static_cast<std::int64_t>(state.range(0));
    std::size_t held = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        std::size_t sent = 0;
        auto console = converter::make_terminal_console(
            converter::make_text_input(""),
            [&sent](std::string_view text) { sent += text.size(); }, false);
        console->key_legend_off();
        for (std::int64_t i = 0; i < lines; ++i) {
            console->write_line("POINT CANNOT BE PROJECTED");
        }
        held = mallinfo2().uordblks - before;
        console->finish();
        benchmark::DoNotOptimize(sent);
    }
    state.counters["heap_bytes_held"] = static_cast<double>(held);
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(TerminalMessages)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(2000000)
    ->Unit(benchmark::kMillisecond);

// The record counter during a pass: a locate and a write on row 25 per
// record, the row repainted now and then. This is the console's hot path.
void TerminalCounter(benchmark::State &state) {
    const auto records = static_cast<std::int64_t>(state.range(0));
    char digits[32];
    for (auto _ : state) {
        std::size_t sent = 0;
        auto console = converter::make_terminal_console(
            converter::make_text_input(""),
            [&sent](std::string_view text) { sent += text.size(); }, false);
        console->key_legend_off();
        console->write_line("CORNERS(METERS) = 0");
        console->locate(24, 1);
        for (std::int64_t record = 1; record <= records; ++record) {
            const int length = std::snprintf(digits, sizeof digits, " %lld ",
                                             static_cast<long long>(record));
            console->locate(25, 1);
            console->write({digits, static_cast<std::size_t>(length)});
        }
        console->finish();
        benchmark::DoNotOptimize(sent);
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(TerminalCounter)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
