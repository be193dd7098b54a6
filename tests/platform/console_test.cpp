// The console's behaviour on the screen model and in both renderings.

#include "platform/screen_model.hpp"
#include "platform/terminal_rendering.hpp"
#include "platform/transcript_rendering.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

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
    // empty line and the question again. On a terminal of fewer rows they
    // are its last two; on one of more, rows 24 and 25 still.
    for (const int rows : {25, 24, 12, 40}) {
        SCOPED_TRACE(rows);
        ScreenModel screen("-1\n0\n", rows);
        const int last = screen.shown_rows() - 1; // the last text row
        EXPECT_EQ(last, rows > 25 ? 24 : rows - 1);
        screen.write_line("CORNERS(METERS) = 0");
        screen.locate(24, 1);
        EXPECT_EQ(screen.read_number("ENTER CODE: "), -1.0);
        for (int r = 1; r <= 17; ++r) {
            screen.locate(25, 1);
            screen.write(" " + std::to_string(r) + " ");
        }
        screen.write_line("POINT CANNOT BE PROJECTED");
        screen.write_line("");
        screen.write("ENTER CODE: ");
        // The question after a pass, above the counter.
        EXPECT_EQ(screen.row(last), "ENTER CODE:");
        EXPECT_EQ(screen.cursor_row(), last);
        EXPECT_EQ(screen.row(last + 1), " 17");
        screen.echo_answer("0");
        // The answer's Enter scrolled the text area last.
        EXPECT_EQ(screen.row(last - 4), "ENTER CODE: -1");
        EXPECT_EQ(screen.row(last - 3), "POINT CANNOT BE PROJECTED");
        EXPECT_EQ(screen.row(last - 2), "");
        EXPECT_EQ(screen.row(last - 1), "ENTER CODE: 0");
        EXPECT_EQ(screen.row(last), "");
        EXPECT_EQ(screen.row(last + 1), " 17");
        EXPECT_EQ(screen.dialogue().front(), "CORNERS(METERS) = 0");
    }
}

// The title screen's lines, by the rows the program puts them on.
constexpr int title_rows[] = {4, 6, 7, 10, 11, 14, 16, 17, 18, 24};

void draw_title(ScreenModel &screen) {
    for (const int row : title_rows) {
        screen.locate(row, 10);
        screen.write_line("line " + std::to_string(row));
    }
}

