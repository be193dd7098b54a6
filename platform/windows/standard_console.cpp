#include "platform/standard_console.hpp"

#include "platform/input_source.hpp"
#include "platform/process_signals.hpp"
#include "platform/standard_output_state.hpp"
#include "platform/terminal_modes.hpp"
#include "platform/terminal_rendering.hpp"
#include "platform/transcript_rendering.hpp"
#include "platform/windows/console_input.hpp"
#include "platform/windows/console_screen.hpp"

#include <windows.h>

namespace converter {

namespace {

bool is_console(DWORD which) {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

// Asked at each repaint: the window's size after a window-size event, or
// when it differs from the size last told. A console whose buffer is taller
// than its window sends no event when only the window's height changes,
// nor does one whose input is not read (answers from a file), so the size
// is looked at each time as well.
std::optional<TerminalSize> standard_output_size() {
    static std::optional<TerminalSize> told;
    const bool asked = take_repaint_request();
    const std::optional<TerminalSize> size = standard_output_terminal_size();
    if (!size || (!asked && told && told->rows == size->rows &&
                  told->columns == size->columns)) {
        return std::nullopt;
    }
    told = size;
    return size;
}

} // namespace

std::unique_ptr<Console> make_standard_console() {
    install_interrupt_handlers();
    if (is_console(STD_OUTPUT_HANDLE)) {
        const bool typed = is_console(STD_INPUT_HANDLE);
        save_terminal(typed);
        install_terminal_handlers();
        return make_terminal_console(
            typed ? make_console_input() : make_descriptor_input(0),
            [](std::string_view bytes) { write_console_screen(bytes); }, typed,
            standard_output_size);
    }
    OutputSink to_stdout = [](std::string_view text) {
        write_standard_output(text);
    };
    return make_transcript_console(make_descriptor_input(0),
                                   std::move(to_stdout),
                                   is_console(STD_INPUT_HANDLE));
}

} // namespace converter
