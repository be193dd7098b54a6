#pragma once
// Where answers and keystrokes come from: standard input, or a scripted text in
// tests. A line ends at a line feed (a carriage return before it is dropped);
// a keystroke takes exactly one character, a line feed included, so that a
// whole dialogue can be piped.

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
};

// Reads a file descriptor (standard input) in blocks of its own.
std::unique_ptr<InputSource> make_descriptor_input(int fd);
// Serves a fixed text, for tests and fuzzing.
std::unique_ptr<InputSource> make_text_input(std::string text);

} // namespace converter