TEST(ScreenModel, TitleLinesOnTerminalsOfEachHeight) {
    // Where each title line is shown; 0: gone from the top. On 24 rows only
    // the last line moves up; on fewer the blank rows above it go, then the
    // top rows.
    struct Case {
        int rows;
        int shown[std::size(title_rows)];
    };
    const Case cases[] = {
        {25, {4, 6, 7, 10, 11, 14, 16, 17, 18, 24}},
        {40, {4, 6, 7, 10, 11, 14, 16, 17, 18, 24}},
        {24, {4, 6, 7, 10, 11, 14, 16, 17, 18, 23}},
        {20, {4, 6, 7, 10, 11, 14, 16, 17, 18, 19}},
        {16, {0, 2, 3, 6, 7, 10, 12, 13, 14, 15}},
        {12, {0, 0, 0, 2, 3, 6, 8, 9, 10, 11}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        ScreenModel screen("k", c.rows);
        draw_title(screen);
        for (std::size_t i = 0; i < std::size(title_rows); ++i) {
            const std::string line =
                std::string(9, ' ') + "line " + std::to_string(title_rows[i]);
            if (c.shown[i] == 0) {
                // Gone from the top, and still part of the dialogue.
                for (int r = 1; r <= screen.shown_rows(); ++r) {
                    EXPECT_NE(screen.row(r), line);
                }
                const std::vector<std::string> lines = screen.dialogue();
                EXPECT_NE(std::find(lines.begin(), lines.end(), line),
                          lines.end());
                continue;
            }
            EXPECT_EQ(screen.row(c.shown[i]), line);
        }
        // The key prompt is always on the last text row, the counter row
        // below it blank.
        EXPECT_EQ(screen.row(screen.shown_rows() - 1),
                  std::string(9, ' ') + "line 24");
        EXPECT_EQ(screen.row(screen.shown_rows()), "");
    }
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

TEST(ScreenModel, QuestionOnRow24OfAShortTerminal) {
    // On 24 rows a question located on row 24 goes to row 23, below the
    // dialogue so far: the dialogue keeps its rows while it leaves room,
    // scrolls a row when it fills the text area, and is kept whole.
    struct Case {
        int lines;     // written from row 1 on before the question
        int first_row; // where the first of them is then shown; 0: gone
    };
    for (const Case c : {Case{5, 1}, Case{22, 1}, Case{23, 0}, Case{30, 0}}) {
        SCOPED_TRACE(c.lines);
        ScreenModel screen("", 24);
        std::vector<std::string> expected;
        for (int i = 1; i <= c.lines; ++i) {
            expected.push_back("line " + std::to_string(i));
            screen.write_line(expected.back());
        }
        screen.locate(24, 1);
        screen.write("CODE? ");
        EXPECT_EQ(screen.row(23), "CODE?");
        EXPECT_EQ(screen.row(24), "");
        if (c.first_row != 0) {
            EXPECT_EQ(screen.row(c.first_row), "line 1");
        } else {
            EXPECT_EQ(screen.row(22), expected.back());
        }
        expected.resize(expected.size() + (c.lines < 22 ? 22 - c.lines : 0));
        expected.push_back("CODE?");
        EXPECT_EQ(screen.dialogue(), expected);
    }
}

TEST(ScreenModel, WhatIsShownDependsOnTheScreenAndTheSizeAlone) {
    // A screen with a typed answer at the code question, shown after a
    // series of resizes and on a terminal that had the last size from the
    // start: the same rows and cursor.
    const auto draw = [](ScreenModel &screen) {
        screen.write_line("CORNERS(METERS) = 0");
        screen.locate(24, 1);
        screen.write("ENTER CODE: ");
        screen.locate(25, 1);
        screen.write(" 7 ");
        screen.write("");
        screen.echo_typed("12");
    };
    ScreenModel resized;
    draw(resized);
    struct Case {
        int rows, columns;
        int question_row; // where the question is shown
    };
    for (const Case c : {Case{16, 80, 15}, Case{40, 120, 24}, Case{12, 80, 11},
                         Case{24, 80, 23}, Case{5, 80, 4}, Case{25, 8, 24},
                         Case{25, 80, 24}}) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
        resized.resize(c.rows, c.columns);
        ScreenModel fresh("", c.rows);
        fresh.resize(c.rows, c.columns);
        draw(fresh);
        ASSERT_EQ(resized.shown_rows(), std::min(c.rows, 25));
        for (int r = 1; r <= resized.shown_rows(); ++r) {
            EXPECT_EQ(resized.row(r), fresh.row(r)) << r;
        }
        EXPECT_EQ(resized.cursor_row(), fresh.cursor_row());
        EXPECT_EQ(resized.cursor_column(), fresh.cursor_column());
        EXPECT_EQ(resized.cursor_row(), c.question_row);
        const std::string answer = "ENTER CODE: 12";
        EXPECT_EQ(resized.row(c.question_row),
                  answer.substr(answer.size() -
                                std::min<std::size_t>(
                                    answer.size(),
                                    static_cast<std::size_t>(c.columns - 1))));
        EXPECT_EQ(resized.row(resized.shown_rows()), " 7");
        // The blank rows between went first: the corner line keeps row 1,
        // cut at the width.
        EXPECT_EQ(resized.row(1),
                  std::string("CORNERS(METERS) = 0")
                      .substr(0, static_cast<std::size_t>(c.columns)));
    }
}

TEST(ScreenModel, TypedCharactersTakeOneCellAndEraseBackOverTheWrap) {
    ScreenModel screen("", 24);
    screen.write("caf\xc3\xa9 ");
    EXPECT_EQ(screen.cursor_column(), 6);
    EXPECT_EQ(screen.text_at(1, 4, 1), "\xc3\xa9");
    // A question ending at column 76 of the last text row; the answer
    // wraps after its fourth character and the text area scrolls.
    screen.locate(24, 1);
    const std::string question(75, 'Q');
    screen.write(question + " ");
    screen.echo_typed("abcd\xe2\x82\xac");
    screen.echo_typed("fg");
    EXPECT_EQ(screen.row(22), question + " abcd");
    EXPECT_EQ(screen.row(23), "\xe2\x82\xac"
                              "fg");
    screen.erase_typed(4);
    EXPECT_EQ(screen.row(22), question + " abc");
    EXPECT_EQ(screen.row(23), "");
    EXPECT_EQ(screen.cursor_row(), 22);
    EXPECT_EQ(screen.cursor_column(), 80);
    screen.echo_typed("D");
    EXPECT_EQ(screen.row(22), question + " abcD");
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

// What a terminal shows of the console's output: as much of an ANSI
// terminal as the console uses (cursor position, erasing, line feed at the
// scroll region's foot, autowrap), a UTF-8 sequence taking one cell.
class PaintedScreen {
  public:
    PaintedScreen(int rows, int columns) { resize(rows, columns); }
    void resize(int rows, int columns) {
        rows_ = rows;
        columns_ = columns;
        cells_.resize(static_cast<std::size_t>(rows));
        for (auto &line : cells_) {
            line.resize(static_cast<std::size_t>(columns), " ");
        }
        top_ = 1;
        bottom_ = rows;
        row_ = std::min(row_, rows);
        column_ = std::min(column_, columns);
    }
    void feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            if (bytes.compare(i, 2, "\x1b[") == 0) {
                std::size_t end = i + 2;
                while (end + 1 < bytes.size() &&
                       static_cast<unsigned char>(bytes[end]) < 0x40) {
                    ++end;
                }
                control(bytes[end], bytes.substr(i + 2, end - i - 2));
                i = end + 1;
            } else if (bytes[i] == '\r') {
                column_ = 1;
                wrap_ = false;
                ++i;
            } else if (bytes[i] == '\n') {
                line_feed();
                ++i;
            } else {
                std::size_t n = 1;
                while (i + n < bytes.size() &&
                       (static_cast<unsigned char>(bytes[i + n]) & 0xc0) ==
                           0x80) {
                    ++n;
                }
                put(std::string(bytes.substr(i, n)));
                i += n;
            }
        }
    }
    std::string row(int r) const {
        std::string text;
        for (const std::string &cell :
             cells_[static_cast<std::size_t>(r - 1)]) {
            text += cell;
        }
        return text.erase(text.find_last_not_of(' ') + 1);
    }
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }

  private:
    void control(char final, std::string_view parameters) {
        std::vector<int> numbers{0};
        for (const char c : parameters) {
            if (c == ';') {
                numbers.push_back(0);
            } else if (c >= '0' && c <= '9') {
                numbers.back() = numbers.back() * 10 + (c - '0');
            }
        }
        const auto number = [&numbers](std::size_t i, int otherwise) {
            return i < numbers.size() && numbers[i] > 0 ? numbers[i]
                                                        : otherwise;
        };
        wrap_ = false;
        if (final == 'H') {
            row_ = std::min(number(0, 1), rows_);
            column_ = std::min(number(1, 1), columns_);
        } else if (final == 'K') {
            for (int c = column_; c <= columns_; ++c) {
                cell(row_, c) = " ";
            }
        } else if (final == 'J') {
            for (int r = 1; r <= rows_; ++r) {
                for (int c = 1; c <= columns_; ++c) {
                    cell(r, c) = " ";
                }
            }
        } else if (final == 'r') {
            top_ = number(0, 1);
            bottom_ = std::min(number(1, rows_), rows_);
            row_ = column_ = 1;
        }
    }
    void line_feed() {
        if (row_ != bottom_) {
            row_ = std::min(row_ + 1, rows_);
            return;
        }
        for (int r = top_; r < bottom_; ++r) {
            cells_[static_cast<std::size_t>(r - 1)] =
                cells_[static_cast<std::size_t>(r)];
        }
        for (int c = 1; c <= columns_; ++c) {
            cell(bottom_, c) = " ";
        }
    }
    void put(std::string character) {
        if (wrap_) {
            column_ = 1;
            line_feed();
            wrap_ = false;
        }
        cell(row_, column_) = std::move(character);
        if (column_ == columns_) {
            wrap_ = true;
        } else {
            ++column_;
        }
    }
    std::string &cell(int r, int c) {
        return cells_[static_cast<std::size_t>(r - 1)]
                     [static_cast<std::size_t>(c - 1)];
    }

    std::vector<std::vector<std::string>> cells_;
    int rows_ = 0, columns_ = 0, top_ = 1, bottom_ = 0;
    int row_ = 1, column_ = 1;
    bool wrap_ = false;
};

