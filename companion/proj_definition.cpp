#include "companion/proj_definition.hpp"

#include "platform/fatal_error.hpp"
#include "platform/shown_text.hpp"
#include "platform/text_file.hpp"
#include "projlib/outcome.hpp"
#include "projlib/proj_form.hpp"
#include "projlib/projection_engine.hpp"
#include "projlib/projection_registry.hpp"
#include "ventex/projection_console.hpp"

#include <cmath>
#include <fstream>

namespace converter {

namespace {

// Kilometres to metres by moving the decimal point of the value's own digits,
// so that 6378.2064 becomes 6378206.4 and not a product's rounding.
std::string metres_text(double kilometres) {
    std::string text = proj_decimal(kilometres);
    std::string sign;
    if (!text.empty() && text.front() == '-') {
        sign = "-";
        text.erase(0, 1);
    }
    const std::size_t point = text.find('.');
    std::string whole =
        point == std::string::npos ? text : text.substr(0, point);
    std::string fraction =
        point == std::string::npos ? "" : text.substr(point + 1);
    fraction.append(fraction.size() < 3 ? 3 - fraction.size() : 0, '0');
    whole += fraction.substr(0, 3);
    fraction.erase(0, 3);
    while (whole.size() > 1 && whole.front() == '0') {
        whole.erase(0, 1);
    }
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    return sign + whole + (fraction.empty() ? "" : "." + fraction);
}

[[noreturn]] void refuse(const std::string &source, const std::string &what) {
    throw FatalError(source + ": " + what);
}

} // namespace

std::string proj_definition(std::int16_t proj_code,
                            const ProjectionParameters &p,
                            const std::string &source) {
    if (find_projection(proj_code) == nullptr) {
        refuse(source, "projection code " + std::to_string(proj_code) +
                           " is not one of 1 to 8");
    }
    const double a = p(1);
    const double b = p(2);
    if (!(a > 0 && b > 0 && b <= a && std::isfinite(a))) {
        refuse(
            source,
            "the axes " + proj_decimal(a) + " and " + proj_decimal(b) +
                " do not describe an ellipsoid (0 < semi-minor <= semi-major)");
    }
    ProjectionEngine engine;
    const Outcome outcome = engine.set_up(proj_code, p);
    if (outcome != Outcome::done) {
        refuse(source, "the projection refuses these parameters: " +
                           outcome_text(outcome));
    }
    const ProjForm form = engine.proj_form();
    if (form.definition.empty()) {
        refuse(source, form.no_exact_form);
    }
    return form.definition + " +a=" + metres_text(a) + " +b=" + metres_text(b) +
           " +units=m +no_defs";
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
