#pragma once
// The conversion run shared by both programs: title screen, questions, output
// files, data base, corner report and the selection loop. What varies between
// the programs is how a coordinate record becomes a vertex (projected from
// latitude and longitude into metres, or plane x and y as stored), together
// with the questions that this needs; a VertexSource supplies it.

#include "mapdb/data_base.hpp"
#include "platform/console.hpp"
#include "platform/file_identity.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

class VertexSource {
  public:
    virtual ~VertexSource() = default;
    // The program's own questions, asked after the data base name and before
    // the output file names.
    virtual void ask_own_questions(Console &console) { (void)console; }
    // Called once both output files exist, before the data base is opened.
    virtual void start() {}
    // The picture of one corner line of the corner report.
    virtual std::string_view corner_picture() const = 0;
    // The two values that the corner report shows for a corner as stored.
    virtual std::array<double, 2>
    corner_values(const CoordinatePair &corner) = 0;
    // Loads `count` (> 0) vertices of `record` into x and y.
    virtual void load_vertices(const DataBase &data_base,
                               const IndexRecord &record, std::int64_t count,
                               float *x, float *y) = 0;

    // The files of the program's own questions that no output may overwrite.
    virtual std::vector<GuardedFile> guarded_inputs() const { return {}; }
    // Lines for standard error that came up on the way (without the program
    // name), shown once the console is put back.
    virtual std::vector<std::string> warnings() const { return {}; }
    // One line per kind of refused point with its count (without the program
    // name); any line makes a normal end exit with status 3.
    virtual std::vector<std::string> refused_points() const { return {}; }
};

struct ProgramIdentity {
    std::string_view name;  // "ventex": for usage and version texts
    std::string_view title; // row 4 of the title screen
    std::string_view data_base_question;
    CoordinateLayout layout;
    std::string_view usage; // the text of --help, before the exit status
};

// Asks a question and returns the answer; the end of input ends the run with
// "no more input".
std::string ask_question(Console &console, std::string_view question);

// Asks for a file name until `problem` finds nothing wrong with the answer.
// A person at a terminal sees the message and the question again; piped
// answers end the run with the message (asking again would take the next
// line as the answer and shift every answer after it).
std::string ask_file_name(
    Console &console, std::string_view question,
    const std::function<std::optional<std::string>(const std::string &)>
        &problem);

// Runs the whole dialogue on `console`. Returns normally after the answer 0
// (or the end of input at the selection question); throws FatalError on every
// failure. Neither the data base nor any file the source guards is ever
// written: an output name that is one of them is refused before any output
// file is created, and the data base is opened and its header read before
// any output file is created, so a name that does not open leaves earlier
// results alone.
void run_conversion(const ProgramIdentity &program, VertexSource &source,
                    Console &console);

// A program's main: arguments, the standard console, the run, and the exit:
// terminal restored, then on standard error the source's warnings, a console
// that went away, and the refused-point summary (status 3) or the error
// (status 1). Status 0 only when every point was taken as it came.
int program_main(
    int argc, char **argv, const ProgramIdentity &program,
    const std::function<std::unique_ptr<VertexSource>(Console &)> &make_source);

} // namespace converter
