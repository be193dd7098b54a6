#include "platform/screen_model.hpp"
#include "platform/shown_text.hpp"
#include "platform/standard_console.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace converter {

namespace {

// Puts the terminal back: default colours, the whole screen as scroll region,
// the cursor below the last row. Written with write(2) so that the signal
// handler can use it too.
constexpr char restore_sequence[] = "\x1b[0m\x1b[r\x1b[25;1H\r\n";

struct SavedTerminal {
    std::atomic<bool> active{false};
    bool have_modes = false;
    termios modes{};
};
SavedTerminal saved_terminal;

void restore_terminal() {
    if (!saved_terminal.active.exchange(false)) {
        return;
    }
    if (saved_terminal.have_modes) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal.modes);
    }
    [[maybe_unused]] const ssize_t ignored =
        ::write(STDOUT_FILENO, restore_sequence, sizeof restore_sequence - 1);
}

// The line that an interrupt writes on standard error. The run rewrites it as
// it creates its files; the signal handler may read it at any moment, so a
// new text goes into the buffer not in use and is then published whole.
struct InterruptLine {
    char text[2][1024] = {"interrupted\n", "interrupted\n"};
    std::size_t length[2] = {12, 12};
    std::atomic<int> current{0};
};
InterruptLine interrupt_line;

extern "C" void restore_on_signal(int signal_number) {
    restore_terminal();
    const int current = interrupt_line.current.load();
    [[maybe_unused]] const ssize_t ignored =
        ::write(STDERR_FILENO, interrupt_line.text[current],
                interrupt_line.length[current]);
    // Ended by the signal itself, so that a shell loop around the program
    // stops as it should.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = restore_on_signal;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        // A signal ignored on entry (a background job, nohup) stays ignored.
        struct sigaction previous {};
        if (::sigaction(signal_number, nullptr, &previous) == 0 &&
            previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal_number, &action, nullptr);
    }
    // A console that has gone away (the reader of a pipe ended) must not end
    // the conversion: the write fails instead, and the run goes on.
    ::signal(SIGPIPE, SIG_IGN);
}

void install_restore_handlers(bool have_terminal_input) {
    if (have_terminal_input &&
        ::tcgetattr(STDIN_FILENO, &saved_terminal.modes) == 0) {
        saved_terminal.have_modes = true;
    }
    saved_terminal.active = true;
    std::atexit(restore_terminal);
}

