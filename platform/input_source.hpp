#pragma once
// Where answers and keystrokes come from: standard input, or a scripted text in
// tests. A line ends at a line feed (a carriage return before it is dropped);
// a keystroke takes exactly one character, a line feed included, so that a
// whole dialogue can be piped, and a carriage return with the line feed
// directly after it is one keystroke, so that answers ending in CR LF keep
// their places.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace converter {

class InputSource {
  public:
    virtual ~InputSource() = default;
    // Empty optional: the input has ended before any character of the line.
    virtual std::optional<std::string> read_line() = 0;
    // Empty optional: the input has ended.
    virtual std::optional<char> read_char() = 0;
    // One keystroke of answers that come as lines: one character, of which a
    // carriage return takes a line feed directly after it along. Any other
    // character after it stays for what is read next. Empty optional: the
    // input has ended.
    virtual std::optional<char> read_keystroke() { return read_char(); }
    // The next character, left to be read, waiting at most `wait_milliseconds`
    // for it to arrive: tells a keystroke of several bytes from keystrokes
    // that follow one another. Empty optional: none came in time, or the
    // input has ended.
    virtual std::optional<char> peek_char(int wait_milliseconds) {
        static_cast<void>(wait_milliseconds);
        return std::nullopt;
    }
    // `woken` runs whenever a read that waits for input is woken (a signal
    // handler wrote to the source's wake descriptor); the read then waits on.
    virtual void set_woken(std::function<void()> woken) {
        static_cast<void>(woken);
    }
};

// Reads a file descriptor (standard input) in blocks of its own. While it
// waits for input, a byte written to `wake_fd` (when not -1) wakes it.
std::unique_ptr<InputSource> make_descriptor_input(int fd, int wake_fd = -1);
// Serves a fixed text, for tests and fuzzing.
std::unique_ptr<InputSource> make_text_input(std::string text);

} // namespace converter
