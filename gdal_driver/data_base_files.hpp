#pragma once
// Which files a name given to the driver stands for: a data base's index and
// coordinate files.

#include <optional>
#include <string>

namespace converter {

struct DataBaseFiles {
    std::string index;      // NAME.NDX
    std::string coordinate; // NAME.LSF
};

// NAME.NDX and NAME.LSF when both exist; or, for a NAME that is itself an
// index file (NAME ending in .NDX in any case), that file and the .LSF file
// beside it (NAME.lsf when only that exists, NAME.LSF otherwise, so that a
// missing one is named when it is opened); none otherwise.
std::optional<DataBaseFiles> resolve_data_base_files(const std::string &name);

} // namespace converter
