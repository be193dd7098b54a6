/*
 * Turns the program's arguments into a run's answers, then gives those answers through the front
 * interface that run_conversion works with. The scan stops at the first argument it cannot take;
 * rules that join several options are tested once all are read. The front then hands out names and
 * codes as they are asked for, collects report text in a buffer, and places each pass within the
 * total of records so that one progress line spans the run. Its counters rely on pass_started,
 * record_done and pass_ended coming in that order for every pass, with finish last.
 */
#include "conversion/command_line.hpp"

#include "numbers/number_answer.hpp"
#include "platform/fatal_error.hpp"
#include "platform/file_identity.hpp"
#include "platform/process_signals.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace converter {

namespace {

constexpr std::string_view operands_usage = "DATABASE LOCATION ATTRIBUTE";

// Blanks and tabs come off both ends. The result is a view into the caller's text and lives no
// longer than that. Text of blanks alone returns early, since substr with npos as its start would
// throw.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// The codes of a -s list, or what is wrong with it.
std::optional<std::vector<float>> read_codes(std::string_view list,
                                             std::string &problem) {
    // Codes gathered before a bad item are dropped with the vector; `problem` is written only when
    // nullopt is returned.
    std::vector<float> codes;
    const std::string quoted_list = "-s \"" + std::string(list) + "\": ";
    std::size_t start = 0;
    for (std::size_t item = 1;; ++item) {
        // For "5,150" the first turn finds the comma at 1 and takes "5", the second starts at 2,
        // finds none and takes "150". After a trailing comma, as in "5,", start equals the size,
        // which substr allows, so item 2 is reported as empty.
        const std::size_t comma = list.find(',', start);
        const std::string_view text = list.substr(
            start, comma == std::string_view::npos ? comma : comma - start);
        const std::string number = std::to_string(item);
        if (trimmed(text).empty()) {
            problem = quoted_list + "code " + number + " is empty";
            return std::nullopt;
        }
        const std::optional<double> value =
            parse_number_answer(text, NumberKind::single_precision);
        if (!value) {
            problem = quoted_list + "code " + number + " (\"" +
                      std::string(text) +
                      "\") is not a number the code question takes";
            return std::nullopt;
        }
        const float code = static_cast<float>(*value);
        // Tested after the narrowing to float, so that -0 and a value that becomes 0 in single
        // precision are refused as well.
        if (code == 0.0f) {
            problem = quoted_list + "code " + number +
                      " is 0, which would end the run: list only the codes "
                      "of the passes";
            return std::nullopt;
        }
        codes.push_back(code);
        if (comma == std::string_view::npos) {
            return codes;
        }
        start = comma + 1;
    }
}

// Starts from a fresh CommandLine, so none of the answers read so far reach the caller.
CommandLine not_understood(std::string problem) {
    CommandLine command;
    command.action = CommandLine::Action::not_understood;
    command.problem = std::move(problem);
    return command;
}

} // namespace

