#pragma once
// The dialogue of both programs on a console, as the run asks and shows
// through it; beside it stands the command line (conversion/command_line.hpp).

#include "conversion/run_front.hpp"
#include "platform/console.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace converter {

// The dialogue on a console: the title screen, the questions and the report
// in the text area, the record counter and notices on row 25.
class DialogueFront final : public RunFront {
  public:
    explicit DialogueFront(Console &console) : console_(console) {}

    void open(const ProgramIdentity &program) override;
    std::string file_name(Answer answer, std::string_view question,
                          const NameProblem &problem) override;
    void input_did_not_open(std::initializer_list<std::string_view> lines,
                            const std::string &failure) override;
    std::optional<float> next_selection() override;
    void show_line(std::string_view line) override {
        console_.write_line(line);
    }
    void show_message(std::string_view first_line,
                      std::string_view second_line) override;
    void show_key_notice(std::string_view text, int key_column,
                         std::string_view line) override;
    void pass_started(std::int64_t) override {}
    void record_done(std::int64_t record) override;
    void pass_ended() override { console_.write_line(""); }
    void finish() override { console_.finish(); }

  private:
    Console &console_;
    bool selection_asked_ = false;
    char counter_buffer_[32] = {};
};

// Asks a question and returns the answer; the end of input ends the run with
// "no more input".
std::string ask_question(Console &console, std::string_view question);

// Asks for a file name until `problem` finds nothing wrong with the answer.
// A person at a terminal sees the message and the question again; piped
// answers end the run with the message (asking again would take the next
// line as the answer and shift every answer after it).
std::string ask_file_name(Console &console, std::string_view question,
                          const NameProblem &problem);

} // namespace converter
