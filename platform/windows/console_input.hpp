#pragma once
// The console's input records as the keystrokes of a terminal, inside
// platform/windows/ only: the screen dialogue reads the same bytes from them
// as from a terminal in keystroke mode on other systems.

#include "platform/input_source.hpp"

#include <memory>

namespace converter {

// Reads standard input's console through its input records: each key
// pressed gives its character as UTF-8 (as often as its repeat count, a
// character beyond U+FFFF from its two halves), Enter a line feed, Ctrl-Z
// the end-of-input key (Ctrl-D), and the arrow, editing and function keys
// the escape sequences of a terminal; releases and keys without a character
// (Shift, Ctrl) give nothing. A window-size event asks for a repaint, as a
// resize signal does elsewhere, and wakes the read (set_woken).
std::unique_ptr<InputSource> make_console_input();

// A repaint is asked for (take_repaint_request() in process_signals.hpp).
void ask_for_repaint();

} // namespace converter
