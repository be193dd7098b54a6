/*
 * Reads a location text and an attribute text into features and throws FatalError, with file name
 * and line number, at the first thing that does not fit. A line is recognised by its tokens, then
 * rebuilt as the formatter would write it and compared with the original, so that every column is
 * checked. parse_location must run first, as it creates the features; parse_attributes then joins
 * the attribute lines to them by feature number. The parsed pieces are views into the texts that
 * the object holds, not copies.
 */
#include "companion/exchange_files.hpp"

#include "platform/fatal_error.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unordered_map>

namespace converter {

namespace {

// The field widths of the converters' line pictures.
constexpr std::size_t header_number_width = 6;
// Points use a number field one column narrower than feature headers do, so the two widths cannot
// be shared.
constexpr std::size_t point_number_width = 5;
constexpr std::size_t coordinate_width = 11;
constexpr std::size_t attribute_number_width = 5;
constexpr std::size_t code_width = 4;
constexpr std::size_t attribute_width = 7;
constexpr std::string_view vertex_lead = "     ";
constexpr std::string_view vertex_gap = "   ";
constexpr std::string_view point_gap = "  ";
constexpr std::string_view attribute_separator = ", ";

// A code beyond this size lies in no class whatever its digits; the bound also
// keeps the conversion to single precision defined.
constexpr double largest_classified_code = 1e30;

// Puts the place before the message, as in "name:12: empty line". Since it does not return,
// functions with a result may end in a call to it.
[[noreturn]] void fail(const std::string &file, std::size_t line,
                       const std::string &what) {
    throw FatalError(file + ":" + std::to_string(line) + ": " + what);
}

// Used in messages only; the text goes in as it stands, with nothing escaped.
std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The lines of a text: a line ends at LF, with or without a CR before it; a
// last line without a line end counts as a line too.
class LineReader {
  public:
    // Keeps a view, so the text must outlive the reader and the lines that it hands out.
    explicit LineReader(std::string_view text) : text_(text) {}
    // False at the end of the text. `has_stray_cr`: a CR stands elsewhere than
    // right before the LF.
    bool next(std::string_view &line, bool &has_stray_cr) {
        // After a final LF the position equals the size, so no empty line follows it: "a" with a
        // line end is one line, and "b" after that without a line end makes two.
        if (position_ >= text_.size()) {
            return false;
        }
        std::size_t end = text_.find('\n', position_);
        std::size_t next_position =
            end == std::string_view::npos ? text_.size() : end + 1;
        if (end == std::string_view::npos) {
            end = text_.size();
        }
        line = text_.substr(position_, end - position_);
        // Only a CR followed by LF belongs to the line end. At the end of a text without LF the CR
        // stays in the line and is reported as stray.
        if (end < text_.size() && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Searched after the removal above, so of two CRs before an LF one remains and is found.
        has_stray_cr = line.find('\r') != std::string_view::npos;
        position_ = next_position;
        ++number_;
        return true;
    }
    // The number of the line last read, from 1; it is 0 until a line has been read, by which
    // parse_location knows an empty file.
    std::size_t number() const { return number_; }

  private:
    std::string_view text_;
    std::size_t position_ = 0;
    std::size_t number_ = 0;
};

// Splits at blanks only, so a tab stays inside its token and spoils it as a number. The positions
// of the tokens are lost here; the comparison with the rebuilt line makes up for that.
std::vector<std::string_view> split_blanks(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') {
            ++i;
        }
        // Blanks at the end of the line leave an empty run, which is no token.
        if (i > start) {
            tokens.push_back(line.substr(start, i - start));
        }
    }
    return tokens;
}

// The number of a numeric token: what follows an optional "%" (the mark of a
// widened field).
std::string_view number_body(std::string_view token) {
    // Takes off a single mark: "%%5" becomes "%5", which then fails as a number.
    if (!token.empty() && token.front() == '%') {
        token.remove_prefix(1);
    }
    return token;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "-"? then "0" or a digit run without a leading zero: the whole numbers that
// the formatter writes, which are JSON numbers as they stand.
std::size_t whole_part_length(std::string_view body) {
    std::size_t i = 0;
    if (i < body.size() && body[i] == '-') {
        ++i;
    }
    const std::size_t digits_start = i;
    while (i < body.size() && is_digit(body[i])) {
        ++i;
    }
    // Zero means that no valid whole part stands at the start, as in "-", ".50" or "007". For
    // "12.50" the result is 2, and the caller judges what follows.
    if (i == digits_start ||
        (body[digits_start] == '0' && i - digits_start > 1)) {
        return 0;
    }
    return i;
}

bool is_whole_number(std::string_view body) {
    // The comparison with the size refuses anything behind the digits; the test for 0 refuses an
    // empty body.
    const std::size_t n = whole_part_length(body);
    return n > 0 && n == body.size();
}

bool is_two_decimal_number(std::string_view body) {
    const std::size_t n = whole_part_length(body);
    // The size is checked before the characters are looked at, which keeps the indexes inside the
    // body. "12.50" has a whole part of 2 and a size of 5; "12.5" and "12.500" are refused.
    return n > 0 && body.size() == n + 3 && body[n] == '.' &&
           is_digit(body[n + 1]) && is_digit(body[n + 2]);
}

// Compares whole tokens with their mark, so it must see them before number_body removes the "%".
bool is_non_finite_mark(std::string_view token) {
    return token == "%NAN" || token == "%INF" || token == "%-INF";
}

// A field as the formatter writes it: right-aligned in `width` columns, or
// behind a "%" and widened when the number is longer.
void append_field(std::string &out, std::string_view body, std::size_t width) {
    // In a width of 5, "42" becomes three blanks and the number, "12345" fills the field without a
    // mark, and "123456" becomes "%123456".
    if (body.size() > width) {
        out += '%';
    } else {
        out.append(width - body.size(), ' ');
    }
    out += body;
}

// Expects a body that has already matched one of the number forms. from_chars does not depend on
// the locale, so the decimal point is read alike everywhere.
double decimal_value(std::string_view body) {
    double value = 0;
    std::from_chars(body.data(), body.data() + body.size(), value);
    return value;
}

// An END line has one kind, whether it closes a feature or the file; parse_location tells the two
// apart by its state.
enum class LocationLine { header, vertex, point, end };

// These descriptions serve the error messages only. The check itself is built from the widths and
// gaps above, so a change there has to be repeated here.
constexpr std::string_view header_form =
    "\"######\" (the feature number right-aligned in 6 columns)";
constexpr std::string_view vertex_form =
    "\"     ########.##   ########.##\" (5 blanks, x in 11 columns, 3 blanks, "
    "y in 11 columns)";
constexpr std::string_view point_form =
    "\"#####  ########.##  ########.##\" (the number in 5 columns, 2 blanks, x "
    "in 11 columns, 2 "
    "blanks, y in 11 columns)";
constexpr std::string_view attribute_form =
    "\"#####, ####, #######, #######\" (number, code, first and second "
    "attribute)";

// The members that a kind of line does not use stay empty.
struct ParsedLocationLine {
    LocationLine kind;
    std::string_view number_text; // header and point
    ExchangeVertex vertex;        // vertex and point
};

// Keeps the digits as written beside their value, so that the text is still at hand without
// formatting the number again.
ExchangeVertex make_vertex(std::string_view x_body, std::string_view y_body) {
    return {x_body, y_body, decimal_value(x_body), decimal_value(y_body)};
}

// The number of tokens and their number forms choose the kind of line; the columns are checked
// afterwards. In this way a misplaced field is reported as such and not as an unknown line.
ParsedLocationLine parse_location_line(std::string_view line,
                                       const std::string &file,
                                       std::size_t number) {
    // The match is exact: "END" with a blank before or behind it runs through the tests below and
    // is refused as no known line.
    if (line == "END") {
        return {LocationLine::end, {}, {}};
    }
    if (line.empty()) {
        fail(file, number, "empty line");
    }
    const std::vector<std::string_view> tokens = split_blanks(line);
    // Comes before the kinds are tried, because such a mark is no number and would otherwise end
    // in the general message at the bottom.
    for (std::string_view token : tokens) {
        if (is_non_finite_mark(token)) {
            fail(file, number,
                 "coordinate " + std::string(token) +
                     " is not a finite number");
        }
    }
    std::vector<std::string_view> numbers;
    for (std::string_view token : tokens) {
        numbers.push_back(number_body(token));
    }
    std::string expected;
    // A single whole number can only be a feature header.
    if (tokens.size() == 1 && is_whole_number(numbers[0])) {
        append_field(expected, numbers[0], header_number_width);
        // The comparison covers alignment, trailing blanks and the mark at once. "%1234567"
        // passes, being longer than 6 columns, while "%42" is refused because 42 fits its field
        // without a mark.
        if (expected != line) {
            fail(file, number,
                 "malformed feature header line: expected " +
                     std::string(header_form));
        }
        return {LocationLine::header, numbers[0], {}};
    }
    // Two decimals without a number before them are a vertex; it carries no feature number and
    // belongs to the feature that is open.
    if (tokens.size() == 2 && is_two_decimal_number(numbers[0]) &&
        is_two_decimal_number(numbers[1])) {
        expected = vertex_lead;
        append_field(expected, numbers[0], coordinate_width);
        expected += vertex_gap;
        append_field(expected, numbers[1], coordinate_width);
        if (expected != line) {
            fail(file, number,
                 "malformed vertex line: fields not in their columns; "
                 "expected " +
                     std::string(vertex_form));
        }
        return {LocationLine::vertex, {}, make_vertex(numbers[0], numbers[1])};
    }
    // A whole number followed by two decimals is a point, which has its number and its position on
    // one line.
    if (tokens.size() == 3 && is_whole_number(numbers[0]) &&
        is_two_decimal_number(numbers[1]) &&
        is_two_decimal_number(numbers[2])) {
        append_field(expected, numbers[0], point_number_width);
        expected += point_gap;
        append_field(expected, numbers[1], coordinate_width);
        expected += point_gap;
        append_field(expected, numbers[2], coordinate_width);
        if (expected != line) {
            fail(
                file, number,
                "malformed point line: fields not in their columns; expected " +
                    std::string(point_form));
        }
        return {LocationLine::point, numbers[0],
                make_vertex(numbers[1], numbers[2])};
    }
    fail(file, number,
         "not a feature header, vertex, point or END line: " + quoted(line));
}

// The body is known to be a whole number by now, so what can still go wrong is its size: digits
// beyond 64 bits are refused, not cut short.
std::int64_t feature_number_value(std::string_view body,
                                  const std::string &file, std::size_t line) {
    std::int64_t value = 0;
    const auto result =
        std::from_chars(body.data(), body.data() + body.size(), value);
    if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
        fail(file, line,
             "feature number " + std::string(body) + " is out of range");
    }
    return value;
}

// One attribute line, kept until all are read and can be joined to the features. `line` is there
// for the messages, and the texts are views into the attribute text.
struct AttributeLine {
    std::int64_t number;
    std::size_t line;
    std::string_view code_text;
    std::string_view attribute1_text;
    std::string_view attribute2_text;
    FeatureClass feature_class;
};

// Blanks inside the text stay, so "1 2" remains one token and fails as a whole number.
std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// Checks in the order of what helps the reader of the message most: the number of fields, then
// each field as a number, then the columns, and last the code's class.
AttributeLine parse_attribute_line(std::string_view line,
                                   const std::string &file,
                                   std::size_t number) {
    if (line.empty()) {
        fail(file, number, "empty line");
    }
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        // The text behind the last comma is a part too, even when empty. "1,,2,3" therefore gives
        // four parts, and the empty second one is reported as a code that is not a whole number.
        if (comma == std::string_view::npos) {
            parts.push_back(line.substr(start));
            break;
        }
        parts.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    if (parts.size() != 4) {
        fail(file, number,
             "not an attribute line: expected " + std::string(attribute_form));
    }
    // The names and the widths are matched by position with the four parts, so the three must keep
    // the same order.
    static constexpr const char *field_names[] = {
        "feature number", "code", "first attribute", "second attribute"};
    static constexpr std::size_t widths[] = {attribute_number_width, code_width,
                                             attribute_width, attribute_width};
    std::string_view bodies[4];
    std::string expected;
    for (std::size_t i = 0; i < 4; ++i) {
        // Trimmed so that a misaligned field still counts as a number here; its wrong blanks show
        // in the comparison after the loop.
        const std::string_view token = trim_blanks(parts[i]);
        const std::string_view body = number_body(token);
        if (!is_whole_number(body)) {
            fail(file, number,
                 std::string(field_names[i]) + " " + quoted(token) +
                     " is not a whole number");
        }
        bodies[i] = body;
        if (i > 0) {
            expected += attribute_separator;
        }
        append_field(expected, body, widths[i]);
    }
    if (expected != line) {
        fail(
            file, number,
            "malformed attribute line: fields not in their columns; expected " +
                std::string(attribute_form));
    }
    AttributeLine parsed{};
    parsed.number = feature_number_value(bodies[0], file, number);
    parsed.line = number;
    parsed.code_text = bodies[1];
    parsed.attribute1_text = bodies[2];
    parsed.attribute2_text = bodies[3];
    const double code = decimal_value(bodies[1]);
    // The size is tested on the double, before the narrowing to float, and by magnitude, so that
    // the bound holds for negative codes as well.
    parsed.feature_class = std::fabs(code) <= largest_classified_code
                               ? classify_feature(static_cast<float>(code))
                               : FeatureClass::none;
    // Refusing such a line here means that each attribute line kept has a real class, which
    // parse_attributes relies on when it compares classes with the shape of the features.
    if (parsed.feature_class == FeatureClass::none) {
        fail(file, number,
             "code " + std::string(bodies[1]) + " lies in no feature class");
    }
    return parsed;
}

} // namespace

