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
    // The corners read as latitude and longitude (16-byte records), when
    // the file holds them.
    std::optional<std::array<CoordinatePair, 4>> geographic_corners;
    std::string coordinate_path;
    // Why the rule chose `layout`, as a clause for a message.
    std::string reason;

    bool fits(CoordinateLayout candidate) const;
};

// Reads the index (its header and every feature record it holds, one at a
// time) and the coordinate file's size and corners; throws FatalError naming
// a file that cannot be opened or read.
LayoutEvidence read_layout_evidence(const std::string &index_path,
                                    const std::string &coordinate_path);

// Why `chosen` does not fit the data base ("the index names coordinate
// record 75, and DB.LSF holds 40 records of 16 bytes"); empty when it fits.
std::optional<std::string> layout_misfit(const LayoutEvidence &evidence,
                                         CoordinateLayout chosen);

// "VENTOL" or "KESTRA": the data base kind of a layout.
std::string_view layout_kind(CoordinateLayout layout);

} // namespace converter
