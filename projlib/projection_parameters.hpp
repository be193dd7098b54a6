#pragma once
// The projection parameter file: the projection code, the two axes and the
// angles and scale factors of the chosen projection, read into proj_code and
// proj_params once per run. Angles are written as degrees, minutes, seconds
// and a hemisphere letter, and stored as signed decimal degrees.

#include "platform/console.hpp"

#include <array>
#include <cstdint>
#include <fstream>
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

// Reads the open projection parameter file, fills proj_code and proj_params
// (elements 1 to 8 are cleared first; element 9 only code 7 writes) and
// closes `file`. A UTF-8 byte order mark at the start of the file is skipped.
// Returns an empty optional on success; an invalid code counts as success: it
// shows the row-25 message and waits for a key. Returns a message naming the
// file, the line and what was expected when the file ends before all items of
// its code are read, a numeric item is not a number, or a value gives no map:
// an axis not greater than 0, a semi-minor axis greater than the semi-major, a
// scale factor not greater than 0, or a stored value that is not finite (the
// axes are checked for every code, an invalid one included). A semi-major axis
// above 100000 is read but appended to `warnings` (when given) as a message
// for the caller to show; the reader writes nothing of it to the console.
// Text of the file in a message is shown escaped (platform/shown_text.hpp).
std::optional<std::string>
read_projection_parameters(std::ifstream &file, const std::string &file_name,
                           std::int16_t &proj_code,
                           ProjectionParameters &proj_params, Console &console,
                           std::vector<std::string> *warnings = nullptr);

} // namespace converter
