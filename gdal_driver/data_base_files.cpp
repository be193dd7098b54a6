#include "gdal_driver/data_base_files.hpp"

#include "mapdb/data_base.hpp"
#include "platform/fatal_error.hpp"
#include "platform/file_identity.hpp"

namespace converter {

std::optional<DataBaseFiles> data_base_files_of(const std::string &name) {
    const DataBaseFiles files = find_data_base_files(name);
    if ((is_plain_file(files.index_name) &&
         is_plain_file(files.coordinate_name)) ||
        (ends_ignoring_case(name, ".NDX") && is_plain_file(name))) {
        return files;
    }
    return std::nullopt;
}

bool names_data_base(const std::string &name) {
    try {
        return data_base_files_of(name).has_value();
    } catch (const FatalError &) {
        return true;
    }
}

} // namespace converter
