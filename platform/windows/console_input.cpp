/*
 * Reads key events from the Windows console and turns them into the UTF-8 bytes and escape
 * sequences a terminal would send, so that the shared buffered reader can treat both alike. A wait
 * or a refill pulls input records until a key yields bytes; these collect in arrived_, and
 * refill() moves them into the reader's buffer once it needs more. Window size events met on the
 * way ask for a repaint and call the wake callback, but do not end the wait.
 */
#include "platform/windows/console_input.hpp"

#include "platform/buffered_input.hpp"
#include "platform/fatal_error.hpp"
#include "platform/windows/wide_text.hpp"

#include <algorithm>
#include <windows.h>

namespace converter {

namespace {

// The bytes that a terminal sends for the keys that have no character (and
// for Escape, which comes without its character from some consoles).
const char *sequence_of_key(WORD key) {
    // Shift, Ctrl and Alt are not looked at, so Ctrl with an arrow gives the plain arrow's bytes.
    // A null result, as for Shift pressed alone, means the key adds no input.
    switch (key) {
    case VK_ESCAPE:
        return "\x1b";
    case VK_UP:
        return "\x1b[A";
    case VK_DOWN:
        return "\x1b[B";
    case VK_RIGHT:
        return "\x1b[C";
    case VK_LEFT:
        return "\x1b[D";
    case VK_HOME:
        return "\x1b[H";
    case VK_END:
        return "\x1b[F";
    case VK_INSERT:
        return "\x1b[2~";
    case VK_DELETE:
        return "\x1b[3~";
    case VK_PRIOR:
        return "\x1b[5~";
    case VK_NEXT:
        return "\x1b[6~";
    case VK_F1:
        return "\x1bOP";
    case VK_F2:
        return "\x1bOQ";
    case VK_F3:
        return "\x1bOR";
    case VK_F4:
        return "\x1bOS";
    case VK_F5:
        return "\x1b[15~";
    case VK_F6:
        return "\x1b[17~";
    case VK_F7:
        return "\x1b[18~";
    case VK_F8:
        return "\x1b[19~";
    case VK_F9:
        return "\x1b[20~";
    case VK_F10:
        return "\x1b[21~";
    case VK_F11:
        return "\x1b[23~";
    case VK_F12:
        return "\x1b[24~";
    default:
        return nullptr;
    }
}

// Each branch puts the high bits in a lead byte and six bits in each byte that follows: U+00E9
// becomes C3 A9, U+20AC becomes E2 82 AC.
void append_utf8(std::string &to, char32_t c) {
    if (c < 0x80) {
        to += static_cast<char>(c);
    } else if (c < 0x800) {
        to += static_cast<char>(0xc0 | (c >> 6));
        to += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        to += static_cast<char>(0xe0 | (c >> 12));
        to += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        to += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        to += static_cast<char>(0xf0 | (c >> 18));
        to += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        to += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        to += static_cast<char>(0x80 | (c & 0x3f));
    }
}

class ConsoleInput final : public BufferedInput {
  public:
    ConsoleInput() : handle_(::GetStdHandle(STD_INPUT_HANDLE)) {}

    void set_woken(std::function<void()> woken) override {
        woken_ = std::move(woken);
    }

  private:
    bool arrives_within(int wait_milliseconds) override {
        return take_records(wait_milliseconds);
    }

    bool refill() override {
        // Keystrokes that an earlier arrives_within() took are handed over first; waiting for new
        // ones here would hold back input already typed.
        if (arrived_.empty()) {
            take_records(-1);
        }
        // The swap leaves the old, used-up buffer in arrived_, which has to be cleared or its
        // bytes would be read a second time.
        buffer_.swap(arrived_);
        arrived_.clear();
        position_ = 0;
        return !buffer_.empty();
    }

    [[noreturn]] static void cannot_read() {
        throw FatalError("standard input: cannot read: " +
                         system_error_words(::GetLastError()));
    }

