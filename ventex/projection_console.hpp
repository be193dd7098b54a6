#pragma once
// The projection library as VENTEX shows it on the run's front: the words of
// every parameter file failure (an outcome's are projlib's, beside Outcome),
// the invalid-code prompt on row 25 and its key, and the engine driven point
// by point as the run calls it, with each refused point shown and counted.

#include "conversion/dialogue_front.hpp"
#include "conversion/run_front.hpp"
#include "platform/console.hpp"
#include "projlib/outcome.hpp"
#include "projlib/projection_engine.hpp"
#include "projlib/projection_parameters.hpp"

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

// "FILE: line N: ...", naming what was expected and quoting what was found;
// text of the file (its name included) is shown escaped and cut
// (platform/shown_text.hpp).
std::string message_of(const ParameterFileError &error);
std::string message_of(const ParameterFileWarning &warning);

// Reads the parameter file for a run on `front`, then closes it. An invalid
// code shows "INVALID PROJECTION - HIT ANY KEY TO CONTINUE" on row 25 and
// waits for a key (discarded; at the end of input the run just goes on), or
// on the command line the line "INVALID PROJECTION"; the run continues with
// it. Each warning is appended to `warnings` as its message. Returns the
// message of a failure.
std::optional<std::string>
read_parameter_file(std::ifstream &file, const std::string &file_name,
                    std::int16_t &proj_code, ProjectionParameters &proj_params,
                    RunFront &front, std::vector<std::string> &warnings);
// The same for the dialogue on `console`.
std::optional<std::string>
read_parameter_file(std::ifstream &file, const std::string &file_name,
                    std::int16_t &proj_code, ProjectionParameters &proj_params,
                    Console &console, std::vector<std::string> &warnings);

// The engine as the run calls it per point. Failures are shown on the run's
// front; the call then leaves MapPair as it was, so a refused point keeps
// the previous point's values.
class ConsoleProjection {
  public:
    explicit ConsoleProjection(RunFront &front);
    // Shown in the dialogue on `console`.
    explicit ConsoleProjection(Console &console);
    // Shown nowhere: the refused points are only counted (the GDAL driver
    // tells them from the counts).
    ConsoleProjection() = default;

    // Projects geo into map. A proj_code other than last_code first stores
    // the code into last_code and sets it up; a failed set-up is repeated
    // (and fails and is shown again) on every later call with that code, so
    // no point is computed with constants it did not set. The caller sets
    // last_code to 0 once before the first call, and again to make the
    // engine read changed parameters.
    void project_point(const GeoPair &geo, MapPair &map,
                       std::int16_t &last_code, std::int16_t proj_code,
                       const ProjectionParameters &proj_params);

    // Shows the message of a refused point and counts it. project_point does
    // so for every point it refuses; a caller that refuses a point the engine
    // computed (its values do not fit the caller's storage) does so too.
    void report(Outcome outcome);

    // How many points were refused with each message, in the order the
    // messages first appeared.
    const std::vector<RefusalCount> &refusals() const {
        return refusals_.counts();
    }
    // Every refused point is counted into `counts` too, until it is set to
    // null: so a reader counts the points of each record on its own, in the
    // order their messages came in that record.
    void count_also(RefusalCounts *counts) { also_counted_ = counts; }

    // The engine as the last call left it set up.
    const ProjectionEngine &engine() const { return engine_; }

    // One line per refusal count for standard error, e.g. "57 points: POINT
    // CANNOT BE PROJECTED (each holds the values of the point before)" or
    // "invalid projection code 9: 12 points: ILLEGAL PROJECTION (written as
    // 0.00)".
    std::vector<std::string> refusal_summary(std::int16_t proj_code) const;

  private:
    std::unique_ptr<DialogueFront> own_front_; // when made for a console
    RunFront *front_ = nullptr;                // null: shown nowhere
    ProjectionEngine engine_;
    RefusalCounts refusals_;
    RefusalCounts *also_counted_ = nullptr;
};

} // namespace converter
