#pragma once
// The conversion run shared by both programs: title screen, questions, output
// files, data base, corner report and the selection loop. What varies between
// the programs is how a coordinate record becomes a vertex (projected from
// latitude and longitude into metres, or plane x and y as stored), together
// with the questions that this needs; a VertexSource supplies it.

#include "driver/database.hpp"
#include "platform/console.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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

// Runs the whole dialogue on `console`. Returns normally after the answer 0
// (or the end of input at the selection question); throws FatalError on every
// failure.
void run_conversion(const ProgramIdentity &program, VertexSource &source,
                    Console &console);

// A program's main: arguments, the standard console, the run, and the error
// exit (terminal restored, message on standard error, status 1).
int program_main(
    int argc, char **argv, const ProgramIdentity &program,
    const std::function<std::unique_ptr<VertexSource>(Console &)> &make_source);

} // namespace converter
