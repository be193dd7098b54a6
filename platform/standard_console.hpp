#pragma once
// The two renderings of the console on standard input and output.
//
// Terminal (standard output is a terminal): ANSI escapes, bright white on blue,
// the 80x25 screen in the terminal's top left corner. On a terminal of fewer
// than 25 rows row 25 is its last row and the text area the rows above it;
// rows are cut at its width (see ScreenModel). The text area is the scroll
// region, so that the counter row stays put. Keystrokes are read raw without
// the terminal's echo; the console echoes them. A resize (SIGWINCH) is followed
// with a repaint; a terminal narrower than 80 columns is told once, on its last
// row, that the console needs 80, and one of fewer than 12 rows that it needs
// 12; a key prompt on the last row keeps the row. The terminal's modes, colours
// and scroll region are put back by finish(), at exit and on SIGINT, SIGTERM,
// SIGHUP, SIGQUIT.
//
// Transcript (standard output is not a terminal): plain text. A positioned
// write starts on a fresh line; clearing writes nothing; writes to row 25 are
// held back and only the last of them is written, on a line of its own, when
// the next text arrives or the run ends. Answers are echoed after their
// question, so the transcript reads like the screen did.

#include "platform/console.hpp"
#include "platform/input_source.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace converter {

// Where a rendering's bytes go: standard output, or a string in tests.
using OutputSink = std::function<void(std::string_view)>;

// `answers_typed`: standard input is a terminal, so a refused answer can be
// asked for again.
std::unique_ptr<Console>
make_transcript_console(std::unique_ptr<InputSource> input, OutputSink sink,
                        bool answers_typed = false);
// A terminal's size in character cells.
struct TerminalSize {
    int rows = console_rows;
    int columns = console_columns;
};
// Tells the terminal's size when it may have changed: asked once as the
// console is made and then at each repaint. Empty optional: no change.
using TerminalSizeWatch = std::function<std::optional<TerminalSize>()>;

// `input_is_terminal`: keystrokes and answers are typed; the terminal's echo is
// off and the console echoes and edits each answer where its question ends.
// Otherwise answers are read as lines and echoed by the console. Without a
// `watch` the terminal is taken to be 80x25.
std::unique_ptr<Console>
make_terminal_console(std::unique_ptr<InputSource> input, OutputSink sink,
                      bool input_is_terminal, TerminalSizeWatch watch = {});

// The console for this process: terminal or transcript by what standard output
// is, reading standard input. Installs the restore-on-exit handlers, the
// interrupt handlers (SIGINT, SIGTERM, SIGHUP, SIGQUIT: terminal restored, the
// interrupt line written, the program ended by the signal itself), for a
// terminal the resize handler (SIGWINCH), and ignores SIGPIPE.
std::unique_ptr<Console> make_standard_console();

// For a run without a console (the command line): the interrupt handlers of
// make_standard_console (SIGINT, SIGTERM, SIGHUP, SIGQUIT) and SIGPIPE
// ignored; the terminal is not touched.
void install_interrupt_handlers();

// Writes to standard output as the consoles do, so that a failed write is
// told by standard_output_problem().
void write_standard_output(std::string_view text);

// How standard output failed, when a write to it failed: "standard output
// closed" when its reader went away. Empty when every write went through.
std::optional<std::string> standard_output_problem();

// The line (without its line end) that an interrupt writes on standard error,
// e.g. "ventex: interrupted: L and A are incomplete (no END)".
void set_interrupt_message(std::string_view text);
// Tells the interrupt handlers that a line on standard error is begun but not
// ended (a progress line), so that the interrupt line starts a line of its own.
void set_standard_error_line_open(bool open);

} // namespace converter
