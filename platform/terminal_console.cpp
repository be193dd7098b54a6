#include "platform/removal_on_signal.hpp"
#include "platform/screen_model.hpp"
#include "platform/shown_text.hpp"
#include "platform/standard_console.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace converter {

namespace {

// Puts the terminal back: default colours, the whole screen as scroll region,
// the cursor below the console's last row. Made without allocating, so that
// the signal handler can use it too; `row`: the console's last row on the
// terminal.
struct RestoreText {
    char text[32];
    std::size_t length;
};
RestoreText restore_text(int row) {
    RestoreText restore{};
    const auto add = [&restore](const char *part) {
        for (; *part != 0; ++part) {
            restore.text[restore.length++] = *part;
        }
    };
    add("\x1b[0m\x1b[r\x1b[");
    char digits[8];
    int count = 0;
    for (int left = row < 1 ? 1 : row; left > 0 && count < 7; left /= 10) {
        digits[count++] = static_cast<char>('0' + left % 10);
    }
    while (count > 0) {
        restore.text[restore.length++] = digits[--count];
    }
    add(";1H\r\n");
    return restore;
}

struct SavedTerminal {
    std::atomic<bool> active{false};
    bool have_modes = false;
    termios modes{};
    // The console's keystroke mode, while it is set.
    std::atomic<bool> keys_set{false};
    termios keys{};
    std::atomic<int> last_row{console_rows}; // the console's last row shown
};
SavedTerminal saved_terminal;

void put_terminal_back() {
    if (saved_terminal.have_modes) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal.modes);
    }
    const RestoreText restore = restore_text(saved_terminal.last_row.load());
    [[maybe_unused]] const ssize_t ignored =
        ::write(STDOUT_FILENO, restore.text, restore.length);
}

void restore_terminal() {
    if (saved_terminal.active.exchange(false)) {
        put_terminal_back();
    }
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

void install_signal_handlers() {
    install_termination_handlers(restore_on_signal);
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
    if (saved_terminal.active && saved_terminal.keys_set) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal.keys);
    }
    ask_for_repaint();
    errno = saved_errno;
}

void install_suspend_handler();

