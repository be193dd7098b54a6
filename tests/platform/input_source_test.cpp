// Answers and keystrokes as they come from a pipe or a file: lines without
// their CR, a keystroke of one character, and a CR LF keystroke taken as one,
// so that answers written with CR LF line ends keep their places.

#include "platform/fatal_error.hpp"
#include "platform/input_source.hpp"
#include "platform/screen_model.hpp"
#include "platform/terminal_rendering.hpp"
#include "platform/transcript_rendering.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

namespace converter {
namespace {

// What a read gave, for comparing: the text, or "<end>".
std::string shown(const std::optional<std::string> &text) {
    return text ? *text : "<end>";
}
std::string shown(const std::optional<char> &c) {
    return c ? std::string(1, *c) : "<end>";
}

struct ReadCase {
    const char *what;
    std::string input;
    // One letter per read: k a keystroke, l a line, c a character, p a peek.
    std::string reads;
    std::vector<std::string> got;
};

TEST(InputSource, LinesKeystrokesAndCrLfAsOneKeystroke) {
    const ReadCase cases[] = {
        {"CR LF answers", "\r\nDB\r\nL\r\n", "kll", {"\r", "DB", "L"}},
        {"LF answers", "\nDB\nL\n", "kll", {"\n", "DB", "L"}},
        {"a CR keystroke keeps what follows it", "\rDB\n", "kl", {"\r", "DB"}},
        {"a letter keystroke takes no line feed along",
         "x\nDB\n",
         "kll",
         {"x", "", "DB"}},
        {"one line feed joins, not two", "\r\n\nDB\n", "kll", {"\r", "", "DB"}},
        {"CR LF keystrokes one after the other",
         "\r\n\r\nDB",
         "kkl",
         {"\r", "\r", "DB"}},
        {"a line's CR is dropped, at the end of input too",
         "A\r\nB\r",
         "lll",
         {"A", "B", "<end>"}},
        {"only the last CR of a line", "A\r\r\n", "l", {"A\r"}},
        {"a CR inside a line stays", "A\rB\n", "l", {"A\rB"}},
        {"the end of input after a CR keystroke", "\r", "kl", {"\r", "<end>"}},
        {"the end of input after a CR LF keystroke",
         "\r\n",
         "kl",
         {"\r", "<end>"}},
        {"characters and peeks pass the joined line feed",
         "\r\nxy",
         "kpcc",
         {"\r", "x", "x", "y"}},
        {"characters themselves join nothing",
         "\r\nx",
         "ccc",
         {"\r", "\n", "x"}},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<InputSource> input = make_text_input(c.input);
        std::vector<std::string> got;
        for (const char read : c.reads) {
            got.push_back(read == 'k'   ? shown(input->read_keystroke())
                          : read == 'l' ? shown(input->read_line())
                          : read == 'c' ? shown(input->read_char())
                                        : shown(input->peek_char(0)));
        }
        EXPECT_EQ(got, c.got);
    }
}

// A script that writes its CR LF in two pieces: the keystroke is taken
// without waiting for the line feed (here: without reading the pipe again,
// which would fail on the empty non-blocking pipe), and the line feed that
// comes later still belongs to it.
TEST(InputSource, ACrKeystrokeWaitsForNoLineFeed) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
    const std::unique_ptr<InputSource> input = make_descriptor_input(fds[0]);
    ASSERT_EQ(::write(fds[1], "\r", 1), 1);
    std::optional<char> key;
    EXPECT_NO_THROW(key = input->read_keystroke());
    EXPECT_EQ(key, '\r');
    ASSERT_EQ(::write(fds[1], "\nDB\r\n", 5), 5);
    ::close(fds[1]);
    EXPECT_EQ(input->read_line(), "DB");
    EXPECT_EQ(input->read_line(), std::nullopt);
    ::close(fds[0]);
}

// Every console's key wait on answers that are not typed at a terminal.
TEST(InputSource, EveryConsoleTakesCrLfAsOneKey) {
    const std::function<std::unique_ptr<Console>(std::string)> consoles[] = {
        [](std::string text) {
            return make_transcript_console(make_text_input(std::move(text)),
                                           [](std::string_view) {});
        },
        [](std::string text) {
            return make_terminal_console(
                make_text_input(std::move(text)), [](std::string_view) {},
                false);
        },
        [](std::string text) -> std::unique_ptr<Console> {
            return std::make_unique<ScreenModel>(std::move(text));
        },
    };
    for (std::size_t k = 0; k < std::size(consoles); ++k) {
        SCOPED_TRACE(k);
        const std::unique_ptr<Console> console =
            consoles[k]("\r\nDB\r\n\r\nL\r\n");
        EXPECT_TRUE(console->wait_key());
        EXPECT_EQ(console->read_line("NAME: "), "DB");
        EXPECT_TRUE(console->wait_key());
        EXPECT_EQ(console->read_line("LOCATION: "), "L");
        console->finish();
    }
}

} // namespace
} // namespace converter
