#include "platform/windows/console_screen.hpp"

#include "platform/standard_output_state.hpp"
#include "platform/windows/wide_text.hpp"

#include <algorithm>
#include <string>
#include <windows.h>

namespace converter {

namespace {

struct ConsoleScreen {
    // Taken by every write of the screen and by its end, which may come on
    // the control handler's thread.
    SRWLOCK lock = SRWLOCK_INIT;
    bool started = false;
    bool ended = false;
    // The console's next write holds its own reset: the screen ends with it.
    bool closing = false;
    HANDLE out = INVALID_HANDLE_VALUE;
    DWORD saved_mode = 0;
    UINT saved_code_page = 0;
    // The escapes are carried out here, not by the console.
    bool carried_out_here = false;
    WORD found_attributes = 0; // the console's colours as found
    WORD attributes = 0;       // as the escapes last set them
    int row = 1;               // the cursor, counted from 1 in the window
    int column = 1;
};
ConsoleScreen screen;

class ScreenLocked {
  public:
    ScreenLocked() { ::AcquireSRWLockExclusive(&screen.lock); }
    ~ScreenLocked() { ::ReleaseSRWLockExclusive(&screen.lock); }
    ScreenLocked(const ScreenLocked &) = delete;
    ScreenLocked &operator=(const ScreenLocked &) = delete;
};

// Whether the console carries the escapes out: a cursor position sent as an
// escape must move the cursor there. A console that shows the escape as
// characters has them erased again. The place asked for is one the cursor
// is not at already.
bool console_moves_by_escapes(HANDLE out) {
    CONSOLE_SCREEN_BUFFER_INFO before{};
    if (!::GetConsoleScreenBufferInfo(out, &before)) {
        return false;
    }
    const COORD found = before.dwCursorPosition;
    const SHORT top = before.srWindow.Top;
    const bool at_second = found.Y == top && found.X == 1;
    const char *probe = at_second ? "\x1b[1;3H" : "\x1b[1;2H";
    const SHORT asked = at_second ? 2 : 1;
    DWORD wrote = 0;
    ::WriteFile(out, probe, 6, &wrote, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO after{};
    const bool moved =
        ::GetConsoleScreenBufferInfo(out, &after) &&
        after.dwCursorPosition.Y == top &&
        (after.dwCursorPosition.X == asked ||
         after.dwCursorPosition.X == before.srWindow.Left + asked);
    if (!moved) {
        DWORD filled = 0;
        ::FillConsoleOutputCharacterW(out, L' ', wrote, found, &filled);
        ::FillConsoleOutputAttribute(out, before.wAttributes, wrote, found,
                                     &filled);
    }
    ::SetConsoleCursorPosition(out, found);
    return moved;
}

// The console's colour bits for an ANSI colour number 0 to 7 (red, green and
// blue in the other order).
WORD console_colour(int ansi) {
    return static_cast<WORD>(((ansi & 1) != 0 ? FOREGROUND_RED : 0) |
                             ((ansi & 2) != 0 ? FOREGROUND_GREEN : 0) |
                             ((ansi & 4) != 0 ? FOREGROUND_BLUE : 0));
}

void set_graphic_rendition(const int *parameters, int count) {
    constexpr WORD foreground = 0x0f;
    constexpr WORD background = 0xf0;
    if (count == 0) {
        screen.attributes = screen.found_attributes;
        return;
    }
    for (int i = 0; i < count; ++i) {
        const int p = parameters[i];
        WORD &a = screen.attributes;
        if (p == 0) {
            a = screen.found_attributes;
        } else if (p >= 30 && p <= 37) {
            a = static_cast<WORD>((a & ~foreground) | console_colour(p - 30));
        } else if (p >= 90 && p <= 97) {
            a = static_cast<WORD>((a & ~foreground) | console_colour(p - 90) |
                                  FOREGROUND_INTENSITY);
        } else if (p >= 40 && p <= 47) {
            a = static_cast<WORD>((a & ~background) |
                                  (console_colour(p - 40) << 4));
        } else if (p >= 100 && p <= 107) {
            a = static_cast<WORD>(
                (a & ~background) |
                ((console_colour(p - 100) | FOREGROUND_INTENSITY) << 4));
        } else if (p == 39) {
            a = static_cast<WORD>((a & ~foreground) |
                                  (screen.found_attributes & foreground));
        } else if (p == 49) {
            a = static_cast<WORD>((a & ~background) |
                                  (screen.found_attributes & background));
        }
    }
}

// Blanks `count` cells from the window's row and column in the colours set.
void blank(const SMALL_RECT &window, int row, int column, int count) {
    if (count <= 0) {
        return;
    }
    const COORD at{static_cast<SHORT>(window.Left + column - 1),
                   static_cast<SHORT>(window.Top + row - 1)};
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(screen.out, L' ', static_cast<DWORD>(count),
                                  at, &done);
    ::FillConsoleOutputAttribute(screen.out, screen.attributes,
                                 static_cast<DWORD>(count), at, &done);
}

// The escapes that the terminal rendering writes, carried out through the
// console's calls: the cursor's place (CSI row;column H), colours (CSI m),
// the whole window erased (CSI 2 J), the rest of a row erased (CSI K). The
// scroll region (CSI r) has no counterpart and needs none: the rendering
// places every row itself, and text written here never scrolls, since it
// goes into the cells without moving the cursor. Only the line end after
// the reset goes through the console's own line handling, so that the
// cursor ends below the screen as on a terminal.
void carry_out(std::string_view bytes) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(screen.out, &info)) {
        return;
    }
    SMALL_RECT window = info.srWindow;
    int rows = window.Bottom - window.Top + 1;
    const int columns = window.Right - window.Left + 1;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            int parameters[8] = {};
            int count = 0; // the semicolons, then the parameters
            bool any = false;
            std::size_t j = i + 2;
            for (; j < bytes.size(); ++j) {
                const char p = bytes[j];
                if (p >= '0' && p <= '9') {
                    if (count < 8) {
                        parameters[count] = parameters[count] * 10 + (p - '0');
                    }
                } else if (p == ';') {
                    count = std::min(count + 1, 8);
                } else {
                    break;
                }
                any = true;
            }
            if (any) {
                count = std::min(count + 1, 8);
            }
            const char final = j < bytes.size() ? bytes[j] : '\0';
            i = j + 1;
            if (final == 'H' || final == 'f') {
                screen.row = std::clamp(
                    count > 0 && parameters[0] > 0 ? parameters[0] : 1, 1,
                    rows);
                screen.column = std::clamp(
                    count > 1 && parameters[1] > 0 ? parameters[1] : 1, 1,
                    columns);
            } else if (final == 'm') {
                set_graphic_rendition(parameters, count);
            } else if (final == 'J' && count > 0 && parameters[0] == 2) {
                for (int r = 1; r <= rows; ++r) {
                    blank(window, r, 1, columns);
                }
            } else if (final == 'K' && (count == 0 || parameters[0] == 0)) {
                blank(window, screen.row, screen.column,
                      columns - screen.column + 1);
            }
            continue;
        }
        if (c == '\r' || c == '\n') {
            ::SetConsoleCursorPosition(
                screen.out,
                COORD{static_cast<SHORT>(window.Left + screen.column - 1),
                      static_cast<SHORT>(window.Top + screen.row - 1)});
            const wchar_t line_end = c == '\r' ? L'\r' : L'\n';
            DWORD wrote = 0;
            ::WriteConsoleW(screen.out, &line_end, 1, &wrote, nullptr);
            if (::GetConsoleScreenBufferInfo(screen.out, &info)) {
                // The window may have followed the cursor.
                window = info.srWindow;
                rows = window.Bottom - window.Top + 1;
                screen.row = info.dwCursorPosition.Y - window.Top + 1;
                screen.column = info.dwCursorPosition.X - window.Left + 1;
            }
            ++i;
            continue;
        }
        const auto is_text = [](char b) {
            return static_cast<unsigned char>(b) >= 0x20 && b != '\x7f';
        };
        if (!is_text(c)) {
            ++i; // no other control character reaches the screen
            continue;
        }
        std::size_t end = i;
        while (end < bytes.size() && is_text(bytes[end])) {
            ++end;
        }
        std::wstring text = wide(bytes.substr(i, end - i));
        i = end;
        // A cell holds one UTF-16 unit: a character beyond U+FFFF is shown
        // as U+FFFD in one cell, so that the columns stay the screen's.
        text.erase(std::remove_if(text.begin(), text.end(),
                                  [](wchar_t unit) {
                                      return unit >= 0xdc00 && unit <= 0xdfff;
                                  }),
                   text.end());
        for (wchar_t &unit : text) {
            if (unit >= 0xd800 && unit <= 0xdbff) {
                unit = 0xfffd;
            }
        }
        // Cut at the window's width, as a terminal's row is.
        const int room = columns - screen.column + 1;
        const int shown = std::min(static_cast<int>(text.size()), room);
        if (shown > 0) {
            const COORD at{static_cast<SHORT>(window.Left + screen.column - 1),
                           static_cast<SHORT>(window.Top + screen.row - 1)};
            DWORD done = 0;
            ::WriteConsoleOutputCharacterW(
                screen.out, text.data(), static_cast<DWORD>(shown), at, &done);
            ::FillConsoleOutputAttribute(screen.out, screen.attributes,
                                         static_cast<DWORD>(shown), at, &done);
        }
        screen.column += static_cast<int>(text.size());
    }
    ::SetConsoleCursorPosition(
        screen.out,
        COORD{static_cast<SHORT>(window.Left +
                                 std::min(screen.column, columns) - 1),
              static_cast<SHORT>(window.Top + screen.row - 1)});
}

