#include "gdal_driver/data_base_files.hpp"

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

std::optional<DataBaseFiles> resolve_data_base_files(const std::string &name) {
    if (is_file(name + ".NDX") && is_file(name + ".LSF")) {
        return DataBaseFiles{name + ".NDX", name + ".LSF"};
    }
    if (ends_with_any_case(name, ".ndx") && is_file(name)) {
        const std::string stem = name.substr(0, name.size() - 4);
        const bool lower_only =
            !is_file(stem + ".LSF") && is_file(stem + ".lsf");
        return DataBaseFiles{name, stem + (lower_only ? ".lsf" : ".LSF")};
    }
    return std::nullopt;
}

} // namespace converter
