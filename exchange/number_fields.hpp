#pragma once
// Formatted lines of the exchange files and the corner report. A picture such
// as "     ########.##   ########.##" is parsed once into literal characters
// and fields; formatting a line then writes digits with integer arithmetic,
// allocates nothing and never looks at the locale.
//
// Field rules: a run of n "#" is a whole-number field of n columns; "#...#.##"
// is a decimal field (its width counts every character) with two decimals.
// The value is rounded to the field's decimals, halves away from zero, on its
// decimal expansion to 16 significant digits. Right-aligned, blank-padded; a
// "-" before the first digit of a negative value takes one column (a negative
// value that rounds to zero keeps it: -0.004 gives "-0.00"); a 0 stands before
// the point when the field has room. A value wider than its field is written
// with "%" in front and the field widened. "!" takes the first character of a
// text item. Non-finite values are written as "%NAN", "%INF" or "%-INF".

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

class LineFormat {
  public:
    explicit LineFormat(std::string_view picture);

    // Writes one line (without line end) for `numbers`, one value per "#"
    // field in picture order, and `texts`, one item per "!" field. Returns the
    // number of characters written; `out` must hold max_length() characters.
    std::size_t format(char *out, std::span<const double> numbers,
                       std::span<const std::string_view> texts = {}) const;

    // Convenience for tests and the console: the line as a string.
    std::string to_string(std::span<const double> numbers,
                          std::span<const std::string_view> texts = {}) const;

    std::size_t max_length() const { return max_length_; }

  private:
    struct Field {
        enum class Kind { literal, whole, decimal, text } kind;
        std::size_t width;    // columns of the field, or length of the literal
        std::size_t offset;   // start of the literal in picture_
        std::size_t decimals; // digits after the point: 0 for a whole field
        // Characters of `out` that may be written from the field's start,
        // however wide the fields before it were.
        std::size_t room;
    };
    // The picture, followed by blanks so that short literals can be copied in
    // one fixed-size block.
    std::string picture_;
    std::vector<Field> fields_;
    std::size_t max_length_ = 0;
};

// The bytes that a line of `format` may take with its line end (CR LF): what
// every writer of the files reserves for it, so that the blocks of a file
// end at the same bytes whoever writes the line.
inline std::size_t line_room(const LineFormat &format) {
    return format.max_length() + 2;
}

// The vertex line of the location data file for two single-precision values,
// exactly as LineFormat(vertex_picture) writes it, on a path of its own: it is
// written once for every vertex. `out` must hold LineFormat(vertex_picture)
// .max_length() characters; returns the length written.
std::size_t format_vertex_line(char *out, float x, float y);

// The value that a coordinate field of the vertex and point lines shows for
// `value`, as a reader of the file gets it back: the double nearest to the
// decimal written (so std::from_chars of the field's digits gives it, for
// every finite single, widened fields included), -0.0 for a "-0.00". Found
// from the same rounding as the field's digits, without writing them. A value
// that is not finite (written as a mark that no reader takes) comes back as
// it is.
double coordinate_as_written(float value);

// The pictures of the system.
inline constexpr std::string_view header_picture = "######";
inline constexpr std::string_view vertex_picture =
    "     ########.##   ########.##";
inline constexpr std::string_view point_picture =
    "#####  ########.##  ########.##";
inline constexpr std::string_view attribute_picture =
    "#####! ####! #######! #######";
inline constexpr std::string_view projected_corner_picture =
    "CORNERS(METERS) = ########.##   ########.##";
inline constexpr std::string_view plane_corner_picture =
    "CORNERS = ########.##   ########.##";

// The number fields of a picture, found at compile time, for the code that
// writes or reads a line without a LineFormat (the vertex line's own path,
// the strict reader of the files): the widths and the text between the fields
// come from the pictures above and are stated nowhere else.
struct PictureField {
    std::size_t start, width;
};

// Number field `index` of `picture` (a "#" run, with its point and decimals):
// where it starts and how many columns it has.
constexpr PictureField number_field(std::string_view picture,
                                    std::size_t index) {
    std::size_t i = 0;
    std::size_t found = 0;
    while (i < picture.size()) {
        if (picture[i] != '#') {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < picture.size() && picture[i] == '#') {
            ++i;
        }
        if (i + 1 < picture.size() && picture[i] == '.' &&
            picture[i + 1] == '#') {
            for (++i; i < picture.size() && picture[i] == '#'; ++i) {
            }
        }
        if (found++ == index) {
            return {start, i - start};
        }
    }
    return {picture.size(), 0};
}

// The text of `picture` before number field `index`, from the end of the one
// before it.
constexpr std::string_view text_before(std::string_view picture,
                                       std::size_t index) {
    const PictureField before =
        index == 0 ? PictureField{0, 0} : number_field(picture, index - 1);
    const std::size_t from = before.start + before.width;
    return picture.substr(from, number_field(picture, index).start - from);
}

// The fields of the location and attribute lines.
inline constexpr std::size_t header_number_width =
    number_field(header_picture, 0).width;
inline constexpr std::size_t coordinate_width =
    number_field(vertex_picture, 0).width;
inline constexpr std::string_view vertex_lead = text_before(vertex_picture, 0);
inline constexpr std::string_view vertex_gap = text_before(vertex_picture, 1);
inline constexpr std::size_t point_number_width =
    number_field(point_picture, 0).width;
inline constexpr std::string_view point_gap = text_before(point_picture, 1);
inline constexpr std::size_t attribute_number_width =
    number_field(attribute_picture, 0).width;
inline constexpr std::size_t code_width =
    number_field(attribute_picture, 1).width;
inline constexpr std::size_t attribute_width =
    number_field(attribute_picture, 2).width;
// The "!" of the attribute picture stands for the comma that every writer
// gives it.
inline constexpr std::string_view attribute_separator = ", ";

// The lines whose fields share these names: every coordinate as wide as the
// vertex line's, a point line's gaps alike, and both attributes alike.
static_assert(number_field(vertex_picture, 1).width == coordinate_width &&
              number_field(point_picture, 1).width == coordinate_width &&
              number_field(point_picture, 2).width == coordinate_width &&
              text_before(point_picture, 2) == point_gap &&
              number_field(attribute_picture, 3).width == attribute_width &&
              text_before(attribute_picture, 1) == "! " &&
              text_before(attribute_picture, 2) == "! " &&
              text_before(attribute_picture, 3) == "! ");

// Every coordinate field has the two decimals that coordinate_as_written
// rounds to.
constexpr bool has_two_decimals(std::string_view picture, PictureField field) {
    return field.width > 3 &&
           picture.substr(field.start + field.width - 3, 3) == ".##";
}
static_assert(has_two_decimals(vertex_picture,
                               number_field(vertex_picture, 0)) &&
              has_two_decimals(vertex_picture,
                               number_field(vertex_picture, 1)) &&
              has_two_decimals(point_picture, number_field(point_picture, 1)) &&
              has_two_decimals(point_picture, number_field(point_picture, 2)));

} // namespace converter
