/*
 * Settles, once a run has ended normally, what becomes of the coordinate system file beside the
 * location file. The checks run in a fixed order, from whether there is anything to write, through
 * names that must not be touched, to what already stands under the name, and the first one that
 * settles the matter returns. Only a name that passes them all reaches the write at the end, and
 * trouble on the way becomes a line in the caller's warnings.
 */
#include "conversion/coordinate_system_file.hpp"

#include "platform/fatal_error.hpp"
#include "platform/folders.hpp"
#include "platform/replacing_output.hpp"
#include "platform/text_file.hpp"

#include <fstream>

namespace converter {

namespace {

constexpr std::string_view file_role =
    "the location data file's coordinate system";

// Whether the plain file `name` holds `bytes` and nothing more; reads at
// most one byte beyond them, whatever the file's size.
bool holds_exactly(const std::string &name, const std::string &bytes) {
    std::ifstream file;
    // A true result means the open failed. Such a file counts as different, so the caller goes on
    // to warn or replace instead of taking it as already right.
    if (open_binary_file(name, file)) {
        return false;
    }
    // The extra byte exposes a longer file: for 3 expected bytes up to 4 are read, and a count of
    // 4 makes the comparison fail. A shorter file fails through the resize to what was read.
    std::string found(bytes.size() + 1, '\0');
    file.read(found.data(), static_cast<std::streamsize>(found.size()));
    found.resize(static_cast<std::size_t>(file.gcount()));
    return found == bytes;
}

} // namespace

std::string coordinate_system_file_name(const std::string &location_name) {
    return with_extension(location_name, ".prj");
}

void settle_coordinate_system_file(const FinishedOutputs &outputs,
                                   const std::optional<std::string> &wkt,
                                   bool replace_other,
                                   std::vector<std::string> &warnings) {
    const std::string &location = outputs.location_name;
    // A device or a pipe has no folder beside it that readers would look in.
    if (!is_plain_file(location)) {
        return;
    }
    const std::string name = coordinate_system_file_name(location);
    if (!wkt) {
        if (is_there(name)) {
            warnings.push_back(name +
                               ": this run wrote no coordinate system beside " +
                               location +
                               ", so readers will take this earlier file for "
                               "its coordinate system");
        }
        return;
    }
    const std::string not_written =
        "; no coordinate system was written beside " + location;
    // A copy, because the run's own two outputs join the inputs for this check. A location file
    // that is itself named MAP.prj gives MAP.prj again here, and its entry is what keeps the
    // results from being overwritten.
    std::vector<GuardedFile> guarded = outputs.inputs;
    guarded.push_back({"the location data file", identify_path(location)});
    guarded.push_back(
        {"the attribute data file", identify_path(outputs.attribute_name)});
    if (std::optional<std::string> problem =
            output_name_problem(name, file_role, guarded)) {
        warnings.push_back(*problem + not_written);
        return;
    }
    if (std::optional<std::string> why =
            outputs.data_base_names.taken_by(name)) {
        warnings.push_back(refused_as(name, file_role, *why) + not_written);
        return;
    }
    if (is_there(name)) {
        // Opening a pipe or a device to compare or write it could wait for
        // ever, and a folder is nothing to replace.
        if (!is_plain_file(name)) {
            warnings.push_back(
                name + ": cannot create: it is not a plain file" + not_written);
            return;
        }
        // Compared before replace_other is looked at, so a repeated run with the same text neither
        // warns nor rewrites the file.
        if (holds_exactly(name, *wkt)) {
            return;
        }
        if (!replace_other) {
            warnings.push_back(name +
                               ": not written: a file of that name holds "
                               "other bytes, which readers will take for the "
                               "coordinate system of " +
                               location + " (--overwrite replaces it)");
            return;
        }
    }
    // A FatalError raised while creating, writing or committing stops here as a warning, so it
    // does not undo the run's normal end. The commit comes last and is not reached when the write
    // throws.
    try {
        ReplacingOutput file(name, OutputOpening::replace);
        file.write(wkt->data(), wkt->size());
        file.commit();
    } catch (const FatalError &error) {
        warnings.push_back(error.what() + not_written);
    }
}

} // namespace converter