// Keystrokes in bursts: the keystrokes of a burst are typed ahead, all there
// at once; between two bursts `between` runs (with the number of the burst
// to come), as a person looks at the screen, or resizes the terminal, before
// typing on.
class KeyBursts final : public InputSource {
  public:
    KeyBursts(std::vector<std::string> bursts,
              std::function<void(std::size_t)> between = {})
        : bursts_(std::move(bursts)), between_(std::move(between)) {}
    std::optional<std::string> read_line() override {
        std::string line;
        while (const std::optional<char> c = read_char()) {
            if (*c == '\n') {
                return line;
            }
            line += *c;
        }
        return std::nullopt;
    }
    std::optional<char> read_char() override {
        while (burst_ < bursts_.size() && at_ == bursts_[burst_].size()) {
            at_ = 0;
            if (++burst_ < bursts_.size() && between_) {
                between_(burst_);
            }
        }
        if (burst_ == bursts_.size()) {
            return std::nullopt;
        }
        return bursts_[burst_][at_++];
    }
    std::optional<char> peek_char(int) override {
        if (burst_ < bursts_.size() && at_ < bursts_[burst_].size()) {
            return bursts_[burst_][at_];
        }
        return std::nullopt; // the next burst is not typed yet
    }
    void set_woken(std::function<void()> woken) override {
        woken_ = std::move(woken);
    }
    // What a resize signal does while the console waits for a keystroke.
    void wake() const { woken_(); }