std::string cursor_to(int row, int column) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// ANSI colour for the console's colour numbers 0 to 15.
std::string colour_code(int colour, bool background) {
    static constexpr int ansi_of[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int base = ansi_of[colour & 7];
    const bool bright = (colour & 8) != 0;
    return std::to_string((background ? 40 : 30) + base + (bright ? 60 : 0));
}

// The terminal shows the screen model: every operation goes to the model, and
// at each flush the rows that differ from what the terminal shows are
// repainted. The progress counter thus costs a grid write per record and a
// repaint of row 25 a few dozen times a second.
class TerminalConsole final : public Console {
  public:
    TerminalConsole(std::unique_ptr<InputSource> input, OutputSink sink,
                    bool input_is_terminal)
        : mirror_(std::make_unique<ScreenModelInput>()),
          input_(std::move(input)), sink_(std::move(sink)),
          typed_(input_is_terminal) {
        mirror_.keep_scrolled_off(false);
        for (auto &line : painted_) {
            line.fill(' ');
        }
    }
    ~TerminalConsole() override { finish(); }

    void key_legend_off() override {
        // Keeps row 25 out of the scroll region, so typed answers never move
        // it.
        pending_ += "\x1b[1;24r";
        started_ = true;
    }
    void set_colours(int foreground, int background) override {
        pending_ += "\x1b[" + colour_code(foreground, false) + ";" +
                    colour_code(background, true) + "m";
        mirror_.set_colours(foreground, background);
    }
    void clear() override {
        pending_ += "\x1b[2J";
        for (auto &line : painted_) {
            line.fill(' ');
        }
        mirror_.clear();
    }
    void locate(int row, int column) override { mirror_.locate(row, column); }
    void write(std::string_view text) override {
        mirror_.write(text);
        flush_now_and_then();
    }
    void write_line(std::string_view text) override {
        mirror_.write_line(text);
        flush_now_and_then();
    }
    std::optional<std::string> read_line(std::string_view prompt) override {
        mirror_.write(prompt);
        flush();
        std::optional<std::string> answer = input_->read_line();
        if (answer) {
            // The screen is repainted from the model: an answer's control
            // characters must not reach the terminal raw.
            mirror_.echo_answer(escape_controls(*answer));
            if (typed_) {
                // The terminal has echoed the answer and scrolled for Enter.
                painted_ = mirror_.grid();
            }
        }
        return answer;
    }
    bool wait_key() override {
        flush();
        mirror_.wait_key();
        if (!typed_) {
            return input_->read_char().has_value();
        }
        termios raw = saved_terminal.modes;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        char key = 0;
        ssize_t got;
        do {
            got = ::read(STDIN_FILENO, &key, 1);
        } while (got < 0 && errno == EINTR);
        // A function or arrow key sends several bytes: they make one keystroke.
        pollfd more{STDIN_FILENO, POLLIN, 0};
        while (got > 0 && key == '\x1b' && ::poll(&more, 1, 30) > 0) {
            char rest[16];
            if (::read(STDIN_FILENO, rest, sizeof rest) <= 0) {
                break;
            }
        }
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal.modes);
        return got > 0;
    }
    void finish() override {
        if (started_) {
            flush();
            pending_ += restore_sequence;
            started_ = false;
            saved_terminal.active = false;
            if (saved_terminal.have_modes) {
                ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal.modes);
            }
        }
        send();
    }
    bool answers_are_typed() const override { return typed_; }

  private:
    // The model needs no input of its own: the console reads and echoes.
    struct ScreenModelInput final : InputSource {
        std::optional<std::string> read_line() override { return std::nullopt; }
        std::optional<char> read_char() override { return std::nullopt; }
    };

    void flush() {
        const ScreenModel::Grid &grid = mirror_.grid();
        for (std::size_t r = 0; r < grid.size(); ++r) {
            if (grid[r] != painted_[r]) {
                pending_ += cursor_to(static_cast<int>(r) + 1, 1);
                pending_.append(grid[r].data(), grid[r].size());
                painted_[r] = grid[r];
            }
        }
        pending_ += cursor_to(mirror_.cursor_row(),
                              mirror_.cursor_column() > console_columns
                                  ? console_columns
                                  : mirror_.cursor_column());
        send();
        last_flush_ = std::chrono::steady_clock::now();
    }
    void send() {
        if (!pending_.empty()) {
            sink_(pending_);
            pending_.clear();
        }
    }
    void flush_now_and_then() {
        if (std::chrono::steady_clock::now() - last_flush_ >
            std::chrono::milliseconds(40)) {
            flush();
        }
    }

    ScreenModel mirror_;
    ScreenModel::Grid painted_{};
    std::unique_ptr<InputSource> input_;
    OutputSink sink_;
    bool typed_;
    bool started_ = false;
    std::string pending_;
    std::chrono::steady_clock::time_point last_flush_ =
        std::chrono::steady_clock::now();
};

// Standard output as the console's sink. Once a write fails (the reader of a
// pipe went away, a full disk) nothing more is written: the conversion goes
// on, and the failure is told on standard error at the end.
struct StandardOutputState {
    bool failed = false;
    int error = 0;
};
StandardOutputState standard_output;

void write_all(int fd, std::string_view text) {
    while (!text.empty() && !standard_output.failed) {
        const ssize_t wrote = ::write(fd, text.data(), text.size());
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            standard_output.failed = true;
            standard_output.error = wrote < 0 ? errno : EIO;
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

} // namespace

std::unique_ptr<Console>
make_terminal_console(std::unique_ptr<InputSource> input, OutputSink sink,
                      bool input_is_terminal) {
    return std::make_unique<TerminalConsole>(std::move(input), std::move(sink),
                                             input_is_terminal);
}

std::optional<std::string> standard_output_problem() {
    if (!standard_output.failed) {
        return std::nullopt;
    }
    if (standard_output.error == EPIPE) {
        return std::string("standard output closed");
    }
    return std::string("standard output: cannot write: ") +
           std::strerror(standard_output.error);
}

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

std::unique_ptr<Console> make_standard_console() {
    install_signal_handlers();
    OutputSink to_stdout = [](std::string_view text) {
        write_all(STDOUT_FILENO, text);
    };
    if (::isatty(STDOUT_FILENO)) {
        const bool typed = ::isatty(STDIN_FILENO) != 0;
        install_restore_handlers(typed);
        return make_terminal_console(make_descriptor_input(STDIN_FILENO),
                                     std::move(to_stdout), typed);
    }
    return make_transcript_console(make_descriptor_input(STDIN_FILENO),
                                   std::move(to_stdout),
                                   ::isatty(STDIN_FILENO) != 0);
}

} // namespace converter
