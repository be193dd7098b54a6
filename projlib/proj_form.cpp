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

// The value that PROJ reads from a metres text, so that the WKT holds the
// very axes of the definition.
double value_of(const std::string &text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// ESRI's names are words joined by underscores.
std::string esri_name(std::string_view words) {
    std::string name(words);
    for (char &c : name) {
        if (c == ' ') {
            c = '_';
        }
    }
    return name;
}

} // namespace

std::string proj_decimal(double value) {
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value,
                                      std::chars_format::fixed);
    return std::string(text, result.ptr);
}

std::string wkt_number(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value,
                                      std::chars_format::general, 17);
    std::string number(text, result.ptr);
    if (number.find_first_of(".eEni") == std::string::npos) {
        number += ".0";
    }
    return number;
}

std::string esri_projection_start(std::string_view name) {
    return "PROJECTION[\"" + std::string(name) +
           "\"],PARAMETER[\"False_Easting\",0.0],"
           "PARAMETER[\"False_Northing\",0.0]";
}

std::string esri_parameter(std::string_view name, double value) {
    return ",PARAMETER[\"" + std::string(name) + "\"," + wkt_number(value) +
           "]";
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
    const std::string a_text = metres_text(a);
    const std::string b_text = metres_text(b);
    found.definition = form.definition + " +a=" + a_text + " +b=" + b_text +
                       " +units=m +no_defs";
    // The figure has no name of its own (the parameter file gives only its
    // axes), nor has the datum: both are "unknown", as GDAL itself writes
    // them in ESRI's terms.
    const double a_m = value_of(a_text);
    const double b_m = value_of(b_text);
    const double inverse_flattening = a_m == b_m ? 0.0 : a_m / (a_m - b_m);
    found.esri_wkt =
        "PROJCS[\"" + esri_name(find_projection(proj_code)->name) +
        "\",GEOGCS[\"GCS_unknown\",DATUM[\"D_unknown\",SPHEROID[\"unknown\"," +
        wkt_number(a_m) + "," + wkt_number(inverse_flattening) +
        "]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]," +
        form.esri_projection + ",UNIT[\"Meter\",1.0]]";
    return found;
}

} // namespace converter
