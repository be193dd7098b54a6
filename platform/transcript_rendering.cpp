/*
 * Turns console calls into a plain stream of lines: text collects in a pending string that goes to
 * the sink when it grows large, before input is awaited and at the end. Text for the bottom row
 * takes a side path: locate() arms it, the next write is laid into a held row, and a later write
 * that is not armed first releases that row as a line. Colours and the key legend leave no trace.
 */
#include "platform/transcript_rendering.hpp"

namespace converter {

namespace {

class TranscriptConsole final : public Console {
  public:
    TranscriptConsole(std::unique_ptr<InputSource> input, OutputSink sink,
                      bool answers_typed)
        : input_(std::move(input)), sink_(std::move(sink)),
          answers_typed_(answers_typed) {}
    ~TranscriptConsole() override { finish(); }

    void key_legend_off() override {}
    void set_colours(int, int) override {}
    void clear() override { fresh_line(); }

    void locate(int row, int column) override {
        if (row >= console_rows) {
            holding_ = true;
            // Kept between 1 and the row's width, since hold() uses it less one as an index into
            // the row.
            held_column_ =
                column < 1
                    ? 1
                    : (column > console_columns ? console_columns : column);
            return;
        }
        holding_ = false;
        fresh_line();
    }

    void write(std::string_view text) override {
        if (holding_) {
            hold(text);
            holding_ = false;
            return;
        }
        release_held();
        emit(text);
    }

    void write_line(std::string_view text) override {
        write(text);
        if (!held_.empty()) {
            return; // a row-25 text ends no line of the transcript
        }
        emit("\n");
    }

    std::optional<std::string> read_line(std::string_view prompt) override {
        write(prompt);
        // The question has to reach the sink before the read blocks.
        flush();
        std::optional<std::string> answer = input_->read_line();
        if (answer) {
            emit(*answer);
        }
        emit("\n");
        return answer;
    }

    bool wait_key() override {
        holding_ = false;
        flush();
        return input_->read_keystroke().has_value();
    }

    void finish() override {
        release_held();
        flush();
    }
    bool answers_are_typed() const override { return answers_typed_; }

  private:
    void emit(std::string_view text) {
        if (text.empty()) {
            return;
        }
        pending_ += text;
        // Lets fresh_line() add a newline only where the last text left a line open. Empty text
        // has returned above, so there is a last byte to look at.
        at_line_start_ = pending_.back() == '\n';
        if (pending_.size() > 1 << 14) {
            flush();
        }
    }
    void fresh_line() {
        if (!at_line_start_) {
            emit("\n");
        }
    }
    void hold(std::string_view text) {
        if (held_.size() < console_columns) {
            held_.resize(console_columns, ' ');
        }
        const auto start = static_cast<std::size_t>(held_column_ - 1);
        // Overlays without clearing, so earlier characters outside the new text stay; "abcdef" at
        // column 78 of 80 keeps only "abc".
        for (std::size_t i = 0; i < text.size() && start + i < console_columns;
             ++i) {
            held_[start + i] = text[i];
        }
    }
    void release_held() {
        if (held_.empty()) {
            return;
        }
        std::string line;
        line.swap(held_);
        // For a row of blanks the search gives npos, and npos + 1 is 0, so the whole row is erased
        // and an empty line comes out.
        line.erase(line.find_last_not_of(' ') + 1);
        fresh_line();
        emit(line);
        emit("\n");
    }
    void flush() {
        if (!pending_.empty()) {
            sink_(pending_);
            pending_.clear();
        }
    }

    std::unique_ptr<InputSource> input_;
    OutputSink sink_;
    std::string pending_;
    std::string held_; // row 25 as last written, until other text arrives
    int held_column_ = 1;
    bool holding_ = false;
    bool at_line_start_ = true;
    bool answers_typed_;
};

} // namespace

std::unique_ptr<Console>
make_transcript_console(std::unique_ptr<InputSource> input, OutputSink sink,
                        bool answers_typed) {
    return std::make_unique<TranscriptConsole>(std::move(input),
                                               std::move(sink), answers_typed);
}

} // namespace converter
