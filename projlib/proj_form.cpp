#include "projlib/proj_form.hpp"

#include "projlib/projection_engine.hpp"
#include "projlib/projection_registry.hpp"

#include <charconv>
#include <cmath>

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

} // namespace

std::string proj_decimal(double value) {
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value,
                                      std::chars_format::fixed);
    return std::string(text, result.ptr);
}

ProjDefinition proj_definition_in_metres(std::int16_t proj_code,
                                         const ProjectionParameters &p) {
    ProjDefinition found{};
    found.known_code = find_projection(proj_code) != nullptr;
    found.set_up = Outcome::illegal_projection;
    if (!found.known_code) {
        found.code_fault = "projection code " + std::to_string(proj_code) +
                           " is not one of 1 to 8";
        return found;
    }
    const double a = p(1);
    const double b = p(2);
    if (!(a > 0 && b > 0 && b <= a && std::isfinite(a))) {
        found.ellipsoid_fault =
            "the axes " + proj_decimal(a) + " and " + proj_decimal(b) +
            " do not describe an ellipsoid (0 < semi-minor <= semi-major)";
    }
    // The set-up takes any axes (a figure without a shape refuses every
    // point), so it is told even when the axes are at fault.
    ProjectionEngine engine;
    found.set_up = engine.set_up(proj_code, p);
    if (found.set_up != Outcome::done) {
        found.set_up_fault = "the projection refuses these parameters: " +
                             outcome_text(found.set_up);
    }
    if (!found.ellipsoid_fault.empty() || found.set_up != Outcome::done) {
        return found;
    }
    const ProjForm form = engine.proj_form();
    if (form.definition.empty()) {
        found.no_exact_form = form.no_exact_form;
        return found;
    }
    found.definition = form.definition + " +a=" + metres_text(a) +
                       " +b=" + metres_text(b) + " +units=m +no_defs";
    return found;
}

} // namespace converter
