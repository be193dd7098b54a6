/*
 * Finds the two files of a data base by name and turns their fixed-length records into numbers. An
 * index record gives a feature's first and last record numbers, from which its vertex count is
 * derived; check_vertex_range tests that range against the coordinate file, and the vertex readers
 * then take the records run by run. Record numbers are held as floating-point values, so they pass
 * through round_record_number unless vertex_run can show that plain integer steps give the same
 * records. DataBaseNames keeps the names by which a later lookup would find the same files, to
 * test output names against.
 */
#include "mapdb/data_base.hpp"

#include "mapdb/mbf.hpp"
#include "platform/fatal_error.hpp"
#include "platform/file_access.hpp"
#include "platform/file_identity.hpp"
#include "platform/folders.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace converter {

namespace {

// Both extensions must keep the same length: the lookup and stem_of cut and compare by the size of
// this one for either file.
constexpr std::string_view index_extension = ".NDX";
constexpr std::string_view coordinate_extension = ".LSF";

// Letters compared as DOS compares them: ASCII without regard to case.
char folded(char c) {
    // Works on the byte value alone, whatever the locale; bytes outside A to Z, those of accented
    // letters included, come back unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return folded(x) == folded(y); });
}
DataBaseFiles files_named(const std::string &name) {
    return {name + std::string(index_extension),
            name + std::string(coordinate_extension)};
}

// Three names give "a, b and c", two give "a and b", and one stands alone.
std::string listed(const std::vector<std::string> &names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

} // namespace

// The length test comes first: without it the subtraction would wrap for a text shorter than the
// ending. A text that is nothing but the ending counts as a match.
bool ends_ignoring_case(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           equal_ignoring_case(text.substr(text.size() - end.size()), end);
}

DataBaseFiles find_data_base_files(const std::string &name,
                                   const FileAccess &access) {
    std::optional<DataBaseFiles> first_partial;
    // True when both files are there; the first rule that finds only one is
    // kept for the error.
    const auto finds_both = [&first_partial,
                             &access](const DataBaseFiles &files) {
        const bool index = access.is_there(files.index_name);
        const bool coordinates = access.is_there(files.coordinate_name);
        // Exactly one file is there. A partial find of an earlier rule is not overwritten by a
        // later one.
        if (index != coordinates && !first_partial) {
            first_partial = files;
        }
        return index && coordinates;
    };
    const DataBaseFiles exact = files_named(name);
    if (finds_both(exact)) {
        return exact;
    }
    std::string base = name;
    if (ends_ignoring_case(name, index_extension) ||
        ends_ignoring_case(name, coordinate_extension)) {
        // One extension is removed, not several: map.ndx becomes map, while map.ndx.lsf becomes
        // map.ndx.
        base.resize(name.size() - index_extension.size());
        const DataBaseFiles stripped = files_named(base);
        if (finds_both(stripped)) {
            return stripped;
        }
    }

    // The folder as given (nothing for the current one), and the names in it
    // that match in any case.
    const FolderSplit split = split_folder(base);
    const std::string &folder = split.folder;
    const std::string_view stem = split.name;
    std::vector<std::string> indexes, coordinates;
    // Without a listing the rule finds nothing: a remote folder is not
    // guessed at.
    const std::vector<std::string> entries =
        access.folder_entries(folder).value_or(std::vector<std::string>());
    for (const std::string &file : entries) {
        // With the total length fixed, what follows the stem is exactly four bytes, so the
        // extension can be compared as a whole.
        if (file.size() != stem.size() + index_extension.size() ||
            !equal_ignoring_case(std::string_view(file).substr(0, stem.size()),
                                 stem)) {
            continue;
        }
        const std::string_view extension =
            std::string_view(file).substr(stem.size());
        if (equal_ignoring_case(extension, index_extension)) {
            // The entries are matched as bare names; the folder is put back so that the result can
            // be opened as it stands.
            indexes.push_back(folder + file);
        } else if (equal_ignoring_case(extension, coordinate_extension)) {
            coordinates.push_back(folder + file);
        }
    }
    // Sorted so that the names in an error message do not depend on the order of the folder
    // listing.
    std::sort(indexes.begin(), indexes.end());
    std::sort(coordinates.begin(), coordinates.end());
    for (const auto &[found, role] :
         {std::pair{&indexes, "index file"},
          std::pair{&coordinates, "coordinate file"}}) {
        // Tested before any partial find is returned, so two candidates for one role are an error
        // even when the other file is missing.
        if (found->size() > 1) {
            throw FatalError(base + ": the " + role + " is ambiguous: " +
                             listed(*found) + " differ only in case");
        }
    }
    // Each file may have its own case: sample.ndx and SAMPLE.LSF make a pair.
    if (indexes.size() == 1 && coordinates.size() == 1) {
        return {indexes.front(), coordinates.front()};
    }
    // Must precede the two errors below: a file found by rule 1 or 2 may also be the single match
    // in the listing, and would otherwise be reported from there.
    if (first_partial) {
        return *first_partial;
    }
    if (indexes.size() == 1) {
        throw FatalError(base + std::string(coordinate_extension) +
                         ": cannot open: no such file in any case of letters "
                         "(the index file would be " +
                         indexes.front() + ")");
    }
    if (coordinates.size() == 1) {
        throw FatalError(base + std::string(index_extension) +
                         ": cannot open: no such file in any case of letters "
                         "(the coordinate file would be " +
                         coordinates.front() + ")");
    }
    return exact;
}

// The folder is taken from the given name, and the base names from both the given name and the
// files found. For map.ndx, found as map.NDX and map.LSF, the list is map.ndx, map, map, map;
// repeats do no harm, since taken_by stops at the first match.
DataBaseNames::DataBaseNames(const std::string &given,
                             const DataBaseFiles &found)
    : folder_(identify_path(folder_of(given))) {
    const std::string base = file_name_of(given);
    // The stem of a file found: its name less the four bytes of its
    // extension.
    const auto stem_of = [](const std::string &file) {
        const std::string name = file_name_of(file);
        return name.size() > index_extension.size()
                   ? name.substr(0, name.size() - index_extension.size())
                   : std::string();
    };
    std::vector<std::string> names = {base, stem_of(found.index_name),
                                      stem_of(found.coordinate_name)};
    for (const std::string_view extension :
         {index_extension, coordinate_extension}) {
        if (base.size() > extension.size() &&
            ends_ignoring_case(base, extension)) {
            names.push_back(base.substr(0, base.size() - extension.size()));
        }
    }
    for (std::string &name : names) {
        // stem_of gives an empty string for a file name of four bytes or fewer; kept, it would
        // make a bare .NDX count as taken.
        if (!name.empty()) {
            base_names_.push_back(std::move(name));
        }
    }
}

std::optional<std::string>
DataBaseNames::taken_by(const std::string &name) const {
    const std::string file = file_name_of(name);
    for (const std::string &base : base_names_) {
        for (const auto &[extension, what] :
             {std::pair{index_extension, "index file"},
              std::pair{coordinate_extension, "coordinate file"}}) {
            // The file name is compared first, so the folder is identified only for a name that
            // matches. Folders are compared by identity, not by spelling.
            if (equal_ignoring_case(file, base + std::string(extension)) &&
                same_file(identify_path(folder_of(name)), folder_)) {
                return std::string("it would be read as the data base's ") +
                       what;
            }
        }
    }
    return std::nullopt;
}

// The lengths go with the offsets in decode_coordinates: the second value starts at byte 8 or at
// byte 4, halfway through the record.
std::size_t coordinate_record_length(CoordinateLayout layout) {
    return layout == CoordinateLayout::latitude_longitude ? 16 : 8;
}

std::int64_t round_record_number(double number) {
    // 2^62 lies far beyond any file; clamping there keeps the conversion
    // defined.
    constexpr double limit = 4611686018427387904.0;
    // Written as a negation so that a NaN, for which every comparison is false, is caught here too
    // and never reaches the cast.
    if (!(number < limit)) {
        return INT64_C(4611686018427387904);
    }
    if (!(number > -limit)) {
        return -INT64_C(4611686018427387904);
    }
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return static_cast<std::int64_t>(std::nearbyint(number));
}

// The members are initialised in the order of their declaration, index file first, so when neither
// file can be opened the error names the index file. The record length comes from the parameter
// because layout_ is not yet set at that point.
DataBase::DataBase(const std::string &index_name,
                   const std::string &coordinate_name, CoordinateLayout layout,
                   const FileAccess &files)
    : index_(index_name, index_record_length, files),
      coordinates_(coordinate_name, coordinate_record_length(layout), files),
      layout_(layout) {}

CoordinatePair DataBase::decode_coordinates(const unsigned char *bytes) const {
    if (layout_ == CoordinateLayout::latitude_longitude) {
        return {decode_mbf_double(bytes), decode_mbf_double(bytes + 8)};
    }
    return {decode_mbf_single(bytes), decode_mbf_single(bytes + 4)};
}

const unsigned char *DataBase::vertex_run(double first, std::int64_t from,
                                          std::int64_t count,
                                          std::int64_t &held) const {
    // A whole first record within 2^52 of zero, and vertex numbers within
    // max_vertex_count: first + j is then exact, and so is its rounding, so
    // the records of vertices from, from + 1, ... are r, r + 1, ... (2^62,
    // where round_record_number clamps, lies far beyond). Any other first
    // record (halves round to even neighbours, large ones step by more than
    // one) is left to round_record_number a vertex at a time.
    constexpr double whole_limit = 4503599627370496.0; // 2^52
    // The negated comparison also turns away a NaN. A first record of 2.5 shows why fractions are
    // refused: its vertices round to records 2, 4 and 4, which is no run of neighbours.
    if (!(std::fabs(first) <= whole_limit) || std::floor(first) != first ||
        from + count > max_vertex_count) {
        return nullptr;
    }
    // Vertex numbers count from 0 here: with first record 6, vertex 10 is record 16.
    const std::int64_t number = static_cast<std::int64_t>(first) + from;
    return coordinates_.read_run(number, count, held);
}

// Needs a count of at least 1, since the path for a single vertex writes one pair without looking
// at it. The caller moves on by the returned number, which may be less than it asked for.
std::int64_t DataBase::read_plane_vertices(double first, std::int64_t from,
                                           std::int64_t count, float *x,
                                           float *y,
                                           MbfSinglePairs decode) const {
    std::int64_t held = 0;
    if (const unsigned char *bytes = vertex_run(first, from, count, held)) {
        decode(bytes, static_cast<std::size_t>(held), x, y);
        return held;
    }
    const CoordinatePair stored =
        read_coordinate_record(first + static_cast<double>(from));
    // Single values widened on reading: narrowing them back is exact.
    *x = static_cast<float>(stored.first);
    *y = static_cast<float>(stored.second);
    return 1;
}

// Takes the same two paths as read_plane_vertices, but stores the doubles as decoded, with no
// narrowing.
std::int64_t DataBase::read_geographic_vertices(double first, std::int64_t from,
                                                std::int64_t count,
                                                double *latitude,
                                                double *longitude,
                                                MbfDoublePairs decode) const {
    std::int64_t held = 0;
    if (const unsigned char *bytes = vertex_run(first, from, count, held)) {
        decode(bytes, static_cast<std::size_t>(held), latitude, longitude);
        return held;
    }
    const CoordinatePair stored =
        read_coordinate_record(first + static_cast<double>(from));
    *latitude = stored.first;
    *longitude = stored.second;
    return 1;
}

DataBaseHeader DataBase::read_data_base_header() const {
    DataBaseHeader header{};
    // The count is the first four bytes of record 1; the rest of that record is not used.
    header.feature_count = decode_mbf_single(index_.read(1));
    for (int k = 1; k <= 4; ++k) {
        header.corners[static_cast<std::size_t>(k - 1)] =
            decode_coordinates(coordinates_.read(k + 1));
    }
    return header;
}

// Features count from 1, so feature 1 is record 2. Five singles at offsets 0 to 16 fill the 20
// bytes, and the vertex count is derived from the first two.
IndexRecord DataBase::read_index_record(std::int64_t n) const {
    const unsigned char *bytes = index_.read(n + 1);
    IndexRecord record{};
    record.first_record = decode_mbf_single(bytes);
    record.last_record = decode_mbf_single(bytes + 4);
    record.code = decode_mbf_single(bytes + 8);
    record.attribute1 = decode_mbf_single(bytes + 12);
    record.attribute2 = decode_mbf_single(bytes + 16);
    record.vertex_count =
        range_vertex_count(record.first_record, record.last_record);
    return record;
}

std::int64_t range_vertex_count(float first_record, float last_record) {
    // In single precision, as the record numbers themselves are held. MBF
    // values stay below 2^127, so neither step can overflow a float.
    const float count = (last_record - first_record) + 1.0f;
    const double rounded = std::nearbyint(static_cast<double>(count));
    constexpr auto limit = static_cast<double>(max_vertex_count);
    // Clamped before the cast, because converting a double outside the range of the integer type
    // is undefined.
    return rounded > limit    ? max_vertex_count
           : rounded < -limit ? -max_vertex_count
                              : static_cast<std::int64_t>(rounded);
}

VertexRangeFault vertex_range_fault(const IndexRecord &record,
                                    std::int64_t held) {
    if (record.vertex_count <= 0) {
        return VertexRangeFault::none;
    }
    const double first = record.first_record;
    // The rounded number decides: a first record of 0.5 becomes 0 and is refused, 0.75 becomes 1
    // and passes.
    if (round_record_number(first) < 1) {
        return VertexRangeFault::bad_record_number;
    }
    // Testing the last vertex is enough, as no earlier one can round to a higher record. With 10
    // records held and first record 6, 5 vertices end at record 10 and fit, while 6 do not.
    if (round_record_number(
            first + static_cast<double>(record.vertex_count - 1)) > held) {
        return VertexRangeFault::beyond_end;
    }
    return VertexRangeFault::none;
}

void DataBase::check_vertex_range(const IndexRecord &record) const {
    const std::int64_t held = coordinates_.record_count();
    const VertexRangeFault fault = vertex_range_fault(record, held);
    if (fault == VertexRangeFault::none) {
        return;
    }
    const double first = record.first_record;
    // Vertex numbers count from 1 in this function, so vertex 1 is the first record itself.
    auto record_of = [first](std::int64_t j) {
        return round_record_number(first + static_cast<double>(j - 1));
    };
    if (fault == VertexRangeFault::bad_record_number) {
        coordinates_.read(record_of(1)); // throws "Bad record number"
    }
    // The first vertex whose record lies beyond the end: rounding is monotonic,
    // so search the vertex numbers.
    std::int64_t low = 1, high = record.vertex_count;
    // The record of vertex high lies beyond the end throughout, at the start because the fault was
    // found on the last vertex. With 10 records held, first record 6 and 8 vertices, the middles
    // 4, 6 and 5 lead to vertex 6, record 11.
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (record_of(middle) > held) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    // A record number beyond what a record number can hold is named as stored.
    const double exact = std::nearbyint(first + static_cast<double>(low - 1));
    // Stays empty for an ordinary number. The largest float has 39 digits before the point, so 64
    // bytes are enough.
    char shown[64] = "";
    if (!(exact < 4e18)) {
        std::snprintf(shown, sizeof shown, "%.0f", exact);
    }
    coordinates_.throw_beyond_end(record_of(low), shown);
}

} // namespace converter