  private:
    std::vector<std::string> bursts_;
    std::function<void(std::size_t)> between_;
    std::function<void()> woken_;
    std::size_t burst_ = 0;
    std::size_t at_ = 0;
};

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
    EXPECT_NE(
        out.find("\x1b[4;1H" + std::string(28, ' ') + "    V E N T E X\x1b[K"),
        std::string::npos); // the row's text, the rest erased
    EXPECT_EQ(console->read_line("NAME: "), "DB");
    console->finish();
    const std::string restore = "\x1b[0m\x1b[r";
    ASSERT_GE(out.size(), restore.size());
    EXPECT_NE(out.rfind(restore), std::string::npos);
    EXPECT_GT(out.rfind(restore), out.find("NAME: DB")); // restored last
}

TEST(Terminal, TypedAnswersAreEditedAndEchoedWhereTheirQuestionEnds) {
    std::string out;
    PaintedScreen painted(25, 80);
    // What the terminal shows after each burst of keystrokes.
    std::vector<std::string> shown;
    const std::string e_acute = "\xc3\xa9";
    auto keys = std::make_unique<KeyBursts>(
        std::vector<std::string>{
            "ab\x7f",                     // Backspace
            "c\x15x" + e_acute,           // Ctrl-U, then UTF-8
            "\x7fy\x1b[Dz\x1b[3~\x04\tw", // Backspace, an arrow,
            "\r\n",                       // Delete, Ctrl-D, Tab
            "\x08\x04"},                  // Ctrl-H, Ctrl-D
        [&](std::size_t) {
            shown.push_back(painted.row(1) + "|" +
                            std::to_string(painted.cursor_column()));
        });
    auto console = make_terminal_console(
        std::move(keys),
        [&](std::string_view t) {
            out += t;
            painted.feed(t);
        },
        true);
    console->key_legend_off();
    console->clear();
    EXPECT_EQ(console->read_line("NAME: "), "xyw");
    const std::vector<std::string> expected = {
        "NAME: a|8", "NAME: x" + e_acute + "|9", "NAME: xyw|10"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(painted.cursor_row(), 2); // Enter went to the next row
    EXPECT_EQ(painted.cursor_column(), 1);
    // Ctrl-D on an empty answer ends the input; a key wait then ends too.
    EXPECT_EQ(console->read_line("NEXT: "), std::nullopt);
    EXPECT_EQ(painted.row(2), "NEXT:");
    EXPECT_FALSE(console->wait_key());
    console->finish();
    // Nothing typed reaches the terminal but the answer's characters.
    for (const std::string_view raw :
         {"\x7f", "\x15", "\x04", "\t", "\x08", "\x1b[D", "\x1b[3~"}) {
        EXPECT_EQ(out.find(raw), std::string::npos)
            << testing::PrintToString(raw);
    }
}

TEST(Terminal, KeyWaitTakesOneKeystrokeOfWhatIsTypedAhead) {
    struct Case {
        const char *typed; // all typed ahead
        int keys;          // keystrokes before the answer
    };
    const Case cases[] = {
        {"xDB\r", 1},
        {"\x1b[ADB\r", 1},         // an arrow key's sequence
        {"\x1b[15~\x1bOPDB\r", 2}, // F5 and F1
        {"\x1b"
         "DB\r",
         1}, // Escape by itself, then the answer
        {"\xc3\xa9\xe2\x82\xac"
         "DB\r",
         2},           // two UTF-8 characters
        {"\rDB\r", 1}, // Enter as the key
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.typed)));
        auto console = make_terminal_console(
            std::make_unique<KeyBursts>(std::vector<std::string>{c.typed}),
            [](std::string_view) {}, true);
        for (int k = 0; k < c.keys; ++k) {
            EXPECT_TRUE(console->wait_key());
        }
        EXPECT_EQ(console->read_line("NAME: "), "DB");
        EXPECT_FALSE(console->wait_key());
    }
}

