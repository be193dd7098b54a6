#pragma once
// The console as the terminal shows it: a grid of 80 columns with a cursor.
// Tests read what stands where; the terminal rendering keeps one to know what
// it shows and where its cursor is.
//
// The grid has as many rows as the terminal, 25 at most (a taller terminal
// shows the 80x25 screen in its top rows) and 12 at least. The last of them,
// the counter row, shows the console's row 25; the rows above it are the text
// area. On a terminal of 25 rows or more the grid is the console's screen row
// for row. With fewer rows, row 24 is shown on the last row of the text area:
// a locate to a row below the text area goes to where that puts it, unless
// text stands there already, in which case the text area scrolls just enough
// to free a row below its text. So on 24 rows the title stays where it is and
// only its last line moves up a row; on fewer rows the gaps between the title
// lines close and its top rows scroll off. A line break on the last text row
// scrolls the text area; the console's rows then come to lie one row higher,
// until its row 24 is the last text row.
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

// The fewest terminal rows the console is laid out for.
inline constexpr int fewest_terminal_rows = 12;

// The bytes of the UTF-8 sequence that `first` starts: 1 for ASCII and for a
// byte that starts none.
std::size_t utf8_sequence_length(char first);
inline bool is_utf8_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

class ScreenModel : public Console {
  public:
    // `input` serves the answers and keystrokes (one character per keystroke);
    // `terminal_rows`: the height of the terminal shown.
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

    // The terminal has changed its height. The counter row moves to the new
    // last row; when the text area gets shorter, its top rows scroll off as
    // far as needed to keep the cursor and the text below it on screen.
    void resize(int terminal_rows);
    // Rows of the grid: the terminal's, from 12 to 25.
    int shown_rows() const { return rows_; }

    // What stands on a row (1 to shown_rows()), without trailing blanks.
    std::string row(int row) const;
    // `length` cells from row and column on.
    std::string text_at(int row, int column, std::size_t length) const;
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }
    int foreground() const { return foreground_; }
    int background() const { return background_; }
    int keys_waited() const { return keys_waited_; }
    // Rows that scrolled off the top of the text area, oldest first.
    const std::vector<std::string> &scrolled_off() const {
        return scrolled_off_;
    }
    // Every line the text area has shown, scrolled off or still on screen, in
    // order: the whole dialogue as a reader would have seen it.
    std::vector<std::string> dialogue() const;

    // A cell holds one character: an ASCII byte, or a UTF-8 sequence of up
    // to four bytes, the unused ones zero.
    using Cell = std::array<char, 4>;
    using Row = std::array<Cell, console_columns>;
    using Grid = std::array<Row, console_rows>;
    const Grid &grid() const { return grid_; }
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
    int text_rows() const { return rows_ - 1; }
    // How far the console's rows lie above the grid's at most: its row 24
    // then is the last text row.
    int most_offset() const { return console_rows - rows_; }
    // The lowest text row with anything on it; 0 when the text area is blank.
    int lowest_written_row() const;
    void put_text(std::string_view text);
    void line_break();
    void scroll_text_area();
    void leave_row25_if_needed();
    void apply_pending_scroll();

    Grid grid_{};
    std::vector<std::string> scrolled_off_;
    std::unique_ptr<InputSource> input_;
    int rows_ = console_rows;
    // The console's row less the grid's, in the text area: 0 on a terminal
    // of 25 rows, up to most_offset() on a shorter one.
    int offset_ = 0;
    int row_ = 1;
    int column_ = 1;
    int text_row_ = 1; // the text area's cursor while row 25 is being written
    int text_column_ = 1;
    bool row25_positioned_ = false; // a locate to row 25 came last
    bool pending_scroll_ = false;   // a line break on the last text row waits
    bool text_pending_scroll_ = false;
    int foreground_ = 7;
    int background_ = 0;
    int keys_waited_ = 0;
    bool answers_typed_ = false;
    bool keep_scrolled_off_ = true;
};

} // namespace converter
