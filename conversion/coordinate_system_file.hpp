#pragma once
// The coordinate system file beside the location data file: NAME.prj, the
// map's coordinate system as ESRI WKT 1, which GDAL, QGIS and every
// shapefile reader take for the coordinate system of the file of the same
// name. It is an addition beside the two outputs: nothing about it fails a
// run or changes its status, what goes wrong is a warning, and it is written
// only after a normal end, the safe way (beside, then renamed), so that a
// failed run never costs an earlier one.

#include "mapdb/data_base.hpp"
#include "platform/file_identity.hpp"

#include <optional>
#include <string>
#include <vector>

namespace converter {

// The location file's name with its extension replaced by ".prj"; a name
// without one ("LOC", "dir.d/LOC", ".loc") gets ".prj" appended.
std::string coordinate_system_file_name(const std::string &location_name);

// What a run that ended normally knows of its files.
struct FinishedOutputs {
    std::string location_name;
    std::string attribute_name;
    // The files the run read (the data base's, the parameter file), and the
    // names under which the data base is found.
    const std::vector<GuardedFile> &inputs;
    const DataBaseNames &data_base_names;
};

// After a normal end: writes `wkt` (none: the run has no coordinate system
// to give, or is told not to) as NAME.prj beside the location file, leaves
// it alone when it holds these bytes already, and replaces one of other
// bytes only when `replace_other`. Nothing is done for a location file that
// is not a plain file (a device, a pipe). A name that is one of the run's
// files, a file that cannot be written, one of other bytes that is kept, and
// a NAME.prj that a run without a coordinate system leaves beside its
// location file (readers take it for the location file's) are each told by
// a line in `warnings`.
void settle_coordinate_system_file(const FinishedOutputs &outputs,
                                   const std::optional<std::string> &wkt,
                                   bool replace_other,
                                   std::vector<std::string> &warnings);

} // namespace converter
