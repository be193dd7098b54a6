#include "conversion/progress_line.hpp"

#include "platform/process_signals.hpp"

#include <algorithm>
#include <string>

namespace converter {

int ProgressLine::mark_due(double done, double all) {
    if (!(all > 0) || done >= all) {
        return last_mark;
    }
    if (!(done > 0)) {
        return 0;
    }
    // A correctly rounded quotient of exact counts: a whole number of marks
    // stays whole, and below 2^46 parts no other quotient rounds up to one.
    return std::clamp(static_cast<int>(done * last_mark / all), 0, last_mark);
}

void ProgressLine::show(int mark) {
    mark = std::min(mark, last_mark);
    if (broken_off_ || mark <= shown_) {
        return;
    }
    std::string text;
    while (shown_ < mark) {
        ++shown_;
        if (shown_ % 4 == 0) {
            text += std::to_string(shown_ / 4 * 10);
        } else {
            text += '.';
        }
    }
    if (shown_ == last_mark) {
        text += " - done.\n";
    }
    sink_(text);
    set_standard_error_line_open(shown_ < last_mark);
}

void ProgressLine::break_off() {
    if (shown_ >= 0 && shown_ < last_mark && !broken_off_) {
        sink_("\n");
    }
    broken_off_ = true;
    set_standard_error_line_open(false);
}

} // namespace converter
