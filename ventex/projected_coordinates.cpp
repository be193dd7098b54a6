#include "ventex/projected_coordinates.hpp"

#include "conversion/number_fields.hpp"
#include "platform/fatal_error.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace converter {

ProjectedCoordinates::ProjectedCoordinates(Console &console)
    : projection_(console) {}

void ProjectedCoordinates::ask_own_questions(Console &console) {
    for (;;) {
        const std::string name =
            ask_file_name(console, "ENTER FILENAME OF PROJECTION PARAMETERS: ",
                          [](const std::string &answer) {
                              return file_name_problem(
                                  answer, "the projection parameter file");
                          });
        std::error_code ignored;
        std::ifstream file;
        if (!std::filesystem::is_directory(name, ignored)) {
            file.open(name);
        }
        if (!file.is_open()) {
            console.write_line(
                "AN ERROR HAS OCCURRED OPENING PROJECTION PARAMETERS FILE");
            console.write_line("RETURNING TO ALLOW RE-ENTRY.");
            continue;
        }
        parameter_file_ = identify_path(name);
        if (std::optional<std::string> failure = read_parameter_file(
                file, name, proj_code, proj_params, console, warnings_)) {
            throw FatalError(*failure);
        }
        return;
    }
}

std::vector<GuardedFile> ProjectedCoordinates::guarded_inputs() const {
    if (!parameter_file_) {
        return {};
    }
    return {{"the projection parameter file", *parameter_file_}};
}

std::vector<std::string> ProjectedCoordinates::refused_points() const {
    return projection_.refusal_summary(proj_code);
}

std::string_view ProjectedCoordinates::corner_picture() const {
    return projected_corner_picture;
}

namespace {

// True when both values of a result, in metres, fit a single-precision vertex.
bool fits_single_metres(const MapPair &map, double metres_per_unit) {
    constexpr double single_limit = std::numeric_limits<float>::max();
    return std::fabs(map[0] * metres_per_unit) <= single_limit &&
           std::fabs(map[1] * metres_per_unit) <= single_limit;
}

} // namespace

std::array<double, 2>
ProjectedCoordinates::corner_values(const CoordinatePair &corner) {
    const GeoPair geo{corner.second, corner.first}; // longitude, latitude
    projection_.project_point(geo, map_, last_code, proj_code, proj_params);
    if (fits_single_metres(map_, metres_per_unit)) {
        last_fitting_ = map_;
    }
    return {map_[0] * metres_per_unit, map_[1] * metres_per_unit};
}

void ProjectedCoordinates::load_vertices(const DataBase &data_base,
                                         const IndexRecord &record,
                                         std::int64_t count, float *x,
                                         float *y) {
    const double first = record.first_record;
    for (std::int64_t j = 0; j < count; ++j) {
        project_vertex(
            data_base.read_coordinate_record(first + static_cast<double>(j)),
            x[j], y[j]);
    }
}

void ProjectedCoordinates::project_vertex(const CoordinatePair &stored,
                                          float &x, float &y) {
    const GeoPair geo{stored.second, stored.first}; // longitude, latitude
    projection_.project_point(geo, map_, last_code, proj_code, proj_params);
    if (fits_single_metres(map_, metres_per_unit)) {
        last_fitting_ = map_;
    } else {
        projection_.report(Outcome::cannot_be_projected);
        map_ = last_fitting_;
    }
    x = static_cast<float>(map_[0] * metres_per_unit);
    y = static_cast<float>(map_[1] * metres_per_unit);
}

const ProgramIdentity &ventex_program() {
    static constexpr std::string_view usage =
        "Usage: ventex            (no arguments: the questions are asked on "
        "the console)\n"
        "       ventex --help | --version\n"
        "\n"
        "Converts a VENTOL data base (NAME.NDX and NAME.LSF, latitude and "
        "longitude)\n"
        "into a location data file and an attribute data file, projecting "
        "every vertex\n"
        "with the projection chosen by a projection parameter file (axes in "
        "km).\n"
        "\n"
        "The answers may be piped: one keystroke for the title screen, then "
        "the data\n"
        "base name, the parameter file, the two output files and the feature "
        "codes:\n"
        "  printf '\\nDB\\nPARAMS\\nLOC\\nATT\\n-1\\n0\\n' | ventex\n";
    static const ProgramIdentity program{
        "ventex", "    V E N T E X ",
        "ENTER VENTOL DATA BASE NAME: ", CoordinateLayout::latitude_longitude,
        usage};
    return program;
}

} // namespace converter
