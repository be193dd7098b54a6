/*
 * Saves the terminal's modes, switches to keystroke input and puts everything back at exit, on a
 * termination signal or around a suspension. The state is one global object because signal
 * handlers must reach it. save_terminal comes first: until then restoring does nothing and the
 * keystroke mode is refused.
 */
#include "platform/terminal_modes.hpp"

#include "platform/console.hpp"
#include "platform/terminal_rendering.hpp"

#include <atomic>
#include <cstdlib>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace converter {

namespace {

struct SavedTerminal {
    std::atomic<bool> active{false};
    // Stays false when the input is no terminal; then only the restoring text is written and no
    // modes are set.
    bool have_modes = false;
    termios modes{};
    // The console's keystroke mode, while it is set.
    std::atomic<bool> keys_set{false};
    termios keys{};
    std::atomic<int> last_row{console_rows}; // the console's last row shown
};
SavedTerminal saved_terminal;

void put_terminal_back() {
    if (saved_terminal.have_modes) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal.modes);
    }
    const RestoreText restore = restore_text(saved_terminal.last_row.load());
    [[maybe_unused]] const ssize_t ignored =
        ::write(STDOUT_FILENO, restore.text, restore.length);
}

} // namespace

void save_terminal(bool have_terminal_input) {
    if (have_terminal_input &&
        ::tcgetattr(STDIN_FILENO, &saved_terminal.modes) == 0) {
        saved_terminal.have_modes = true;
    }
    // Set after the modes are stored, so a handler that sees it active finds them complete.
    saved_terminal.active = true;
    std::atexit(restore_terminal);
}

void restore_terminal() {
    // The exchange lets just one caller through, so the exit handler and a signal handler do not
    // both restore.
    if (saved_terminal.active.exchange(false)) {
        put_terminal_back();
    }
}

// Unlike restore_terminal, leaves the state active, so that resume_keystroke_mode works after the
// suspension and the final restoring still takes place.
void lend_terminal() {
    if (saved_terminal.active) {
        put_terminal_back();
    }
}

void terminal_put_back() { saved_terminal.active = false; }

void set_terminal_last_row(int row) { saved_terminal.last_row = row; }

bool enter_keystroke_mode() {
    if (!saved_terminal.have_modes) {
        return false;
    }
    // The console echoes what is typed, where its question ends; typed-ahead
    // keystrokes wait unseen until then.
    termios keys = saved_terminal.modes;
    keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // With VMIN 1 and VTIME 0 a read returns as soon as one byte is there and waits without limit
    // for it.
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    // Stored before keys_set is raised, since resume_keystroke_mode may run in a signal handler
    // and uses this copy.
    saved_terminal.keys = keys;
    const bool set = ::tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
    saved_terminal.keys_set = set;
    return set;
}

void leave_keystroke_mode() {
    // Cleared before the modes change, so that a continue signal in between does not bring the
    // keystroke mode back.
    saved_terminal.keys_set = false;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal.modes);
}

void resume_keystroke_mode() {
    if (saved_terminal.active && saved_terminal.keys_set) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal.keys);
    }
}

std::optional<TerminalSize> standard_output_terminal_size() {
    winsize size{};
    // Some terminals answer the call with zero rows or columns; that counts as an unknown size.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 ||
        size.ws_col == 0) {
        return std::nullopt;
    }
    return TerminalSize{size.ws_row, size.ws_col};
}

} // namespace converter
