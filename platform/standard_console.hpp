#pragma once
// The console of this process, on standard input and output.

#include "platform/console.hpp"

#include <memory>

namespace converter {

// The terminal rendering when standard output is a terminal, the transcript
// otherwise, reading standard input. Installs the interrupt handlers
// (process_signals.hpp), and for a terminal saves its modes for the
// restore-on-exit (terminal_modes.hpp) and installs the resize handler
// (SIGWINCH).
std::unique_ptr<Console> make_standard_console();

} // namespace converter
