#include "companion/proj_definition.hpp"

#include "platform/fatal_error.hpp"
#include "platform/shown_text.hpp"
#include "projlib/engine_state.hpp"
#include "projlib/geodetic.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace converter {

namespace {

// The shortest decimal that reads back as the value, in fixed notation: PROJ
// reads its angle parameters as degrees-minutes-seconds text, where an
// exponent is not safe.
std::string fixed_text(double value) {
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value,
                                      std::chars_format::fixed);
    return std::string(text, result.ptr);
}

// Kilometres to metres by moving the decimal point of the value's own digits,
// so that 6378.2064 becomes 6378206.4 and not a product's rounding.
std::string metres_text(double kilometres) {
    std::string text = fixed_text(kilometres);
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

double sgn(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

[[noreturn]] void refuse(const std::string &source, const std::string &what) {
    throw FatalError(source + ": " + what);
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// The projection's own initialisation decides whether the parameters set it
// up; its refusal is reported with the engine's message.
EngineState initialised(std::int16_t code, const ProjectionParameters &p,
                        const std::string &source) {
    InitialiseFunction initialise = nullptr;
    switch (code) {
    case 1:
    case 6:
        initialise = InitialiseTransverseMercator;
        break;
    case 2:
        initialise = InitialiseAlbersEqualArea;
        break;
    case 3:
        initialise = InitialiseLambertConformalConic;
        break;
    case 4:
        initialise = InitialiseMercator;
        break;
    case 5:
        initialise = InitialisePolyconic;
        break;
    case 7:
        initialise = InitialiseObliqueMercator;
        break;
    case 8:
        initialise = InitialiseEquidistantConic;
        break;
    default:
        refuse(source, "projection code " + std::to_string(code) +
                           " is not one of 1 to 8");
    }
    EngineState state{};
    const Outcome outcome = initialise(state, p);
    if (outcome != Outcome::done) {
        const OutcomeMessage message = message_of(outcome);
        std::string text = trimmed(message.first_line);
        if (!message.second_line.empty()) {
            text += " " + trimmed(message.second_line);
        }
        refuse(source, "the projection refuses these parameters: " + text);
    }
    return state;
}

// Code 7 in PROJ's azimuth form with u from the natural origin (+no_uoff):
// PROJ's initialisation derives the angle of the centre line at the origin as
// asin(sin(alpha) / D) and the origin's longitude as
// lonc - asin(sqrt(D^2 - 1) tan(gamma0)) / B, so alpha is our azimuth at the
// centre, the grid rotation is that same alpha, and lonc is solved from our
// lam0. Both inversions hold exactly when D sin(gamma) <= 1, that is when our
// azimuth was not clamped: the centre line reaches the latitude of the centre.
std::string oblique_mercator(const EngineState &state,
                             const ProjectionParameters &p,
                             const std::string &source) {
    const double phi0 = p(4) * D;
    const double s0 = std::sin(phi0);
    const double c0 = std::cos(phi0);
    const double q = 1 - state.e_sq * s0 * s0;
    const double r = std::sqrt(1 - state.e_sq);
    const double Dc = (state.B / (std::sqrt(q) * c0)) * r;
    const double Fc = Dc + sgn(phi0) * std::sqrt(MaxOf(Dc * Dc - 1, 0));

    const double gamma = std::atan2(state.sin_gamma, state.cos_gamma);
    const double alpha = std::atan2(state.sin_alpha, state.cos_alpha);
    const double reach = Dc * state.sin_gamma;
    if (!(std::fabs(reach) <= 1)) {
        refuse(source, "no PROJ form gives this Oblique Mercator exactly: the "
                       "centre line does "
                       "not reach the latitude of the centre, so its azimuth "
                       "there is clamped "
                       "to 90 degrees");
    }
    const double shift = 0.5 * (Fc - 1 / Fc) * std::tan(gamma);
    const double lonc =
        adjust_longitude(state.lam0 + std::asin(shift) / state.B);
    if (!std::isfinite(lonc) || !std::isfinite(alpha)) {
        refuse(source, "no PROJ form gives this Oblique Mercator exactly: its "
                       "constants are "
                       "not finite");
    }
    const std::string alpha_text = fixed_text(alpha / D);
    return "+proj=omerc +lat_0=" + fixed_text(p(4)) +
           " +lonc=" + fixed_text(lonc / D) + " +alpha=" + alpha_text +
           " +gamma=" + alpha_text + " +k_0=" + fixed_text(p(3)) +
           " +x_0=0 +y_0=0 +no_uoff";
}

} // namespace

void StreamConsole::write(std::string_view text) {
    if (!on_status_row_) {
        out_ << text;
    }
}

void StreamConsole::write_line(std::string_view text) {
    if (!on_status_row_) {
        out_ << text << '\n';
    }
    on_status_row_ = false;
}

std::string proj_definition(std::int16_t proj_code,
                            const ProjectionParameters &p,
                            const std::string &source) {
    if (proj_code < 1 || proj_code > 8) {
        refuse(source, "projection code " + std::to_string(proj_code) +
                           " is not one of 1 to 8");
    }
    const double a = p(1);
    const double b = p(2);
    if (!(a > 0 && b > 0 && b <= a && std::isfinite(a))) {
        refuse(
            source,
            "the axes " + fixed_text(a) + " and " + fixed_text(b) +
                " do not describe an ellipsoid (0 < semi-minor <= semi-major)");
    }
    const EngineState state = initialised(proj_code, p, source);

    std::string projection;
    switch (proj_code) {
    case 1:
    case 6:
        projection = "+proj=tmerc +lat_0=0 +lon_0=" + fixed_text(p(3)) +
                     " +k_0=" + fixed_text(p(4)) + " +x_0=0 +y_0=0";
        break;
    case 2:
    case 3:
    case 8: {
        const char *name = proj_code == 2   ? "aea"
                           : proj_code == 3 ? "lcc"
                                            : "eqdc";
        projection = std::string("+proj=") + name +
                     " +lat_0=0 +lat_1=" + fixed_text(p(3)) +
                     " +lat_2=" + fixed_text(p(4)) +
                     " +lon_0=" + fixed_text(p(5)) + " +x_0=0 +y_0=0";
        break;
    }
    case 4:
        projection = "+proj=merc +lon_0=" + fixed_text(p(3)) +
                     " +lat_ts=" + fixed_text(p(4)) + " +x_0=0 +y_0=0";
        break;
    case 5:
        projection =
            "+proj=poly +lat_0=0 +lon_0=" + fixed_text(p(3)) + " +x_0=0 +y_0=0";
        break;
    case 7:
        projection = oblique_mercator(state, p, source);
        break;
    default:
        break;
    }
    return projection + " +a=" + metres_text(a) + " +b=" + metres_text(b) +
           " +units=m +no_defs";
}

std::string proj_definition_of_file(const std::string &path,
                                    std::ostream &messages) {
    const std::string shown_path = escape_controls(path);
    std::ifstream file(path);
    if (!file) {
        throw FatalError("cannot open " + shown_path + ": " +
                         std::strerror(errno));
    }
    StreamConsole console(messages);
    std::int16_t code = 0;
    ProjectionParameters parameters;
    std::vector<std::string> warnings;
    const auto failure = read_projection_parameters(
        file, path, code, parameters, console, &warnings);
    for (const std::string &warning : warnings) {
        // Shown as exchange-tool shows its failures, and as the converters
        // show the same warning.
        messages << "exchange-tool: " << warning << '\n';
    }
    if (failure) {
        throw FatalError(*failure);
    }
    return proj_definition(code, parameters, shown_path);
}

} // namespace converter
