#pragma once
// What a map data base holds, read without converting it: the feature count,
// the four corners, the codes present with their class and the numbers of
// features and vertices, and the features that a conversion would pass over
// (or stop at), each with the reason.

#include "conversion/feature_plan.hpp"
#include "mapdb/data_base.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace converter {

// A feature that a conversion does not write as its class, with the outcome
// of its feature plan: passed over, stopped at, not written, or written empty.
struct SkippedFeature {
    std::int64_t feature; // the feature number n of index record n + 1
    IndexRecord record;
    FeatureOutcome reason; // never FeatureOutcome::written
};

struct CodeSummary {
    float code;
    FeatureClass feature_class;
    std::int64_t features; // index records with this code
    std::int64_t vertices; // vertices of those that are converted
    std::int64_t skipped;  // those listed as skipped
};

// The skipped features held for the listing: the list stops growing there, so
// that the memory of info does not grow with the data base; those beyond it
// are only counted.
inline constexpr std::size_t skipped_features_held = 1000;

// The codes held for the table, the lowest ones: a data base of damaged or
// generated records can hold a distinct code in every record, and the table
// must not grow with them. The codes above are counted together.
inline constexpr std::size_t codes_held = 10000;

// The numbers of the codes that are not listed, summed.
struct CodesNotListed {
    std::int64_t features = 0;
    std::int64_t vertices = 0;
    std::int64_t skipped = 0;
};

struct DataBaseInfo {
    std::string name;
    std::string index_path;
    std::string coordinate_path;
    CoordinateLayout layout;
    std::string layout_reason; // why the layout rule chose it; empty if given
    float feature_count;       // as stored in the header
    std::int64_t features_to_read;     // the records a conversion walks
    std::int64_t feature_records_held; // index records after the header
    std::int64_t coordinate_records_held;
    std::array<CoordinatePair, 4> corners;
    std::vector<CodeSummary> codes;      // ascending code, the lowest ones
    CodesNotListed codes_not_listed;     // every code above them
    std::vector<SkippedFeature> skipped; // the first ones, in order
    std::int64_t skipped_count;          // all of them
    // The first feature at which a conversion stops with an error.
    std::optional<std::int64_t> first_stopping_feature;
    std::int64_t converted_features;
    std::int64_t converted_vertices;
};

// Opens the files of data base NAME as the converters find them
// (find_data_base_files: NAME.NDX and NAME.LSF, NAME given with either
// extension, or the two in any case of letters) and reads the index record by
// record; `index_path` and `coordinate_path` name the files found. Throws
// FatalError naming a file that cannot be opened or whose header records are
// missing. Without a layout, the layout rule (mapdb/layout_rule.hpp) takes
// one. At most `skipped_held` skipped features are kept in `skipped`, and the
// lowest `codes_kept` codes in `codes`; the numbers of the codes above them
// are summed in `codes_not_listed`.
DataBaseInfo inspect_data_base(const std::string &name,
                               std::optional<CoordinateLayout> layout,
                               std::size_t skipped_held = skipped_features_held,
                               std::size_t codes_kept = codes_held);

std::string_view skip_reason_text(FeatureOutcome reason);
std::string_view skip_reason_key(FeatureOutcome reason); // for JSON

// Text for a terminal; at most `skipped_limit` skipped features are listed,
// and a line counts the rest. A line under the code table counts the codes
// that are not listed.
void write_info_text(const DataBaseInfo &info, std::ostream &out,
                     std::size_t skipped_limit = 100);
// Lists the codes and the skipped features held; when there are more,
// "codes_not_listed" and "skipped_not_listed" count the rest.
void write_info_json(const DataBaseInfo &info, std::ostream &out);

} // namespace converter
