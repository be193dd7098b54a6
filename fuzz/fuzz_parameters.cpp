// A projection parameter file of arbitrary bytes, read and then used. The
// reader either reads it or says where and why it gives no map: the file as
// named, a line within the file, what was expected, and only text that the
// file holds as what was found; each warning likewise, and the words VENTEX
// shows for them name the file (escaped) and the line. It stores only the
// elements of the code it read, and calls a code invalid exactly when the
// registry has no projection for it. Then a few fixed points (and a few
// placed relative to the parameters' own angles) are projected with whatever
// code and parameters the file gave, so that the fuzzed values reach every
// projection's set-up, forward transformation and PROJ form. A set-up ends
// with a set-up outcome (illegal exactly for a code outside the registry) and
// leaves nothing set up when it fails; each point ends with a point outcome,
// leaves MapPair finite, and a refused point leaves it exactly as it was.
// VENTEX's per-point call gives the same values and shows one refusal per
// refused point, with last_code holding the code after every call.

#include "platform/screen_model.hpp"
#include "platform/shown_text.hpp"
#include "projlib/projection_engine.hpp"
#include "projlib/projection_parameters.hpp"
#include "projlib/projection_registry.hpp"
#include "ventex/projection_console.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using namespace converter;

[[noreturn]] void violation(const char *what) {
    std::fprintf(stderr, "invariant violated: %s\n", what);
    std::abort();
}

// A name with a control character, so that the messages must escape it.
const std::string file_name = "fuzz\x1b.params";

bool is_set_up_outcome(Outcome outcome) {
    return outcome == Outcome::done || outcome == Outcome::illegal_projection ||
           outcome == Outcome::equal_opposite_parallels ||
           outcome == Outcome::improper_parameter;
}

bool is_point_outcome(Outcome outcome) {
    return outcome == Outcome::done ||
           outcome == Outcome::cannot_be_projected ||
           outcome == Outcome::poles ||
           outcome == Outcome::projects_into_infinity;
}

// The file's own text: what a failure quotes must stand in it.
bool holds(std::string_view data, const std::string &item) {
    return item.empty() || data.find(item) != std::string_view::npos;
}

void check_place(std::string_view data, const std::string &name, int line,
                 const std::string &message) {
    if (name != file_name) {
        violation("a failure or warning does not name the file");
    }
    const auto lines = std::count(data.begin(), data.end(), '\n') + 1;
    if (line < 1 || line > lines) {
        std::fprintf(stderr, "line %d of %ld\n", line,
                     static_cast<long>(lines));
        violation("a failure or warning names a line outside the file");
    }
    const std::string place =
        escape_controls(file_name) + ": line " + std::to_string(line) + ": ";
    if (message.rfind(place, 0) != 0 || message.size() <= place.size()) {
        std::fprintf(stderr, "message: \"%s\"\n", message.c_str());
        violation("a message does not name the file and the line");
    }
}

