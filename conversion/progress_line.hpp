#pragma once
// The progress line of GDAL's command-line tools, which --progress draws on
// standard error:
//   0...10...20...30...40...50...60...70...80...90...100 - done.

#include "platform/output_sink.hpp"

#include <utility>

namespace converter {

// 41 marks, one per 2.5 % of the work: the tens as numbers, the marks
// between them as dots; " - done." and a line break follow the last.
class ProgressLine {
  public:
    static constexpr int last_mark = 40;

    explicit ProgressLine(OutputSink sink) : sink_(std::move(sink)) {}
    // The last mark due when `done` of `all` parts of the work are done:
    // 40 * done / all rounded down, exactly for counts below 2^46.
    static int mark_due(double done, double all);
    // Draws the line as far as mark `mark`; writes only when the line grows.
    void show(int mark);
    // A line begun but not ended gets its line break, so that what follows on
    // the same stream starts on a line of its own; nothing is drawn after.
    void break_off();
    // The last mark drawn; -1 before the first.
    int shown() const { return shown_; }

  private:
    OutputSink sink_;
    int shown_ = -1;
    bool broken_off_ = false;
};

} // namespace converter
