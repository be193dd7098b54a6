#pragma once
// Runs a converter in-process on a scratch directory: data bases written with
// the data base writer, answers scripted, the console a screen model.

#include "conversion/conversion_run.hpp"
#include "kestex/plane_coordinates.hpp"
#include "mapdb/data_base_writer.hpp"
#include "platform/fatal_error.hpp"
#include "platform/screen_model.hpp"
#include "support/exchange_lines.hpp"
#include "support/scratch_directory.hpp"
#include "ventex/projected_coordinates.hpp"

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

// Runs KESTEX (plane) or VENTEX (projected) with the given console input;
// `typed`: as a person answering at a terminal.
inline RunResult run_program(bool projected, const std::string &input,
                             bool typed = false) {
    RunResult result;
    result.screen = std::make_unique<ScreenModel>(input);
    result.screen->set_answers_typed(typed);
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

} // namespace converter::testing
