#include "platform/process_signals.hpp"

#include "platform/removal_on_signal.hpp"
#include "platform/terminal_modes.hpp"
#include "platform/termination_signals.hpp"

#include <atomic>
#include <cstring>
#include <windows.h>

namespace converter {

namespace {

// The line that an interrupt writes on standard error, published whole as on
// other systems: the console's handler runs on a thread of its own while the
// run may be rewriting it.
struct InterruptLine {
    char text[2][1024] = {"interrupted\n", "interrupted\n"};
    std::size_t length[2] = {12, 12};
    std::atomic<int> current{0};
};
InterruptLine interrupt_line;
std::atomic<bool> error_line_open{false};
std::atomic<bool> repaint_asked{true};

void write_standard_error(const char *text, std::size_t length) {
    DWORD wrote = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text,
                static_cast<DWORD>(length), &wrote, nullptr);
}

// Ctrl-C, Ctrl-Break, the console window closed: the temporaries go, the
// console is put back, the interrupt line is written, and the program ends
// as a console program ended by Ctrl-C does.
void restore_on_event(int event) {
    while (!remove_temporaries_on_signal(event)) {
        ::Sleep(1); // the outputs are being put in place
    }
    restore_terminal();
    if (error_line_open.load()) {
        write_standard_error("\n", 1);
    }
    const int current = interrupt_line.current.load();
    write_standard_error(interrupt_line.text[current],
                         interrupt_line.length[current]);
    ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

} // namespace

void install_interrupt_handlers() {
    // No SIGPIPE here: a write to a pipe whose reader went away fails.
    install_termination_handlers(restore_on_event);
}

void set_standard_error_line_open(bool open) { error_line_open.store(open); }

void set_interrupt_message(std::string_view text) {
    const int next = 1 - interrupt_line.current.load();
    char *buffer = interrupt_line.text[next];
    const std::size_t room = sizeof interrupt_line.text[next] - 1;
    const std::size_t length = text.size() < room ? text.size() : room;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\n';
    interrupt_line.length[next] = length + 1;
    interrupt_line.current.store(next);
}

int install_terminal_handlers() {
    // Window-size events come with the console's input records, which this
    // build does not read yet (the screen dialogue refuses to start).
    return -1;
}

bool take_repaint_request() { return repaint_asked.exchange(false); }

} // namespace converter
