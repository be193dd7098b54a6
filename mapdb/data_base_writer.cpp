/*
 * Encodes coordinates and feature ranges as MBF numbers into a coordinate file and an index file,
 * and parses the text description that can drive this. Vertices collect in a buffer that is
 * flushed as it fills, while index records and the five head records stay in memory until finish()
 * writes them and commits both files together. A shared counter, next_record_, gives vertices
 * their record numbers, and a feature is the span of that counter between begin_feature() and
 * end_feature(). The parser creates the writer at the variant line, turns later lines into calls
 * on it, and calls finish() once the input has ended with four corners given.
 */
#include "mapdb/data_base_writer.hpp"

#include "mapdb/mbf.hpp"
#include "platform/fatal_error.hpp"
#include "platform/file_identity.hpp"
#include "platform/replacing_output.hpp"
#include "platform/shown_text.hpp"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <string_view>
#include <system_error>

namespace converter {

namespace {

// Coordinate records 1 to 5: the unused record and the four corners.
constexpr std::size_t head_record_count = 5;
// Buffered vertex bytes that trigger a write: 1 MiB, which is 65536 vertices of 16 bytes or 131072
// of 8 bytes.
constexpr std::size_t flush_threshold = std::size_t{1} << 20;

// Without a precision, to_chars gives the shortest text that reads back as the same double. That
// takes at most 24 characters, so the 32-byte buffer cannot overflow and the error code needs no
// check.
std::string number_text(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The message names the value as "WHAT PART": "vertex latitude", "corner 2 y".
[[noreturn]] void refuse(std::string_view what, std::string_view part,
                         double value, std::string_view format) {
    std::string message(what);
    if (!part.empty()) {
        message.append(" ").append(part);
    }
    throw FatalError(message + " " + number_text(value) +
                     " cannot be held as an MBF " + std::string(format));
}

// Single fields hold the value rounded to single precision first.
void put_single(unsigned char *bytes, double value, std::string_view what,
                std::string_view part = {}) {
    // The range test must come first: converting a double beyond the float range is undefined
    // behaviour. A NaN compares false here and is refused as well. FLT_MAX itself passes this
    // test, and the encoder then decides whether MBF can hold it.
    const bool held = std::fabs(value) <= static_cast<double>(FLT_MAX) &&
                      encode_mbf_single(static_cast<float>(value), bytes);
    if (!held) {
        refuse(what, part, value, "single");
    }
}

void put_double(unsigned char *bytes, double value, std::string_view what,
                std::string_view part = {}) {
    if (!encode_mbf_double(value, bytes)) {
        refuse(what, part, value, "double");
    }
}

// Record numbers are stored as singles; above 2^24 they would stop being whole.
void check_record_number(std::int64_t number) {
    // 16777216 passes and 16777217 is refused: as a float it would round to 16777216 and name the
    // wrong record.
    constexpr std::int64_t exact_limit = std::int64_t{1} << 24;
    if (number > exact_limit || number < -exact_limit) {
        throw FatalError("record number " + std::to_string(number) +
                         " cannot be held exactly as an MBF single");
    }
}

} // namespace

// record_length_ is declared before head_records_ in the class, so it is already set when it sizes
// the five head records: 80 bytes for ventol, 40 for kestra. Moving the members in the header
// would break this.
DataBaseWriter::DataBaseWriter(const std::string &name, CoordinateLayout layout)
    : index_path_(name + ".NDX"), coordinate_path_(name + ".LSF"),
      layout_(layout), record_length_(coordinate_record_length(layout)),
      head_records_(head_record_count * record_length_, 0) {
    // Two links to one file would leave whichever was renamed last in place
    // of both.
    if (const auto problem = output_name_problem(
            coordinate_path_, "the data base's coordinate file",
            {{"the data base's index file", identify_path(index_path_)}})) {
        throw FatalError(*problem);
    }
    index_file_ = std::make_unique<ReplacingOutput>(index_path_);
    coordinate_file_ = std::make_unique<ReplacingOutput>(coordinate_path_);
    // The head records are rewritten by finish(); writing them now places the
    // first vertex at record 6.
    coordinate_file_->write(head_records_.data(), head_records_.size());
    // add_vertex() flushes as soon as the threshold is reached, so the buffer never outgrows this
    // reservation, and clear() keeps the capacity for the next round.
    pending_.reserve(flush_threshold + record_length_);
}

// Defined here because the header only forward-declares ReplacingOutput, and unique_ptr needs the
// complete type to delete it.
DataBaseWriter::~DataBaseWriter() = default;

// Fills 16 bytes of record for ventol but only 8 for kestra, so callers pass a 16-byte buffer and
// copy just record_length_ bytes of it. A value that MBF cannot hold throws from here, named by
// what and its part.
void DataBaseWriter::put_coordinates(unsigned char *record, double a, double b,
                                     std::string_view what) const {
    if (layout_ == CoordinateLayout::latitude_longitude) {
        put_double(record, a, what, "latitude");
        put_double(record + 8, b, what, "longitude");
    } else {
        put_single(record, a, what, "x");
        put_single(record + 4, b, what, "y");
    }
}

void DataBaseWriter::set_corner(int k, double a, double b) {
    if (k < 1 || k > 4) {
        throw FatalError("corner " + std::to_string(k) +
                         " does not exist (1 to 4)");
    }
    // Encoding goes to a local buffer first, so a refused value leaves the stored corner as it
    // was.
    unsigned char record[16];
    put_coordinates(record, a, b, "corner " + std::to_string(k));
    // Corner k is coordinate record k + 1, which starts k records into the file. For ventol,
    // corner 2 goes to byte 32, the start of record 3.
    std::memcpy(head_records_.data() +
                    static_cast<std::size_t>(k) * record_length_,
                record, record_length_);
}

void DataBaseWriter::set_unused_record(double a, double b) {
    unsigned char record[16];
    put_coordinates(record, a, b, "coordinate record 1");
    std::memcpy(head_records_.data(), record, record_length_);
}

void DataBaseWriter::set_header_values(double second, double third) {
    // The encoded bytes are thrown away. Encoding here only makes a bad value fail at this call
    // instead of in finish(), and before either member changes.
    unsigned char bytes[4];
    put_single(bytes, second, "second header value");
    put_single(bytes, third, "third header value");
    header_second_ = second;
    header_third_ = third;
}

void DataBaseWriter::begin_feature(double code, double attribute1,
                                   double attribute2) {
    // The old feature must be closed before the open_ members are overwritten, since end_feature()
    // builds its index record from them.
    if (open_feature_first_) {
        end_feature();
    }
    // A trial encoding, as in set_header_values(): a value that cannot be held is refused now and
    // no feature is opened, rather than failing when the feature ends.
    unsigned char bytes[4];
    put_single(bytes, code, "feature code");
    put_single(bytes, attribute1, "first attribute");
    put_single(bytes, attribute2, "second attribute");
    // The feature starts at the record the next vertex will get. Nothing is written yet, because
    // the last record is known only when the feature ends.
    open_feature_first_ = next_record_;
    open_code_ = code;
    open_attribute1_ = attribute1;
    open_attribute2_ = attribute2;
}

void DataBaseWriter::add_vertex(double a, double b) {
    unsigned char record[16];
    // Both checks run before the buffer and the counter change, so a refused vertex uses up no
    // record number and the two stay in step.
    put_coordinates(record, a, b, "vertex");
    check_record_number(next_record_);
    pending_.insert(pending_.end(), record, record + record_length_);
    ++next_record_;
    if (pending_.size() >= flush_threshold) {
        flush_coordinates();
    }
}

void DataBaseWriter::flush_coordinates() {
    coordinate_file_->write(pending_.data(), pending_.size());
    pending_.clear();
}

// Turns the span of next_record_ since begin_feature() into an index record. A feature opened at
// record 6 with three vertices leaves the counter at 9 and gets first 6, last 8; without vertices
// it gets 6 and 5.
void DataBaseWriter::end_feature() {
    if (!open_feature_first_) {
        throw FatalError("end_feature without begin_feature");
    }
    const std::int64_t first = *open_feature_first_;
    const std::int64_t last = next_record_ - 1;
    // Must be reset before add_index_record() is called: that method ends an open feature itself,
    // so the two would otherwise call each other without end.
    open_feature_first_.reset();
    // add_vertex() has checked the numbers it gave out, but a feature without vertices can start
    // one past the limit, at 16777217, and is caught here.
    check_record_number(first);
    add_index_record(static_cast<double>(first), static_cast<double>(last),
                     open_code_, open_attribute1_, open_attribute2_);
}

void DataBaseWriter::add_index_record(double first, double last, double code,
                                      double attribute1, double attribute2) {
    // Ending the open feature first puts its index record ahead of this one, which keeps the index
    // in the order of the calls.
    if (open_feature_first_) {
        end_feature();
    }
    // The five singles at offsets 0, 4, 8, 12 and 16 fill the 20 bytes. The record is appended
    // only after all five have been encoded, so a refused value adds nothing. Record numbers
    // passed in directly are rounded to single like the other fields, without the whole-number
    // check.
    IndexBytes record{};
    put_single(record.data(), first, "first coordinate record");
    put_single(record.data() + 4, last, "last coordinate record");
    put_single(record.data() + 8, code, "feature code");
    put_single(record.data() + 12, attribute1, "first attribute");
    put_single(record.data() + 16, attribute2, "second attribute");
    index_records_.push_back(record);
}

void DataBaseWriter::finish(std::optional<double> feature_count) {
    if (finished_) {
        throw FatalError("finish called twice");
    }
    // Comes before the header is built, so that the default feature count includes the record of
    // the feature still open.
    if (open_feature_first_) {
        end_feature();
    }
    // Zero-initialised because only the first 12 bytes are filled below; the other 8 are stored as
    // zeros.
    IndexBytes header{};
    put_single(
        header.data(),
        feature_count.value_or(static_cast<double>(index_records_.size())),
        "feature count");
    put_single(header.data() + 4, header_second_, "second header value");
    put_single(header.data() + 8, header_third_, "third header value");
    // Set after the header values are encoded and before any output. A feature count that MBF
    // cannot hold can be corrected with another call, but once writing has begun a second call is
    // refused, even if the first one failed.
    finished_ = true;

    flush_coordinates();
    // Overwrites the zeros that the constructor put at the start of the file with the corners and
    // the unused record as last set.
    coordinate_file_->write_at(0, head_records_.data(), head_records_.size());
    // The index records are written below as one block straight from the vector, which matches the
    // file only if each array is exactly one record long, without padding.
    static_assert(sizeof(IndexBytes) == index_record_length);
    index_file_->write(header.data(), header.size());
    index_file_->write(index_records_.data(),
                       index_records_.size() * index_record_length);
    // Both files complete before either replaces its old one, and no
    // termination signal between the renames, so that a failure or an
    // interrupt leaves the old pair together.
    ReplacingOutput::commit_together(*index_file_, *coordinate_file_);
}

// --- The text description. ---------------------------------------------------

const char *const data_base_description_help =
    "Description format, one item per line:\n"
    "  # comment       from '#' to the end of the line; blank\n"
    "                  lines are ignored too\n"
    "  variant V       the first line; V is ventol (16-byte\n"
    "                  records: latitude, longitude as MBF\n"
    "                  doubles) or kestra (8-byte records:\n"
    "                  x, y as MBF singles)\n"
    "  count N         optional: the stored feature count\n"
    "                  (default: the index records written)\n"
    "  header S T      optional: second and third header values\n"
    "  unused A B      optional: coordinate record 1 (zeros)\n"
    "  corner A B      four lines, corners 1 to 4 in order:\n"
    "                  latitude longitude, or x y\n"
    "  feature C A1 A2 a feature: code and attributes; the\n"
    "                  vertex lines that follow are its own\n"
    "  A B             a vertex: latitude longitude, or x y\n"
    "  range F L C A1 A2\n"
    "                  an index record with explicit first\n"
    "                  and last coordinate records; vertex\n"
    "                  lines after it (or before the first\n"
    "                  feature) belong to no feature\n"
    "Numbers are C decimal numbers. Vertices are coordinate\n"
    "records 6, 7, ... in the order given; index records\n"
    "follow the order of the feature and range lines.\n";

namespace {

// A failure that already names the description and its line.
class DescriptionError : public FatalError {
  public:
    using FatalError::FatalError;
};

// Reads the description line by line and passes it on to a DataBaseWriter. It keeps references to
// the stream and both names, so these must outlive it. When a line fails, the exception destroys
// the parser and its writer, which drops the temporary files.
class DescriptionParser {
  public:
    DescriptionParser(std::istream &in, const std::string &name,
                      const std::string &data_base)
        : in_(in), name_(name), data_base_(data_base) {}