    // Takes the console's input records until a keystroke has come, waiting
    // at most the time for it (a negative time: as long as it takes).
    bool take_records(int wait_milliseconds) {
        // A fixed deadline, so that events which give no bytes, such as key releases, do not start
        // the waiting time afresh. A negative time counts as 0 here, but the deadline is then not
        // consulted.
        const ULONGLONG until =
            ::GetTickCount64() +
            static_cast<ULONGLONG>(std::max(wait_milliseconds, 0));
        while (arrived_.empty()) {
            DWORD count = 0;
            if (!::GetNumberOfConsoleInputEvents(handle_, &count)) {
                cannot_read();
            }
            if (count == 0) {
                DWORD wait = INFINITE;
                if (wait_milliseconds >= 0) {
                    const ULONGLONG now = ::GetTickCount64();
                    // With a wait of 0 this holds at once, so the call takes what is queued and
                    // returns without sleeping. The check also keeps the unsigned subtraction
                    // below from wrapping.
                    if (now >= until) {
                        return false;
                    }
                    wait = static_cast<DWORD>(until - now);
                }
                const DWORD waited = ::WaitForSingleObject(handle_, wait);
                if (waited == WAIT_TIMEOUT) {
                    return false;
                }
                if (waited == WAIT_FAILED) {
                    cannot_read();
                }
                // The handle is signalled, which tells only that there is input; the count is
                // asked again before reading.
                continue;
            }
            INPUT_RECORD records[64];
            DWORD got = 0;
            // At least one event is queued at this point, so the read does not sleep past the
            // deadline. With 100 queued, 64 are taken now, and the rest stay in the console if
            // these gave a keystroke.
            if (!::ReadConsoleInputW(handle_, records,
                                     std::min<DWORD>(count, 64), &got)) {
                cannot_read();
            }
            bool resized = false;
            for (DWORD i = 0; i < got; ++i) {
                if (records[i].EventType == KEY_EVENT) {
                    take_key(records[i].Event.KeyEvent);
                } else if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
                    resized = true;
                }
            }
            if (resized) {
                // Done after the whole batch, so several size events in it cause one repaint
                // request and one call.
                ask_for_repaint();
                if (woken_) {
                    woken_();
                }
            }
        }
        return true;
    }

    void take_key(const KEY_EVENT_RECORD &key) {
        const wchar_t unit = key.uChar.UnicodeChar;
        if (!key.bKeyDown) {
            // A character typed as Alt and the digits of its number comes
            // with the release of Alt; any other release is no keystroke.
            if (key.wVirtualKeyCode == VK_MENU && unit != 0) {
                take_unit(unit, 1);
            }
            return;
        }
        const int repeat = std::max<int>(key.wRepeatCount, 1);
        // Keys without a character are told by their key code; Escape that does bring its
        // character goes through take_unit() instead.
        if (unit == 0) {
            if (const char *sequence = sequence_of_key(key.wVirtualKeyCode)) {
                for (int i = 0; i < repeat; ++i) {
                    arrived_ += sequence;
                }
            }
            return;
        }
        take_unit(unit, repeat);
    }

    void take_unit(wchar_t unit, int repeat) {
        char32_t c = unit;
        // Characters beyond U+FFFF come as two UTF-16 units in separate key events. The releases
        // between them return early in take_key(), so the stored half survives until its partner
        // comes.
        if (unit >= 0xd800 && unit <= 0xdbff) {
            high_half_ = unit; // the rest of the character is the next key
            return;
        }
        if (unit >= 0xdc00 && unit <= 0xdfff) {
            if (high_half_ == 0) {
                return; // half a character is none
            }
            // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which goes out as
            // four bytes.
            c = 0x10000 + ((static_cast<char32_t>(high_half_) - 0xd800) << 10) +
                (static_cast<char32_t>(unit) - 0xdc00);
        }
        // Also drops a first half that an ordinary character followed, so that it cannot join a
        // later second half.
        high_half_ = 0;
        if (c == U'\r') {
            c = U'\n'; // as a terminal gives Enter
        } else if (c == 0x1a) {
            c = 0x04; // Ctrl-Z, the end of input on Windows, as Ctrl-D
        }
        for (int i = 0; i < repeat; ++i) {
            append_utf8(arrived_, c);
        }
    }

    HANDLE handle_;
    std::function<void()> woken_;
    std::string arrived_; // keystrokes taken while waiting, not yet read
    wchar_t high_half_ = 0;
};

} // namespace

std::unique_ptr<InputSource> make_console_input() {
    return std::make_unique<ConsoleInput>();
}

} // namespace converter