void write_screen(std::string_view bytes) {
    if (screen.carried_out_here) {
        carry_out(bytes);
    } else {
        write_standard_output(bytes);
    }
}

// The console's mode and code page as found; nothing more of the screen.
void finish_screen() {
    screen.ended = true;
    ::SetConsoleMode(screen.out, screen.saved_mode);
    ::SetConsoleOutputCP(screen.saved_code_page);
}

} // namespace

void start_console_screen() {
    const ScreenLocked locked;
    if (screen.started || screen.ended) {
        return; // a handler ended the program before the screen started
    }
    screen.out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (!::GetConsoleMode(screen.out, &screen.saved_mode)) {
        return; // no console: the bytes go out as they are
    }
    screen.started = true;
    screen.saved_code_page = ::GetConsoleOutputCP();
    // The screen's text is UTF-8.
    ::SetConsoleOutputCP(CP_UTF8);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(screen.out, &info)) {
        screen.found_attributes = screen.attributes = info.wAttributes;
    }
    // A full row leaves the cursor on its last column instead of wrapping
    // at once (and scrolling, on the last row), as on a terminal.
    const DWORD mode = screen.saved_mode | ENABLE_PROCESSED_OUTPUT |
                       ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    const bool terminal_mode =
        ::SetConsoleMode(screen.out, mode | DISABLE_NEWLINE_AUTO_RETURN) ||
        ::SetConsoleMode(screen.out, mode);
    screen.carried_out_here =
        !terminal_mode || !console_moves_by_escapes(screen.out);
    if (screen.carried_out_here) {
        ::SetConsoleMode(screen.out, screen.saved_mode);
    }
}

void write_console_screen(std::string_view bytes) {
    const ScreenLocked locked;
    if (screen.ended) {
        return;
    }
    if (!screen.started) {
        write_standard_output(bytes);
    } else {
        write_screen(bytes);
        if (screen.closing) {
            finish_screen();
        }
    }
}

void close_console_screen() {
    const ScreenLocked locked;
    screen.closing = true;
}

void end_console_screen(std::string_view bytes) {
    const ScreenLocked locked;
    if (screen.ended) {
        return;
    }
    if (!screen.started) {
        screen.ended = true; // and it never starts
        return;
    }
    write_screen(bytes);
    finish_screen();
}

} // namespace converter
