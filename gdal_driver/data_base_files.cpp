#include "gdal_driver/data_base_files.hpp"

#include "mapdb/data_base.hpp"
#include "platform/fatal_error.hpp"

#include <filesystem>
#include <system_error>

namespace converter {

namespace {

bool is_file(const std::string &path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

bool ends_with_any_case(const std::string &name, std::string_view ending) {
    if (name.size() < ending.size()) {
        return false;
    }
    for (std::size_t i = 0; i < ending.size(); ++i) {
        const char c = name[name.size() - ending.size() + i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        if (lower != ending[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool names_data_base(const std::string &name) {
    try {
        const DataBaseFiles files = find_data_base_files(name);
        if (is_file(files.index_name) && is_file(files.coordinate_name)) {
            return true;
        }
    } catch (const FatalError &) {
        return true;
    }
    return ends_with_any_case(name, ".ndx") && is_file(name);
}

} // namespace converter
