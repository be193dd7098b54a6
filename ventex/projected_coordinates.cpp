#include "ventex/projected_coordinates.hpp"

#include "exchange/number_fields.hpp"
#include "platform/fatal_error.hpp"
#include "platform/text_file.hpp"

#include <cmath>
#include <fstream>
#include <limits>

namespace converter {

ProjectedCoordinates::ProjectedCoordinates(RunFront &front)
    : projection_(front) {}

ProjectedCoordinates::ProjectedCoordinates(Console &console)
    : projection_(console) {}

void ProjectedCoordinates::ask_own_questions(RunFront &front) {
    for (;;) {
        const std::string name = front.file_name(
            Answer::parameter_file, "ENTER FILENAME OF PROJECTION PARAMETERS: ",
            [](const std::string &answer) {
                return file_name_problem(answer,
                                         "the projection parameter file");
            });
        std::ifstream file;
        if (const std::optional<std::string> reason =
                open_text_file(name, file)) {
            front.input_did_not_open(
                {"AN ERROR HAS OCCURRED OPENING PROJECTION PARAMETERS FILE",
                 "RETURNING TO ALLOW RE-ENTRY."},
                name + ": cannot open: " + *reason);
            continue;
        }
        parameter_file_ = identify_path(name);
        if (std::optional<std::string> failure = read_parameter_file(
                file, name, proj_code, proj_params, front, warnings_)) {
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
                                         std::int64_t from, std::int64_t count,
                                         float *x, float *y) {
    const double first = record.first_record;
    for (std::int64_t j = 0; j < count; ++j) {
        project_vertex(data_base.read_coordinate_record(
                           first + static_cast<double>(from + j)),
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

namespace {

// load_vertices on a worker, for a record whose first point is projected
// and fits: every later point is then refused, shown and given the values
// of the point before as project_vertex does it, from this record's points
// alone.
class ProjectedWorker final : public VertexWorker {
  public:
    ProjectedWorker(const ProjectionEngine &engine, double metres_per_unit)
        : engine_(engine), metres_per_unit_(metres_per_unit) {}

    bool load_vertices(const DataBase &data_base, const IndexRecord &record,
                       std::int64_t from, std::int64_t count, float *x,
                       float *y, std::vector<std::uint8_t> &messages,
                       CarriedValues &carried) override {
        const double first = record.first_record;
        MapPair map{0.0, 0.0};
        MapPair last_fitting{0.0, 0.0};
        for (std::int64_t j = 0; j < count; ++j) {
            const CoordinatePair stored = data_base.read_coordinate_record(
                first + static_cast<double>(from + j));
            const GeoPair geo{stored.second, stored.first};
            const Outcome outcome = engine_.forward(geo, map);
            if (outcome != Outcome::done) {
                if (j == 0) {
                    return false; // it holds the record before's values
                }
                messages.push_back(static_cast<std::uint8_t>(outcome));
            }
            if (fits_single_metres(map, metres_per_unit_)) {
                last_fitting = map;
            } else {
                if (j == 0) {
                    return false;
                }
                messages.push_back(
                    static_cast<std::uint8_t>(Outcome::cannot_be_projected));
                map = last_fitting;
            }
            x[j] = static_cast<float>(map[0] * metres_per_unit_);
            y[j] = static_cast<float>(map[1] * metres_per_unit_);
        }
        carried = map;
        return true;
    }

  private:
    const ProjectionEngine engine_;
    const double metres_per_unit_;
};

} // namespace

std::unique_ptr<VertexWorker> ProjectedCoordinates::make_worker() const {
    const ProjectionEngine &engine = projection_.engine();
    if (proj_code == 0 || engine.code() != proj_code ||
        last_code != proj_code) {
        return nullptr;
    }
    return std::make_unique<ProjectedWorker>(engine, metres_per_unit);
}

void ProjectedCoordinates::take_over(std::span<const std::uint8_t> messages,
                                     const CarriedValues &carried) {
    for (const std::uint8_t message : messages) {
        projection_.report(static_cast<Outcome>(message));
    }
    // After every point the point's values are the last that fit.
    map_ = carried;
    last_fitting_ = carried;
}

const ProgramIdentity &ventex_program() {
    static constexpr std::string_view usage =
        R"(Usage: ventex -p PARAMS [-s CODES] [--overwrite] [--progress] [-v]
              [--threads N] [--layout-check refuse|warn]
              DATABASE LOCATION ATTRIBUTE
       ventex            (no arguments: the questions are asked on the console)
       ventex --help | --version

Converts a VENTOL data base (NAME.NDX and NAME.LSF, latitude and longitude)
into a location data file and an attribute data file, projecting every vertex
with the projection chosen by a projection parameter file (axes in km).

DATABASE is the data base's NAME; LOCATION and ATTRIBUTE are the output files.
  -p, --params PARAMS  the projection parameter file
  -s, --select CODES   the feature codes to write, separated by commas: one
                       pass per code, in order (default -1: every feature)
      --overwrite      replace an output file that exists (refused otherwise)
      --progress       a progress line on standard error
  -v, --verbose        the corner lines and every message on standard output
      --threads N      threads for the work (default: VENTEX_THREADS, else the
                       processors it may use, at most 8); the files and the
                       messages are the same with any number
      --layout-check refuse|warn
                       a data base that the layout rule shows to be KESTRA
                       (for kestex) is refused before any output exists
                       (refuse), or converted with the rule's reason as a
                       warning (warn); default: VENTEX_LAYOUT_CHECK, else
                       refuse
  -h, --help           this text
      --version        the version

The command line gives the files of the dialogue with the same answers,
without asking or waiting for a key. Without arguments the answers may be
piped: one keystroke for the title screen, then the data base name, the
parameter file, the two output files and the feature codes:
  printf '\nDB\nPARAMS\nLOC\nATT\n-1\n0\n' | ventex
)";
    static const ProgramIdentity program{"ventex",
                                         "    V E N T E X ",
                                         "ENTER VENTOL DATA BASE NAME: ",
                                         CoordinateLayout::latitude_longitude,
                                         usage,
                                         true};
    return program;
}

} // namespace converter
