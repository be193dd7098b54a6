#pragma once
// Where a run takes its answers and how it shows what it reports: the
// questions it asks and the one interface that answers them.

#include "conversion/program_identity.hpp"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace converter {

// What a run asks for, in the order it asks.
enum class Answer { data_base, parameter_file, location_file, attribute_file };

// What is wrong with a name given for a file; empty when nothing is.
using NameProblem =
    std::function<std::optional<std::string>(const std::string &)>;

// Where a run takes its answers and how it shows what it reports, from one
// place: the dialogue on a console (DialogueFront,
// conversion/dialogue_front.hpp), or a command line
// (CommandLineFront, conversion/command_line.hpp). The run and the vertex
// sources ask and show through nothing else.
class RunFront {
  public:
    virtual ~RunFront() = default;

    // Before the first question: the title screen, which waits for a key.
    virtual void open(const ProgramIdentity &program) = 0;
    // The name given for `answer` (asked with `question`) that `problem` finds
    // nothing wrong with. Throws FatalError with the problem when no other
    // name can be given.
    virtual std::string file_name(Answer answer, std::string_view question,
                                  const NameProblem &problem) = 0;
    // An input named by an answer did not open. The dialogue shows
    // `console_lines` and returns, so that the caller asks again; the command
    // line throws FatalError with `failure`.
    virtual void
    input_did_not_open(std::initializer_list<std::string_view> console_lines,
                       const std::string &failure) = 0;
    // The code of the next pass; empty: the run ends as after the answer 0.
    virtual std::optional<float> next_selection() = 0;
    // Whether an output name that exists when the file is created (another
    // run may have created it since the name was given) is replaced, or
    // refused (FatalError with this message). The dialogue replaces.
    virtual std::optional<std::string>
    refusal_of_existing(Answer, const std::string &) const {
        return std::nullopt;
    }

    // A line of the report: a corner line.
    virtual void show_line(std::string_view line) = 0;
    // A message of one or two console lines (the second empty for one), e.g.
    // a refused point's; blanks at either end belong to the console's text.
    // The command line shows it as one line, without those blanks.
    virtual void show_message(std::string_view first_line,
                              std::string_view second_line) = 0;
    // A message on row 25 that waits for a key with the cursor at
    // `key_column`; the command line shows `line` instead and waits for
    // nothing.
    virtual void show_key_notice(std::string_view text, int key_column,
                                 std::string_view line) = 0;

    // A pass over `records` index records starts; record `record` (from 1)
    // has been done; the pass has ended.
    virtual void pass_started(std::int64_t records) = 0;
    virtual void record_done(std::int64_t record) = 0;
    virtual void pass_ended() = 0;

    // After the run, whether it ended or failed: the console put back and
    // whatever was held back written.
    virtual void finish() = 0;
};

} // namespace converter