TEST(Terminal, ShortTerminalShowsTheQuestionAboveTheCounterAndFollowsResizes) {
    TerminalSize size{24, 80};
    bool resized = true;
    PaintedScreen painted(24, 80);
    std::string out;
    KeyBursts *typing = nullptr;
    const auto resize = [&](int rows, int columns) {
        size = {rows, columns};
        resized = true;
        painted.resize(rows, columns);
        typing->wake();
    };
    const auto expect_rows = [&](int question_row, int counter_row,
                                 const std::string &counter) {
        EXPECT_EQ(painted.row(question_row), "ENTER CODE:");
        EXPECT_EQ(painted.row(counter_row), counter);
        EXPECT_EQ(painted.cursor_row(), question_row);
        EXPECT_EQ(painted.cursor_column(), 13);
    };
    auto keys = std::make_unique<KeyBursts>(
        std::vector<std::string>{"-1\r", "0\r"}, [&](std::size_t) {
            // Waiting at the question after the pass.
            expect_rows(23, 24, " 7");
            resize(40, 120); // the 80x25 screen, row for row
            expect_rows(24, 25, " 7");
            EXPECT_EQ(painted.row(23), "");
            resize(40, 60); // narrow: told once, on the counter row
            expect_rows(24, 25,
                        "The console needs 80 columns; this terminal has 60.");
            resize(24, 80);
            expect_rows(23, 24, " 7");
            resize(24, 70);
            expect_rows(23, 24, " 7");
            resize(24, 80);
        });
    typing = keys.get();
    auto console = make_terminal_console(
        std::move(keys),
        [&](std::string_view t) {
            out += t;
            painted.feed(t);
        },
        true,
        [&]() -> std::optional<TerminalSize> {
            if (!resized) {
                return std::nullopt;
            }
            resized = false;
            return size;
        });
    console->key_legend_off();
    console->set_colours(colour_bright_white, colour_blue);
    console->clear();
    console->write_line("CORNERS(METERS) = 0");
    console->locate(24, 1);
    EXPECT_EQ(console->read_line("ENTER CODE: "), "-1");
    for (int r = 1; r <= 7; ++r) {
        console->locate(25, 1);
        console->write(" " + std::to_string(r) + " ");
    }
    console->write_line("");
    EXPECT_EQ(console->read_line("ENTER CODE: "), "0");
    EXPECT_EQ(painted.row(22), "ENTER CODE: 0");
    console->finish();
    // The text area as scroll region, at each height; the terminal put
    // back with the cursor below the last row.
    EXPECT_NE(out.find("\x1b[1;23r"), std::string::npos);
    EXPECT_NE(out.find("\x1b[1;24r"), std::string::npos);
    const std::string restore = "\x1b[0m\x1b[r\x1b[24;1H\r\n";
    EXPECT_EQ(out.substr(out.size() - restore.size()), restore);
}