// Opened in binary mode so that CRs reach LineReader unchanged on every platform.
std::string read_whole_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw FatalError("cannot open " + path + ": " + std::strerror(errno));
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Only a failed read counts as an error. An empty file comes back as an empty string, and it
    // is left to the parser whether that is acceptable.
    if (in.bad()) {
        throw FatalError("cannot read " + path);
    }
    return text.str();
}

// The texts are moved into the object before parsing, since the views taken from them must refer
// to the members and not to the arguments. An error in either step leaves by exception, so no
// half-filled object exists.
ExchangeFiles::ExchangeFiles(std::string location_text,
                             std::string location_name,
                             std::string attribute_text,
                             std::string attribute_name)
    : location_text_(std::move(location_text)),
      location_name_(std::move(location_name)),
      attribute_text_(std::move(attribute_text)),
      attribute_name_(std::move(attribute_name)) {
    parse_location();
    parse_attributes();
}

// Walks the lines with two states: `inside`, between a feature header and its END, and
// `final_end`, once an END has come outside a feature. Feature numbers must be unique, but need
// not ascend.
void ExchangeFiles::parse_location() {
    const std::string &file = location_name_;
    LineReader reader(location_text_);
    std::unordered_map<std::int64_t, std::size_t> line_of_number;
    std::string_view line;
    bool stray_cr = false;
    bool inside = false;
    bool final_end = false;
    while (reader.next(line, stray_cr)) {
        const std::size_t number = reader.number();
        // Nothing may follow the final END, not even an empty line, so this is tested before the
        // line is looked at.
        if (final_end) {
            fail(file, number, "text after the final END line");
        }
        if (stray_cr) {
            fail(file, number, "carriage return inside the line");
        }
        const ParsedLocationLine parsed =
            parse_location_line(line, file, number);
        switch (parsed.kind) {
        case LocationLine::header:
        case LocationLine::point: {
            // Features do not nest: a new one while another is open means that an END was left
            // out, so the message names the line where the open one began.
            if (inside) {
                const ExchangeFeature &open = features_.back();
                fail(file, number,
                     std::string(parsed.kind == LocationLine::header
                                     ? "feature header"
                                     : "point") +
                         " line inside feature " +
                         std::string(open.number_text) + " begun on line " +
                         std::to_string(open.location_line) +
                         " (its END line is missing)");
            }
            ExchangeFeature feature{};
            feature.number =
                feature_number_value(parsed.number_text, file, number);
            feature.number_text = parsed.number_text;
            feature.is_point = parsed.kind == LocationLine::point;
            feature.location_line = number;
            // emplace keeps the first entry when the number is already there, so on failure `it`
            // gives the line of the earlier feature.
            const auto [it, inserted] =
                line_of_number.emplace(feature.number, number);
            if (!inserted) {
                fail(file, number,
                     "feature number " + std::string(parsed.number_text) +
                         " appears twice (also on line " +
                         std::to_string(it->second) + ")");
            }
            // A point is complete with its single line: it gets its only vertex here, `inside`
            // stays false and no END of its own follows.
            if (feature.is_point) {
                feature.vertices.push_back(parsed.vertex);
            }
            features_.push_back(std::move(feature));
            inside = parsed.kind == LocationLine::header;
            break;
        }
        case LocationLine::vertex:
            if (!inside) {
                fail(
                    file, number,
                    "vertex line outside a feature (no header line before it)");
            }
            // `inside` guarantees that a feature exists and that the last one is the open one.
            features_.back().vertices.push_back(parsed.vertex);
            break;
        case LocationLine::end:
            // The first END closes the open feature, the next one the file. A text of a single END
            // line is thus valid and holds no features, and a header followed at once by END gives
            // a feature without vertices.
            if (inside) {
                inside = false;
            } else {
                final_end = true;
            }
            break;
        }
    }
    if (reader.number() == 0) {
        fail(file, 1,
             "empty file (a location data file ends with an END line)");
    }
    // Tested before the missing final END, since an open feature lacks that as well and this
    // message says more.
    if (inside) {
        const ExchangeFeature &open = features_.back();
        fail(file, reader.number(),
             "the file ends inside feature " + std::string(open.number_text) +
                 " begun on line " + std::to_string(open.location_line));
    }
    if (!final_end) {
        fail(file, reader.number(), "the file ends without its final END line");
    }
}