bool same_bits(const MapPair &a, const MapPair &b) {
    return std::bit_cast<std::uint64_t>(a[0]) ==
               std::bit_cast<std::uint64_t>(b[0]) &&
           std::bit_cast<std::uint64_t>(a[1]) ==
               std::bit_cast<std::uint64_t>(b[1]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::istringstream in{std::string(text)};
    std::int16_t proj_code = 0;
    ProjectionParameters proj_params{};
    const ParameterFileReading reading =
        read_projection_parameters(in, file_name, proj_code, proj_params);
    for (const ParameterFileWarning &warning : reading.warnings) {
        check_place(text, warning.file_name, warning.line, message_of(warning));
        if (warning.semi_major.empty() || !holds(text, warning.semi_major)) {
            violation("a warning quotes text the file does not hold");
        }
    }
    if (const std::optional<ParameterFileError> &error = reading.error) {
        check_place(text, error->file_name, error->line, message_of(*error));
        if (error->expected.empty()) {
            violation("a failure does not say what was expected");
        }
        if (!holds(text, error->found) || !holds(text, error->semi_major)) {
            violation("a failure quotes text the file does not hold");
        }
        if (reading.invalid_code) {
            violation("a failed reading also calls the code invalid");
        }
    } else {
        if (reading.invalid_code != (find_projection(proj_code) == nullptr)) {
            violation("the code is called invalid other than by the registry");
        }
        if (proj_code != 7 && proj_params(9) != 0) {
            violation("element 9 was written for a code other than 7");
        }
        if (reading.invalid_code) {
            for (int i = 3; i <= 8; ++i) {
                if (proj_params(i) != 0) {
                    violation(
                        "an invalid code left elements 3 to 8 other than 0");
                }
            }
        }
    }

    // Whatever was read is projected, even after a failure: the engine must
    // cope with every code and every parameter value.
    std::vector<GeoPair> points = {
        {0, 0},
        {-105, 40},
        {105.5, -33.25},
        {180, 0},
        {-180, 0},
        {90, 0},
        {-90, 0},
        {0, 90},
        {0, -90},
        {179.9, 89.9},
        {1e-9, 89.99999999},
        {-0.0, -0.0},
        {360, 45},
        {-725, 12},
        {45, 60},
        {12.5, -60.5},
    };
    // Points at the parameters' own angles: on the central meridian, 90
    // degrees from it, at the standard parallels and the defining points.
    for (const int element : {3, 4, 5, 6, 7, 8, 9}) {
        const double angle = proj_params(element);
        if (std::isfinite(angle)) {
            points.push_back({angle, 0});
            points.push_back({angle + 90, 0});
            points.push_back({0, angle});
            points.push_back({angle, angle});
        }
    }

    ProjectionEngine engine;
    const Outcome set_up = engine.set_up(proj_code, proj_params);
    if (!is_set_up_outcome(set_up)) {
        violation("a set-up ended with an outcome of a point");
    }
    if ((set_up == Outcome::illegal_projection) !=
        (find_projection(proj_code) == nullptr)) {
        violation("a set-up is illegal other than by the registry");
    }
    const bool ready = set_up == Outcome::done;
    if (ready != (engine.code() == proj_code && proj_code != 0) ||
        ready == std::holds_alternative<std::monostate>(engine.constants())) {
        violation("a set-up left the engine other than its outcome says");
    }
    const ProjForm form = engine.proj_form();
    if (ready ? form.definition.empty() == form.no_exact_form.empty()
              : !form.definition.empty() || !form.no_exact_form.empty()) {
        violation("the PROJ form is neither a definition nor a refusal");
    }

    ScreenModel screen;
    screen.keep_scrolled_off(false);
    ConsoleProjection projection(screen);
    std::int16_t last_code = 0;
    std::int64_t refused = 0;
    MapPair map{0.0, 0.0};
    MapPair shown{0.0, 0.0};
    for (const GeoPair &geo : points) {
        const MapPair before = map;
        const Outcome outcome = engine.forward(geo, map);
        if (ready ? !is_point_outcome(outcome)
                  : outcome != Outcome::illegal_projection) {
            std::fprintf(stderr, "code %d, outcome %d\n", proj_code,
                         static_cast<int>(outcome));
            violation("a point ended with an outcome that does not fit");
        }
        if (!std::isfinite(map[0]) || !std::isfinite(map[1])) {
            std::fprintf(stderr,
                         "code %d, point (%.17g, %.17g) -> (%.17g, %.17g)\n",
                         proj_code, geo[0], geo[1], map[0], map[1]);
            violation("MapPair is not finite");
        }
        if (outcome != Outcome::done && !same_bits(map, before)) {
            std::fprintf(stderr, "code %d, point (%.17g, %.17g): %d\n",
                         proj_code, geo[0], geo[1], static_cast<int>(outcome));
            violation("a refused point changed MapPair");
        }

        projection.project_point(geo, shown, last_code, proj_code, proj_params);
        if (last_code != proj_code) {
            violation("last_code does not hold the code after the call");
        }
        if (!same_bits(shown, map)) {
            violation("VENTEX's call gave other values than the engine");
        }
        refused += outcome != Outcome::done;
        std::int64_t counted = 0;
        for (const RefusalCount &count : projection.refusals()) {
            counted += count.points;
        }
        if (counted != refused) {
            violation("VENTEX's call counted other refusals than the engine's");
        }
    }
    return 0;
}
