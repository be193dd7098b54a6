#include "platform/standard_console.hpp"

#include "platform/input_source.hpp"
#include "platform/process_signals.hpp"
#include "platform/standard_output_state.hpp"
#include "platform/transcript_rendering.hpp"

#include <cstdio>
#include <cstdlib>
#include <windows.h>

namespace converter {

namespace {

bool is_console(DWORD which) {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

} // namespace

std::unique_ptr<Console> make_standard_console() {
    install_interrupt_handlers();
    if (is_console(STD_OUTPUT_HANDLE)) {
        // The 80x25 screen needs the console's virtual-terminal mode and
        // its key events, which this build does not have yet: said plainly,
        // with the ways that do work.
        static constexpr char refusal[] =
            "the screen dialogue is not available on Windows yet: pipe the "
            "answers in and the screen out (program < answers.txt | more), or "
            "give the command line\n";
        std::fwrite(refusal, 1, sizeof refusal - 1, stderr);
        std::exit(1);
    }
    OutputSink to_stdout = [](std::string_view text) {
        write_standard_output(text);
    };
    return make_transcript_console(make_descriptor_input(0),
                                   std::move(to_stdout),
                                   is_console(STD_INPUT_HANDLE));
}

} // namespace converter