    void run();

  private:
    [[noreturn]] void fail(const std::string &what) const {
        throw DescriptionError(name_ + ": line " +
                               std::to_string(line_number_) + ": " + what);
    }
    // A line of the kind that may stand once, when one already stood.
    void refuse_second(bool given, std::string_view keyword) const {
        if (given) {
            fail("a second '" + std::string(keyword) + "' line");
        }
    }
    void parse_line();
    double number(std::size_t i) const;
    void expect_numbers(std::string_view keyword, std::size_t count) const;

    std::istream &in_;
    const std::string &name_;
    const std::string &data_base_;
    std::size_t line_number_ = 0;
    // Views into the line buffer of run(), valid only until the next line is read.
    std::vector<std::string_view> tokens_;
    // Empty until the variant line, because the writer needs the layout to be constructed.
    std::optional<DataBaseWriter> writer_;
    std::optional<double> count_;
    bool header_given_ = false;
    bool unused_given_ = false;
    int corners_ = 0;
};

// Cuts the line at '#', even inside a word, and splits the rest at spaces, tabs and carriage
// returns, so files with CRLF line ends read alike. "corner 1 2 # north" gives three tokens, and a
// line with only a comment gives none.
std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> tokens;
    const std::size_t comment = line.find('#');
    if (comment != std::string_view::npos) {
        line = line.substr(0, comment);
    }
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() &&
               (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' &&
               line[i] != '\r') {
            ++i;
        }
        if (i > start) {
            tokens.push_back(line.substr(start, i - start));
        }
    }
    return tokens;
}

// A C decimal number: optional sign, digits with an optional point, an optional
// exponent. No hexadecimal, no infinities, no NaN.
bool parse_number(std::string_view token, double &value) {
    std::string_view body = token;
    // from_chars takes no leading '+', so it is removed here. "+-5" must be refused at this point,
    // or the rest would be read as -5.
    if (!body.empty() && body.front() == '+') {
        body.remove_prefix(1);
        if (!body.empty() && body.front() == '-') {
            return false;
        }
    }
    const std::size_t unsigned_start =
        !body.empty() && body.front() == '-' ? 1 : 0;
    // from_chars would accept "inf" and "nan", so a digit or a point must follow the sign.
    if (body.size() <= unsigned_start ||
        !(std::isdigit(static_cast<unsigned char>(body[unsigned_start])) ||
          body[unsigned_start] == '.')) {
        return false;
    }
    const auto result = std::from_chars(body.data(), body.data() + body.size(),
                                        value, std::chars_format::general);
    // The whole token must be used up: "0x10" stops after the 0 and "12abc" after the 12. A number
    // beyond the range of double, such as 1e400, fails through the error code.
    return result.ec == std::errc() && result.ptr == body.data() + body.size();
}

// The caller must have checked that token i exists; parse_line() does so by testing the token
// count first.
double DescriptionParser::number(std::size_t i) const {
    double value = 0;
    if (!parse_number(tokens_[i], value)) {
        fail("'" + shown_item(tokens_[i]) + "' is not a number");
    }
    return value;
}

void DescriptionParser::expect_numbers(std::string_view keyword,
                                       std::size_t count) const {
    if (tokens_.size() != count + 1) {
        fail(std::string(keyword) + " needs " + std::to_string(count) +
             " numbers, found " + std::to_string(tokens_.size() - 1));
    }
}

void DescriptionParser::run() {
    std::string line;
    while (std::getline(in_, line)) {
        ++line_number_;
        tokens_ = split(line);
        if (tokens_.empty()) {
            continue;
        }
        // DescriptionError has to be caught before its base class FatalError; otherwise a message
        // that already names its line would be prefixed twice.
        try {
            parse_line();
        } catch (const DescriptionError &) {
            throw;
        } catch (const FatalError &error) {
            // The writer's complaint about a value or a file, placed at its
            // line.
            fail(error.what());
        }
    }
    // Missing items are reported at the last line (line 1 of an empty file).
    line_number_ = std::max<std::size_t>(line_number_, 1);
    // getline also ends the loop on a read error, and a description cut short must not be taken
    // for a complete one.
    if (in_.bad()) {
        fail("read failed");
    }
    if (!writer_) {
        fail("no 'variant' line");
    }
    if (corners_ != 4) {
        fail("expected 4 corner lines, found " + std::to_string(corners_));
    }
    try {
        writer_->finish(count_);
    } catch (const FatalError &error) {
        fail(error.what());
    }
}

void DescriptionParser::parse_line() {
    const std::string_view keyword = tokens_[0];
    // Lets only 'variant' through until the writer exists, so the branches below can use writer_
    // without testing it.
    if (!writer_) {
        if (keyword != "variant") {
            fail("the first line must be 'variant ventol' or 'variant kestra'");
        }
    }
    if (keyword == "variant") {
        refuse_second(writer_.has_value(), keyword);
        if (tokens_.size() != 2 ||
            (tokens_[1] != "ventol" && tokens_[1] != "kestra")) {
            fail("variant must be 'ventol' or 'kestra'");
        }
        writer_.emplace(data_base_, tokens_[1] == "ventol"
                                        ? CoordinateLayout::latitude_longitude
                                        : CoordinateLayout::plane_x_y);
    } else if (keyword == "count") {
        expect_numbers(keyword, 1);
        refuse_second(count_.has_value(), keyword);
        count_ = number(1);
        // The count is needed only by finish(), which reports errors at the last line. Encoding it
        // here gives a bad count its own line number.
        unsigned char bytes[4];
        put_single(bytes, *count_, "feature count");
    } else if (keyword == "header") {
        expect_numbers(keyword, 2);
        refuse_second(header_given_, keyword);
        header_given_ = true;
        writer_->set_header_values(number(1), number(2));
    } else if (keyword == "unused") {
        expect_numbers(keyword, 2);
        refuse_second(unused_given_, keyword);
        unused_given_ = true;
        writer_->set_unused_record(number(1), number(2));
    } else if (keyword == "corner") {
        expect_numbers(keyword, 2);
        // Keeps the number passed to set_corner() within 1 to 4: the counter is raised just before
        // each call.
        if (corners_ == 4) {
            fail("a fifth corner line");
        }
        const double a = number(1);
        const double b = number(2);
        writer_->set_corner(++corners_, a, b);
    } else if (keyword == "feature") {
        expect_numbers(keyword, 3);
        writer_->begin_feature(number(1), number(2), number(3));
    } else if (keyword == "range") {
        expect_numbers(keyword, 5);
        writer_->add_index_record(number(1), number(2), number(3), number(4),
                                  number(5));
    } else {
        // A vertex line has no keyword, so its first token must be a number itself. The value is
        // parsed again by number(0) below; this test only tells a vertex from a misspelt keyword.
        double ignored = 0;
        if (!parse_number(keyword, ignored)) {
            fail("unknown keyword '" + shown_item(keyword) + "'");
        }
        if (tokens_.size() != 2) {
            fail("a vertex needs 2 numbers, found " +
                 std::to_string(tokens_.size()));
        }
        writer_->add_vertex(number(0), number(1));
    }
}

} // namespace

void write_data_base_from_description(std::istream &description,
                                      const std::string &description_name,
                                      const std::string &data_base_name) {
    DescriptionParser(description, description_name, data_base_name).run();
}

} // namespace converter