// Arguments are taken left to right and the first that decides the outcome returns: -h after an
// unknown option still gives the usage error, while -h before it gives the help. The action stays
// `run` unless something changes it.
CommandLine read_command_line(const ProgramIdentity &program,
                              std::span<const char *const> arguments) {
    CommandLine command;
    CommandLineRun &run = command.run;
    std::vector<std::string_view> operands;
    bool have_parameters = false;
    bool have_selection = false;
    bool options_ended = false;
    // As first given, for the usage error of -q beside -v or --progress.
    std::string_view quiet_option, loud_option;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // A lone "-" and an empty argument count as operands; the size test also keeps argument[0]
        // within bounds.
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        if (argument == "-h" || argument == "--help") {
            command.action = CommandLine::Action::help;
            return command;
        }
        if (argument == "--version") {
            command.action = CommandLine::Action::version;
            return command;
        }
        if (argument == "--overwrite") {
            run.overwrite = true;
            continue;
        }
        if (argument == "--progress") {
            run.progress = true;
            // The views point into the caller's argument strings, which must outlive this call's
            // messages.
            loud_option = loud_option.empty() ? argument : loud_option;
            continue;
        }
        if (argument == "-v" || argument == "--verbose") {
            run.verbose = true;
            loud_option = loud_option.empty() ? argument : loud_option;
            continue;
        }
        if (argument == "-q" || argument == "--quiet") {
            run.quiet = true;
            quiet_option = quiet_option.empty() ? argument : quiet_option;
            continue;
        }
        // The coordinate system file comes from the projection: a program
        // without a parameter file writes none to turn off.
        if (argument == "--no-prj") {
            if (!program.takes_parameter_file) {
                return not_understood(
                    "unknown option '--no-prj': " + std::string(program.name) +
                    " writes no coordinate system file");
            }
            run.no_prj = true;
            continue;
        }
        // The options with a value: -p, -s, their long forms, --threads and
        // --layout-check.
        std::string_view option = argument;
        // Being optional, it tells a value given as empty ("--select=") from no value at all; only
        // the latter takes the next argument.
        std::optional<std::string_view> value;
        // "--select=5,150" splits at the first "=", "-s5,150" after two characters. Flags were
        // compared whole above, so "--overwrite=1" and "-vq" come down here and end as unknown
        // options.
        if (argument.starts_with("--")) {
            const std::size_t equals = argument.find('=');
            if (equals != std::string_view::npos) {
                option = argument.substr(0, equals);
                value = argument.substr(equals + 1);
            }
        } else {
            option = argument.substr(0, 2);
            if (argument.size() > 2) {
                value = argument.substr(2);
            }
        }
        const bool parameters = option == "-p" || option == "--params";
        const bool selection = option == "-s" || option == "--select";
        const bool threads = option == "--threads";
        const bool check = option == "--layout-check";
        if (parameters && !program.takes_parameter_file) {
            return not_understood("unknown option '" + std::string(option) +
                                  "': " + std::string(program.name) +
                                  " reads no projection parameter file");
        }
        if (!parameters && !selection && !threads && !check) {
            return not_understood("unknown option '" + std::string(argument) +
                                  "'");
        }
        // The next argument is the value whatever it looks like, so "-s -1" selects code -1.
        // Advancing i keeps the loop from reading it again as an option.
        if (!value) {
            if (i + 1 == arguments.size()) {
                return not_understood("option '" + std::string(option) +
                                      "' needs a value");
            }
            value = arguments[++i];
        }
        if (threads) {
            // The optional itself records that the option was given, as layout_check does below.
            if (run.threads) {
                return not_understood("option '--threads' is given twice");
            }
            run.threads = read_thread_count(*value);
            if (!run.threads) {
                return not_understood(
                    "--threads \"" + std::string(*value) +
                    "\": not a thread count (a whole number from 1 to " +
                    std::to_string(max_threads) + ")");
            }
            continue;
        }
        if (check) {
            if (run.layout_check) {
                return not_understood("option '--layout-check' is given twice");
            }
            run.layout_check = read_layout_check(*value);
            if (!run.layout_check) {
                return not_understood("--layout-check \"" +
                                      std::string(*value) +
                                      "\": not a layout check (refuse or "
                                      "warn)");
            }
            continue;
        }
        // Only -p and -s get this far. They need flags of their own because selections starts with
        // a default code and an empty parameter file name looks like none given.
        bool &given = parameters ? have_parameters : have_selection;
        if (given) {
            return not_understood("option '" + std::string(option) +
                                  "' is given twice");
        }
        given = true;
        if (parameters) {
            run.parameter_file = std::string(*value);
        } else {
            std::string problem;
            std::optional<std::vector<float>> codes =
                read_codes(*value, problem);
            if (!codes) {
                return not_understood(problem);
            }
            // Replaces the default code -1. read_codes returns at least one code, so a run has at
            // least one pass.
            run.selections = std::move(*codes);
        }
    }
    // -q asks for silence where -v and --progress ask for more to be said:
    // which was meant cannot be told.
    if (run.quiet && (run.verbose || run.progress)) {
        return not_understood("options '" + std::string(quiet_option) +
                              "' and '" + std::string(loud_option) +
                              "' exclude each other");
    }
    // Exactly three, which also makes the indexing of operands below valid.
    if (operands.size() != 3) {
        return not_understood("3 names expected (" +
                              std::string(operands_usage) + "), " +
                              std::to_string(operands.size()) + " given");
    }
    if (program.takes_parameter_file && !have_parameters) {
        return not_understood(
            "-p PARAMS is missing: the projection parameter file");
    }
    run.data_base = std::string(operands[0]);
    run.location_file = std::string(operands[1]);
    run.attribute_file = std::string(operands[2]);
    return command;
}

CommandLineFront::CommandLineFront(CommandLineRun run, OutputSink report,
                                   OutputSink progress)
    : run_(std::move(run)), report_sink_(std::move(report)),
      progress_(std::move(progress)) {}

// A name is tried once: where a dialogue could ask again, a problem here ends the run with
// FatalError. The name's own faults are told before the question of whether the file exists.
std::string CommandLineFront::file_name(Answer answer, std::string_view,
                                        const NameProblem &problem) {
    std::string name;
    switch (answer) {
    case Answer::data_base:
        name = run_.data_base;
        break;
    case Answer::parameter_file:
        name = run_.parameter_file;
        break;
    case Answer::location_file:
        name = run_.location_file;
        break;
    case Answer::attribute_file:
        name = run_.attribute_file;
        break;
    }
    if (const std::optional<std::string> refused = problem(name)) {
        throw FatalError(*refused);
    }
    if (answer == Answer::location_file || answer == Answer::attribute_file) {
        // Anything of that name, a dangling symbolic link included.
        if (is_there_itself(name)) {
            if (std::optional<std::string> refused =
                    refusal_of_existing(answer, name)) {
                throw FatalError(*refused);
            }
        }
    }
    return name;
}

