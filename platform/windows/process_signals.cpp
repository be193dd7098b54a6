#include "platform/process_signals.hpp"

#include "platform/removal_on_signal.hpp"
#include "platform/terminal_modes.hpp"
#include "platform/termination_signals.hpp"
#include "platform/windows/console_input.hpp"
#include "platform/windows/console_text.hpp"

#include <atomic>
#include <cstring>
#include <windows.h>

namespace converter {

namespace {

// The line that an interrupt writes on standard error. The console's
// handler runs on a thread of its own while the run may be rewriting the
// line, so both take it under a lock (a handler may wait on Windows).
struct InterruptLine {
    SRWLOCK lock = SRWLOCK_INIT;
    char text[1024] = "interrupted\n";
    std::size_t length = 12;
};
InterruptLine interrupt_line;
std::atomic<bool> error_line_open{false};
std::atomic<bool> repaint_asked{true};
// Set by the first event handled: a second one (Ctrl-C pressed again, the
// window closed meanwhile) waits for the first to end the program.
std::atomic<bool> ending{false};

void write_standard_error(const char *text, std::size_t length) {
    write_standard_text(STD_ERROR_HANDLE, std::string_view(text, length));
}

// Ctrl-C, Ctrl-Break, the console window closed: the temporaries go, the
// console is put back, the interrupt line is written, and the program ends
// as a console program ended by Ctrl-C does.
void restore_on_event(int event) {
    if (ending.exchange(true)) {
        ::Sleep(INFINITE);
    }
    while (!remove_temporaries_on_signal(event)) {
        ::Sleep(1); // the outputs are being put in place
    }
    restore_terminal();
    if (error_line_open.load()) {
        write_standard_error("\n", 1);
    }
    ::AcquireSRWLockExclusive(&interrupt_line.lock);
    // Held to the end: the line is not rewritten while it is written.
    write_standard_error(interrupt_line.text, interrupt_line.length);
    ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

} // namespace

void install_interrupt_handlers() {
    // No SIGPIPE here: a write to a pipe whose reader went away fails.
    install_termination_handlers(restore_on_event);
}

void set_standard_error_line_open(bool open) { error_line_open.store(open); }

void set_interrupt_message(std::string_view text) {
    ::AcquireSRWLockExclusive(&interrupt_line.lock);
    const std::size_t room = sizeof interrupt_line.text - 1;
    const std::size_t length = text.size() < room ? text.size() : room;
    std::memcpy(interrupt_line.text, text.data(), length);
    interrupt_line.text[length] = '\n';
    interrupt_line.length = length + 1;
    ::ReleaseSRWLockExclusive(&interrupt_line.lock);
}

int install_terminal_handlers() {
    // Window-size events come with the console's input records
    // (console_input.cpp), which ask for the repaint themselves; no
    // descriptor wakes a read.
    return -1;
}

bool take_repaint_request() { return repaint_asked.exchange(false); }

void ask_for_repaint() { repaint_asked.store(true); }

} // namespace converter
