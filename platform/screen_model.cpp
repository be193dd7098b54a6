/*
 * Keeps a grid of character cells with a cursor, and works out which of its rows and columns a
 * smaller terminal shows. Text goes through put_text() and line_break(), which change the grid,
 * the cursor and the pending scroll. The view is computed afresh on each query: left_out() picks
 * the rows to omit, layout() maps terminal rows to screen rows, and shown_row() cuts the cells to
 * the width. The text area's cursor and pending scroll are set aside while the cursor is on the
 * counter row.
 */
#include "platform/screen_model.hpp"

#include <algorithm>

namespace converter {

namespace {

// The unused bytes must be zero, as put_text() leaves them, so that a written space compares equal
// to a cell that was never written.
constexpr ScreenModel::Cell blank_cell = {' ', 0, 0, 0};

int rows_for(int terminal_rows) {
    return std::clamp(terminal_rows, fewest_shown_rows, console_rows);
}

bool is_blank(const ScreenModel::Row &line) {
    return std::all_of(
        line.begin(), line.end(),
        [](const ScreenModel::Cell &c) { return c == blank_cell; });
}

} // namespace

std::size_t utf8_sequence_length(char first) {
    const auto byte = static_cast<unsigned char>(first);
    if (byte >= 0xf0 && byte < 0xf8) {
        return 4;
    }
    if (byte >= 0xe0 && byte < 0xf0) {
        return 3;
    }
    if (byte >= 0xc0 && byte < 0xe0) {
        return 2;
    }
    return 1;
}

ScreenModel::ScreenModel(std::string input, int terminal_rows)
    : ScreenModel(make_text_input(std::move(input)), terminal_rows) {}

ScreenModel::ScreenModel(std::unique_ptr<InputSource> input, int terminal_rows)
    : input_(std::move(input)), rows_(rows_for(terminal_rows)) {
    for (Row &line : grid_) {
        line.fill(blank_cell);
    }
}

void ScreenModel::set_colours(int foreground, int background) {
    foreground_ = foreground;
    background_ = background;
}

void ScreenModel::clear() {
    for (Row &line : grid_) {
        line.fill(blank_cell);
    }
    row_ = column_ = 1;
    text_row_ = text_column_ = 1;
    row25_positioned_ = false;
    // A scroll still waiting would otherwise move the fresh screen up at the next text. Rows
    // already in scrolled_off_ stay there.
    pending_scroll_ = text_pending_scroll_ = false;
}

void ScreenModel::locate(int row, int column) {
    row = std::clamp(row, 1, console_rows);
    column = std::clamp(column, 1, console_columns);
    if (row == console_rows) {
        // Only the step from the text area saves the cursor; a second locate within row 25 would
        // otherwise overwrite the saved place. The waiting scroll is set aside too, or text put on
        // the counter row would set it off.
        if (row_ != console_rows) {
            text_row_ = row_;
            text_column_ = column_;
            text_pending_scroll_ = pending_scroll_;
            pending_scroll_ = false;
        }
        row_ = console_rows;
        column_ = column;
        row25_positioned_ = true;
        return;
    }
    apply_pending_scroll();
    row_ = row;
    column_ = column;
    row25_positioned_ = false;
}

void ScreenModel::resize(int terminal_rows, int terminal_columns) {
    rows_ = rows_for(terminal_rows);
    columns_ = std::clamp(terminal_columns, 1, console_columns);
}

// Example: on a 20-row terminal 19 text rows fit, so 5 must go. With text down to row 20 and rows
// 21 to 23 blank, the gap takes those 3 and the top loses rows 1 and 2, which leaves rows 3 to 20
// and row 24.
ScreenModel::LeftOut ScreenModel::left_out() const {
    LeftOut out;
    const int shown = rows_ - 1; // the terminal's text rows
    int drop = text_rows - shown;
    if (drop <= 0) {
        return out;
    }
    // The cursor's row counts as text: it must stay in sight.
    const int cursor = row_ == console_rows ? text_row_ : row_;
    const auto used = [&](int r) {
        return r == cursor || !is_blank(grid_[static_cast<std::size_t>(r - 1)]);
    };
    // Row 24 stays on the last text row; the blank rows between it and the
    // text above go first.
    int lowest = text_rows - 1;
    while (lowest >= 1 && !used(lowest)) {
        --lowest;
    }
    const int gap = std::min(drop, text_rows - 1 - lowest);
    out.first = lowest + 1;
    out.last = lowest + gap;
    out.top = drop - gap;
    return out;
}

ScreenModel::Layout ScreenModel::layout() const {
    Layout layout;
    const LeftOut out = left_out();
    int shown = 0;
    for (int r = out.top + 1; r <= text_rows && shown < rows_ - 1; ++r) {
        if (r < out.first || r > out.last) {
            layout.screen_row[static_cast<std::size_t>(shown++)] = r;
        }
    }
    layout.screen_row[static_cast<std::size_t>(rows_ - 1)] = console_rows;
    if (row_ != console_rows && column_ > columns_ &&
        columns_ < console_columns) {
        // The first column is chosen so that the cursor lands on the last one: with 40 columns and
        // the cursor at 50, the row is shown from column 11, and 11 + 39 is 50.
        layout.shifted_row = cursor_row();
        layout.first_column = column_ - columns_ + 1;
    }
    return layout;
}

ScreenModel::Row ScreenModel::shown_row(const Layout &layout, int r) const {
    const int screen = layout.screen_row[static_cast<std::size_t>(r - 1)];
    const Row &line = grid_[static_cast<std::size_t>(screen - 1)];
    if (columns_ == console_columns && r != layout.shifted_row) {
        return line;
    }
    Row shown;
    shown.fill(blank_cell);
    const int first = r == layout.shifted_row ? layout.first_column : 1;
    for (int c = 0; c < columns_ && first + c <= console_columns; ++c) {
        shown[static_cast<std::size_t>(c)] =
            line[static_cast<std::size_t>(first - 1 + c)];
    }
    return shown;
}

// The inverse of layout() for the cursor: it takes off the omitted top rows, and the omitted gap
// when the cursor is below it. In the example at left_out(), screen row 24 becomes 24 - 2 - 3 =
// 19.
int ScreenModel::cursor_row() const {
    if (row_ == console_rows) {
        return rows_;
    }
    const LeftOut out = left_out();
    const int gone =
        out.last >= out.first && row_ > out.last ? out.last - out.first + 1 : 0;
    return row_ - out.top - gone;
}

int ScreenModel::cursor_column() const {
    // On 80 columns the cursor may wait past a full row's end, as it does on
    // the terminal.
    return columns_ < console_columns ? std::min(column_, columns_) : column_;
}

// write() calls this before it clears row25_positioned_, so the first write after a locate to row
// 25 stays there and the next one returns to the text area.
void ScreenModel::leave_row25_if_needed() {
    if (row_ == console_rows && !row25_positioned_) {
        row_ = text_row_;
        column_ = text_column_;
        pending_scroll_ = text_pending_scroll_;
    }
}

void ScreenModel::apply_pending_scroll() {
    if (pending_scroll_) {
        pending_scroll_ = false;
        scroll_text_area();
    }
}

void ScreenModel::scroll_text_area() {
    // Row 1 must be saved before the loop copies row 2 over it. The counter row takes no part in
    // the scroll.
    if (keep_scrolled_off_) {
        scrolled_off_.emplace_back(screen_row(1));
    }
    for (int r = 0; r + 1 < text_rows; ++r) {
        grid_[static_cast<std::size_t>(r)] =
            grid_[static_cast<std::size_t>(r + 1)];
    }
    grid_[static_cast<std::size_t>(text_rows - 1)].fill(blank_cell);
}

void ScreenModel::line_break() {
    if (row_ == console_rows) {
        return; // the counter row has no line below it; text there never
                // scrolls
    }
    column_ = 1;
    if (row_ == text_rows) {
        // A second break on row 24 first carries out the scroll that the earlier one left waiting,
        // then leaves its own, so no blank line is lost.
        apply_pending_scroll();
        pending_scroll_ = true;
    } else {
        ++row_;
    }
}

void ScreenModel::put_text(std::string_view text) {
    if (!text.empty()) {
        apply_pending_scroll();
    }
    for (std::size_t i = 0; i < text.size();) {
        Cell cell{};
        const std::size_t length = utf8_sequence_length(text[i]);
        std::size_t used = 0;
        cell[used++] = text[i++];
        // A byte that is no continuation ends a sequence early, and is then read as the start of
        // the next cell.
        while (used < length && i < text.size() &&
               is_utf8_continuation(text[i])) {
            cell[used++] = text[i++];
        }
        // The wrap waits for a character that needs it, so a row filled exactly to column 80
        // leaves the cursor at 81 on the same row.
        if (column_ > console_columns) {
            if (row_ == console_rows) {
                break;
            }
            line_break();
            // The character is about to be stored, so a scroll caused by wrapping on row 24 cannot
            // wait; the cell would otherwise land on the old row.
            apply_pending_scroll();
        }
        grid_[static_cast<std::size_t>(row_ - 1)]
             [static_cast<std::size_t>(column_ - 1)] = cell;
        ++column_;
    }
}

void ScreenModel::write(std::string_view text) {
    leave_row25_if_needed();
    row25_positioned_ = false;
    put_text(text);
}

void ScreenModel::write_line(std::string_view text) {
    write(text);
    line_break();
}

void ScreenModel::echo_answer(std::string_view answer) {
    put_text(answer);
    line_break();
    apply_pending_scroll();
}

void ScreenModel::echo_typed(std::string_view text) { put_text(text); }

// Counts cells, not bytes, as a whole UTF-8 sequence fills one cell. It stops at the first column
// of row 1.
void ScreenModel::erase_typed(std::size_t characters) {
    for (; characters > 0; --characters) {
        if (column_ == 1) {
            if (row_ == 1) {
                return;
            }
            --row_; // back over a wrap to the end of the row above
            column_ = console_columns + 1;
        }
        --column_;
        grid_[static_cast<std::size_t>(row_ - 1)]
             [static_cast<std::size_t>(column_ - 1)] = blank_cell;
    }
}

std::optional<std::string> ScreenModel::read_line(std::string_view prompt) {
    write(prompt);
    std::optional<std::string> answer = input_->read_line();
    // When the input has no answer, the cursor stays behind the prompt and no line break is made.
    if (answer) {
        echo_answer(*answer);
    }
    return answer;
}

bool ScreenModel::wait_key() {
    // A cursor put on row 25 for the key wait does not keep later text there.
    row25_positioned_ = false;
    ++keys_waited_;
    return input_->read_keystroke().has_value();
}

std::string ScreenModel::text_of(const Row &line) {
    std::string text;
    text.reserve(line.size());
    for (const Cell &cell : line) {
        for (const char c : cell) {
            if (c == 0) {
                break;
            }
            text += c;
        }
    }
    // On a blank row find_last_not_of() returns npos, and npos + 1 is 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string ScreenModel::row(int r) const {
    if (r < 1 || r > rows_) {
        return {};
    }
    return text_of(shown_row(layout(), r));
}

std::string ScreenModel::screen_row(int r) const {
    if (r < 1 || r > console_rows) {
        return {};
    }
    return text_of(grid_[static_cast<std::size_t>(r - 1)]);
}

// Unlike row(), this keeps trailing blanks and does not check the row: r must be from 1 to
// shown_rows(). A length that runs past column 80 is cut there.
std::string ScreenModel::text_at(int r, int column, std::size_t length) const {
    std::string text;
    const Row line = shown_row(layout(), r);
    for (auto c = static_cast<std::size_t>(column - 1);
         c < line.size() && length > 0; ++c, --length) {
        for (const char byte : line[c]) {
            if (byte == 0) {
                break;
            }
            text += byte;
        }
    }
    return text;
}

std::vector<std::string> ScreenModel::dialogue() const {
    std::vector<std::string> lines = scrolled_off_;
    const LeftOut out = left_out();
    for (int r = 1; r <= text_rows; ++r) {
        // Only the blank gap is skipped; the top rows that a low terminal hides are still part of
        // the dialogue.
        if (r < out.first || r > out.last) {
            lines.push_back(screen_row(r));
        }
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

} // namespace converter
