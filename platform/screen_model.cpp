#include "platform/screen_model.hpp"

#include <algorithm>

namespace converter {

namespace {

constexpr ScreenModel::Cell blank_cell = {' ', 0, 0, 0};

int rows_for(int terminal_rows) {
    return std::clamp(terminal_rows, fewest_terminal_rows, console_rows);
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
    offset_ = 0;
    row25_positioned_ = false;
    pending_scroll_ = text_pending_scroll_ = false;
}

void ScreenModel::locate(int row, int column) {
    row = std::clamp(row, 1, console_rows);
    column = std::clamp(column, 1, console_columns);
    if (row == console_rows) {
        if (row_ != rows_) {
            text_row_ = row_;
            text_column_ = column_;
            text_pending_scroll_ = pending_scroll_;
            pending_scroll_ = false;
        }
        row_ = rows_;
        column_ = column;
        row25_positioned_ = true;
        return;
    }
    if (pending_scroll_ && offset_ < most_offset()) {
        // The console's cursor went to a row below, which a positioned
        // text need not follow: nothing scrolled on the console.
        pending_scroll_ = false;
    }
    apply_pending_scroll();
    int shown = row - offset_;
    if (shown > text_rows()) {
        // Below the text area: where row 24 sits on the last text row, or
        // under the text already there, scrolling if that row is off screen.
        shown = std::max({row - most_offset(), lowest_written_row() + 1, 1});
        for (; shown > text_rows(); --shown) {
            scroll_text_area();
        }
    } else if (shown < 1) {
        shown = 1; // the row has scrolled off
    }
    offset_ = row - shown;
    row_ = shown;
    column_ = column;
    row25_positioned_ = false;
}

void ScreenModel::resize(int terminal_rows) {
    const int rows = rows_for(terminal_rows);
    if (rows == rows_) {
        return;
    }
    const bool on_counter_row = row_ == rows_;
    int cursor = on_counter_row ? text_row_ : row_;
    bool pending = on_counter_row ? text_pending_scroll_ : pending_scroll_;
    const Row counter = grid_[static_cast<std::size_t>(rows_ - 1)];
    grid_[static_cast<std::size_t>(rows_ - 1)].fill(blank_cell);
    // Shorter: the top rows go, as far as the cursor and the text need.
    const int keep_below = std::max(cursor, lowest_written_row());
    for (int shift = keep_below - (rows - 1); shift > 0; --shift) {
        scroll_text_area();
        --cursor;
        ++offset_;
    }
    rows_ = rows;
    grid_[static_cast<std::size_t>(rows_ - 1)] = counter;
    offset_ = std::clamp(offset_, 0, most_offset());
    if (pending && cursor < text_rows()) {
        ++cursor; // the line break now has a row to go to
        pending = false;
    }
    if (on_counter_row) {
        text_row_ = cursor;
        text_pending_scroll_ = pending;
        row_ = rows_;
    } else {
        row_ = cursor;
        pending_scroll_ = pending;
    }
}

int ScreenModel::lowest_written_row() const {
    for (int r = text_rows(); r >= 1; --r) {
        for (const Cell &cell : grid_[static_cast<std::size_t>(r - 1)]) {
            if (cell != blank_cell) {
                return r;
            }
        }
    }
    return 0;
}

void ScreenModel::leave_row25_if_needed() {
    if (row_ == rows_ && !row25_positioned_) {
        row_ = text_row_;
        column_ = text_column_;
        pending_scroll_ = text_pending_scroll_;
    }
}

void ScreenModel::apply_pending_scroll() {
    if (pending_scroll_) {
        pending_scroll_ = false;
        scroll_text_area();
        if (offset_ < most_offset()) {
            ++offset_; // the console's cursor moved down; its rows did not
        }
    }
}

void ScreenModel::scroll_text_area() {
    if (keep_scrolled_off_) {
        scrolled_off_.emplace_back(row(1));
    }
    for (int r = 0; r + 1 < text_rows(); ++r) {
        grid_[static_cast<std::size_t>(r)] =
            grid_[static_cast<std::size_t>(r + 1)];
    }
    grid_[static_cast<std::size_t>(text_rows() - 1)].fill(blank_cell);
}

void ScreenModel::line_break() {
    if (row_ == rows_) {
        return; // the counter row has no line below it; text there never
                // scrolls
    }
    column_ = 1;
    if (row_ == text_rows()) {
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
        while (used < length && i < text.size() &&
               is_utf8_continuation(text[i])) {
            cell[used++] = text[i++];
        }
        if (column_ > console_columns) {
            if (row_ == rows_) {
                break;
            }
            line_break();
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
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string ScreenModel::row(int r) const {
    if (r < 1 || r > rows_) {
        return {};
    }
    return text_of(grid_[static_cast<std::size_t>(r - 1)]);
}

std::string ScreenModel::text_at(int r, int column, std::size_t length) const {
    std::string text;
    const Row &line = grid_[static_cast<std::size_t>(r - 1)];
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
    for (int r = 1; r <= text_rows(); ++r) {
        lines.push_back(row(r));
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

} // namespace converter
