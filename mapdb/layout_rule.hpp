#pragma once
// Which of the two coordinate layouts a data base has, read from the files
// themselves, since nothing in them names it. The rule:
//
//   1. the largest coordinate record that the index names (the corners,
//      records 2 to 5, count too) lies within the coordinate file only when
//      its records are 8 bytes long: plane x and y (KESTRA);
//   2. it lies within the file with 16-byte records, and the four corners,
//      read as MBF doubles, are latitudes within +-90 and longitudes within
//      +-540: latitude and longitude (VENTOL);
//   3. otherwise plane x and y.
//
// A vertex range that reaches beyond the end of the file even as 8-byte
// records tells nothing of the layout (a run stops there in either one), so
// it is left out of the largest record. A layout "fits" a data base when that
// largest record lies within the file in that layout's record length.

#include "mapdb/data_base.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace converter {

struct LayoutEvidence {
    CoordinateLayout layout; // by the rule
    // The largest coordinate record that the index's vertex ranges name
    // within the file's 8-byte records (vertex ranges whose first record
    // rounds below 1 name none), at least 5 for the corners.
    std::int64_t largest_record;
    std::int64_t records_of_16; // whole 16-byte records in the file
    std::int64_t records_of_8;  // whole 8-byte records
    // The index records whose vertex ranges give `largest_record`: the
    // ranges that the size of the file can tell something by.
    std::int64_t ranges_named;
    // The corners read as latitude and longitude (16-byte records), when
    // the file holds them, and whether they are latitudes within +-90 and
    // longitudes within +-540 (false without them).
    std::optional<std::array<CoordinatePair, 4>> geographic_corners;
    bool corners_read_as_degrees;
    std::string coordinate_path;
    // Why the rule chose `layout`, as a clause for a message.
    std::string reason;

    bool fits(CoordinateLayout candidate) const;
};

// Reads the index of an open data base (its header and every feature record
// it holds, one at a time) and the coordinate file's size and corners, in
// whichever layout `data_base` was opened: a converter's own open data base,
// so that a data base that can be read only once (a pipe) is read once. Its
// record windows are left elsewhere (DataBase::start_pass() empties them).
// Throws FatalError naming a file that cannot be read.
LayoutEvidence read_layout_evidence(const DataBase &data_base);
// The same for the files by name (exchange-tool info, the driver), reached
// through `files`; throws FatalError naming a file that cannot be opened or
// read.
LayoutEvidence read_layout_evidence(const std::string &index_path,
                                    const std::string &coordinate_path,
                                    const FileAccess &files = system_files());

// What a converter that reads `own` makes of the evidence. `other`: strong
// evidence of the other layout, on which a converter refuses the data base,
// so that a data base of its own layout, damaged or not, is refused only
// where every sign reads as the other layout: at least one index record
// names a vertex range within the file (a data base without one tells
// nothing by its size), the size says the other layout
// (for VENTOL: the largest record fits as 16-byte records; for KESTRA: only
// as 8-byte ones), and the corners agree (they read as degrees, or not).
// `doubtful`: the rule chose the other layout, but on weaker evidence.
enum class LayoutVerdict { own, doubtful, other };
LayoutVerdict judge_layout(const LayoutEvidence &evidence,
                           CoordinateLayout own);

// Why `chosen` does not fit the data base ("the index names coordinate
// record 75, and DB.LSF holds 40 records of 16 bytes"); empty when it fits.
std::optional<std::string> layout_misfit(const LayoutEvidence &evidence,
                                         CoordinateLayout chosen);

// "VENTOL" or "KESTRA": the data base kind of a layout.
std::string_view layout_kind(CoordinateLayout layout);

} // namespace converter
