/*
 * Runs the converters' lookup on a name and tests on disk the files it gives; one call returns
 * them, the other only says whether there are any.
 */
#include "gdal_driver/data_base_files.hpp"

#include "mapdb/data_base.hpp"
#include "platform/fatal_error.hpp"

namespace converter {

std::optional<DataBaseFiles> data_base_files_of(const std::string &name,
                                                const FileAccess &access) {
    // A FatalError from the lookup passes through here; names_data_base catches it.
    const DataBaseFiles files = find_data_base_files(name, access);
    if ((access.is_plain_file(files.index_name) &&
         access.is_plain_file(files.coordinate_name)) ||
        (ends_ignoring_case(name, ".NDX") && access.is_plain_file(name))) {
        return files;
    }
    return std::nullopt;
}

bool names_data_base(const std::string &name, const FileAccess &access) {
    try {
        return data_base_files_of(name, access).has_value();
    } catch (const FatalError &) {
        return true;
    }
}

} // namespace converter
