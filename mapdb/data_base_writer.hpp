#pragma once
// Writes map data bases for tests, samples and benchmarks: the index file
// NAME.NDX and the coordinate file NAME.LSF, every number in MBF.
//
// NAME.NDX: 20-byte records. Record 1 holds the feature count and the second
// and third header values (MBF singles) and 8 zero bytes; record n + 1 holds
// feature n: first coordinate record, last coordinate record, code, first and
// second attribute (MBF singles).
// NAME.LSF: record 1 unused (zeros unless set), records 2 to 5 the four
// corners, the vertices from record 6 on in the order they are added. A ventol
// record is 16 bytes (latitude, longitude as MBF doubles), a kestra record 8
// bytes (x, y as MBF singles).
//
// Coordinates stream to disk as they are added; the index records are kept in
// memory and written by finish(). Both files are written as temporary files
// beside NAME.NDX and NAME.LSF and replace them only when finish() has written
// everything: a description that fails half-way, or a writer given up without
// finish(), leaves an existing data base as it was.

#include "mapdb/data_base.hpp"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

class ReplacingOutput;

class DataBaseWriter {
  public:
    // Opens the temporary files of NAME.NDX and NAME.LSF; throws FatalError
    // naming a file that cannot be created, or NAME.LSF when it is the same
    // file as NAME.NDX (through a link).
    DataBaseWriter(const std::string &name, CoordinateLayout layout);
    // Without finish(), removes the temporary files: NAME.NDX and NAME.LSF
    // stay as they were.
    ~DataBaseWriter();
    DataBaseWriter(const DataBaseWriter &) = delete;
    DataBaseWriter &operator=(const DataBaseWriter &) = delete;

    // k = 1..4; ventol: latitude, longitude; kestra: x, y.
    void set_corner(int k, double a, double b);
    // Coordinate record 1, which the converters never read.
    void set_unused_record(double a, double b);
    void set_header_values(double second, double third);

    // Opens a feature whose vertices are the ones added until end_feature().
    // An open feature is ended first.
    void begin_feature(double code, double attribute1, double attribute2);
    // ventol: latitude, longitude; kestra: x, y. Outside a feature the record
    // is written without a feature of its own (for explicit index ranges).
    void add_vertex(double a, double b);
    // Writes the index record of the open feature: first = the record of its
    // first vertex, last = the record of its last one; a feature without
    // vertices gets first = the next record and last = first - 1.
    void end_feature();
    // An index record with explicit record numbers and no vertices of its own
    // (ranges 0, negative, fractional, reversed, far beyond the file). An open
    // feature is ended first.
    void add_index_record(double first, double last, double code,
                          double attribute1, double attribute2);

    // Ends an open feature, writes the index file and the corners, closes
    // both files and puts them in place of NAME.NDX and NAME.LSF.
    // feature_count defaults to the number of index records.
    void finish(std::optional<double> feature_count = {});

    // The coordinate record number that the next vertex receives.
    std::int64_t next_record() const { return next_record_; }

  private:
    using IndexBytes = std::array<unsigned char, index_record_length>;
    void put_coordinates(unsigned char *record, double a, double b,
                         std::string_view what) const;
    void flush_coordinates();

    std::string index_path_;
    std::string coordinate_path_;
    CoordinateLayout layout_;
    std::size_t record_length_;
    std::unique_ptr<ReplacingOutput> index_file_;
    std::unique_ptr<ReplacingOutput> coordinate_file_;
    std::vector<unsigned char> head_records_; // coordinate records 1 to 5
    std::vector<unsigned char> pending_;      // vertex records not yet written
    std::vector<IndexBytes> index_records_;
    double header_second_ = 0;
    double header_third_ = 0;
    std::int64_t next_record_ = 6;
    std::optional<std::int64_t> open_feature_first_;
    double open_code_ = 0;
    double open_attribute1_ = 0;
    double open_attribute2_ = 0;
    bool finished_ = false;
};

// Parses a text description of a data base and writes it as NAME.NDX and
// NAME.LSF (the format is described in make_database_main.cpp and by
// "make_database --help"). Throws FatalError with "FILE: line N: what is wrong"
// on a malformed description.
void write_data_base_from_description(std::istream &description,
                                      const std::string &description_name,
                                      const std::string &data_base_name);

// The description format, as "make_database --help" shows it.
extern const char *const data_base_description_help;

} // namespace converter
