#pragma once
// What sets one program apart from the other in the run they share: its
// name, the title screen's row, the first question, the record layout of its
// data bases and its usage text.

#include "mapdb/data_base.hpp"

#include <string_view>

namespace converter {

struct ProgramIdentity {
    std::string_view name;  // "ventex": for usage and version texts
    std::string_view title; // row 4 of the title screen
    std::string_view data_base_question;
    CoordinateLayout layout;
    std::string_view usage; // the text of --help, before the exit status
    // The command line takes the projection parameter file (-p).
    bool takes_parameter_file = false;
};

} // namespace converter
