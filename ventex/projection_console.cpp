/*
 * Turns what the projection library reports into what the run shows: faults and warnings of a
 * parameter file become message strings, and refused points become notices and counts. Reading the
 * file yields the code and parameters that the caller then hands to project_point for each vertex.
 * project_point sets the engine up when the code calls for it, projects, and sends each failure
 * through report. report feeds the counters that refusal_summary later words as lines, so a point
 * refused without it would be missing from the summary.
 */
#include "ventex/projection_console.hpp"

#include "platform/shown_text.hpp"

namespace converter {

namespace {

constexpr std::string_view invalid_projection_text =
    "INVALID PROJECTION - HIT ANY KEY TO CONTINUE";
constexpr std::string_view invalid_projection_line = "INVALID PROJECTION";
constexpr int key_wait_column = 78;

// "FILE: line N: " with the file's name as a message shows it.
std::string located(const std::string &file_name, int line) {
    return escape_controls(file_name) + ": line " + std::to_string(line) + ": ";
}

// An item of the file, quoted as a message shows it.
std::string quoted(const std::string &item) {
    return "\"" + shown_item(item) + "\"";
}

} // namespace

// The meaning of error.expected depends on the fault: for a missing or unexpected item it names
// what should have stood there, for the value faults it names the value that was read. A new fault
// needs its own case, or it falls through to the bare text at the end.
std::string message_of(const ParameterFileError &error) {
    const std::string at = located(error.file_name, error.line);
    switch (error.fault) {
    case ParameterFault::file_ends:
        return at + "the file ends before " + error.expected;
    case ParameterFault::line_too_long:
        return at + "a line longer than " +
               std::to_string(max_parameter_line_bytes) +
               " bytes, the most a line of a parameter file may hold";
    case ParameterFault::unexpected_item:
        return at + "expected " + error.expected + ", found " +
               quoted(error.found);
    case ParameterFault::not_finite:
        return at + error.expected + " is not a finite number";
    case ParameterFault::not_positive:
        return at + error.expected + " must be greater than 0, found " +
               quoted(error.found);
    case ParameterFault::semi_minor_above_semi_major:
        return at + error.expected + " (" + shown_item(error.found) +
               ") must not be greater than the semi-major axis (" +
               shown_item(error.semi_major) + ")";
    }
    return at + error.expected;
}

// The limit appears here only as wording; nothing is compared, so a change of the limit must be
// made both here and where the warning is raised.
std::string message_of(const ParameterFileWarning &warning) {
    return located(warning.file_name, warning.line) + "the semi-major axis " +
           shown_item(warning.semi_major) +
           " is above 100000: the axes are read in kilometres";
}

std::optional<std::string>
read_parameter_file(std::ifstream &file, const std::string &file_name,
                    std::int16_t &proj_code, ProjectionParameters &proj_params,
                    RunFront &front, std::vector<std::string> &warnings) {
    const ParameterFileReading reading =
        read_projection_parameters(file, file_name, proj_code, proj_params);
    // Closed before the result is looked at, so the failure return leaves the file closed too.
    file.close();
    // Appended ahead of the error test, so warnings found before a failure still reach the caller.
    for (const ParameterFileWarning &warning : reading.warnings) {
        warnings.push_back(message_of(warning));
    }
    if (reading.error) {
        return message_of(*reading.error);
    }
    // Reached only without an error; an invalid code is no failure, and the caller gets nullopt as
    // for a good file.
    if (reading.invalid_code) {
        front.show_key_notice(invalid_projection_text, key_wait_column,
                              invalid_projection_line);
    }
    return std::nullopt;
}

std::optional<std::string>
read_parameter_file(std::ifstream &file, const std::string &file_name,
                    std::int16_t &proj_code, ProjectionParameters &proj_params,
                    Console &console, std::vector<std::string> &warnings) {
    // This front lives only for the call, which is enough because the notice is shown before the
    // call returns.
    DialogueFront front(console);
    return read_parameter_file(file, file_name, proj_code, proj_params, front,
                               warnings);
}

ConsoleProjection::ConsoleProjection(RunFront &front) : front_(&front) {}

// front_ borrows from own_front_, so own_front_ must stay declared first in the class: members are
// initialised in declaration order.
ConsoleProjection::ConsoleProjection(Console &console)
    : own_front_(std::make_unique<DialogueFront>(console)),
      front_(own_front_.get()) {}

void ConsoleProjection::project_point(const GeoPair &geo, MapPair &map,
                                      std::int16_t &last_code,
                                      std::int16_t proj_code,
                                      const ProjectionParameters &proj_params) {
    // Two tests are needed. With code 4 and last_code 0 the first one triggers the set-up; after a
    // success both agree and later points go straight to forward. After a failure last_code is
    // already 4, and only the engine's own code still differs, which brings the set-up round
    // again.
    if (proj_code != last_code || proj_code != engine_.code()) {
        // The code counts as set up even if its set-up fails.
        last_code = proj_code;
        const Outcome set_up = engine_.set_up(proj_code, proj_params);
        if (set_up != Outcome::done) {
            report(set_up);
            // Leaves before forward, so map keeps the values it came with.
            return;
        }
    }
    const Outcome outcome = engine_.forward(geo, map);
    if (outcome != Outcome::done) {
        report(outcome);
    }
}

// The counting does not depend on a front: with front_ null the point still enters both counters.
void ConsoleProjection::report(Outcome outcome) {
    refusals_.add(outcome);
    if (also_counted_ != nullptr) {
        also_counted_->add(outcome);
    }
    if (front_ != nullptr) {
        const OutcomeMessage message = message_of(outcome);
        front_->show_message(message.first_line, message.second_line);
    }
}

std::vector<std::string>
ConsoleProjection::refusal_summary(std::int16_t proj_code) const {
    std::vector<std::string> lines;
    for (const RefusalCount &count : refusals_.counts()) {
        // Whether a refused point holds the previous point's values or 0.00:
        // a code that is illegal or failed its set-up never gives a value.
        const bool set_up_failed =
            count.outcome == Outcome::illegal_projection ||
            count.outcome == Outcome::equal_opposite_parallels ||
            count.outcome == Outcome::improper_parameter;
        std::string line;
        // The code comes from the argument, since the counters hold outcomes only; the caller must
        // pass the code its points were projected with.
        if (count.outcome == Outcome::illegal_projection) {
            line =
                "invalid projection code " + std::to_string(proj_code) + ": ";
        }
        line += counted_points(count) +
                (set_up_failed ? " (written as 0.00)"
                               : " (each holds the values of the point "
                                 "before)");
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace converter
