#include "platform/terminal_modes.hpp"

#include "platform/console.hpp"
#include "platform/terminal_rendering.hpp"
#include "platform/windows/console_screen.hpp"

#include <atomic>
#include <cstdlib>
#include <windows.h>

// The console's modes as the program found them: the output's (its
// virtual-terminal mode and code page, console_screen.cpp) and the input's,
// which the keystroke mode changes. Put back at exit, by the console as it
// finishes, and by the control handler (Ctrl-C, Ctrl-Break, the window
// closed), which runs on a thread of its own: what it reads is written
// before `input_saved` is published, and the screen's end is taken under
// the screen's lock. A Windows console has no suspension, so nothing is
// lent or resumed.

namespace converter {

namespace {

struct SavedConsole {
    std::atomic<bool> active{false};
    HANDLE input = INVALID_HANDLE_VALUE;
    DWORD input_mode = 0;
    std::atomic<bool> input_saved{false};
    std::atomic<int> last_row{console_rows}; // the console's last row shown
};
SavedConsole saved_console;

void put_console_back() {
    const RestoreText restore = restore_text(saved_console.last_row.load());
    // Nothing when the console wrote the reset itself (terminal_put_back).
    end_console_screen(std::string_view(restore.text, restore.length));
    if (saved_console.input_saved.load()) {
        ::SetConsoleMode(saved_console.input, saved_console.input_mode);
    }
}

} // namespace

void save_terminal(bool have_terminal_input) {
    start_console_screen();
    if (have_terminal_input) {
        saved_console.input = ::GetStdHandle(STD_INPUT_HANDLE);
        if (::GetConsoleMode(saved_console.input, &saved_console.input_mode)) {
            saved_console.input_saved.store(true);
        }
    }
    saved_console.active.store(true);
    std::atexit(restore_terminal);
}

void restore_terminal() {
    // The screen's own end is once only: a handler that came before
    // `active` was set still ends it.
    if (saved_console.active.exchange(false)) {
        put_console_back();
    } else {
        end_console_screen({});
    }
}

void lend_terminal() {}

// The reset is in the console's next write, after which the screen ends.
void terminal_put_back() { close_console_screen(); }

void set_terminal_last_row(int row) { saved_console.last_row = row; }

bool enter_keystroke_mode() {
    if (!saved_console.input_saved.load()) {
        return false;
    }
    // Keystrokes one by one, unechoed, as key events (the console's
    // virtual-terminal input off: the keys are mapped to the terminal's
    // bytes by the console input). Ctrl-C stays the console's, as a
    // terminal's interrupt key stays a signal, and the window's size
    // changes come as events.
    const DWORD keys =
        (saved_console.input_mode &
         ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                             ENABLE_MOUSE_INPUT |
                             ENABLE_VIRTUAL_TERMINAL_INPUT)) |
        ENABLE_WINDOW_INPUT;
    return ::SetConsoleMode(saved_console.input, keys) != 0;
}

void leave_keystroke_mode() {
    if (saved_console.input_saved.load()) {
        ::SetConsoleMode(saved_console.input, saved_console.input_mode);
    }
}

void resume_keystroke_mode() {}

std::optional<TerminalSize> standard_output_terminal_size() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE),
                                      &info)) {
        return std::nullopt;
    }
    // The window, not the buffer behind it with its lines scrolled off.
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (rows <= 0 || columns <= 0) {
        return std::nullopt;
    }
    return TerminalSize{rows, columns};
}

} // namespace converter
