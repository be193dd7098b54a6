#include "platform/process_signals.hpp"

#include "platform/removal_on_signal.hpp"
#include "platform/terminal_modes.hpp"
#include "platform/termination_signals.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace converter {

namespace {

// The line that an interrupt writes on standard error. The run rewrites it as
// it creates its files; the signal handler may read it at any moment, so a
// new text goes into the buffer not in use and is then published whole.
struct InterruptLine {
    char text[2][1024] = {"interrupted\n", "interrupted\n"};
    std::size_t length[2] = {12, 12};
    std::atomic<int> current{0};
};
InterruptLine interrupt_line;
// A line on standard error that is not finished yet (a progress line): the
// interrupt line then starts on a line of its own.
std::atomic<bool> error_line_open{false};

extern "C" void restore_on_signal(int signal_number) {
    // While the outputs are put in place the signal waits for them.
    if (!remove_temporaries_on_signal(signal_number)) {
        return;
    }
    restore_terminal();
    if (error_line_open.load()) {
        [[maybe_unused]] const ssize_t ignored =
            ::write(STDERR_FILENO, "\n", 1);
    }
    const int current = interrupt_line.current.load();
    [[maybe_unused]] const ssize_t ignored =
        ::write(STDERR_FILENO, interrupt_line.text[current],
                interrupt_line.length[current]);
    // Ended by the signal itself, so that a shell loop around the program
    // stops as it should.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

// A resize sets the flag and writes a byte to the pipe, which wakes a read
// that waits for a keystroke; the console then asks for the size and paints
// the screen anew. Coming back from a suspension (Ctrl-Z, then fg) does the
// same, after the keystroke mode is set again.
struct ResizeSignal {
    std::atomic<bool> resized{true}; // the size has not been asked for yet
    int pipe[2] = {-1, -1};
};
ResizeSignal resize_signal;

void ask_for_repaint() {
    resize_signal.resized = true;
    if (resize_signal.pipe[1] >= 0) {
        [[maybe_unused]] const ssize_t ignored =
            ::write(resize_signal.pipe[1], "w", 1);
    }
}

extern "C" void note_resize(int) {
    const int saved_errno = errno;
    ask_for_repaint();
    errno = saved_errno;
}

extern "C" void note_continue(int) {
    const int saved_errno = errno;
    resume_keystroke_mode();
    ask_for_repaint();
    errno = saved_errno;
}

void install_suspend_handler();

// The shell gets its terminal back while the program is stopped.
extern "C" void suspend_on_signal(int) {
    const int saved_errno = errno;
    lend_terminal();
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t suspend;
    sigemptyset(&suspend);
    sigaddset(&suspend, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
    ::raise(SIGTSTP); // stopped here until continued
    install_suspend_handler();
    errno = saved_errno;
}

void install_handler(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
}

void install_suspend_handler() { install_handler(SIGTSTP, suspend_on_signal); }

} // namespace

void install_interrupt_handlers() {
    install_termination_handlers(restore_on_signal);
    // A console that has gone away (the reader of a pipe ended) must not end
    // the conversion: the write fails instead, and the run goes on.
    ::signal(SIGPIPE, SIG_IGN);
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
    if (::pipe(resize_signal.pipe) != 0) {
        resize_signal.pipe[0] = resize_signal.pipe[1] = -1;
    } else {
        for (const int fd : resize_signal.pipe) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    install_handler(SIGWINCH, note_resize);
    install_handler(SIGCONT, note_continue);
    // Ignored on entry (a shell without job control): stays ignored.
    struct sigaction previous {};
    if (::sigaction(SIGTSTP, nullptr, &previous) == 0 &&
        previous.sa_handler != SIG_IGN) {
        install_suspend_handler();
    }
    return resize_signal.pipe[0];
}

bool take_repaint_request() { return resize_signal.resized.exchange(false); }

} // namespace converter