// Does not look at the disk. file_name uses the text once it has found the file; run_conversion
// asks again and opens with create_only when there is a text, so a file that appears in between is
// refused in the same words.
std::optional<std::string>
CommandLineFront::refusal_of_existing(Answer answer,
                                      const std::string &name) const {
    if (run_.overwrite) {
        return std::nullopt;
    }
    const char *role = answer == Answer::location_file
                           ? "the location data file"
                           : "the attribute data file";
    return name + ": refused as " + role +
           ": it exists (--overwrite replaces it)";
}

void CommandLineFront::input_did_not_open(
    std::initializer_list<std::string_view>, const std::string &failure) {
    throw FatalError(failure);
}

// One code per call; the nullopt after the last ends run_conversion's loop over the passes, and
// the END lines follow.
std::optional<float> CommandLineFront::next_selection() {
    if (passes_given_ == run_.selections.size()) {
        return std::nullopt;
    }
    return run_.selections[passes_given_++];
}

void CommandLineFront::show_line(std::string_view line) {
    if (!run_.verbose) {
        return;
    }
    report_ += line;
    report_ += '\n';
    // The shift binds first: text goes out once it exceeds 16384 bytes. What remains is written by
    // pass_ended or finish.
    if (report_.size() > 1 << 14) {
        flush_report();
    }
}

// The two lines of a message become one: "  A " and " B" give "A B". An empty second line adds no
// trailing blank.
void CommandLineFront::show_message(std::string_view first_line,
                                    std::string_view second_line) {
    std::string line(trimmed(first_line));
    if (const std::string_view second = trimmed(second_line); !second.empty()) {
        line += ' ';
        line += second;
    }
    show_line(line);
}

void CommandLineFront::show_key_notice(std::string_view, int,
                                       std::string_view line) {
    show_line(line);
}

void CommandLineFront::pass_started(std::int64_t records) {
    if (!run_.progress) {
        return;
    }
    // The total is fixed at the first pass, which holds because run_conversion walks the same
    // number of records for each code: 1000 records and two codes make 2000.
    if (passes_ended_ == 0) {
        records_per_pass_ = static_cast<double>(records);
        records_in_all_ =
            records_per_pass_ * static_cast<double>(run_.selections.size());
        progress_.show(0);
    }
    // Worked out anew for every pass, as it is a record number within the pass. With no records it
    // stays at `never`, so mark is not called with a total of 0.
    next_mark_at_ = records_in_all_ > 0 ? next_mark_record(0) : never;
}

void CommandLineFront::mark(std::int64_t record) {
    progress_.show(ProgressLine::mark_due(
        records_before_ + static_cast<double>(record), records_in_all_));
    // Must come after show, because next_mark_record starts from the mark the line has reached.
    next_mark_at_ = next_mark_record(record);
}

std::int64_t CommandLineFront::next_mark_record(std::int64_t record) const {
    const int next = progress_.shown() + 1;
    if (next > ProgressLine::last_mark) {
        return never;
    }
    // The mark's place in the whole run, less the records of ended passes. Were last_mark 10, with
    // 2000 records in all and 1000 before, mark 6 would fall at 1200, record 200 of this pass. A
    // place beyond this pass is simply not reached in it.
    const double due =
        std::ceil(next * records_in_all_ / ProgressLine::last_mark) -
        records_before_;
    // Converting a double of 2^63 or more to int64 is undefined; written as a negation, the test
    // also turns away a NaN.
    if (!(due < 9223372036854775808.0)) { // 2^63
        return never;
    }
    // Rounding may leave the mark a record short of due: then it is looked
    // at again on the next record.
    return std::max(record + 1, static_cast<std::int64_t>(due));
}

// The ended pass is counted before the line is drawn, so the line stands at the pass's end even if
// its last records reached no mark. With no records and two codes, the first pass ends at 1 of 2.
void CommandLineFront::pass_ended() {
    ++passes_ended_;
    records_before_ += records_per_pass_;
    if (run_.progress) {
        // Without records the passes alone carry the line.
        progress_.show(
            records_in_all_ > 0
                ? ProgressLine::mark_due(records_before_, records_in_all_)
                : ProgressLine::mark_due(
                      static_cast<double>(passes_ended_),
                      static_cast<double>(run_.selections.size())));
    }
    flush_report();
}

// An empty buffer makes no call to the sink, so repeated calls are harmless.
void CommandLineFront::flush_report() {
    if (!report_.empty()) {
        report_sink_(report_);
        report_.clear();
    }
}

// Called by run_and_tell after a failure too, before anything else goes to standard error: report
// lines shown before the failure still come out, and the progress line is broken off ahead of the
// messages.
void CommandLineFront::finish() {
    flush_report();
    progress_.break_off();
}

} // namespace converter
