#pragma once
// The console's output while it shows the 80x25 screen, inside
// platform/windows/ only. The terminal rendering writes ANSI escapes; a
// console in virtual-terminal mode carries them out itself. A console that
// takes no such mode (before Windows 10), or takes it and shows the escapes
// as characters (Wine's), has the few escapes the rendering writes carried
// out here through the console's own calls instead. Every write of the
// screen is one at a time, so that the console's control handler, on a
// thread of its own, writes the reset last and nothing follows it.

#include <string_view>

namespace converter {

// Sets standard output's console up for the screen: saves its mode and
// output code page, asks for the virtual-terminal mode and UTF-8, and finds
// out whether the escapes are carried out.
void start_console_screen();
// The screen's bytes (escapes and UTF-8 text), while the screen is started.
void write_console_screen(std::string_view bytes);
// The console's next write holds its own reset (the console is finishing):
// the screen ends after it, as end_console_screen() ends it.
void close_console_screen();
// Writes `bytes` (the reset) and ends the screen: the console's mode and code
// page as saved, and nothing written by write_console_screen() from then on,
// from any thread. Once only: after the screen's end it writes nothing, and
// a screen that was closing ends with `bytes` written, the console's own
// reset not having come.
void end_console_screen(std::string_view bytes);

} // namespace converter