// A terminal whose size the test sets, and what it shows of the console's
// output.
struct FakeTerminal {
    explicit FakeTerminal(TerminalSize start)
        : size(start), painted(start.rows, start.columns) {}
    OutputSink sink() {
        return [this](std::string_view t) { painted.feed(t); };
    }
    TerminalSizeWatch watch() {
        return [this]() -> std::optional<TerminalSize> {
            if (!resized) {
                return std::nullopt;
            }
            resized = false;
            return size;
        };
    }
    void resize(TerminalSize to) {
        size = to;
        resized = true;
        painted.resize(to.rows, to.columns);
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> shown;
        for (int r = 1; r <= size.rows; ++r) {
            shown.push_back(painted.row(r));
        }
        shown.push_back("cursor " + std::to_string(painted.cursor_row()) + "," +
                        std::to_string(painted.cursor_column()));
        return shown;
    }
    TerminalSize size;
    bool resized = true;
    PaintedScreen painted;
};

// The dialogue up to the first code question: the answers, the corner
// report, the question on row 24. The first answer is longer than 60
// columns.
const std::vector<std::string> first_dialogue = {
    "ENTER VENTOL DATA BASE NAME: /data/maps/ventol/world/regions/SAMPLE",
    "ENTER FILENAME OF PROJECTION PARAMETERS: PARAMS",
    "ENTER OUTPUT FILENAME FOR LOCATION DATA FILE: LOC",
    "ENTER OUTPUT FILENAME FOR ATTRIBUTE DATA FILE: ATT",
    "CORNERS(METERS) =        0.00    4427547.16",
    "CORNERS(METERS) =    85362.70    4428026.02",
    "CORNERS(METERS) =    86594.90    4317044.20",
    "CORNERS(METERS) =        0.00    4316568.60"};
const std::string code_question = "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ";

std::optional<std::string> ask_first_code(Console &console) {
    console.key_legend_off();
    console.set_colours(colour_bright_white, colour_blue);
    console.clear();
    for (const std::string &line : first_dialogue) {
        console.write_line(line);
    }
    console.locate(24, 1);
    return console.read_line(code_question);
}

// What a terminal of that size shows at the first code question when it
// had the size from the start.
std::vector<std::string> fresh_first_code(TerminalSize size) {
    FakeTerminal terminal(size);
    auto console = make_terminal_console(
        std::make_unique<KeyBursts>(std::vector<std::string>{}),
        terminal.sink(), true, terminal.watch());
    EXPECT_EQ(ask_first_code(*console), std::nullopt);
    return terminal.rows();
}

TEST(Terminal, ShowsTheScreenByTheTerminalSizeAloneThroughResizes) {
    // At the first code question the terminal is resized again and again;
    // after each resize it shows what a terminal of that size shows that
    // had it from the start.
    const TerminalSize sizes[] = {{12, 80}, {25, 80}, {24, 80},  {12, 80},
                                  {25, 60}, {24, 80}, {40, 120}, {25, 80}};
    FakeTerminal terminal({25, 80});
    KeyBursts *typing = nullptr;
    auto keys = std::make_unique<KeyBursts>(
        std::vector<std::string>{"", "0\r"}, [&](std::size_t) {
            for (const TerminalSize size : sizes) {
                SCOPED_TRACE(std::to_string(size.rows) + "x" +
                             std::to_string(size.columns));
                terminal.resize(size);
                typing->wake();
                EXPECT_EQ(terminal.rows(), fresh_first_code(size));
                // Every answer and corner line on its row, cut at the width
                // (nothing spills onto the next row), the question above
                // the counter.
                const int last = std::min(size.rows, 25) - 1;
                for (std::size_t i = 0; i < first_dialogue.size(); ++i) {
                    EXPECT_EQ(terminal.painted.row(static_cast<int>(i) + 1),
                              first_dialogue[i].substr(
                                  0, static_cast<std::size_t>(size.columns)));
                }
                EXPECT_EQ(terminal.painted.row(last),
                          code_question.substr(0, code_question.size() - 1));
                EXPECT_EQ(terminal.painted.cursor_row(), last);
                EXPECT_EQ(terminal.painted.cursor_column(),
                          static_cast<int>(code_question.size()) + 1);
            }
        });
    typing = keys.get();
    auto console = make_terminal_console(std::move(keys), terminal.sink(), true,
                                         terminal.watch());
    EXPECT_EQ(ask_first_code(*console), "0");
}

