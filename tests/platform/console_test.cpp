// The console's behaviour on the screen model and in both renderings.

#include "platform/screen_model.hpp"
#include "platform/standard_console.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace converter {
namespace {

TEST(ReadNumber, RedoFromStartUntilANumberAndEmptyReadsZero) {
    ScreenModel screen("x1\n12abc\n17\n\n");
    screen.locate(1, 1);
    EXPECT_EQ(screen.read_number("CODE? "), 17.0);
    EXPECT_EQ(screen.read_number("CODE? "), 0.0);
    EXPECT_EQ(screen.read_number("CODE? "), std::nullopt); // end of input
    const std::vector<std::string> expected = {
        "CODE? x1", "Redo from start", "CODE? 12abc", "Redo from start",
        "CODE? 17", "CODE?",           "CODE?"};
    EXPECT_EQ(screen.dialogue(), expected);
}

TEST(ScreenModel, PositionsTextByRowAndColumnAndCutsRow25AtColumn80) {
    ScreenModel screen;
    screen.locate(4, 29);
    screen.write_line("    V E N T E X ");
    screen.locate(25, 78);
    screen.write("12345");
    EXPECT_EQ(screen.text_at(4, 29, 16), "    V E N T E X ");
    EXPECT_EQ(screen.row(25), std::string(77, ' ') + "123");
    EXPECT_EQ(screen.cursor_row(), 25);
}

TEST(ScreenModel, LineBreakOnRow24ScrollsOnlyWhenTextFollows) {
    ScreenModel screen("k");
    screen.locate(4, 29);
    screen.write_line("TITLE");
    screen.locate(24, 1);
    screen.write_line("Hit any key to continue");
    EXPECT_TRUE(screen.wait_key());
    EXPECT_EQ(screen.row(4),
              std::string(28, ' ') + "TITLE"); // nothing scrolled yet
    screen.write("NEXT");
    EXPECT_EQ(screen.row(3), std::string(28, ' ') + "TITLE");
    EXPECT_EQ(screen.row(23), "Hit any key to continue");
    EXPECT_EQ(screen.row(24), "NEXT");
    EXPECT_FALSE(screen.wait_key()); // input ended
}

TEST(ScreenModel, TextAfterTheCounterReturnsToTheTextArea) {
    // The selection loop: question on row 24, counter on row 25, then the
    // empty line and the question again.
    ScreenModel screen("-1\n0\n");
    screen.locate(24, 1);
    EXPECT_EQ(screen.read_number("ENTER CODE: "), -1.0);
    for (int r = 1; r <= 17; ++r) {
        screen.locate(25, 1);
        screen.write(" " + std::to_string(r) + " ");
    }
    screen.write_line("POINT CANNOT BE PROJECTED");
    screen.write_line("");
    EXPECT_EQ(screen.read_number("ENTER CODE: "), 0.0);
    EXPECT_EQ(screen.row(25), " 17");
    // The answer's Enter scrolled the text area last.
    EXPECT_EQ(screen.row(20), "ENTER CODE: -1");
    EXPECT_EQ(screen.row(21), "POINT CANNOT BE PROJECTED");
    EXPECT_EQ(screen.row(22), "");
    EXPECT_EQ(screen.row(23), "ENTER CODE: 0");
    EXPECT_EQ(screen.row(24), "");
}

TEST(ScreenModel, LongTextWrapsAndScrollsTheTextAreaOnly) {
    ScreenModel screen;
    screen.locate(25, 1);
    screen.write("COUNTER");
    screen.locate(24, 75);
    screen.write("ABCDEFGHIJ");
    EXPECT_EQ(screen.row(23), std::string(74, ' ') + "ABCDEF");
    EXPECT_EQ(screen.row(24), "GHIJ");
    EXPECT_EQ(screen.row(25), "COUNTER");
}

TEST(Transcript, HoldsBackRow25AndEchoesAnswers) {
    std::string out;
    auto console = make_transcript_console(
        make_text_input("xDB\n"), [&out](std::string_view t) { out += t; });
    console->set_colours(colour_bright_white, colour_blue);
    console->clear();
    console->locate(4, 29);
    console->write_line("    V E N T E X ");
    console->locate(16, 10);
    console->write("first");
    console->locate(17, 10);
    console->write("second");
    EXPECT_TRUE(console->wait_key());
    console->clear();
    EXPECT_EQ(console->read_line("NAME: "), "DB");
    for (int r = 1; r <= 3; ++r) {
        console->locate(25, 1);
        console->write(" " + std::to_string(r) + " ");
    }
    console->write_line("");
    console->locate(25, 1);
    console->write("INVALID");
    console->locate(25, 78);
    EXPECT_FALSE(console->wait_key()); // input ended; the run goes on
    EXPECT_EQ(console->read_line("AGAIN: "), std::nullopt);
    console->locate(25, 1);
    console->write(" 9 ");
    console->finish();
    EXPECT_EQ(out, "    V E N T E X \nfirst\nsecond\nNAME: DB\n "
                   "3\n\nINVALID\nAGAIN: \n 9\n");
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

TEST(Terminal, PaintsTheScreenInColourAndRestoresTheTerminal) {
    std::string out;
    auto console = make_terminal_console(
        make_text_input("\nDB\n"), [&out](std::string_view t) { out += t; },
        false);
    console->key_legend_off();
    console->set_colours(colour_bright_white, colour_blue);
    console->clear();
    console->locate(4, 29);
    console->write_line("    V E N T E X ");
    EXPECT_TRUE(console->wait_key());
    EXPECT_NE(out.find("\x1b[1;24r"),
              std::string::npos); // row 25 out of the scroll region
    EXPECT_NE(out.find("\x1b[97;44m"),
              std::string::npos); // bright white on blue
    EXPECT_NE(out.find("\x1b[4;1H" + std::string(28, ' ') + "    V E N T E X "),
              std::string::npos);
    EXPECT_EQ(console->read_line("NAME: "), "DB");
    console->finish();
    const std::string restore = "\x1b[0m\x1b[r";
    ASSERT_GE(out.size(), restore.size());
    EXPECT_NE(out.rfind(restore), std::string::npos);
    EXPECT_GT(out.rfind(restore), out.find("NAME: DB")); // restored last
}

} // namespace
} // namespace converter
