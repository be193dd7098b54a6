#include "projlib/projection_parameters.hpp"

#include "numbers/number_answer.hpp"
#include "projlib/projection_registry.hpp"

#include <cmath>
#include <limits>
#include <string_view>

namespace converter {

double dms_to_angle(double sign, double degrees, double minutes,
                    double seconds) {
    // The divisions come before the sum: the stored angles depend on it to the
    // last bit.
    return (std::fabs(degrees) + std::fabs(minutes) / 60 +
            std::fabs(seconds) / 3600) *
           sign;
}

namespace {

// The axes are kilometres: a semi-major axis above this was most likely
// written in metres.
constexpr double largest_kilometre_axis = 100000;
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Splits the file into items. Items follow one another regardless of how they
// are spread over lines; a line end ends an item as a comma does, and a comma
// at the very end of a line starts no empty item.
class ItemReader {
  public:
    explicit ItemReader(std::istream &in) : in_(in) {}

    // A numeric item: blanks and empty lines before it are skipped; it ends at
    // a comma, a blank or the line end, and blanks and one comma after it
    // belong to it. False: the file has ended first.
    bool next_number_text(std::string &item) {
        for (;;) {
            if (!in_line_ && !load_line()) {
                return false;
            }
            skip_blanks();
            if (pos_ < line_.size()) {
                break;
            }
            in_line_ = false; // nothing but blanks left on this line
        }
        const std::size_t start = pos_;
        while (pos_ < line_.size() && line_[pos_] != ',' &&
               !is_blank(line_[pos_])) {
            ++pos_;
        }
        item.assign(line_, start, pos_ - start);
        skip_blanks();
        finish_item();
        return true;
    }

    // A text item: blanks before it are skipped; it ends at a comma or the line
    // end, and the blanks before that end are not part of it. It may be empty
    // (a line that holds nothing gives an empty text). False: the file has
    // ended first.
    bool next_text(std::string &item) {
        if (!in_line_ && !load_line()) {
            return false;
        }
        skip_blanks();
        const std::size_t start = pos_;
        while (pos_ < line_.size() && line_[pos_] != ',') {
            ++pos_;
        }
        std::size_t end = pos_;
        while (end > start && is_blank(line_[end - 1])) {
            --end;
        }
        item.assign(line_, start, end - start);
        finish_item();
        return true;
    }

    // The line of the last item read; at the end of the file, the last line;
    // after a line too long, that line.
    int line_number() const { return line_number_ > 0 ? line_number_ : 1; }

    // The last item asked for was not read because its line is longer than
    // max_parameter_line_bytes.
    bool line_too_long() const { return too_long_; }

  private:
    // The next line without its line end, read no further than the bound
    // allows, so that a file that never ends costs no more than a line.
    bool load_line() {
        if (too_long_) {
            return false;
        }
        line_.clear();
        std::streambuf *bytes = in_.good() ? in_.rdbuf() : nullptr;
        bool ended = bytes == nullptr;
        while (!ended) {
            const int c = bytes->sbumpc();
            if (c == std::char_traits<char>::eof()) {
                in_.setstate(std::ios::eofbit);
                ended = true;
                break;
            }
            if (c == '\n') {
                break;
            }
            // One byte beyond the bound may be the CR of a CR LF line end.
            if (line_.size() > max_parameter_line_bytes) {
                return too_long();
            }
            line_.push_back(static_cast<char>(c));
        }
        if (ended && line_.empty()) {
            return false;
        }
        if (!line_.empty() && line_.back() == '\r') {
            line_.pop_back(); // a CR LF line end
        }
        if (line_number_ == 0 && line_.starts_with(byte_order_mark)) {
            line_.erase(0, byte_order_mark.size());
        }
        if (line_.size() > max_parameter_line_bytes) {
            return too_long();
        }
        ++line_number_;
        pos_ = 0;
        in_line_ = true;
        return true;
    }
    bool too_long() {
        too_long_ = true;
        ++line_number_;
        line_.clear();
        return false;
    }
    void skip_blanks() {
        while (pos_ < line_.size() && is_blank(line_[pos_])) {
            ++pos_;
        }
    }
    // Takes the comma that ends an item; at the line end the line is used up.
    void finish_item() {
        if (pos_ < line_.size() && line_[pos_] == ',') {
            ++pos_;
        }
        if (pos_ >= line_.size()) {
            in_line_ = false;
        }
    }

    std::istream &in_;
    std::string line_;
    std::size_t pos_ = 0;
    bool in_line_ = false; // false: the next item starts on the next line
    int line_number_ = 0;
    bool too_long_ = false;
};

using Failure = std::optional<ParameterFileError>;

class ParameterFileReader {
  public:
    ParameterFileReader(std::istream &in, const std::string &file_name)
        : items_(in), file_name_(file_name) {}

    // One numeric item. `what` names it where it is expected ("the
    // semi-major axis", "the minutes of a latitude"); `missing` names what
    // the file ends before.
    Failure number(double &value, const std::string &what,
                   const std::string &missing) {
        std::string &item = item_;
        if (!items_.next_number_text(item)) {
            return failure(ParameterFault::file_ends, missing);
        }
        const std::optional<double> parsed =
            item.empty()
                ? std::nullopt
                : parse_number_answer(item, NumberKind::double_precision);
        if (!parsed) {
            return failure(ParameterFault::unexpected_item, what, item_);
        }
        value = *parsed;
        return std::nullopt;
    }

