#pragma once
// Read access to a map data base: the index file (20-byte records: the feature
// count, then one record per feature) and the coordinate file (the four map
// corners in records 2 to 5, then one vertex per record). Every number is an
// MBF value. The coordinate records come in two layouts: latitude and longitude
// as MBF doubles in 16 bytes, or plane x and y as MBF singles in 8 bytes.

#include "mapdb/mbf.hpp"
#include "platform/record_file.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

enum class CoordinateLayout {
    latitude_longitude, // 16 bytes: latitude, longitude (MBF double each)
    plane_x_y,          // 8 bytes: x, y (MBF single each)
};

inline constexpr std::size_t index_record_length = 20;
std::size_t coordinate_record_length(CoordinateLayout layout);

// One index record of a feature.
struct IndexRecord {
    float first_record;
    float last_record;
    float code;
    float attribute1;
    float attribute2;
    // last - first + 1 in single precision, rounded half to even. Wider than
    // the record itself so that no stored value can overflow it; clamped to
    // +-max_vertex_count, never wrapped.
    std::int64_t vertex_count;
};
inline constexpr std::int64_t max_vertex_count = INT64_C(1) << 40;
// The vertex count of a range as IndexRecord::vertex_count holds it.
std::int64_t range_vertex_count(float first_record, float last_record);

// The two values of one coordinate record in file order: latitude and
// longitude, or x and y (single values widened exactly).
struct CoordinatePair {
    double first;
    double second;
};

struct DataBaseHeader {
    float feature_count;
    std::array<CoordinatePair, 4> corners;
};

// A record number held as a floating-point value: rounded to the nearest whole
// number, halves to the even neighbour. Values beyond the range of record
// numbers are clamped, so they read as lying beyond the end of the file.
std::int64_t round_record_number(double number);

// What keeps a coordinate file of `held` whole records from holding the
// vertex records of `record`: its first vertex record rounds below 1, or its
// last lies beyond the end. A record without vertices has no fault.
enum class VertexRangeFault { none, bad_record_number, beyond_end };
VertexRangeFault vertex_range_fault(const IndexRecord &record,
                                    std::int64_t held);

// Whether `text` ends in `end`, letters compared as DOS compares them: ASCII
// without regard to case.
bool ends_ignoring_case(std::string_view text, std::string_view end);

// The two files of one data base.
struct DataBaseFiles {
    std::string index_name;      // NAME.NDX
    std::string coordinate_name; // NAME.LSF
};

// The files a data base name stands for, as a person names them. Three rules
// are tried in turn, and the first that finds both files gives them:
//  1. NAME.NDX and NAME.LSF;
//  2. when NAME ends in .NDX or .LSF (in any case), the same without it;
//  3. in the folder of NAME, the two files named as in 1 (NAME without the
//     extension of 2) in any case of letters: name.ndx and name.lsf, as
//     copies from DOS media often are.
// A rule gives both files of one data base or nothing: a file found under one
// rule is never paired with a file found under another. When no rule finds
// both, the files are those of the first rule that found one of them, so that
// the missing one is the file that cannot be opened, and NAME.NDX and
// NAME.LSF when none found either. Throws FatalError when rule 3 finds two
// names for one file (sample.ndx and Sample.NDX), naming them all, and when
// only rule 3 found a file and not the other, naming the one it found.
// Rule 3 is left out where `files` gives no listing of the folder (a web
// server that lists nothing).
DataBaseFiles find_data_base_files(const std::string &name,
                                   const FileAccess &files = system_files());

// The names under which find_data_base_files finds a data base again: the
// folder of the name it was given by, and the base names that the lookup
// completes with .NDX and .LSF in any case of ASCII letters (the name as
// given, that name without a .NDX or .LSF of its own, and the stems of the
// files found). An output under one of them would be read as the data base
// by the next run given its name.
class DataBaseNames {
  public:
    DataBaseNames(const std::string &given, const DataBaseFiles &found);
    // Why `name` may not be written: "it would be read as the data base's
    // index file" (or coordinate file); empty when it names no such file.
    std::optional<std::string> taken_by(const std::string &name) const;

  private:
    FileIdentity folder_;
    std::vector<std::string> base_names_;
};

class DataBase {
  public:
    // Opens the index file and the coordinate file; throws FatalError naming
    // the file that cannot be opened.
    DataBase(const std::string &index_name, const std::string &coordinate_name,
             CoordinateLayout layout, const FileAccess &files = system_files());
    DataBase(const DataBaseFiles &files, CoordinateLayout layout)
        : DataBase(files.index_name, files.coordinate_name, layout) {}

    // A reader of the same two files for another thread, with windows of
    // its own (RecordFile::ThreadReader); it must not outlive `data_base`,
    // and follows it after data_base.start_pass() by follow(data_base).
    DataBase(const DataBase &data_base, RecordFile::ThreadReader reader)
        : index_(data_base.index_, reader),
          coordinates_(data_base.coordinates_, reader),
          layout_(data_base.layout_) {}
    void follow(const DataBase &data_base) {
        index_.follow(data_base.index_);
        coordinates_.follow(data_base.coordinates_);
    }

    DataBaseHeader read_data_base_header() const;
    // Index record of feature n (index record n + 1).
    IndexRecord read_index_record(std::int64_t n) const;
    // Coordinate record r, after rounding r to a record number.
    CoordinatePair read_coordinate_record(double r) const {
        return decode_coordinates(coordinates_.read(round_record_number(r)));
    }

    // Vertices from, from + 1, ... (fewer than from + count) of a range whose
    // first record is `first` (IndexRecord::first_record), each the pair that
    // read_coordinate_record(first + from + j) gives, into x and y (plane
    // layout) or latitude and longitude (the other): as many as one window
    // of records gives at once, at least one, decoded in one call of
    // `decode`. Returns how many. A record that cannot be read throws the
    // error read_coordinate_record throws for it, and only before anything
    // is decoded, so the vertices of the calls before are all there are; a
    // range whose record numbers do not step by one (a first record that is
    // not whole) is read a vertex a call.
    std::int64_t read_plane_vertices(double first, std::int64_t from,
                                     std::int64_t count, float *x, float *y,
                                     MbfSinglePairs decode) const;
    std::int64_t read_geographic_vertices(double first, std::int64_t from,
                                          std::int64_t count, double *latitude,
                                          double *longitude,
                                          MbfDoublePairs decode) const;

    // Called at the start of every pass: the record windows are emptied and
    // the file sizes taken afresh, so each pass reads the files as they are.
    void start_pass() {
        index_.refresh();
        coordinates_.refresh();
    }

    CoordinateLayout layout() const { return layout_; }
    const RecordFile &coordinate_file() const { return coordinates_; }
    const RecordFile &index_file() const { return index_; }

    // Throws the error for the vertex range of `record` when it has a fault
    // (vertex_range_fault): "Bad record number" for a first record below 1,
    // otherwise the error for the first vertex record beyond the end of the
    // coordinate file. Tested before a feature's vertices are loaded, so that
    // no buffer is grown for records the file does not hold.
    void check_vertex_range(const IndexRecord &record) const;

  private:
    CoordinatePair decode_coordinates(const unsigned char *bytes) const;
    // The bytes of the records of vertices from, from + 1, ... as
    // read_plane_vertices reads them, how many in `held`; null when the
    // record numbers do not step by one, for a read a vertex at a time.
    const unsigned char *vertex_run(double first, std::int64_t from,
                                    std::int64_t count,
                                    std::int64_t &held) const;
    RecordFile index_;
    RecordFile coordinates_;
    CoordinateLayout layout_;
};

} // namespace converter
