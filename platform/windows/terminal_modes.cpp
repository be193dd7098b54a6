#include "platform/terminal_modes.hpp"

#include "platform/console.hpp"
#include "platform/terminal_rendering.hpp"

#include <windows.h>

// The console's modes are not set by this build yet (the screen dialogue
// refuses to start, standard_console.cpp): nothing is saved, so nothing is
// put back, and the keystroke mode is never entered.

namespace converter {

void save_terminal(bool have_terminal_input) {
    static_cast<void>(have_terminal_input);
}

void restore_terminal() {}

void lend_terminal() {}

void terminal_put_back() {}

void set_terminal_last_row(int row) { static_cast<void>(row); }

bool enter_keystroke_mode() { return false; }

void leave_keystroke_mode() {}

void resume_keystroke_mode() {}

std::optional<TerminalSize> standard_output_terminal_size() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE),
                                      &info)) {
        return std::nullopt;
    }
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (rows <= 0 || columns <= 0) {
        return std::nullopt;
    }
    return TerminalSize{rows, columns};
}

} // namespace converter
