#pragma once
// Runs a converter in-process on a scratch directory: data bases written with
// the data base writer, answers scripted, the console a screen model.

#include "driver/conversion_run.hpp"
#include "driver/projected_coordinates.hpp"
#include "platform/fatal_error.hpp"
#include "platform/screen_model.hpp"
#include "support/scratch_directory.hpp"
#include "tools/database_writer.hpp"
#include "unprojected/plane_coordinates.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace converter::testing {

struct RunResult {
    std::unique_ptr<ScreenModel> screen;
    std::string error; // the FatalError message, empty after a normal end
};

// Runs KESTEX (plane) or VENTEX (projected) with the given console input.
inline RunResult run_program(bool projected, const std::string &input) {
    RunResult result;
    result.screen = std::make_unique<ScreenModel>(input);
    try {
        if (projected) {
            ProjectedCoordinates source(*result.screen);
            run_conversion(ventex_program(), source, *result.screen);
        } else {
            PlaneCoordinates source;
            run_conversion(kestex_program(), source, *result.screen);
        }
    } catch (const FatalError &error) {
        result.error = error.what();
    }
    return result;
}

// The expected lines of the exchange files, for values whose two-decimal form
// has no tie to decide.
inline std::string header_line(long n) {
    char text[64];
    std::snprintf(text, sizeof text, "%6ld\r\n", n);
    return text;
}
inline std::string vertex_line(double x, double y) {
    char text[96];
    std::snprintf(text, sizeof text, "     %11.2f   %11.2f\r\n", x, y);
    return text;
}
inline std::string point_line(long n, double x, double y) {
    char text[96];
    std::snprintf(text, sizeof text, "%5ld  %11.2f  %11.2f\r\n", n, x, y);
    return text;
}
inline std::string attribute_line(long n, long code, long a1, long a2) {
    char text[96];
    std::snprintf(text, sizeof text, "%5ld, %4ld, %7ld, %7ld\r\n", n, code, a1,
                  a2);
    return text;
}
inline const std::string end_line = "END\r\n";

} // namespace converter::testing
