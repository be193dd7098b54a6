/*
 * Lines are kept as text in one growing block plus a list of steps, and later replayed from those
 * steps into the two output files. Recording a line asks for room, formats at the end of the text
 * and pushes a step that points to it; equal-length vertex lines in a row share a step, and so do
 * the attribute lines of a record share one text. start_record() goes before each record's lines,
 * and position() before and after them gives the range to replay. Replay counts features as it
 * goes, so each range is given the number that the range before it returned.
 */
#include "exchange/recorded_lines.hpp"

#include "exchange/feature_lines.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace converter {

namespace {

std::size_t room_of(std::string_view picture) {
    return line_room(LineFormat(picture));
}

// A line of more than this many bytes is held in a vertex run of its own
// (the count and length of a step are 32 bits).
constexpr std::uint32_t max_run = 1u << 30;

} // namespace

// `width` must be the column count of `field`, since the short path never asks the field. With
// width 5, 42 is written as three blanks and "42", 5 characters; 123456 becomes "%123456", 7
// characters.
std::size_t format_feature_number(char *out, std::int64_t number,
                                  const LineFormat &field, std::size_t width) {
    // Below 10^15 the double that the field formats is the number itself,
    // which has no decimals to round: its digits, right-aligned, or "%" and
    // the digits when they are wider than the field.
    constexpr std::int64_t exact = INT64_C(1000000000000000);
    if (number < 0 || number >= exact) {
        const double value[] = {static_cast<double>(number)};
        return field.format(out, value);
    }
    // At most 15 digits get here, so to_chars cannot run out of room and its error code needs no
    // test.
    char digits[20];
    const std::size_t count = static_cast<std::size_t>(
        std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
    if (count > width) {
        out[0] = '%';
        std::memcpy(out + 1, digits, count);
        return count + 1;
    }
    std::memset(out, ' ', width - count);
    std::memcpy(out + width - count, digits, count);
    return width;
}

// The point picture gives "#####" and "  ########.##  ########.##". Both parts are views into
// `picture`, whose characters must outlive them. A picture of nothing but "#" has an empty tail;
// it is tested for because substr(npos) would throw.
SplitPicture split_after_number(std::string_view picture) {
    const std::size_t end = picture.find_first_not_of('#');
    return {picture.substr(0, end), end == std::string_view::npos
                                        ? std::string_view()
                                        : picture.substr(end)};
}

// headroom_ is computed from the three rooms, so they must stay declared before it in the class.
// The rooms are those of whole lines, although point and attribute lines are held here without
// their numbers.
RecordedLines::RecordedLines()
    : point_tail_(split_after_number(point_picture).tail),
      attribute_tail_format_(split_after_number(attribute_picture).tail),
      vertex_room_(room_of(vertex_picture)),
      point_room_(room_of(point_picture)),
      attribute_room_(room_of(attribute_picture)),
      headroom_(std::max({vertex_room_, point_room_, attribute_room_})) {}

// Steps hold offsets and not pointers, so they stay valid when the text moves; a pointer got from
// room() earlier does not. `capacity` must not be below text_used_.
void RecordedLines::reallocate_text(std::size_t capacity) {
    PageBlock grown(capacity);
    if (text_used_ > 0) {
        std::memcpy(grown.data(), text_.data(), text_used_);
    }
    text_ = std::move(grown);
    text_capacity_ = capacity;
}

void RecordedLines::grow(std::size_t bytes) {
    if (fixed_) {
        throw LimitReached{};
    }
    // Doubling keeps the copying small over many lines, and the loop covers a single request
    // larger than that, such as a block of held values. With 4096 bytes of which 4090 are used, a
    // request for 32 gives 8192.
    std::size_t capacity = text_capacity_ < 4096 ? 4096 : text_capacity_ * 2;
    while (capacity - text_used_ < bytes) {
        capacity *= 2;
    }
    reallocate_text(capacity);
}

// The headroom is added because a line asks for its longest possible length before it is
// formatted. Without it, the last line of a text that fits the plan exactly would be refused under
// `fixed`. Storage already larger is left as it is.
void RecordedLines::reserve(std::size_t text, std::size_t steps, bool fixed) {
    if (text_capacity_ < text + headroom_) {
        reallocate_text(text + headroom_);
    }
    steps_.reserve(steps);
    fixed_ = fixed;
}

// All x values come first, then all y values: three points take 24 bytes, with y starting 12 bytes
// after the returned offset. No step records them, so start_record() must come between them and
// vertex lines on either side; otherwise a run could go on across them and count their bytes as
// lines.
std::size_t RecordedLines::hold_values(const float *x, const float *y,
                                       std::size_t count) {
    const std::size_t bytes = count * sizeof(float);
    char *out = room(2 * bytes);
    std::memcpy(out, x, bytes);
    std::memcpy(out + bytes, y, bytes);
    const std::size_t offset = text_used_;
    text_used_ += 2 * bytes;
    return offset;
}

// `count` must be the count given to hold_values, because it decides where the y values begin. The
// bytes are copied out since the offset may not be aligned for a float.
void RecordedLines::copy_values(std::size_t offset, std::size_t count, float *x,
                                float *y) const {
    const std::size_t bytes = count * sizeof(float);
    std::memcpy(x, text_.data() + offset, bytes);
    std::memcpy(y, text_.data() + offset + bytes, bytes);
}

void RecordedLines::clear(std::size_t kept) {
    text_used_ = 0;
    record_start_ = 0;
    steps_.clear();
    attribute_tail_ = none;
    fixed_ = false;
    // The limit applies to the text and to the steps separately, so up to twice `kept` may remain.
    // The steps need a new vector because clear() keeps its capacity.
    if (text_capacity_ > kept) {
        text_ = PageBlock();
        text_capacity_ = 0;
    }
    if (steps_.capacity() * sizeof(Step) > kept) {
        steps_ = std::vector<Step>();
    }
}

void RecordedLines::write_vertex(float x, float y) {
    char *out = room(vertex_room_);
    std::size_t length = format_vertex_line(out, x, y);
    out[length++] = '\r';
    out[length++] = '\n';
    // A run is joined only if its step belongs to the current record. Otherwise the first vertex
    // line of a record would be added to a step before the record's start position and be written
    // with the record before it.
    if (steps_.size() > record_start_) {
        Step &last = steps_.back();
        // Equal lengths let line k of a run be found at offset + k * length. With fields that fit,
        // a line is 30 characters and CR LF, so the third line starts 64 bytes after the first.
        if (last.kind == Kind::vertex_lines && last.length == length &&
            last.count < max_run) {
            ++last.count;
            text_used_ += length;
            return;
        }
    }
    // push may throw LimitReached, so text_used_ moves after it and never counts a line that has
    // no step.
    push(Kind::vertex_lines, text_used_, length);
    text_used_ += length;
}

void RecordedLines::hold_vertex_lines(std::uint32_t length, std::size_t count) {
    while (count > 0) {
        if (steps_.size() > record_start_) {
            Step &last = steps_.back();
            if (last.kind == Kind::vertex_lines && last.length == length &&
                last.count < max_run) {
                // A new run starts with a single line, and the next round adds the rest: five
                // lines with no run open give one push and then four joined, a step of count 5. A
                // full run is left alone and another is started.
                const std::size_t taken =
                    std::min<std::size_t>(count, max_run - last.count);
                last.count += static_cast<std::uint32_t>(taken);
                text_used_ += taken * length;
                count -= taken;
                continue;
            }
        }
        push(Kind::vertex_lines, text_used_, length);
        text_used_ += length;
        --count;
    }
}

// As in the direct lines (exchange/direct_lines.cpp): while the storage has
// room for n lines' reservations, none of the n lines from here would grow
// it (nor, with a fixed reservation, stop), so they are formatted straight
// in as one run; short of all of them or a group's worth, one at a time.
void RecordedLines::write_vertices(const float *x, const float *y,
                                   std::size_t count) {
    while (count > 0) {
        const std::size_t straight =
            std::min(count, (text_capacity_ - text_used_) / vertex_room_);
        // With the storage full, `straight` is 0 and write_vertex grows it or throws; the next
        // round may then take a long run again.
        if (straight < count && straight < vertex_line_group) {
            write_vertex(*x++, *y++);
            --count;
            continue;
        }
        const char *out = text_.data() + text_used_;
        const std::size_t bytes =
            vertex_lines_(text_.data() + text_used_, x, y, straight);
        // A field is never narrower than its picture, so the total can match only if every line
        // has the fitting length.
        if (bytes == straight * fitting_vertex_line) {
            hold_vertex_lines(fitting_vertex_line, straight);
        } else {
            // Some line widened a field: each line to its CR LF.
            const char *const end = out + bytes;
            // `out` stays valid through the loop, because hold_vertex_lines counts text that is
            // already in place and never moves the storage.
            while (out < end) {
                const char *line_end = static_cast<const char *>(
                                           std::memchr(out, '\n', end - out)) +
                                       1;
                hold_vertex_lines(static_cast<std::uint32_t>(line_end - out),
                                  1);
                out = line_end;
            }
        }
        x += straight;
        y += straight;
        count -= straight;
    }
}

void RecordedLines::write_point(std::int64_t, float x, float y) {
    char *out = room(point_room_);
    const double values[] = {x, y};
    std::size_t length = point_tail_.format(out, values);
    out[length++] = '\r';
    out[length++] = '\n';
    push(Kind::point, text_used_, length);
    text_used_ += length;
}

void RecordedLines::write_attribute(std::int64_t, const IndexRecord &record) {
    // The tail is the same for every feature of a record, so it is formatted once and later
    // features push steps to the same text. `record` must therefore not change until
    // start_record() resets attribute_tail_.
    if (attribute_tail_ == none) {
        static constexpr std::string_view commas[] = {",", ",", ","};
        char *out = room(attribute_room_);
        const double values[] = {record.code, record.attribute1,
                                 record.attribute2};
        std::size_t length = attribute_tail_format_.format(out, values, commas);
        out[length++] = '\r';
        out[length++] = '\n';
        attribute_tail_ = text_used_;
        attribute_tail_length_ = length;
        text_used_ += length;
    }
    push(Kind::attribute, attribute_tail_, attribute_tail_length_);
}

void RecordedLines::vertex_feature(std::int64_t number,
                                   const IndexRecord &record, FeatureClass,
                                   const float *x, const float *y,
                                   std::int64_t count) {
    // The object serves as the sink of its own feature's lines. The next_feature step comes last,
    // so that all lines of the feature are written with one number.
    write_vertex_feature(*this, number, record, x, y, count);
    next_feature();
}

void RecordedLines::point_feature(std::int64_t number,
                                  const IndexRecord &record,
                                  FeatureClass feature_class, float x,
                                  float y) {
    write_point_feature(*this, number, record, feature_class, x, y);
    next_feature();
}

// Number formats cover the first field alone, while the rooms are those of whole lines, number
// included. Both outputs are held by reference and must outlive the writer.
RecordedLinesWriter::RecordedLinesWriter(TextOutput &location,
                                         TextOutput &attribute)
    : location_(location), attribute_(attribute),
      header_format_(header_picture),
      point_number_(split_after_number(point_picture).number),
      attribute_number_(split_after_number(attribute_picture).number),
      point_width_(split_after_number(point_picture).number.size()),
      attribute_width_(split_after_number(attribute_picture).number.size()),
      header_room_(room_of(header_picture)),
      vertex_room_(room_of(vertex_picture)),
      point_room_(room_of(point_picture)),
      attribute_room_(room_of(attribute_picture)) {}

// `tail` already ends in CR LF, and `room` must cover the number, even widened, together with the
// tail. What is committed is the actual length, not the room.
void RecordedLinesWriter::write_numbered(TextOutput &file,
                                         const LineFormat &number_format,
                                         std::size_t width, std::size_t room,
                                         std::int64_t number, const char *tail,
                                         std::size_t tail_length) {
    char *out = file.reserve(room);
    const std::size_t length =
        format_feature_number(out, number, number_format, width);
    std::memcpy(out + length, tail, tail_length);
    file.commit(length + tail_length);
}

void RecordedLinesWriter::write_vertex_lines(const RecordedLines &lines,
                                             VertexCursor &cursor,
                                             std::int64_t count) {
    const char *text = lines.text_.data();
    while (count > 0) {
        const RecordedLines::Step &step = lines.steps_[cursor.step];
        const std::uint32_t left = step.count - cursor.line;
        const std::uint32_t taken =
            count < left ? static_cast<std::uint32_t>(count) : left;
        // The line index is widened before the multiplication, since a long run may pass 4 GB and
        // overflow 32 bits.
        location_.write_lines(text + step.offset +
                                  std::size_t{cursor.line} * step.length,
                              step.length, taken, vertex_room_);
        cursor.line += taken;
        count -= taken;
        if (cursor.line == step.count) {
            ++cursor.step;
            cursor.line = 0;
        }
    }
}

std::int64_t RecordedLinesWriter::write(const RecordedLines &lines,
                                        std::size_t begin, std::size_t end,
                                        std::int64_t number) {
    using Kind = RecordedLines::Kind;
    const char *text = lines.text_.data();
    for (std::size_t s = begin; s < end; ++s) {
        const RecordedLines::Step &step = lines.steps_[s];
        switch (step.kind) {
        case Kind::header:
            write_numbered(location_, header_format_, header_picture.size(),
                           header_room_, number, "\r\n", 2);
            break;
        case Kind::vertex_lines:
            location_.write_lines(text + step.offset, step.length, step.count,
                                  vertex_room_);
            break;
        case Kind::end:
            location_.write("END\r\n");
            break;
        case Kind::point:
            write_numbered(location_, point_number_, point_width_, point_room_,
                           number, text + step.offset, step.length);
            break;
        case Kind::attribute:
            write_numbered(attribute_, attribute_number_, attribute_width_,
                           attribute_room_, number, text + step.offset,
                           step.length);
            break;
        case Kind::next_feature:
            // The number moves on here and nowhere else, so the header and attribute line of a
            // feature agree, and the value returned is the first one not yet used.
            ++number;
            break;
        }
    }
    return number;
}

} // namespace converter
