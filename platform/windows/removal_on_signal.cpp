#include "platform/removal_on_signal.hpp"
#include "platform/temporary_slots.hpp"
#include "platform/termination_signals.hpp"

#include <atomic>
#include <cstring>
#include <iterator>
#include <windows.h>

// On Windows Ctrl-C, Ctrl-Break and the closing of the console window come
// to a handler (SetConsoleCtrlHandler) that the system runs on a thread of
// its own: it may wait, so a hold or a file being created is waited for
// instead of being raised again afterwards, and the program ends with the
// status of a console program ended by Ctrl-C.

namespace converter {

namespace {

enum HoldState : int { open_to_handlers, holding, handler_removing };
std::atomic<int> hold_state{open_to_handlers};
// Threads between the creation of a temporary and its note here.
std::atomic<int> creating{0};

void (*termination_handler)(int) = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (termination_handler != nullptr) {
            termination_handler(static_cast<int>(event)); // does not return
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void remove_then_end(int event) {
    while (!remove_temporaries_on_signal(event)) {
        ::Sleep(1);
    }
    ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

void remove_file(const char *path) {
    // Converted here, on the handler's own thread, where allocating is
    // allowed.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    if (length <= 0) {
        return;
    }
    std::wstring name(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, path, -1, name.data(), length);
    ::DeleteFileW(name.c_str());
}

} // namespace

bool remove_temporaries_on_signal(int signal_number) {
    static_cast<void>(signal_number);
    if (creating.load() > 0) {
        return false; // a temporary is about to be noted: wait for it
    }
    int expected = open_to_handlers;
    if (!hold_state.compare_exchange_strong(expected, handler_removing)) {
        if (expected == holding) {
            return false; // the caller waits and asks again
        }
        // Another event's handler is removing the files and ends the
        // program: this one must not end it before the files are gone.
        ::Sleep(INFINITE);
    }
    for (temporary_slots::TemporarySlot &slot : temporary_slots::table) {
        int kept_state = temporary_slots::kept;
        if (slot.state.compare_exchange_strong(kept_state,
                                               temporary_slots::removing)) {
            remove_file(slot.path);
        }
    }
    return true;
}

TerminationSignalsBlocked::TerminationSignalsBlocked() {
    static_cast<void>(previous_);
    ++creating;
}

TerminationSignalsBlocked::~TerminationSignalsBlocked() { --creating; }

ReplacementHold::ReplacementHold() {
    int expected = open_to_handlers;
    while (!hold_state.compare_exchange_strong(expected, holding)) {
        // A handler is removing the temporaries and ends the program.
        ::Sleep(INFINITE);
    }
}

ReplacementHold::~ReplacementHold() {
    // A handler waiting for the hold goes on by itself.
    hold_state.store(open_to_handlers);
}

void install_termination_handlers(void (*handler)(int)) {
    termination_handler = handler;
    // A process started with Ctrl-C ignored (from the background, or in a
    // group of its own) inherits the flag, and the system then calls no
    // handler for Ctrl-C: it stays ignored, as SIG_IGN does elsewhere, since
    // nothing here clears the flag (SetConsoleCtrlHandler(nullptr, FALSE)).
    // Ctrl-Break and the window's closing still come.
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

void install_removal_handlers() {
    install_termination_handlers(remove_then_end);
}

} // namespace converter
