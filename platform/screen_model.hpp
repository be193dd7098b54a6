#pragma once
// The console as an 80x25 grid of characters with a cursor. Tests read what
// stands where; the terminal rendering keeps one to know where its cursor is.
//
// Rows 1 to 24 are the text area: a line break on row 24, or text running past
// column 80, scrolls them up by one. Row 25 never scrolls; text there is cut at
// column 80. A line break that the program writes on row 24 scrolls only when
// the next text arrives, so a screen that ends with a line break on row 24
// (the title screen) keeps its rows. Text written without positioning while the
// cursor is on row 25 (a message, the empty line after a pass) goes back to the
// text area, to where its cursor stood when row 25 was entered.

#include "platform/console.hpp"
#include "platform/input_source.hpp"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace converter {

class ScreenModel : public Console {
  public:
    // `input` serves the answers and keystrokes (one character per keystroke).
    explicit ScreenModel(std::string input = {});
    ScreenModel(std::unique_ptr<InputSource> input);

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

    // What stands on a row (1 to 25), without trailing blanks.
    std::string row(int row) const;
    // `length` characters from row and column on.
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

    using Grid = std::array<std::array<char, console_columns>, console_rows>;
    const Grid &grid() const { return grid_; }
    // Puts an answer typed at the cursor on the grid, with its line break; a
    // terminal scrolls at once for the Enter key, and so does the model.
    void echo_answer(std::string_view answer);

  private:
    void put_text(std::string_view text);
    void line_break();
    void scroll_text_area();
    void leave_row25_if_needed();
    void apply_pending_scroll();

    Grid grid_{};
    std::vector<std::string> scrolled_off_;
    std::unique_ptr<InputSource> input_;
    int row_ = 1;
    int column_ = 1;
    int text_row_ = 1; // the text area's cursor while row 25 is being written
    int text_column_ = 1;
    bool row25_positioned_ = false; // a locate to row 25 came last
    bool pending_scroll_ = false;   // a line break on row 24 waits for text
    bool text_pending_scroll_ = false;
    int foreground_ = 7;
    int background_ = 0;
    int keys_waited_ = 0;
    bool answers_typed_ = false;
    bool keep_scrolled_off_ = true;
};

} // namespace converter