// Reads all attribute lines first and joins them afterwards, so the two files may list their
// features in different orders. An empty attribute text is acceptable when there are no features.
void ExchangeFiles::parse_attributes() {
    const std::string &file = attribute_name_;
    LineReader reader(attribute_text_);
    std::vector<AttributeLine> lines;
    std::unordered_map<std::int64_t, std::size_t> index_of_number;
    std::string_view line;
    bool stray_cr = false;
    while (reader.next(line, stray_cr)) {
        const std::size_t number = reader.number();
        if (stray_cr) {
            fail(file, number, "carriage return inside the line");
        }
        AttributeLine parsed = parse_attribute_line(line, file, number);
        // Stores the index that the line is about to get, so this must come before the push_back
        // below. On a duplicate the index leads to the earlier line for the message.
        const auto [it, inserted] =
            index_of_number.emplace(parsed.number, lines.size());
        if (!inserted) {
            fail(file, number,
                 "feature number " + std::to_string(parsed.number) +
                     " appears twice (also on line " +
                     std::to_string(lines[it->second].line) + ")");
        }
        lines.push_back(parsed);
    }

    // Only whether a number is present matters later on; the stored index is not read.
    std::unordered_map<std::int64_t, std::size_t> location_of_number;
    location_of_number.reserve(features_.size());
    for (std::size_t i = 0; i < features_.size(); ++i) {
        location_of_number.emplace(features_[i].number, i);
    }
    // First direction of the match: every feature needs an attribute line. Errors point at the
    // feature's own line in the location file.
    for (ExchangeFeature &feature : features_) {
        const auto found = index_of_number.find(feature.number);
        if (found == index_of_number.end()) {
            fail(location_name_, feature.location_line,
                 "feature " + std::string(feature.number_text) +
                     " has no line in " + file);
        }
        const AttributeLine &attributes = lines[found->second];
        // The shape comes from the location file and the class from the code, and the two must
        // agree on whether this is a point. A code of a point class on a feature with a header
        // line is refused, and so is the reverse.
        if (is_point_class(attributes.feature_class) != feature.is_point) {
            fail(location_name_, feature.location_line,
                 "feature " + std::string(feature.number_text) +
                     " is written as " +
                     (feature.is_point ? "a point" : "a line or polygon") +
                     " but its code " + std::string(attributes.code_text) +
                     " (" + file + " line " + std::to_string(attributes.line) +
                     ") puts it in the " +
                     std::string(class_name(attributes.feature_class)) +
                     " class");
        }
        // From here on the feature carries what the attribute file says, including the line number
        // there.
        feature.attribute_line = attributes.line;
        feature.code_text = attributes.code_text;
        feature.attribute1_text = attributes.attribute1_text;
        feature.attribute2_text = attributes.attribute2_text;
        feature.feature_class = attributes.feature_class;
    }
    for (const AttributeLine &attributes : lines) {
        if (location_of_number.find(attributes.number) ==
            location_of_number.end()) {
            fail(file, attributes.line,
                 "feature " + std::to_string(attributes.number) +
                     " has no location in " + location_name_);
        }
    }
}

} // namespace converter
