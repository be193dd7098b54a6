#pragma once
// The projection parameter file: the projection code, the two axes and the
// angles and scale factors of the chosen projection, read into proj_code and
// proj_params once per run. Angles are written as degrees, minutes, seconds
// and a hemisphere letter, and stored as signed decimal degrees. The reader
// shows nothing: what it finds wrong comes back as data, for the caller to
// word and show.

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace converter {

// proj_params: nine values with indices 1 to 9. Elements 1 and 2 are the
// semi-major and semi-minor axes (their unit becomes the unit of x and y);
// the rest depend on the code, angles in signed decimal degrees.
struct ProjectionParameters {
    std::array<double, 9> element{};
    double &operator()(int i) { return element[i - 1]; }
    double operator()(int i) const { return element[i - 1]; }
};

// (|degrees| + |minutes| / 60 + |seconds| / 3600) x sign: only sign (+1 or -1)
// decides the hemisphere; no range is checked.
double dms_to_angle(double sign, double degrees, double minutes,
                    double seconds);

// One item of the file after the two axes, as a projection code lists them
// (projlib/projection_registry.hpp): a plain number, or an angle written as
// four items (degrees, minutes, seconds, hemisphere letter).
enum class ItemKind : std::uint8_t { number, latitude, longitude };

struct ParameterItem {
    ItemKind kind;
    int element;           // of proj_params
    const char *name;      // what the item is, e.g. "the central meridian"
    bool positive = false; // a scale factor: 0 or less gives no map
};

// The longest line the reader reads, its line end not counted: a line of
// every item of the longest code, each number written to its last digit,
// takes under 1 KiB, and a file that never ends (/dev/zero) costs no more.
inline constexpr std::size_t max_parameter_line_bytes = std::size_t{1} << 20;

// Why a file gives no map.
enum class ParameterFault : std::uint8_t {
    file_ends, // the file ends before `expected`
    // The line (where `expected` was looked for) is longer than
    // max_parameter_line_bytes; it is not read to its end.
    line_too_long,
    unexpected_item, // `expected` was expected where the item `found` stands
    not_finite,      // the value `expected` is not a finite number
    not_positive,    // the value `expected` is not greater than 0 (`found`)
    // The semi-minor axis (`found`) is greater than the semi-major axis
    // (`semi_major`).
    semi_minor_above_semi_major,
};

// Where and why a file gives no map. Items are kept as the file writes them;
// a message must escape them before it shows them.
struct ParameterFileError {
    std::string file_name; // as the caller named the file
    int line = 0;          // of the item, from 1; at the end of the file, its
                           // last line
    ParameterFault fault = ParameterFault::file_ends;
    // The item expected there: "the projection code", "the minutes of a
    // latitude", "the seconds of the central meridian", "the scale factor at
    // the centre".
    std::string expected;
    std::string found;      // the item as written (empty when none is quoted)
    std::string semi_major; // semi_minor_above_semi_major: the semi-major axis
};

// A semi-major axis above 100000: the axes are kilometres, and such a value
// was most likely written in metres. It is read as it stands.
struct ParameterFileWarning {
    std::string file_name;
    int line = 0;
    std::string semi_major; // as written
};

struct ParameterFileReading {
    std::optional<ParameterFileError> error;
    // The code is none of 1 to 8: only the code and the axes were read (and
    // the axes checked), and the rest of the file was left alone.
    bool invalid_code = false;
    std::vector<ParameterFileWarning> warnings; // those before any error
};

// Reads the parameter file from `in` and fills proj_code and proj_params
// (elements 1 to 8 are cleared first; element 9 only code 7 writes). A UTF-8
// byte order mark at the start of the file is skipped. The reading has an
// error when the file ends before all items of its code are read, a line it
// reads is longer than max_parameter_line_bytes, a numeric
// item is not a number, or a value gives no map: an axis not greater than 0, a
// semi-minor axis greater than the semi-major, a scale factor not greater than
// 0, or a stored value that is not finite (the axes are checked for every
// code, an invalid one included).
ParameterFileReading
read_projection_parameters(std::istream &in, const std::string &file_name,
                           std::int16_t &proj_code,
                           ProjectionParameters &proj_params);

} // namespace converter
