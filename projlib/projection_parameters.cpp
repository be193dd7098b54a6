#include "projlib/projection_parameters.hpp"

#include "platform/shown_text.hpp"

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

constexpr std::string_view invalid_projection_text =
    "INVALID PROJECTION - HIT ANY KEY TO CONTINUE";
constexpr int message_row = 25;
constexpr int message_column = 1;
constexpr int key_wait_column = 78;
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

    // The line of the last item read; at the end of the file, the last line.
    int line_number() const { return line_number_ > 0 ? line_number_ : 1; }

  private:
    bool load_line() {
        if (!std::getline(in_, line_)) {
            return false;
        }
        if (!line_.empty() && line_.back() == '\r') {
            line_.pop_back(); // a CR LF line end
        }
        if (line_number_ == 0 && line_.starts_with(byte_order_mark)) {
            line_.erase(0, byte_order_mark.size());
        }
        ++line_number_;
        pos_ = 0;
        in_line_ = true;
        return true;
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
};

// What the items of one code are, in file order.
enum class ItemKind { number, latitude, longitude };

struct ItemRule {
    ItemKind kind;
    int element;           // of proj_params
    const char *name;      // for the messages, e.g. "the central meridian"
    bool positive = false; // a scale factor: 0 or less gives no map
};

struct CodeItems {
    const ItemRule *items;
    int count;
};

constexpr ItemRule transverse_mercator_items[] = {
    {ItemKind::longitude, 3, "the central meridian"},
    {ItemKind::number, 4, "the scale factor on the central meridian", true},
};
constexpr ItemRule conic_items[] = {
    {ItemKind::latitude, 3, "the first standard parallel"},
    {ItemKind::latitude, 4, "the second standard parallel"},
    {ItemKind::longitude, 5, "the central meridian"},
};
constexpr ItemRule central_meridian_items[] = {
    {ItemKind::longitude, 3, "the central meridian"},
};
constexpr ItemRule oblique_mercator_items[] = {
    {ItemKind::number, 3, "the scale factor at the centre", true},
    {ItemKind::latitude, 4, "the latitude of the centre"},
    {ItemKind::longitude, 5, "the longitude of the centre"},
    {ItemKind::latitude, 6, "the latitude of the first point"},
    {ItemKind::longitude, 7, "the longitude of the first point"},
    {ItemKind::latitude, 8, "the latitude of the second point"},
    {ItemKind::longitude, 9, "the longitude of the second point"},
};

// The items after the two axes; none for an invalid code. The tests come in
// the order 1 or 6; 2, 3 or 8; 4; 5; 7.
CodeItems items_of_code(std::int16_t code) {
    if (code == 1 || code == 6) {
        return {transverse_mercator_items, 2};
    }
    if (code == 2 || code == 3 || code == 8) {
        return {conic_items, 3};
    }
    if (code == 4 || code == 5) {
        return {central_meridian_items, 1};
    }
    if (code == 7) {
        return {oblique_mercator_items, 7};
    }
    return {nullptr, 0};
}

class ParameterFileReader {
  public:
    ParameterFileReader(std::istream &in, const std::string &file_name)
        : items_(in), file_name_(escape_controls(file_name)) {}

    // One numeric item. `what` names it in the message ("the semi-major axis",
    // "the minutes of a latitude"); `missing` names what the file ends before.
    std::optional<std::string> number(double &value, const std::string &what,
                                      const std::string &missing) {
        std::string &item = item_;
        if (!items_.next_number_text(item)) {
            return at_line("the file ends before " + missing);
        }
        const std::optional<double> parsed =
            item.empty()
                ? std::nullopt
                : parse_number_answer(item, NumberKind::double_precision);
        if (!parsed) {
            return at_line("expected " + what + ", found " + shown());
        }
        value = *parsed;
        return std::nullopt;
    }

    std::optional<std::string> code(std::int16_t &proj_code) {
        double value = 0;
        if (auto failure =
                number(value, "the projection code", "the projection code")) {
            return failure;
        }
        // An integer item: a fraction is rounded to the nearest whole number,
        // halves to the even neighbour (the default rounding mode).
        const double rounded = std::nearbyint(value);
        if (!(rounded >= std::numeric_limits<std::int16_t>::min() &&
              rounded <= std::numeric_limits<std::int16_t>::max())) {
            return at_line("expected the projection code (an integer from "
                           "-32768 to 32767), found " +
                           shown());
        }
        proj_code = static_cast<std::int16_t>(rounded);
        return std::nullopt;
    }

