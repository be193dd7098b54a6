#pragma once
// The signals that the process takes. A termination signal (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT) removes the run's temporaries, puts the terminal back,
// writes the interrupt line on standard error and ends the program by the
// signal itself; SIGPIPE is ignored, so that a reader that went away makes a
// write fail instead of ending the conversion. While the console runs on a
// terminal, a resize (SIGWINCH) and a return from a suspension (SIGCONT) ask
// for a repaint, and a suspension (SIGTSTP) hands the terminal back to the
// shell meanwhile.

#include "platform/termination_signals.hpp"

#include <string_view>

namespace converter {

// The termination handlers and SIGPIPE ignored; the terminal is not touched
// unless a console saved it (terminal_modes.hpp).
void install_interrupt_handlers();

// The line (without its line end) that an interrupt writes on standard error,
// e.g. "ventex: interrupted: L and A are incomplete (no END)".
void set_interrupt_message(std::string_view text);
// Tells the interrupt handlers that a line on standard error is begun but not
// ended (a progress line), so that the interrupt line starts a line of its own.
void set_standard_error_line_open(bool open);

// While it lives, the threads that the calling thread starts take no
// termination signal (they begin with the calling thread's signals blocked,
// which it takes again at the end): the handler then runs on the thread
// that writes the run's messages and its progress line, so no mark of that
// line can follow the interrupt line.
class ThreadsWithoutTerminationSignals {
  private:
    TerminationSignalsBlocked blocked_;
};

// The handlers of a console on a terminal: resize, continue, suspend (left
// ignored when it is ignored on entry, in a shell without job control).
// Returns the descriptor that a repaint request makes readable, so that a
// read waiting for a keystroke wakes; -1 without one.
int install_terminal_handlers();
// True once for each repaint request since the last call (a resize, a return
// from a suspension), and at the first call.
bool take_repaint_request();

} // namespace converter
