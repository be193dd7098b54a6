#pragma once
// The terminal as the program found it, and the keystroke mode the console
// sets on it: saved when the console starts on a terminal, put back by the
// console as it finishes, at exit, on a termination signal and for the time
// of a suspension. What a signal handler calls here allocates nothing.

#include <optional>

namespace converter {

struct TerminalSize;

// Saves the terminal's modes (when `have_terminal_input`: standard input is
// the terminal) and has the terminal put back at exit.
void save_terminal(bool have_terminal_input);
// Puts the terminal back once, if it is still saved and not yet put back:
// its modes, colours and scroll region, the cursor below the console.
void restore_terminal();
// The same for a suspension: the terminal stays saved, so that
// resume_keystroke_mode() can set the console's mode again.
void lend_terminal();
// The console has put the terminal back itself: nothing is left to restore.
void terminal_put_back();
// The console's last row on the terminal, below which the cursor is left.
void set_terminal_last_row(int row);

// Reads keystrokes raw without the terminal's echo. False when the modes were
// not saved or cannot be set: the terminal then reads and echoes lines.
bool enter_keystroke_mode();
// The modes as found again.
void leave_keystroke_mode();
// After a suspension: the keystroke mode again, if the console had set it.
void resume_keystroke_mode();

// The size of the terminal on standard output. Empty when it tells none.
std::optional<TerminalSize> standard_output_terminal_size();

} // namespace converter
