/*
 * Flattens listed_folder: a folder that cannot be opened reads as empty.
 */
#include "platform/folders.hpp"

namespace converter {

std::vector<std::string> folder_entries(const std::string &folder) {
    return listed_folder(folder).value_or(std::vector<std::string>{});
}

} // namespace converter
