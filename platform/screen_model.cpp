#include "platform/screen_model.hpp"

namespace converter {

ScreenModel::ScreenModel(std::string input)
    : ScreenModel(make_text_input(std::move(input))) {}

ScreenModel::ScreenModel(std::unique_ptr<InputSource> input)
    : input_(std::move(input)) {
    for (auto &line : grid_) {
        line.fill(' ');
    }
}

void ScreenModel::set_colours(int foreground, int background) {
    foreground_ = foreground;
    background_ = background;
}

void ScreenModel::clear() {
    for (auto &line : grid_) {
        line.fill(' ');
    }
    row_ = column_ = 1;
    text_row_ = text_column_ = 1;
    row25_positioned_ = false;
    pending_scroll_ = text_pending_scroll_ = false;
}

void ScreenModel::locate(int row, int column) {
    row = row < 1 ? 1 : (row > console_rows ? console_rows : row);
    column =
        column < 1 ? 1 : (column > console_columns ? console_columns : column);
    if (row == console_rows && row_ != console_rows) {
        text_row_ = row_;
        text_column_ = column_;
        text_pending_scroll_ = pending_scroll_;
        pending_scroll_ = false;
    } else if (row != console_rows) {
        apply_pending_scroll();
    }
    row_ = row;
    column_ = column;
    row25_positioned_ = row == console_rows;
}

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
    if (keep_scrolled_off_) {
        scrolled_off_.emplace_back(row(1));
    }
    for (int r = 0; r + 1 < console_rows - 1; ++r) {
        grid_[static_cast<std::size_t>(r)] =
            grid_[static_cast<std::size_t>(r + 1)];
    }
    grid_[console_rows - 2].fill(' ');
}

void ScreenModel::line_break() {
    if (row_ == console_rows) {
        return; // row 25 has no line below it; text there never scrolls
    }
    column_ = 1;
    if (row_ == console_rows - 1) {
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
    for (const char c : text) {
        if (column_ > console_columns) {
            if (row_ == console_rows) {
                break;
            }
            line_break();
            apply_pending_scroll();
        }
        grid_[static_cast<std::size_t>(row_ - 1)]
             [static_cast<std::size_t>(column_ - 1)] = c;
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
    return input_->read_char().has_value();
}

std::string ScreenModel::row(int r) const {
    const auto &line = grid_[static_cast<std::size_t>(r - 1)];
    std::string text(line.begin(), line.end());
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string ScreenModel::text_at(int r, int column, std::size_t length) const {
    const auto &line = grid_[static_cast<std::size_t>(r - 1)];
    const auto start = static_cast<std::size_t>(column - 1);
    std::string text(line.begin() + static_cast<std::ptrdiff_t>(start),
                     line.end());
    return text.substr(0, length);
}

std::vector<std::string> ScreenModel::dialogue() const {
    std::vector<std::string> lines = scrolled_off_;
    for (int r = 1; r < console_rows; ++r) {
        lines.push_back(row(r));
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

} // namespace converter
