/*
 * Chooses the console by where standard output goes: a terminal gets the painted console, a pipe
 * or file a plain transcript. Both read standard input through a descriptor input and write
 * through the same sink.
 */
#include "platform/standard_console.hpp"

#include "platform/input_source.hpp"
#include "platform/process_signals.hpp"
#include "platform/standard_output_state.hpp"
#include "platform/terminal_modes.hpp"
#include "platform/terminal_rendering.hpp"
#include "platform/transcript_rendering.hpp"

#include <unistd.h>

namespace converter {

namespace {

// Asked at each repaint: the terminal's size after a resize or a suspension.
std::optional<TerminalSize> standard_output_size() {
    // No value means that nothing changed since the last call. The first call always asks, since
    // the request flag starts out set.
    if (!take_repaint_request()) {
        return std::nullopt;
    }
    return standard_output_terminal_size();
}

} // namespace

std::unique_ptr<Console> make_standard_console() {
    install_interrupt_handlers();
    OutputSink to_stdout = [](std::string_view text) {
        write_standard_output(text);
    };
    if (::isatty(STDOUT_FILENO)) {
        const bool typed = ::isatty(STDIN_FILENO) != 0;
        // The modes are saved before the handlers are installed, because those handlers put back
        // and set again what is saved here.
        save_terminal(typed);
        const int resized = install_terminal_handlers();
        // The wake descriptor is passed only when keystrokes are read from a terminal; otherwise
        // -1 leaves the waiting to read(2).
        return make_terminal_console(
            make_descriptor_input(STDIN_FILENO, typed ? resized : -1),
            std::move(to_stdout), typed, standard_output_size);
    }
    return make_transcript_console(make_descriptor_input(STDIN_FILENO),
                                   std::move(to_stdout),
                                   ::isatty(STDIN_FILENO) != 0);
}

} // namespace converter
