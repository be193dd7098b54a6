#pragma once
// Text for a console. The programs' messages are UTF-8, and a console shows
// the bytes written to it in its own code page (850, 1252 ...), which turns
// "Ärzte" into "Ã„rzte". Where a standard handle is a console, its text is
// written as UTF-16 through the console's own call instead; a file or a pipe
// takes the bytes as they are.

#include <functional>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

namespace converter {

// A stream buffer that hands its UTF-8 text on as UTF-16, a character never
// cut in two: the bytes of a character that is not yet whole wait for the
// rest (or for the buffer's end).
class ConsoleTextBuffer final : public std::streambuf {
  public:
    using Sink = std::function<void(std::wstring_view)>;
    explicit ConsoleTextBuffer(Sink sink) : sink_(std::move(sink)) {}
    ~ConsoleTextBuffer() override;
    ConsoleTextBuffer(const ConsoleTextBuffer &) = delete;
    ConsoleTextBuffer &operator=(const ConsoleTextBuffer &) = delete;

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char *text, std::streamsize count) override;
    int sync() override;

  private:
    // Hands on the pending text up to its last whole character, or all of
    // it.
    void hand_on(bool all);

    Sink sink_;
    std::string pending_;
};

// Writes `text` to the standard handle `handle` (STD_ERROR_HANDLE ...): as
// UTF-16 to a console, as bytes otherwise.
void write_standard_text(unsigned long handle, std::string_view text);

// std::cout and std::cerr write through a ConsoleTextBuffer where their
// handles are consoles.
void use_console_text();

} // namespace converter