// The shell gets its terminal back while the program is stopped.
extern "C" void suspend_on_signal(int) {
    const int saved_errno = errno;
    if (saved_terminal.active) {
        put_terminal_back();
    }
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

// Returns the descriptor that a resize makes readable, -1 without one.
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

std::optional<TerminalSize> standard_output_size() {
    if (!resize_signal.resized.exchange(false)) {
        return std::nullopt;
    }
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 ||
        size.ws_col == 0) {
        return std::nullopt;
    }
    return TerminalSize{size.ws_row, size.ws_col};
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

// How long the bytes of one keystroke (an arrow key's escape sequence, a
// UTF-8 character) may lag behind its first byte.
constexpr int keystroke_wait_milliseconds = 30;

constexpr char control_d = '\x04';
constexpr char control_h = '\x08';
constexpr char control_u = '\x15';
constexpr char escape = '\x1b';
constexpr char delete_key = '\x7f';

// The terminal shows the screen model: every operation goes to the model, and
// at each flush the rows that differ from what the terminal shows are
// repainted. The progress counter thus costs a grid write per record and a
// repaint of its row a few dozen times a second.
class TerminalConsole final : public Console {
  public:
    TerminalConsole(std::unique_ptr<InputSource> input, OutputSink sink,
                    bool input_is_terminal, TerminalSizeWatch watch)
        : mirror_(std::make_unique<ScreenModelInput>()),
          input_(std::move(input)), sink_(std::move(sink)),
          watch_(std::move(watch)), typed_(input_is_terminal) {
        mirror_.keep_scrolled_off(false);
        for (ScreenModel::Row &line : painted_) {
            line.fill(blank_cell);
        }
        if (watch_) {
            if (const std::optional<TerminalSize> size = watch_()) {
                take_size(*size);
            }
        }
        if (typed_) {
            input_->set_woken([this] { flush(); });
            if (saved_terminal.have_modes) {
                // The console echoes what is typed, where its question
                // ends; typed-ahead keystrokes wait unseen until then.
                termios keys = saved_terminal.modes;
                keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
                keys.c_cc[VMIN] = 1;
                keys.c_cc[VTIME] = 0;
                saved_terminal.keys = keys;
                keys_mode_set_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
                saved_terminal.keys_set = keys_mode_set_;
            }
        }
    }
    ~TerminalConsole() override { finish(); }

    void key_legend_off() override {
        // Keeps the counter row out of the scroll region.
        pending_ += scroll_region();
        started_ = true;
    }
    void set_colours(int foreground, int background) override {
        colours_ = "\x1b[" + colour_code(foreground, false) + ";" +
                   colour_code(background, true) + "m";
        pending_ += colours_;
        mirror_.set_colours(foreground, background);
    }
    void clear() override {
        mirror_.clear();
        repaint_all();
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
        if (typed_) {
            return edit_answer();
        }
        std::optional<std::string> answer = input_->read_line();
        if (answer) {
            // The screen is repainted from the model: an answer's control
            // characters must not reach the terminal raw.
            mirror_.echo_answer(escape_controls(*answer));
        }
        return answer;
    }
    bool wait_key() override {
        waiting_for_key_ = true;
        flush();
        mirror_.wait_key();
        const bool key = typed_ ? !input_ended_ && read_key().has_value()
                                : input_->read_keystroke().has_value();
        waiting_for_key_ = false;
        if (notice_ && notice_deferred_) {
            // Told now, over what the counter row holds after the wait.
            notice_deferred_ = false;
            notice_over_ = counter_row();
        }
        return key;
    }
    void finish() override {
        if (started_) {
            flush();
            const RestoreText restore = restore_text(last_row());
            pending_.append(restore.text, restore.length);
            started_ = false;
            saved_terminal.active = false;
        }
        if (keys_mode_set_) {
            saved_terminal.keys_set = false;
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal.modes);
            keys_mode_set_ = false;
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
    static constexpr ScreenModel::Cell blank_cell = {' ', 0, 0, 0};

    // One keystroke: a character (a UTF-8 sequence whole), or the escape
    // sequence of a function, arrow or editing key. Empty optional: the
    // input has ended.
    std::optional<std::string> read_key() {
        const std::optional<char> first = input_->read_char();
        if (!first) {
            input_ended_ = true;
            return std::nullopt;
        }
        std::string key(1, *first);
        if (*first == escape) {
            // ESC [ or ESC O starts a sequence; ESC before anything else
            // is the Escape key by itself.
            const std::optional<char> next =
                input_->peek_char(keystroke_wait_milliseconds);
            if (!next || (*next != '[' && *next != 'O')) {
                return key;
            }
            key += *input_->read_char();
            while (const std::optional<char> c =
                       input_->peek_char(keystroke_wait_milliseconds)) {
                const auto byte = static_cast<unsigned char>(*c);
                if (byte < 0x20 || byte > 0x7e) {
                    break;
                }
                key += *input_->read_char();
                if (byte >= 0x40 || next == 'O') {
                    break; // the final byte
                }
            }
            return key;
        }
        const std::size_t length = utf8_sequence_length(*first);
        while (key.size() < length) {
            const std::optional<char> c =
                input_->peek_char(keystroke_wait_milliseconds);
            if (!c || !is_utf8_continuation(*c)) {
                break;
            }
            key += *input_->read_char();
        }
        return key;
    }

    // Reads an answer keystroke by keystroke, echoing it after the question:
    // Backspace and Delete erase the last character, Ctrl-U the whole
    // answer; Enter ends it; Ctrl-D on an empty answer ends the input. Other
    // control keys are no part of an answer.
    std::optional<std::string> edit_answer() {
        if (input_ended_) {
            return std::nullopt;
        }
        std::string answer;
        std::vector<std::size_t> starts; // where each character begins
        for (;;) {
            const std::optional<std::string> key = read_key();
            if (!key) {
                if (answer.empty()) {
                    return std::nullopt;
                }
                break; // the line so far is the last answer
            }
            const char c = (*key)[0];
            if (c == '\r' || c == '\n') {
                // A carriage return and line feed make one Enter.
                if (c == '\r' && input_->peek_char(0) == '\n') {
                    input_->read_char();
                }
                break;
            }
            if (c == control_d && answer.empty()) {
                input_ended_ = true;
                return std::nullopt;
            }
            const std::size_t erase =
                c == delete_key || c == control_h || *key == "\x1b[3~" ? 1
                : c == control_u ? starts.size()
                                 : 0;
            if (erase > 0 && !starts.empty()) {
                const std::size_t count = std::min(erase, starts.size());
                answer.resize(starts[starts.size() - count]);
                starts.resize(starts.size() - count);
                mirror_.erase_typed(count);
            } else if (static_cast<unsigned char>(c) >= 0x20 &&
                       c != delete_key) {
                starts.push_back(answer.size());
                answer += *key;
                mirror_.echo_typed(*key);
            } else {
                continue;
            }
            if (!input_->peek_char(0)) {
                flush(); // shown once the keystrokes typed ahead are taken
            }
        }
        mirror_.echo_answer({});
        flush();
        return answer;
    }

    std::string scroll_region() const {
        return "\x1b[1;" + std::to_string(mirror_.shown_rows() - 1) + "r";
    }
    int last_row() const { return std::min(size_.rows, console_rows); }

    // A new size (or the same, after a suspension): the model follows it,
    // and the terminal, whose own reflow of what it showed is not known, is
    // painted anew.
    void take_size(const TerminalSize &size) {
        size_ = size;
        mirror_.resize(size.rows, size.columns);
        saved_terminal.last_row = last_row();
        const bool narrow = size.columns < console_columns;
        const bool short_of_rows = size.rows < fewest_terminal_rows;
        const bool tell_columns = narrow && !columns_told_;
        const bool tell_rows = short_of_rows && !rows_told_;
        if (tell_columns || tell_rows) {
            columns_told_ = columns_told_ || tell_columns;
            rows_told_ = rows_told_ || tell_rows;
            notice_ = true;
            notice_columns_ = tell_columns;
            notice_rows_ = tell_rows;
            notice_over_ = counter_row();
            notice_deferred_ = false;
        } else if (!narrow && !short_of_rows) {
            notice_ = false; // large enough now: the counter row is the model's
        }
    }
    void follow_resize() {
        if (!watch_) {
            return;
        }
        if (const std::optional<TerminalSize> size = watch_()) {
            take_size(*size);
            if (started_) {
                pending_ += scroll_region();
            }
            repaint_all();
        }
    }
    void repaint_all() {
        pending_ += colours_ + "\x1b[2J";
        for (ScreenModel::Row &line : painted_) {
            line.fill(blank_cell);
        }
        notice_painted_ = false;
    }
    const ScreenModel::Row &counter_row() const {
        return mirror_.screen()[console_rows - 1];
    }
    // A key is waited for on the counter row, where the program's text
    // says so (the invalid projection notice): that row is the program's.
    bool key_prompt_on_counter_row() const {
        return waiting_for_key_ && mirror_.cursor_on_row25() &&
               !ScreenModel::text_of(counter_row()).empty();
    }
    std::string notice_text() const {
        const std::string columns =
            std::to_string(console_columns) + " columns";
        const std::string rows = std::to_string(fewest_terminal_rows) + " rows";
        if (notice_columns_ && notice_rows_) {
            return "The console needs " + columns + " and " + rows +
                   "; this terminal has " + std::to_string(size_.columns) +
                   " and " + std::to_string(size_.rows) + ".";
        }
        if (notice_columns_) {
            return "The console needs " + columns + "; this terminal has " +
                   std::to_string(size_.columns) + ".";
        }
        return "The console needs " + rows + "; this terminal has " +
               std::to_string(size_.rows) + ".";
    }

    // The notice that a narrow or short terminal gets, on the counter row
    // until the program writes there. True while it holds the row.
    bool notice_holds_counter_row() {
        if (!notice_) {
            return false;
        }
        const auto last = static_cast<std::size_t>(mirror_.shown_rows() - 1);
        if (key_prompt_on_counter_row()) {
            // The key prompt wins the row; the notice is told after it.
            notice_deferred_ = true;
            if (notice_painted_) {
                notice_painted_ = false;
                painted_[last].fill(ScreenModel::Cell{});
            }
            return false;
        }
        if (counter_row() != notice_over_) {
            notice_ = false;
            // Repainted whole, over the notice.
            painted_[last].fill(ScreenModel::Cell{});
            return false;
        }
        if (!notice_painted_) {
            std::string notice = notice_text();
            notice.resize(std::min(
                notice.size(),
                static_cast<std::size_t>(std::max(size_.columns - 1, 1))));
            pending_ += cursor_to(mirror_.shown_rows(), 1) + notice + "\x1b[K";
            notice_painted_ = true;
        }
        return true;
    }

    void flush() {
        follow_resize();
        const ScreenModel::Layout layout = mirror_.layout();
        const int rows = mirror_.shown_rows();
        const auto last_column =
            static_cast<std::size_t>(mirror_.shown_columns() - 1);
        const bool notice = notice_holds_counter_row();
        for (int r = 1; r <= rows && r <= size_.rows; ++r) {
            if (notice && r == rows) {
                continue;
            }
            ScreenModel::Row &painted =
                painted_[static_cast<std::size_t>(r - 1)];
            const ScreenModel::Row shown = mirror_.shown_row(layout, r);
            if (shown == painted) {
                continue;
            }
            // The row's text, cut at the terminal's width; the rest of the
            // row is erased, which a full row leaves alone (the cursor waits
            // on its last column).
            pending_ += cursor_to(r, 1);
            pending_ += ScreenModel::text_of(shown);
            if (shown[last_column] == blank_cell) {
                pending_ += "\x1b[K";
            }
            painted = shown;
        }
        pending_ +=
            cursor_to(mirror_.cursor_row(), std::min(mirror_.cursor_column(),
                                                     mirror_.shown_columns()));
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
    TerminalSizeWatch watch_;
    TerminalSize size_;
    bool typed_;
    bool started_ = false;
    bool keys_mode_set_ = false;
    bool input_ended_ = false; // Ctrl-D, or the terminal's input ended
    bool waiting_for_key_ = false;
    bool columns_told_ = false;   // a narrow terminal was told, once a run
    bool rows_told_ = false;      // and a short one
    bool notice_ = false;         // the notice holds the counter row
    bool notice_columns_ = false; // what it tells
    bool notice_rows_ = false;
    bool notice_painted_ = false;
    bool notice_deferred_ = false;   // a key prompt held the row when it came
    ScreenModel::Row notice_over_{}; // the counter row under the notice
    std::string colours_;            // as last set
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
                      bool input_is_terminal, TerminalSizeWatch watch) {
    return std::make_unique<TerminalConsole>(
        std::move(input), std::move(sink), input_is_terminal, std::move(watch));
}

void install_interrupt_handlers() { install_signal_handlers(); }

void write_standard_output(std::string_view text) {
    write_all(STDOUT_FILENO, text);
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

std::unique_ptr<Console> make_standard_console() {
    install_signal_handlers();
    OutputSink to_stdout = [](std::string_view text) {
        write_all(STDOUT_FILENO, text);
    };
    if (::isatty(STDOUT_FILENO)) {
        const bool typed = ::isatty(STDIN_FILENO) != 0;
        install_restore_handlers(typed);
        const int resized = install_terminal_handlers();
        return make_terminal_console(
            make_descriptor_input(STDIN_FILENO, typed ? resized : -1),
            std::move(to_stdout), typed, standard_output_size);
    }
    return make_transcript_console(make_descriptor_input(STDIN_FILENO),
                                   std::move(to_stdout),
                                   ::isatty(STDIN_FILENO) != 0);
}

} // namespace converter
