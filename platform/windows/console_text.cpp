/*
 * Writes UTF-8 text to standard handles, as UTF-16 where the handle is a console and as plain
 * bytes where it is not. use_console_text() swaps the buffers of the streams that reach a console
 * for a ConsoleTextBuffer, which gathers bytes in pending_ until 4096 are there or the stream is
 * flushed; hand_on() then converts them and write_console() puts them out. write_standard_text()
 * works without a stream and converts its whole text at once, so a character must not be split
 * between two calls.
 */
#include "platform/windows/console_text.hpp"

#include "platform/windows/wide_text.hpp"

#include <algorithm>
#include <iostream>
#include <utility>
#include <windows.h>

namespace converter {

namespace {

// The length of the UTF-8 character that `lead` starts: 1 for a byte that
// starts none (which the conversion shows as U+FFFD).
std::size_t character_length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    if (lead >= 0xE0) {
        return lead <= 0xEF ? 3 : 1;
    }
    if (lead >= 0xC2) {
        return 2;
    }
    return 1;
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console handle, so a file or a pipe fails here and keeps
    // its bytes.
    return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
           ::GetConsoleMode(handle, &mode);
}

void write_console(HANDLE handle, std::wstring_view text) {
    while (!text.empty()) {
        DWORD wrote = 0;
        const DWORD part = static_cast<DWORD>(
            std::min<std::size_t>(text.size(), std::size_t{1} << 14));
        // A call that fails or takes nothing gives up the rest, since repeating it might never
        // end.
        if (!::WriteConsoleW(handle, text.data(), part, &wrote, nullptr) ||
            wrote == 0) {
            return;
        }
        text.remove_prefix(wrote);
    }
}

} // namespace

ConsoleTextBuffer::~ConsoleTextBuffer() { hand_on(true); }

// No put area is ever set, so each single character put into the stream arrives here.
ConsoleTextBuffer::int_type ConsoleTextBuffer::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        pending_ += traits_type::to_char_type(c);
        if (pending_.size() >= 4096) {
            hand_on(false);
        }
    }
    return traits_type::not_eof(c);
}

std::streamsize ConsoleTextBuffer::xsputn(const char *text,
                                          std::streamsize count) {
    pending_.append(text, static_cast<std::size_t>(count));
    if (pending_.size() >= 4096) {
        hand_on(false);
    }
    return count;
}

int ConsoleTextBuffer::sync() {
    // A flush still holds back a cut character: its remaining bytes may come with the next write.
    hand_on(false);
    return 0;
}

void ConsoleTextBuffer::hand_on(bool all) {
    std::size_t whole = pending_.size();
    if (!all) {
        // A character cut at the end waits: look back at most three bytes
        // for the lead byte of the last character.
        for (std::size_t back = 1; back <= 3 && back <= pending_.size();
             ++back) {
            const auto byte =
                static_cast<unsigned char>(pending_[pending_.size() - back]);
            // Bytes of the form 10xxxxxx continue a character, so the search passes over them.
            // With "a" E2 82 pending, back = 2 finds E2, which needs 3 bytes; whole becomes 1, "a"
            // goes out and E2 82 waits.
            if ((byte & 0xC0) != 0x80) {
                if (character_length(byte) > back) {
                    whole = pending_.size() - back;
                }
                break;
            }
        }
    }
    if (whole == 0) {
        return;
    }
    sink_(wide(std::string_view(pending_).substr(0, whole)));
    pending_.erase(0, whole);
}

void write_standard_text(unsigned long handle_number, std::string_view text) {
    const HANDLE handle = ::GetStdHandle(handle_number);
    if (is_console(handle)) {
        write_console(handle, wide(text));
        return;
    }
    while (!text.empty()) {
        DWORD wrote = 0;
        if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()),
                         &wrote, nullptr) ||
            wrote == 0) {
            return;
        }
        text.remove_prefix(wrote);
    }
}

void use_console_text() {
    for (const auto &[handle_number, stream] :
         {std::pair{STD_OUTPUT_HANDLE, &std::cout},
          std::pair{STD_ERROR_HANDLE, &std::cerr}}) {
        const HANDLE handle = ::GetStdHandle(handle_number);
        if (!is_console(handle)) {
            continue;
        }
        // Never freed: the streams are flushed at the program's very end,
        // after every object of this file would have gone.
        auto *buffer = new ConsoleTextBuffer(
            [handle](std::wstring_view text) { write_console(handle, text); });
        // What the old buffer still holds must go out before the new one takes over, or it would
        // appear late.
        stream->flush();
        stream->rdbuf(buffer);
    }
}

} // namespace converter
