/*
 * Reads a location data file and an attribute data file in step, in one pass, and joins them by
 * feature number into one feature per call of ExchangeReader::next. LineStream cuts each stream
 * into lines; the parsing functions then accept a line only when its fields stand in the very
 * columns that the formatter writes. Feature numbers must rise in both files, so a single
 * attribute line held in the pending slot is enough to find a feature missing on either side. The
 * first fault is thrown with its file and line, and later calls throw it again until restart opens
 * both files anew. The texts in a feature are views into the reader's own buffers, so they have to
 * be used or copied before the next call.
 */
#include "exchange/exchange_files.hpp"

#include "exchange/number_fields.hpp"
#include "platform/fatal_error.hpp"
#include "platform/shown_text.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>

namespace converter {

namespace {

// A code beyond this size lies in no class whatever its digits; the bound also
// keeps the conversion to single precision defined.
constexpr double largest_classified_code = 1e30;

// Blocks of this size are read at a time. A line longer than the longest
// line read is refused: no exchange line comes near it, and a file without
// line ends (a binary file, a device) must not be held whole.
constexpr std::size_t read_block = std::size_t{1} << 20;
// The bound counts the line without its CR LF: 1048576 bytes are taken, one more is refused.
constexpr std::size_t longest_line = std::size_t{1} << 20;

// Messages take the form "LOC:7: empty line". Since this never returns, callers go on as if the
// condition they tested were false.
[[noreturn]] void fail(const std::string &file, std::size_t line,
                       const std::string &what) {
    throw FatalError(file + ":" + std::to_string(line) + ": " + what);
}

std::string quoted(std::string_view text) {
    return "\"" + shown_item(text) + "\"";
}

// The number of a numeric token: what follows an optional "%" (the mark of a
// widened field).
std::string_view number_body(std::string_view token) {
    // One mark at most is dropped, so "%%5" leaves "%5", which is no number. "%5" does yield "5",
    // but field_at then refuses it, because a number that fits its field must have blanks before
    // it.
    if (!token.empty() && token.front() == '%') {
        token.remove_prefix(1);
    }
    return token;
}

// Comparing directly takes the ten ASCII digits whatever the locale, and is defined for negative
// char values, for which std::isdigit is not.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "-"? then "0" or a digit run without a leading zero: the whole numbers that
// the formatter writes, which are JSON numbers as they stand.
std::size_t whole_part_length(std::string_view body) {
    // Returns the length of that part, or 0 when there is none: "-12.50" gives 3, "-0" gives 2,
    // "007" and "-" give 0. What follows the digits is left for the caller to judge.
    std::size_t i = 0;
    if (i < body.size() && body[i] == '-') {
        ++i;
    }
    const std::size_t digits_start = i;
    while (i < body.size() && is_digit(body[i])) {
        ++i;
    }
    if (i == digits_start ||
        (body[digits_start] == '0' && i - digits_start > 1)) {
        return 0;
    }
    return i;
}

// The test for n > 0 is needed for an empty body, where both lengths are 0 and would compare
// equal.
bool is_whole_number(std::string_view body) {
    const std::size_t n = whole_part_length(body);
    return n > 0 && n == body.size();
}

// For "-12.50" n is 3 and the size is 3 + 3. The size is compared before any character is looked
// at, which keeps the indexes up to n + 2 inside the body.
bool is_two_decimal_number(std::string_view body) {
    const std::size_t n = whole_part_length(body);
    return n > 0 && body.size() == n + 3 && body[n] == '.' &&
           is_digit(body[n + 1]) && is_digit(body[n + 2]);
}

// Takes the token with its "%" still on, so it has to be asked before number_body removes the
// mark.
bool is_non_finite_mark(std::string_view token) {
    return token == "%NAN" || token == "%INF" || token == "%-INF";
}

// Whether `line` holds, from `position` on, a field as the formatter writes
// it: right-aligned in `width` columns, or behind a "%" and widened when the
// number is longer. Moves `position` past it.
bool field_at(std::string_view line, std::size_t &position,
              std::string_view body, std::size_t width) {
    // With a width of 5, "42" needs three blanks before it, "12345" nothing, and "123456" a single
    // "%", which makes the field 7 columns long. The subtraction below is unsigned and relies on
    // position never being past the end of the line; callers keep to that by moving it only over
    // text that matched. On a mismatch position stays where it was.
    const std::size_t lead = body.size() > width ? 1 : width - body.size();
    if (line.size() - position < lead + body.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lead; ++i) {
        if (line[position + i] != (body.size() > width ? '%' : ' ')) {
            return false;
        }
    }
    if (line.substr(position + lead, body.size()) != body) {
        return false;
    }
    position += lead + body.size();
    return true;
}

// substr stops at the end of the line, so a line that is too short simply compares unequal.
bool literal_at(std::string_view line, std::size_t &position,
                std::string_view literal) {
    if (line.substr(position, literal.size()) != literal) {
        return false;
    }
    position += literal.size();
    return true;
}

// The value of a number as the formatter writes it; nothing when it lies
// beyond the range of a double (a field widened to some 309 digits).
std::optional<double> decimal_value(std::string_view body) {
    // from_chars ignores the locale, so the decimal point is always ".". Where it stopped is not
    // checked: callers pass only bodies whose form has already been accepted.
    double value = 0;
    const auto result =
        std::from_chars(body.data(), body.data() + body.size(), value);
    if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

// A header and an END line enclose the vertices of a line or polygon, while a point is complete on
// its own line. An END outside a feature closes the file.
enum class LocationLine { header, vertex, point, end };

// The lines as a message shows them, with the widths of their fields.
std::string columns(std::size_t width) {
    return std::to_string(width) + " columns";
}

// This and the two functions below build their text from the same widths and gaps that the parser
// checks, so the advice in a message follows any change to the format.
std::string header_form() {
    return "\"" + std::string(header_picture) +
           "\" (the feature number right-aligned in " +
           columns(header_number_width) + ")";
}

std::string vertex_form() {
    return "\"" + std::string(vertex_picture) + "\" (" +
           std::to_string(vertex_lead.size()) + " blanks, x in " +
           columns(coordinate_width) + ", " +
           std::to_string(vertex_gap.size()) + " blanks, y in " +
           columns(coordinate_width) + ")";
}

std::string point_form() {
    return "\"" + std::string(point_picture) + "\" (the number in " +
           columns(point_number_width) + ", " +
           std::to_string(point_gap.size()) + " blanks, x in " +
           columns(coordinate_width) + ", " + std::to_string(point_gap.size()) +
           " blanks, y in " + columns(coordinate_width) + ")";
}

// The picture with its "!" fields given the commas that the lines hold.
std::string attribute_form() {
    std::string form(attribute_picture);
    for (char &c : form) {
        c = c == '!' ? ',' : c;
    }
    return "\"" + form + "\" (number, code, first and second attribute)";
}

// The texts are views into the parsed line, without the "%" of a widened field, and end with that
// line. Those that a kind does not use are empty.
struct ParsedLocationLine {
    LocationLine kind;
    std::string_view number_text; // header and point
    std::string_view x_text;      // vertex and point
    std::string_view y_text;
};

// Parses one line of the location data file; returns what is wrong with it,
// or nothing.
std::optional<std::string> parse_location_line(std::string_view line,
                                               ParsedLocationLine &parsed) {
    // Only the bare word counts: " END" or "END " goes on to the tokens and is refused at the
    // bottom.
    if (line == "END") {
        parsed = {LocationLine::end, {}, {}, {}};
        return std::nullopt;
    }
    if (line.empty()) {
        return "empty line";
    }
    // The numbers of the line's first three blank-separated tokens, and the
    // count of all of them.
    std::string_view numbers[3];
    std::size_t tokens = 0;
    // Only blanks separate tokens, so a tab becomes part of one and spoils its number. Trailing
    // blanks end the loop without adding a token, but the column checks below still refuse them.
    for (std::size_t i = 0; i < line.size();) {
        while (i < line.size() && line[i] == ' ') {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') {
            ++i;
        }
        if (i == start) {
            break;
        }
        const std::string_view token = line.substr(start, i - start);
        // Checked for each token before the kind is known, so that the message names the
        // coordinate instead of calling the whole line unknown.
        if (is_non_finite_mark(token)) {
            return "coordinate " + std::string(token) +
                   " is not a finite number";
        }
        // Counting goes on after the array is full; otherwise a line of four numbers would pass
        // for a point.
        if (tokens < 3) {
            numbers[tokens] = number_body(token);
        }
        ++tokens;
    }
    std::size_t position = 0;
    // The count and shape of the tokens choose the kind, and only then are the columns checked
    // from the start of the line. A misplaced field is thus reported against the form that was
    // meant. Position must end at the line's size, which rules out anything after the last field.
    if (tokens == 1 && is_whole_number(numbers[0])) {
        if (!field_at(line, position, numbers[0], header_number_width) ||
            position != line.size()) {
            return "malformed feature header line: expected " + header_form();
        }
        parsed = {LocationLine::header, numbers[0], {}, {}};
        return std::nullopt;
    }
    // Both numbers need exactly two decimals: "12.34 5" matches no kind and gets the general
    // message, not the one about columns.
    if (tokens == 2 && is_two_decimal_number(numbers[0]) &&
        is_two_decimal_number(numbers[1])) {
        if (!literal_at(line, position, vertex_lead) ||
            !field_at(line, position, numbers[0], coordinate_width) ||
            !literal_at(line, position, vertex_gap) ||
            !field_at(line, position, numbers[1], coordinate_width) ||
            position != line.size()) {
            return "malformed vertex line: fields not in their columns; "
                   "expected " +
                   vertex_form();
        }
        parsed = {LocationLine::vertex, {}, numbers[0], numbers[1]};
        return std::nullopt;
    }
    if (tokens == 3 && is_whole_number(numbers[0]) &&
        is_two_decimal_number(numbers[1]) &&
        is_two_decimal_number(numbers[2])) {
        if (!field_at(line, position, numbers[0], point_number_width) ||
            !literal_at(line, position, point_gap) ||
            !field_at(line, position, numbers[1], coordinate_width) ||
            !literal_at(line, position, point_gap) ||
            !field_at(line, position, numbers[2], coordinate_width) ||
            position != line.size()) {
            return "malformed point line: fields not in their columns; "
                   "expected " +
                   point_form();
        }
        parsed = {LocationLine::point, numbers[0], numbers[1], numbers[2]};
        return std::nullopt;
    }
    return "not a feature header, vertex, point or END line: " + quoted(line);
}

// The body is already known to be a whole number, so what fails here is its size:
// 9223372036854775807 is the largest taken, and one more is out of range.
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

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// A number that must rise from feature to feature in one file: the last one
// read and its line.
struct RisingNumber {
    // Tells "nothing read yet" from a last number of 0, so a file may begin with any number, 0 and
    // negative ones included.
    bool any = false;
    std::int64_t last = 0;
    std::size_t line = 0;

    // Gaps are allowed: 5 then 9 passes, 5 then 5 appears twice, 5 then 3 is out of order. Only
    // the last number is remembered, so in 3, 5, 3 the repeated 3 is reported as out of order.
    // ExchangeReader::next depends on this order when it concludes from a higher number that a
    // lower one will not come.
    void take(std::int64_t number, std::string_view text,
              const std::string &file, std::size_t at) {
        if (any && number == last) {
            fail(file, at,
                 "feature number " + std::string(text) +
                     " appears twice (also on line " + std::to_string(line) +
                     ")");
        }
        if (any && number < last) {
            fail(file, at,
                 "feature number " + std::string(text) +
                     " is out of order: it follows feature " +
                     std::to_string(last) + " (line " + std::to_string(line) +
                     "), and the converters number features upwards");
        }
        any = true;
        last = number;
        line = at;
    }
};

} // namespace

// Judges the form of one line by itself, given without its line end. Whether it may stand at that
// place in a file is checked by read_location.
bool is_location_line(std::string_view line) {
    ParsedLocationLine parsed{};
    return !parse_location_line(line, parsed);
}

// The stream is held by reference and must outlive this object.
LineStream::LineStream(std::istream &in) : in_(in), buffer_(read_block) {}

// Moves the unread bytes to the front and reads more behind them. This invalidates every line view
// handed out before and changes begin_ and end_, so callers must work out their offsets again
// afterwards. Returns whether any bytes came in.
bool LineStream::fill() {
    if (ended_) {
        return false;
    }
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // Reached only when one unfinished line fills the whole buffer. As next refuses a line before
    // asking for more than the bound allows, the buffer doubles once, from 1 MiB to 2 MiB, and
    // stays there.
    if (end_ == buffer_.size()) {
        buffer_.resize(buffer_.size() * 2);
    }
    in_.read(buffer_.data() + end_,
             static_cast<std::streamsize>(buffer_.size() - end_));
    const auto got = static_cast<std::size_t>(in_.gcount());
    end_ += got;
    // A read that comes up short sets the stream's fail state but may still have delivered bytes.
    // The end is therefore only noted, and those bytes are counted in the result.
    if (!in_) {
        ended_ = true;
    }
    return got > 0;
}

// The line is a view into the buffer and lasts until the next call, which may move or overwrite
// the bytes. Returns false once the input is used up.
bool LineStream::next(std::string_view &line, bool &has_stray_cr,
                      const std::string &name) {
    const auto too_long = [&] {
        // number_ counts the lines already returned, so the one being read is the next.
        fail(name, number_ + 1,
             "line longer than 1 MiB (" + std::to_string(longest_line) +
                 " bytes), the longest line read");
    };
    // Marks how far the search for a line end has come, so a line that spans several reads is not
    // scanned again from its start.
    std::size_t searched = begin_;
    for (;;) {
        const void *found =
            searched < end_
                ? std::memchr(buffer_.data() + searched, '\n', end_ - searched)
                : nullptr;
        std::size_t stop = 0;
        std::size_t after = 0;
        if (found != nullptr) {
            stop = static_cast<std::size_t>(static_cast<const char *>(found) -
                                            buffer_.data());
            after = stop + 1;
        } else if (end_ - begin_ > longest_line + 1) {
            // Longer than the bound even if a CR LF follows: the line is
            // refused before more of it is read.
            too_long();
        } else {
            // Taken before fill, which may shift begin_; begin_ + held is then the first new byte.
            // A broken read is reported even if it delivered some bytes, so a truncated line is
            // not parsed as a whole one.
            const std::size_t held = end_ - begin_;
            const bool more = fill();
            if (in_.bad()) {
                throw FatalError("cannot read " + name);
            }
            if (more) {
                searched = begin_ + held;
                continue;
            }
            // Nothing is left after the last line end, so "END\n" is one line and not one followed
            // by an empty line.
            if (begin_ == end_) {
                return false;
            }
            stop = after = end_; // a last line without a line end
        }
        line = std::string_view(buffer_.data() + begin_, stop - begin_);
        // Only a CR directly before the LF belongs to the line end. "END\r" at the end of the file
        // without an LF keeps its CR, and so does the first of two before an LF; both are then
        // flagged as stray.
        if (found != nullptr && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Needed besides the check above, because an overlong line may already lie in the buffer
        // together with its line end.
        if (line.size() > longest_line) {
            too_long();
        }
        has_stray_cr = line.find('\r') != std::string_view::npos;
        begin_ = after;
        ++number_;
        return true;
    }
}

// The one attribute line read ahead of the join. It owns its texts because the view from
// LineStream ends with the next read.
struct ExchangeReader::AttributeLine {
    std::int64_t number = 0;
    std::size_t line = 0;
    std::string
        text; // the number, code and attribute bodies, one after another
    // For code 101 with attributes 7 and -3 the text is "1017-3" and the offsets are 0, 3 and 4;
    // each body ends where the next begins.
    std::size_t code = 0, attribute1 = 0, attribute2 = 0; // offsets in text
    FeatureClass feature_class = FeatureClass::none;
    bool pending = false; // read and not yet joined
};

// All the state of one pass over the two files. open_files replaces it as a whole, so the number
// checks, the pending line and a remembered failure start afresh together.
struct ExchangeReader::Files {
    // Must stay declared before the two LineStreams: members are initialised in order of
    // declaration, and those refer to the streams owned here.
    std::unique_ptr<std::istream> location_stream, attribute_stream;
    LineStream location, attribute;
    RisingNumber location_numbers, attribute_numbers;
    AttributeLine pending;
    std::string text; // the texts of the current feature's location lines
    // Offsets into text and not views, because text may be moved in memory while later vertices
    // are appended.
    struct VertexTexts {
        std::size_t x, x_length, y, y_length;
        double x_value, y_value;
    };
    std::vector<VertexTexts> vertex_texts;
    std::string failure; // the first fault, once found

    Files(std::unique_ptr<std::istream> location_in,
          std::unique_ptr<std::istream> attribute_in)
        : location_stream(std::move(location_in)),
          attribute_stream(std::move(attribute_in)), location(*location_stream),
          attribute(*attribute_stream) {}
};

// Only the address of the file access is kept, so it must live as long as restart may be called.
ExchangeReader::ExchangeReader(const std::string &location_path,
                               const std::string &attribute_path,
                               const FileAccess &files)
    : access_(&files), location_path_(location_path),
      attribute_path_(attribute_path), location_name_(location_path),
      attribute_name_(attribute_path) {
    open_files();
}

// Streams handed in cannot be opened a second time, and without file access restart refuses. The
// names serve the messages only.
ExchangeReader::ExchangeReader(std::unique_ptr<std::istream> location,
                               std::string location_name,
                               std::unique_ptr<std::istream> attribute,
                               std::string attribute_name)
    : location_name_(std::move(location_name)),
      attribute_name_(std::move(attribute_name)),
      files_(
          std::make_unique<Files>(std::move(location), std::move(attribute))) {}

// Defined here because destroying files_ needs the complete type Files, which is only declared in
// the class.
ExchangeReader::~ExchangeReader() = default;

void ExchangeReader::open_files() {
    auto open = [this](const std::string &path) {
        StreamOpening opened = access_->open_stream(path, StreamKind::bytes);
        if (!opened.stream) {
            throw FatalError("cannot open " + path + ": " + opened.reason);
        }
        return std::move(opened.stream);
    };
    // Both files are opened before files_ is replaced, so if either fails the reader keeps the
    // pass it had.
    std::unique_ptr<std::istream> location = open(location_path_);
    std::unique_ptr<std::istream> attribute = open(attribute_path_);
    files_ = std::make_unique<Files>(std::move(location), std::move(attribute));
    done_ = false;
}

void ExchangeReader::restart() {
    if (access_ == nullptr) {
        throw FatalError("cannot read " + location_name_ + " again");
    }
    open_files();
}

// Gathers one feature: a single point line, or a header, its vertices and an END. Between header
// and END there may be no vertices at all. Returns false at the END line that closes the file;
// every other end of input is a fault.
bool ExchangeReader::read_location(ExchangeFeature &feature) {
    Files &f = *files_;
    const std::string &file = location_name_;
    std::string_view line;
    bool stray_cr = false;
    bool inside = false;
    f.text.clear();
    f.vertex_texts.clear();
    // Copies a text out of the line and returns its offset, since the line's view does not outlive
    // the next read.
    auto keep = [&f](std::string_view text) {
        const std::size_t at = f.text.size();
        f.text.append(text);
        return at;
    };
    // The values are taken here, where the line is known: a value beyond
    // a double would otherwise be drawn at 0, or its digits copied.
    auto value_of = [&](std::string_view text, const char *axis,
                        std::size_t at) {
        const std::optional<double> value = decimal_value(text);
        if (!value) {
            // Counts the digits before the point: with a minus sign and 309 digits the "." is at
            // 310, and the comparison takes off 1 for the sign.
            const std::size_t digits = text.find('.') - (text[0] == '-');
            fail(file, at,
                 std::string(axis) + " coordinate of " +
                     std::to_string(digits) +
                     " digits is beyond the range of a double");
        }
        return *value;
    };
    auto add_vertex = [&](const ParsedLocationLine &parsed, std::size_t at) {
        const double x_value = value_of(parsed.x_text, "x", at);
        const double y_value = value_of(parsed.y_text, "y", at);
        const std::size_t x = keep(parsed.x_text);
        const std::size_t y = keep(parsed.y_text);
        f.vertex_texts.push_back({x, parsed.x_text.size(), y,
                                  parsed.y_text.size(), x_value, y_value});
    };
    std::size_t number_at = 0, number_length = 0;
    for (;;) {
        // A complete file is left through the final END below, so running out of lines here always
        // means that something is lacking. A count of 0 means that not even one line was read.
        if (!f.location.next(line, stray_cr, file)) {
            const std::size_t last = f.location.number();
            if (last == 0) {
                fail(file, 1,
                     "empty file (a location data file ends with an END "
                     "line)");
            }
            if (inside) {
                fail(file, last,
                     "the file ends inside feature " +
                         std::string(feature.number_text) + " begun on line " +
                         std::to_string(feature.location_line));
            }
            fail(file, last, "the file ends without its final END line");
        }
        const std::size_t at = f.location.number();
        if (stray_cr) {
            fail(file, at, "carriage return inside the line");
        }
        ParsedLocationLine parsed{};
        if (const std::optional<std::string> problem =
                parse_location_line(line, parsed)) {
            fail(file, at, *problem);
        }
        switch (parsed.kind) {
        case LocationLine::header:
        case LocationLine::point: {
            // No feature may begin before the last one has had its END; otherwise the vertices of
            // two features would run together.
            if (inside) {
                fail(file, at,
                     std::string(parsed.kind == LocationLine::header
                                     ? "feature header"
                                     : "point") +
                         " line inside feature " +
                         std::string(feature.number_text) + " begun on line " +
                         std::to_string(feature.location_line) +
                         " (its END line is missing)");
            }
            feature.number = feature_number_value(parsed.number_text, file, at);
            f.location_numbers.take(feature.number, parsed.number_text, file,
                                    at);
            number_at = keep(parsed.number_text);
            number_length = parsed.number_text.size();
            feature.number_text = parsed.number_text; // for messages, below
            feature.is_point = parsed.kind == LocationLine::point;
            feature.location_line = at;
            if (feature.is_point) {
                add_vertex(parsed, at);
                // Leaves the switch only; the break after it then ends the loop, as for the END of
                // a feature. Headers and vertices use continue to read on.
                break;
            }
            // The header's text is kept: the line's view ends with the next
            // read.
            feature.number_text =
                std::string_view(f.text).substr(number_at, number_length);
            inside = true;
            continue;
        }
        case LocationLine::vertex:
            if (!inside) {
                fail(
                    file, at,
                    "vertex line outside a feature (no header line before it)");
            }
            add_vertex(parsed, at);
            // Later appends may move the text: the header's view is taken
            // again where a message needs it.
            feature.number_text =
                std::string_view(f.text).substr(number_at, number_length);
            continue;
        case LocationLine::end:
            if (!inside) {
                // The file must stop right after this END. Even an empty line counts as text after
                // it.
                if (f.location.next(line, stray_cr, file)) {
                    fail(file, f.location.number(),
                         "text after the final END line");
                }
                return false;
            }
            break;
        }
        break; // a point, or the END of a feature
    }
    // The views are made only now that text has stopped growing. They last until the next call
    // clears it.
    const std::string_view text(f.text);
    feature.number_text = text.substr(number_at, number_length);
    feature.vertices.resize(f.vertex_texts.size());
    for (std::size_t i = 0; i < f.vertex_texts.size(); ++i) {
        const Files::VertexTexts &t = f.vertex_texts[i];
        ExchangeVertex &v = feature.vertices[i];
        v.x_text = text.substr(t.x, t.x_length);
        v.y_text = text.substr(t.y, t.y_length);
        v.x = t.x_value;
        v.y = t.y_value;
    }
    return true;
}

// Reads the next attribute line into the pending slot, overwriting what is there, so it may be
// called only when the previous line has been joined. Returns false at the end of the file.
bool ExchangeReader::read_attribute() {
    Files &f = *files_;
    const std::string &file = attribute_name_;
    std::string_view line;
    bool stray_cr = false;
    if (!f.attribute.next(line, stray_cr, file)) {
        return false;
    }
    const std::size_t at = f.attribute.number();
    if (stray_cr) {
        fail(file, at, "carriage return inside the line");
    }
    if (line.empty()) {
        fail(file, at, "empty line");
    }
    std::string_view parts[4];
    std::size_t count = 0;
    // Parts beyond the fourth are counted but not stored, so a line with too many commas is
    // refused. "1,2,3," has four parts, and its empty last one fails as a number.
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        if (count < 4) {
            parts[count] = line.substr(start, comma == std::string_view::npos
                                                  ? std::string_view::npos
                                                  : comma - start);
        }
        ++count;
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    if (count != 4) {
        fail(file, at, "not an attribute line: expected " + attribute_form());
    }
    static constexpr const char *field_names[] = {
        "feature number", "code", "first attribute", "second attribute"};
    static constexpr std::size_t widths[] = {attribute_number_width, code_width,
                                             attribute_width, attribute_width};
    std::string_view bodies[4];
    std::size_t position = 0;
    bool in_columns = true;
    // The numbers are tested on trimmed parts and the columns on the untouched line. A misplaced
    // column is only noted, so that a part that is no number, even a later one, gets the more
    // exact message. After the first mismatch position stops moving.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string_view token = trim_blanks(parts[i]);
        const std::string_view body = number_body(token);
        if (!is_whole_number(body)) {
            fail(file, at,
                 std::string(field_names[i]) + " " + quoted(token) +
                     " is not a whole number");
        }
        bodies[i] = body;
        in_columns =
            in_columns &&
            (i == 0 || literal_at(line, position, attribute_separator)) &&
            field_at(line, position, body, widths[i]);
    }
    if (!in_columns || position != line.size()) {
        fail(file, at,
             "malformed attribute line: fields not in their columns; "
             "expected " +
                 attribute_form());
    }
    AttributeLine &parsed = f.pending;
    parsed.number = feature_number_value(bodies[0], file, at);
    f.attribute_numbers.take(parsed.number, bodies[0], file, at);
    parsed.line = at;
    parsed.text.clear();
    parsed.text.append(bodies[1]);
    parsed.code = 0;
    parsed.attribute1 = parsed.text.size();
    parsed.text.append(bodies[2]);
    parsed.attribute2 = parsed.text.size();
    parsed.text.append(bodies[3]);
    // A code beyond a double lies beyond every class too.
    const std::optional<double> code = decimal_value(bodies[1]);
    // The order of the tests matters: a missing value must not be dereferenced, and the size must
    // be checked before the cast to float.
    parsed.feature_class = code && std::fabs(*code) <= largest_classified_code
                               ? classify_feature(static_cast<float>(*code))
                               : FeatureClass::none;
    if (parsed.feature_class == FeatureClass::none) {
        fail(file, at,
             "code " + std::string(bodies[1]) + " lies in no feature class");
    }
    // Set last, so a line refused above is never taken for one ready to be joined.
    parsed.pending = true;
    return true;
}

// Called once the location file has ended, when no attribute line may remain. left refers to the
// pending slot, so after read_attribute it holds the line just read, and the message names that
// one.
void ExchangeReader::finish() {
    AttributeLine &left = files_->pending;
    if (left.pending || read_attribute()) {
        fail(attribute_name_, left.line,
             "feature " + std::to_string(left.number) + " has no location in " +
                 location_name_);
    }
}

bool ExchangeReader::next(ExchangeFeature &feature) {
    // After a fault the two streams stand at unrelated places, so reading on could join the wrong
    // lines.
    if (!files_->failure.empty()) {
        throw FatalError(files_->failure);
    }
    if (done_) {
        return false;
    }
    try {
        if (!read_location(feature)) {
            finish();
            done_ = true;
            return false;
        }
        AttributeLine &attributes = files_->pending;
        // A pending line is used before another is read. With none left, this feature cannot have
        // its attributes.
        if (!attributes.pending && !read_attribute()) {
            fail(location_name_, feature.location_line,
                 "feature " + std::string(feature.number_text) +
                     " has no line in " + attribute_name_);
        }
        if (attributes.number < feature.number) {
            fail(attribute_name_, attributes.line,
                 "feature " + std::to_string(attributes.number) +
                     " has no location in " + location_name_);
        }
        if (attributes.number > feature.number) {
            fail(location_name_, feature.location_line,
                 "feature " + std::string(feature.number_text) +
                     " has no line in " + attribute_name_);
        }
        // The code decides whether a feature is a point, and the form in which its location was
        // written has to agree.
        if (is_point_class(attributes.feature_class) != feature.is_point) {
            const std::string_view code = std::string_view(attributes.text)
                                              .substr(0, attributes.attribute1);
            fail(location_name_, feature.location_line,
                 "feature " + std::string(feature.number_text) +
                     " is written as " +
                     (feature.is_point ? "a point" : "a line or polygon") +
                     " but its code " + std::string(code) + " (" +
                     attribute_name_ + " line " +
                     std::to_string(attributes.line) + ") puts it in the " +
                     std::string(class_name(attributes.feature_class)) +
                     " class");
        }
        // These views stay good after pending is cleared below, because the text is not touched
        // until the next attribute line is read.
        const std::string_view text(attributes.text);
        feature.attribute_line = attributes.line;
        feature.code_text = text.substr(0, attributes.attribute1);
        feature.attribute1_text =
            text.substr(attributes.attribute1,
                        attributes.attribute2 - attributes.attribute1);
        feature.attribute2_text = text.substr(attributes.attribute2);
        feature.feature_class = attributes.feature_class;
        attributes.pending = false;
        return true;
    } catch (const FatalError &error) {
        // Only the message is kept, for the check at the top of next. Other exceptions, such as a
        // lack of memory, pass through without being remembered.
        files_->failure = error.what();
        throw;
    }
}

} // namespace converter
