/*
 * Obtains the projection parameter file through the dialogue or command line front, and passes its
 * code and parameters to the loader that projects the vertices. The same values are kept here, so
 * that the coordinate system can later be described from what the loader was given. Until a
 * parameter file has been opened, there is neither a file to guard nor a coordinate system to
 * report. The program's identity, with its usage text, is defined here as well.
 */
#include "ventex/projected_coordinates.hpp"

#include "exchange/number_fields.hpp"
#include "platform/fatal_error.hpp"
#include "platform/text_file.hpp"
#include "projlib/proj_form.hpp"

#include <fstream>

namespace converter {

void ProjectedCoordinates::ask_own_questions(RunFront &front) {
    // Read into locals first: the members and the loader take the values only once the whole file
    // has been read without failure.
    std::int16_t proj_code = 0;
    ProjectionParameters proj_params{};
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
            // A file that does not open is reported with the reason, and if this call returns, the
            // name is asked for again. That differs from a file that opens but cannot be read as
            // parameters, which ends the run below.
            front.input_did_not_open(
                {"AN ERROR HAS OCCURRED OPENING PROJECTION PARAMETERS FILE",
                 "RETURNING TO ALLOW RE-ENTRY."},
                name + ": cannot open: " + *reason);
            continue;
        }
        // Recorded only after a successful open, because the other methods take a set
        // parameter_file_ as the sign that there is a file to guard and describe.
        parameter_file_ = identify_path(name);
        // A returned string is the failure message; an empty optional means success. Warnings
        // gathered on the way go to warnings_, which warnings() hands out.
        if (std::optional<std::string> failure = read_parameter_file(
                file, name, proj_code, proj_params, front, warnings_)) {
            throw FatalError(*failure);
        }
        // The loader and the two members must hold the same code and parameters, or the coordinate
        // system would describe another projection than the one applied to the vertices.
        loader_.use_parameters(proj_code, proj_params);
        proj_code_ = proj_code;
        proj_params_ = proj_params;
        return;
    }
}

std::vector<GuardedFile> ProjectedCoordinates::guarded_inputs() const {
    if (!parameter_file_) {
        return {};
    }
    return {{"the projection parameter file", *parameter_file_}};
}

std::optional<std::string> ProjectedCoordinates::coordinate_system() const {
    if (!parameter_file_) {
        return std::nullopt;
    }
    // Asked for in metres to match the projected vertices, although the parameter file gives its
    // axes in km: an axis of 6378.137 there is 6378137 metres.
    std::string wkt =
        proj_definition_in_metres(proj_code_, proj_params_).esri_wkt;
    // Empty text means that the projection has no such definition; it becomes nullopt, so that
    // callers have one case for "none" to test.
    if (wkt.empty()) {
        return std::nullopt;
    }
    return wkt;
}

std::string_view ProjectedCoordinates::corner_picture() const {
    return projected_corner_picture;
}

const ProgramIdentity &ventex_program() {
    // A raw string, so the \n in the printf example reaches the user unexpanded. The text starts
    // right after the opening parenthesis, as a line break there would be printed first.
    static constexpr std::string_view usage =
        R"(Usage: ventex -p PARAMS [-s CODES] [--overwrite] [--progress] [-v] [-q]
              [--threads N] [--layout-check refuse|warn] [--no-prj]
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
  -q, --quiet          only the errors on standard error: no warnings, no
                       summary of refused points (the exit status still
                       says 3); not with -v or --progress
      --threads N      threads for the work (default: VENTEX_THREADS, else the
                       processors it may use, at most 8); the files and the
                       messages are the same with any number
      --layout-check refuse|warn
                       a data base that the layout rule shows to be KESTRA
                       (for kestex) is refused before any output exists
                       (refuse), or converted with the rule's reason as a
                       warning (warn); default: VENTEX_LAYOUT_CHECK, else
                       refuse
      --no-prj         no coordinate system file: by default LOCATION's name
                       with .prj for its extension holds the projection as
                       ESRI WKT, for GDAL and QGIS (VENTEX_PRJ=0 turns it off
                       as well)
  -h, --help           this text
      --version        the version

The command line gives the files of the dialogue with the same answers,
without asking or waiting for a key. Without arguments the answers may be
piped: one keystroke for the title screen, then the data base name, the
parameter file, the two output files and the feature codes:
  printf '\nDB\nPARAMS\nLOC\nATT\n-1\n0\n' | ventex
)";
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it.
    static const ProgramIdentity program{"ventex",
                                         "    V E N T E X ",
                                         "ENTER VENTOL DATA BASE NAME: ",
                                         CoordinateLayout::latitude_longitude,
                                         usage,
                                         true};
    return program;
}

} // namespace converter
