#pragma once
// The console rendered on a terminal: ANSI escapes, bright white on blue, the
// 80x25 screen in the terminal's top left corner. On a terminal of fewer than
// 25 rows row 25 is its last row and the text area the rows above it; rows
// are cut at its width (see ScreenModel). The text area is the scroll region,
// so that the counter row stays put. Keystrokes are read raw without the
// terminal's echo; the console echoes them. A change of size is followed
// with a repaint; a terminal narrower than 80 columns is told once, on its
// last row, that the console needs 80, and one of fewer than 12 rows that it
// needs 12; a key prompt on the last row keeps the row. The terminal's
// modes, colours and scroll region are put back by finish(), and by
// terminal_modes.hpp at exit and on a termination signal.

#include "platform/console.hpp"
#include "platform/input_source.hpp"
#include "platform/output_sink.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace converter {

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

// The bytes that put the terminal back: default colours, the whole screen as
// scroll region, the cursor below `row`, the console's last row on the
// terminal. Made without allocating, so that a signal handler can use it.
struct RestoreText {
    char text[32];
    std::size_t length;
};
RestoreText restore_text(int row);

} // namespace converter