    // Degrees, minutes, seconds and the hemisphere letter, stored as one angle.
    std::optional<std::string> angle(const ItemRule &rule,
                                     double &angle_value) {
        const bool latitude = rule.kind == ItemKind::latitude;
        const std::string of_kind =
            latitude ? " of a latitude" : " of a longitude";
        const std::string of_group = std::string(" of ") + rule.name;
        double degrees = 0;
        double minutes = 0;
        double seconds = 0;
        if (auto failure =
                number(degrees, "the degrees" + of_kind, rule.name)) {
            return failure;
        }
        if (auto failure = number(minutes, "the minutes" + of_kind,
                                  "the minutes" + of_group)) {
            return failure;
        }
        if (auto failure = number(seconds, "the seconds" + of_kind,
                                  "the seconds" + of_group)) {
            return failure;
        }
        std::string letter;
        if (!items_.next_text(letter)) {
            return at_line("the file ends before the hemisphere letter" +
                           of_group);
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
    std::optional<std::string> axes(double &semi_major, double &semi_minor,
                                    std::vector<std::string> *warnings) {
        const std::string major_name = "the semi-major axis";
        const std::string minor_name = "the semi-minor axis";
        if (auto failure = number(semi_major, major_name, major_name)) {
            return failure;
        }
        if (auto failure = stored(semi_major, major_name, true)) {
            return failure;
        }
        const std::string major_item = shown_item(item_);
        if (semi_major > largest_kilometre_axis && warnings != nullptr) {
            warnings->push_back(
                located(major_name + " " + major_item +
                        " is above 100000: the axes are read in kilometres"));
        }
        if (auto failure = number(semi_minor, minor_name, minor_name)) {
            return failure;
        }
        if (auto failure = stored(semi_minor, minor_name, true)) {
            return failure;
        }
        if (semi_minor > semi_major) {
            return at_line(minor_name + " (" + shown_item(item_) +
                           ") must not be greater than " + major_name + " (" +
                           major_item + ")");
        }
        return std::nullopt;
    }

    // A value as stored: it must be finite, and a `positive` one (an axis, a
    // scale factor) greater than 0; NaN fails both. For a positive value the
    // message quotes the last numeric item, which is the value as written.
    std::optional<std::string> stored(double value, const std::string &name,
                                      bool positive) const {
        if (!std::isfinite(value)) {
            return at_line(name + " is not a finite number");
        }
        if (positive && !(value > 0)) {
            return at_line(name + " must be greater than 0, found " + shown());
        }
        return std::nullopt;
    }

  private:
    std::string located(const std::string &text) const {
        return file_name_ + ": line " + std::to_string(items_.line_number()) +
               ": " + text;
    }
    std::optional<std::string> at_line(const std::string &text) const {
        return located(text);
    }
    // The last numeric item, quoted as a message shows it.
    std::string shown() const { return "\"" + shown_item(item_) + "\""; }

    ItemReader items_;
    std::string item_;            // the last numeric item, as written
    const std::string file_name_; // as a message shows it
};

std::optional<std::string>
read_items(std::istream &in, const std::string &file_name,
           std::int16_t &proj_code, ProjectionParameters &proj_params,
           Console &console, std::vector<std::string> *warnings) {
    for (int i = 1; i <= 8; ++i) {
        proj_params(i) = 0; // element 9 is written by code 7 only
    }
    ParameterFileReader reader(in, file_name);
    if (auto failure = reader.code(proj_code)) {
        return failure;
    }
    if (auto failure = reader.axes(proj_params(1), proj_params(2), warnings)) {
        return failure;
    }
    const CodeItems items = items_of_code(proj_code);
    if (items.count == 0) {
        console.locate(message_row, message_column);
        console.write(invalid_projection_text);
        console.locate(message_row, key_wait_column);
        console
            .wait_key(); // the key is discarded; at the end of input just go on
        return std::nullopt;
    }
    for (int i = 0; i < items.count; ++i) {
        const ItemRule &rule = items.items[i];
        std::optional<std::string> failure;
        if (rule.kind == ItemKind::number) {
            failure =
                reader.number(proj_params(rule.element), rule.name, rule.name);
        } else {
            failure = reader.angle(rule, proj_params(rule.element));
        }
        if (!failure) {
            failure = reader.stored(proj_params(rule.element), rule.name,
                                    rule.positive);
        }
        if (failure) {
            return failure;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string>
read_projection_parameters(std::ifstream &file, const std::string &file_name,
                           std::int16_t &proj_code,
                           ProjectionParameters &proj_params, Console &console,
                           std::vector<std::string> *warnings) {
    std::optional<std::string> failure =
        read_items(file, file_name, proj_code, proj_params, console, warnings);
    file.close();
    return failure;
}

} // namespace converter
