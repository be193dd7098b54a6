#include "companion/proj_definition.hpp"

#include "platform/fatal_error.hpp"
#include "platform/shown_text.hpp"
#include "platform/text_file.hpp"
#include "projlib/outcome.hpp"
#include "projlib/proj_form.hpp"
#include "ventex/projection_console.hpp"

#include <fstream>

namespace converter {

namespace {

[[noreturn]] void refuse(const std::string &source, const std::string &what) {
    throw FatalError(source + ": " + what);
}

} // namespace

// The first fault in the order the tool has always told them: the code, the
// axes, the set-up, the form.
std::string proj_definition(std::int16_t proj_code,
                            const ProjectionParameters &p,
                            const std::string &source) {
    const ProjDefinition found = proj_definition_in_metres(proj_code, p);
    if (!found.known_code) {
        refuse(source, found.code_fault);
    }
    if (!found.ellipsoid_fault.empty()) {
        refuse(source, found.ellipsoid_fault);
    }
    if (found.set_up != Outcome::done) {
        refuse(source, found.set_up_fault);
    }
    if (found.definition.empty()) {
        refuse(source, found.no_exact_form);
    }
    return found.definition;
}

std::string proj_definition_of_file(const std::string &path,
                                    std::ostream &messages) {
    const std::string shown_path = escape_controls(path);
    std::ifstream file;
    if (const std::optional<std::string> reason = open_text_file(path, file)) {
        throw FatalError("cannot open " + shown_path + ": " + *reason);
    }
    std::int16_t code = 0;
    ProjectionParameters parameters;
    const ParameterFileReading reading =
        read_projection_parameters(file, path, code, parameters);
    for (const ParameterFileWarning &warning : reading.warnings) {
        // Shown as exchange-tool shows its failures, and as the converters
        // show the same warning.
        messages << "exchange-tool: " << message_of(warning) << '\n';
    }
    if (reading.error) {
        throw FatalError(message_of(*reading.error));
    }
    // An invalid code is refused below, in the same words as any other code
    // outside 1 to 8.
    return proj_definition(code, parameters, shown_path);
}

} // namespace converter
