#pragma once
// The console's 80x25 screen with a cursor, and how a terminal of any size
// shows it. Tests read what stands where; the terminal rendering keeps one to
// know what to show and where its cursor is.
//
// The screen is always the console's 80x25 screen, row for row, as a
// terminal of 25 rows shows it: rows 1 to 24 are the text area, in which a
// line break on row 24 scrolls, and row 25 the counter row. A resize changes
// only how it is shown, never the screen itself, so what a terminal shows
// depends on the screen and the terminal's size alone:
//
// - the terminal's last row (row 25 on a taller one) shows row 25, the rows
//   above it the text area;
// - on fewer than 25 rows the text area's rows do not all fit. Row 24 is
//   shown on the last text row, just above the counter, so the question
//   after a pass is never covered by it; of the rows above, first the blank
//   rows between the text and row 24 go, then the top rows (the cursor's row
//   counts as text). So on 24 rows the title keeps its rows and only its
//   last line, row 24, moves up a row, and a screen full of dialogue loses
//   its top row; on fewer the title's top lines go;
// - on fewer than 80 columns every row is cut at the terminal's width; the
//   cursor's row, when the cursor stands past the width (an answer typed
//   beyond it), shows its last characters, the cursor on the last column.
//
// A line break on the last text row scrolls only when the next text arrives,
// so a screen that ends with a line break there (the title screen) keeps its
// rows. Text running past column 80 goes on at the start of the next row;
// text on the counter row is cut at column 80 instead. Text written without
// positioning while the cursor is on the counter row (a message, the empty
// line after a pass) goes back to the text area, to where its cursor stood
// when the counter row was entered.
//
// A UTF-8 sequence takes one cell, as it takes one column on the terminal.

#include "platform/console.hpp"
#include "platform/input_source.hpp"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace converter {

// The fewest terminal rows the console is laid out for: on fewer the top of
// the screen is mostly gone, and the terminal is told so. Two at the least
// are shown (a text row above the counter row).
inline constexpr int fewest_terminal_rows = 12;
inline constexpr int fewest_shown_rows = 2;

// The bytes of the UTF-8 sequence that `first` starts: 1 for ASCII and for a
// byte that starts none.
std::size_t utf8_sequence_length(char first);
inline bool is_utf8_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

class ScreenModel : public Console {
  public:
    // `input` serves the answers and keystrokes (one character per keystroke);
    // `terminal_rows`: the height of the terminal that shows the screen.
    explicit ScreenModel(std::string input = {},
                         int terminal_rows = console_rows);
    explicit ScreenModel(std::unique_ptr<InputSource> input,
                         int terminal_rows = console_rows);

    void key_legend_off() override {}
    void set_colours(int foreground, int background) override;
    void clear() override;
    void locate(int row, int column) override;
    void write(std::string_view text) override;
    void write_line(std::string_view text) override;
    std::optional<std::string> read_line(std::string_view prompt) override;
    bool wait_key() override;
    void finish() override {}
    bool answers_are_typed() const override { return answers_typed_; }
    // Tests play a person at a terminal with this.
    void set_answers_typed(bool typed) { answers_typed_ = typed; }
    // Off: rows that scroll off the top are dropped, so memory stays that of
    // one screen however long the run (the terminal keeps a model only to
    // know what it shows).
    void keep_scrolled_off(bool keep) { keep_scrolled_off_ = keep; }

    // The terminal has changed its size: only how the screen is shown
    // changes.
    void resize(int terminal_rows, int terminal_columns = console_columns);
    // The terminal's rows and columns that show the screen: 2 to 25 rows,
    // 1 to 80 columns.
    int shown_rows() const { return rows_; }
    int shown_columns() const { return columns_; }

    // What a terminal row (1 to shown_rows()) shows, without trailing
    // blanks.
    std::string row(int row) const;
    // `length` cells of a terminal row from a column on.
    std::string text_at(int row, int column, std::size_t length) const;
    // The cursor on the terminal.
    int cursor_row() const;
    int cursor_column() const;
    // What stands on a row of the 80x25 screen, without trailing blanks.
    std::string screen_row(int row) const;
    int foreground() const { return foreground_; }
    int background() const { return background_; }
    int keys_waited() const { return keys_waited_; }
    bool cursor_on_row25() const { return row_ == console_rows; }
    // Rows that scrolled off the top of the screen's text area, oldest first.
    const std::vector<std::string> &scrolled_off() const {
        return scrolled_off_;
    }
    // Every line the text area has shown, scrolled off or still on screen, in
    // order: the whole dialogue as a reader would have seen it (without the
    // blank rows that the terminal's height leaves out).
    std::vector<std::string> dialogue() const;

    // A cell holds one character: an ASCII byte, or a UTF-8 sequence of up
    // to four bytes, the unused ones zero.
    using Cell = std::array<char, 4>;
    using Row = std::array<Cell, console_columns>;
    using Grid = std::array<Row, console_rows>;
    const Grid &screen() const { return grid_; }
    // Which screen row each terminal row shows, and from which column on.
    struct Layout {
        std::array<int, console_rows> screen_row{}; // by terminal row - 1
        int shifted_row = 0;  // the terminal row shown from a later column
        int first_column = 1; // the screen column shown on its column 1
    };
    Layout layout() const;
    // The cells a terminal row shows by `layout`: those past the width blank.
    Row shown_row(const Layout &layout, int row) const;
    // The bytes a row's cells hold, without trailing blanks.
    static std::string text_of(const Row &row);
    // Puts an answer typed at the cursor on the grid, with its line break; a
    // terminal scrolls at once for the Enter key, and so does the model.
    void echo_answer(std::string_view answer);
    // An answer being typed: its characters as they come, and the erasing of
    // the last ones (back over a row's start to the end of the row above).
    void echo_typed(std::string_view text);
    void erase_typed(std::size_t characters);

  private:
    static constexpr int text_rows = console_rows - 1;
    void put_text(std::string_view text);
    void line_break();
    void scroll_text_area();
    void leave_row25_if_needed();
    void apply_pending_scroll();
    // The screen rows that the terminal's height leaves out below the text:
    // rows first to last (none when last < first).
    struct LeftOut {
        int first = 1, last = 0, top = 0; // and the top rows 1 to top
    };
    LeftOut left_out() const;

    Grid grid_{};
    std::vector<std::string> scrolled_off_;
    std::unique_ptr<InputSource> input_;
    int rows_ = console_rows;
    int columns_ = console_columns;
    int row_ = 1;
    int column_ = 1;
    int text_row_ = 1; // the text area's cursor while row 25 is being written
    int text_column_ = 1;
    bool row25_positioned_ = false; // a locate to row 25 came last
    bool pending_scroll_ = false;   // a line break on row 24 waits
    bool text_pending_scroll_ = false;
    int foreground_ = 7;
    int background_ = 0;
    int keys_waited_ = 0;
    bool answers_typed_ = false;
    bool keep_scrolled_off_ = true;
};

} // namespace converter