TEST(Terminal, AnswerTypedPastANarrowTerminalShowsItsTail) {
    FakeTerminal terminal({25, 60});
    std::vector<std::string> shown; // row 1 and the cursor after each burst
    const std::string question = "ENTER VENTOL DATA BASE NAME: ";
    const std::string answer = "/data/maps/ventol/world/regions/SAMPLE";
    auto console = make_terminal_console(
        std::make_unique<KeyBursts>(
            std::vector<std::string>{answer.substr(0, 20), answer.substr(20),
                                     "\x7f\x7f\r"},
            [&](std::size_t) {
                shown.push_back(terminal.painted.row(1) + "|" +
                                terminal.rows().back());
            }),
        terminal.sink(), true, terminal.watch());
    console->key_legend_off();
    console->clear();
    EXPECT_EQ(console->read_line(question), answer.substr(0, 36));
    const std::string typed = question + answer;
    const std::vector<std::string> expected = {
        question + answer.substr(0, 20) + "|cursor 1,50",
        typed.substr(typed.size() - 59) + "|cursor 1,60",
        // After Enter the row shows its start again, the cursor below.
        typed.substr(0, 60) + "|cursor 2,1"};
    shown.push_back(terminal.painted.row(1) + "|" + terminal.rows().back());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(terminal.painted.row(2), "");
}

TEST(Terminal, NoticesOnTheLastRowYieldToAKeyPromptAndAreToldOnce) {
    struct Case {
        TerminalSize start, during; // the size at the start, at the key wait
        std::string notice;         // told after the key, on the last row
        TerminalSize again;         // short or narrow as before: not told
    };
    const Case cases[] = {
        {{25, 80},
         {25, 60},
         "The console needs 80 columns; this terminal has 60.",
         {25, 50}},
        {{25, 80},
         {10, 80},
         "The console needs 12 rows; this terminal has 10.",
         {7, 80}},
        {{25, 80},
         {8, 70},
         "The console needs 80 columns and 12 rows; this terminal has 70 and "
         "8.",
         {7, 50}},
    };
    const std::string prompt = "INVALID PROJECTION - HIT ANY KEY TO CONTINUE";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notice);
        FakeTerminal terminal(c.start);
        KeyBursts *typing = nullptr;
        const int last = std::min(c.during.rows, 25);
        auto keys = std::make_unique<KeyBursts>(
            std::vector<std::string>{"", "k", "A\r"}, [&](std::size_t burst) {
                if (burst == 1) {
                    // The terminal shrinks while the key is waited for: the
                    // prompt keeps the row.
                    terminal.resize(c.during);
                    typing->wake();
                    EXPECT_EQ(terminal.painted.row(last), prompt);
                    EXPECT_EQ(terminal.painted.cursor_row(), last);
                } else {
                    // The next question: the notice is told now, the
                    // question above it.
                    EXPECT_EQ(terminal.painted.row(last), c.notice);
                    EXPECT_EQ(terminal.painted.row(last - 1), "NEXT:");
                }
            });
        typing = keys.get();
        auto console = make_terminal_console(std::move(keys), terminal.sink(),
                                             true, terminal.watch());
        console->key_legend_off();
        console->clear();
        console->locate(25, 1);
        console->write(prompt);
        console->locate(25, 78);
        EXPECT_TRUE(console->wait_key());
        console->locate(24, 1);
        EXPECT_EQ(console->read_line("NEXT: "), "A");
        // The counter takes the row back; resized again, nothing more is
        // told.
        console->locate(25, 1);
        console->write(" 1 ");
        console->write_line("");
        terminal.resize(c.again);
        EXPECT_EQ(console->read_line("AGAIN: "), std::nullopt);
        const int again_last = std::min(c.again.rows, 25);
        EXPECT_EQ(terminal.painted.row(again_last).rfind(" 1 ", 0), 0u)
            << terminal.painted.row(again_last);
        EXPECT_EQ(terminal.painted.row(again_last - 1), "AGAIN:");
    }
}

} // namespace
} // namespace converter