    Failure code(std::int16_t &proj_code) {
        double value = 0;
        if (Failure failed =
                number(value, "the projection code", "the projection code")) {
            return failed;
        }
        // An integer item: a fraction is rounded to the nearest whole number,
        // halves to the even neighbour (the default rounding mode).
        const double rounded = std::nearbyint(value);
        if (!(rounded >= std::numeric_limits<std::int16_t>::min() &&
              rounded <= std::numeric_limits<std::int16_t>::max())) {
            return failure(ParameterFault::unexpected_item,
                           "the projection code (an integer from -32768 to "
                           "32767)",
                           item_);
        }
        proj_code = static_cast<std::int16_t>(rounded);
        return std::nullopt;
    }

    // Degrees, minutes, seconds and the hemisphere letter, stored as one angle.
    Failure angle(const ParameterItem &rule, double &angle_value) {
        const bool latitude = rule.kind == ItemKind::latitude;
        const std::string of_kind =
            latitude ? " of a latitude" : " of a longitude";
        const std::string of_group = std::string(" of ") + rule.name;
        double degrees = 0;
        double minutes = 0;
        double seconds = 0;
        if (Failure failed =
                number(degrees, "the degrees" + of_kind, rule.name)) {
            return failed;
        }
        if (Failure failed = number(minutes, "the minutes" + of_kind,
                                    "the minutes" + of_group)) {
            return failed;
        }
        if (Failure failed = number(seconds, "the seconds" + of_kind,
                                    "the seconds" + of_group)) {
            return failed;
        }
        std::string letter;
        if (!items_.next_text(letter)) {
            return failure(ParameterFault::file_ends,
                           "the hemisphere letter" + of_group);
        }
        for (char &c : letter) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        const double sign = letter == (latitude ? "N" : "E") ? 1.0 : -1.0;
        angle_value = dms_to_angle(sign, degrees, minutes, seconds);
        return std::nullopt;
    }

    // The two axes, each checked as soon as it is read; a semi-major axis
    // that looks like metres is read but warned about.
    Failure axes(double &semi_major, double &semi_minor,
                 std::vector<ParameterFileWarning> &warnings) {
        const std::string major_name = "the semi-major axis";
        const std::string minor_name = "the semi-minor axis";
        if (Failure failed = number(semi_major, major_name, major_name)) {
            return failed;
        }
        if (Failure failed = stored(semi_major, major_name, true)) {
            return failed;
        }
        const std::string major_item = item_;
        if (semi_major > largest_kilometre_axis) {
            warnings.push_back({file_name_, items_.line_number(), major_item});
        }
        if (Failure failed = number(semi_minor, minor_name, minor_name)) {
            return failed;
        }
        if (Failure failed = stored(semi_minor, minor_name, true)) {
            return failed;
        }
        if (semi_minor > semi_major) {
            Failure failed = failure(
                ParameterFault::semi_minor_above_semi_major, minor_name, item_);
            failed->semi_major = major_item;
            return failed;
        }
        return std::nullopt;
    }

    // A value as stored: it must be finite, and a `positive` one (an axis, a
    // scale factor) greater than 0; NaN fails both. For a positive value the
    // failure quotes the last numeric item, which is the value as written.
    Failure stored(double value, const std::string &name, bool positive) const {
        if (!std::isfinite(value)) {
            return failure(ParameterFault::not_finite, name);
        }
        if (positive && !(value > 0)) {
            return failure(ParameterFault::not_positive, name, item_);
        }
        return std::nullopt;
    }

  private:
    Failure failure(ParameterFault fault, const std::string &expected,
                    const std::string &found = {}) const {
        // Where the file seems to end, a line too long stopped the reading.
        if (fault == ParameterFault::file_ends && items_.line_too_long()) {
            fault = ParameterFault::line_too_long;
        }
        return ParameterFileError{
            file_name_, items_.line_number(), fault, expected, found, {}};
    }

    ItemReader items_;
    std::string item_; // the last numeric item, as written
    const std::string &file_name_;
};

} // namespace

ParameterFileReading
read_projection_parameters(std::istream &in, const std::string &file_name,
                           std::int16_t &proj_code,
                           ProjectionParameters &proj_params) {
    ParameterFileReading reading;
    for (int i = 1; i <= 8; ++i) {
        proj_params(i) = 0; // element 9 is written by code 7 only
    }
    ParameterFileReader reader(in, file_name);
    reading.error = reader.code(proj_code);
    if (reading.error) {
        return reading;
    }
    reading.error =
        reader.axes(proj_params(1), proj_params(2), reading.warnings);
    if (reading.error) {
        return reading;
    }
    const ProjectionEntry *projection = find_projection(proj_code);
    if (projection == nullptr) {
        reading.invalid_code = true; // nothing after the axes is read
        return reading;
    }
    for (const ParameterItem &rule : projection->items) {
        if (rule.kind == ItemKind::number) {
            reading.error =
                reader.number(proj_params(rule.element), rule.name, rule.name);
        } else {
            reading.error = reader.angle(rule, proj_params(rule.element));
        }
        if (!reading.error) {
            reading.error = reader.stored(proj_params(rule.element), rule.name,
                                          rule.positive);
        }
        if (reading.error) {
            return reading;
        }
    }
    return reading;
}

} // namespace converter
