#pragma once
// The lines of records rendered on a worker thread, held until the one writer
// writes them in record order. Vertex lines are formatted where they are
// rendered; a line that holds a feature number (a header, a point line, an
// attribute line) is held without its number, which the writer puts in
// front as it writes, so that the numbers run on in record order whichever
// thread rendered the lines. The writer writes every line as the direct
// lines (exchange/direct_lines.hpp) do, through the same reserve and commit
// steps, so the files get the same bytes in blocks that end at the same bytes,
// and a write that fails leaves them as the one-thread run leaves them.

#include "exchange/feature_class.hpp"
#include "exchange/number_fields.hpp"
#include "exchange/vertex_lines.hpp"
#include "mapdb/data_base.hpp"
#include "platform/page_block.hpp"
#include "platform/text_output.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace converter {

// The lines of one worker's records, taken from the feature splitter
// (conversion/feature_splitter.hpp) one record after the other. The numbers
// the splitter gives are not kept: the writer numbers the features.
class RecordedLines final {
  public:
    RecordedLines();

    // A feature's lines (exchange/feature_lines.hpp), as the splitter gives
    // them.
    void vertex_feature(std::int64_t number, const IndexRecord &record,
                        FeatureClass feature_class, const float *x,
                        const float *y, std::int64_t count);
    void point_feature(std::int64_t number, const IndexRecord &record,
                       FeatureClass feature_class, float x, float y);

    // Called before each record's lines, and before each part's when a
    // record is recorded in parts: no run of vertex lines reaches back
    // before it.
    void start_record() {
        attribute_tail_ = none;
        record_start_ = steps_.size();
    }

    // Holds `count` values of x and y beside the lines (a part of a polygon,
    // whose rings the writer finds); returns where they are held.
    std::size_t hold_values(const float *x, const float *y, std::size_t count);
    // Copies out `count` values held at `offset`.
    void copy_values(std::size_t offset, std::size_t count, float *x,
                     float *y) const;

    // The lines one at a time, as a sink of lines (exchange/feature_lines.hpp)
    // takes them, the numbers left for the writer: a header, a vertex line,
    // END, a point line and an attribute line; and the end of a feature,
    // after which the next one takes the next number.
    void write_header(std::int64_t) { push(Kind::header, 0, 0); }
    void write_vertex(float x, float y);
    // Vertex lines in a run, held exactly as write_vertex holds them one
    // after the other (the same steps, the same growth of the storage).
    void write_vertices(const float *x, const float *y, std::size_t count);
    void write_end() { push(Kind::end, 0, 0); }
    void write_point(std::int64_t, float x, float y);
    void write_attribute(std::int64_t, const IndexRecord &record);
    void next_feature() { push(Kind::next_feature, 0, 0); }

    // The formatter of runs of vertex lines (exchange/vertex_lines.hpp): the
    // plain one unless the run picks another.
    void use_vertex_lines(VertexLinesFunction lines) { vertex_lines_ = lines; }

    // The position after the lines held so far: a record's lines are those
    // between its start and its end position.
    std::size_t position() const { return steps_.size(); }

    // Storage for at least `text` bytes of text and `steps` steps; with
    // `fixed`, a line that needs more throws LimitReached instead of growing
    // it, so that what is held stays within what was planned.
    struct LimitReached {};
    void reserve(std::size_t text, std::size_t steps, bool fixed);
    // The storage that reserve(text, steps, ...) takes when nothing is held.
    std::size_t storage(std::size_t text, std::size_t steps) const {
        return text + headroom_ + steps * sizeof(Step);
    }
    // Where the lines held so far end, to go back to.
    struct Mark {
        std::size_t steps, text;
    };
    Mark mark() const { return {steps_.size(), text_used_}; }
    // Forgets the lines after `mark`.
    void go_back(const Mark &mark) {
        steps_.resize(mark.steps);
        text_used_ = mark.text;
        attribute_tail_ = none;
        record_start_ = steps_.size();
    }
    // Bytes of storage held for the text and the steps.
    std::size_t bytes() const {
        return text_capacity_ + steps_.capacity() * sizeof(Step);
    }
    // Forgets every line; storage beyond `kept` bytes is given back.
    void clear(std::size_t kept);

  private:
    friend class RecordedLinesWriter;
    enum class Kind : std::uint8_t {
        header,
        vertex_lines, // `count` lines of `length` bytes at `offset`
        end,
        point,     // the point line after its number, at `offset`
        attribute, // the attribute line after its number, at `offset`
        next_feature,
    };
    struct Step {
        std::size_t offset;
        std::uint32_t length;
        std::uint32_t count;
        Kind kind;
    };
    static constexpr std::size_t none = ~std::size_t{0};

    void push(Kind kind, std::size_t offset, std::size_t length) {
        if (fixed_ && steps_.size() == steps_.capacity()) {
            throw LimitReached{};
        }
        steps_.push_back({offset, static_cast<std::uint32_t>(length), 1, kind});
    }
    // Room for `bytes` more bytes of text; returns where they go.
    char *room(std::size_t bytes) {
        if (text_capacity_ - text_used_ < bytes) {
            grow(bytes);
        }
        return text_.data() + text_used_;
    }
    void grow(std::size_t bytes);
    // Takes `count` vertex lines of `length` bytes formatted at the end of
    // the text into the steps, as write_vertex takes them one by one.
    void hold_vertex_lines(std::uint32_t length, std::size_t count);
    void reallocate_text(std::size_t capacity);

    LineFormat point_tail_;
    LineFormat attribute_tail_format_;
    std::size_t vertex_room_;
    std::size_t point_room_;
    std::size_t attribute_room_;
    VertexLinesFunction vertex_lines_ = format_vertex_lines;
    // The room a line asks for beyond its own length.
    std::size_t headroom_;
    // The text in pages of its own: a chunk's text may be large once and is
    // freed on another thread than the one that grew it.
    PageBlock text_;
    std::size_t text_used_ = 0;
    std::size_t text_capacity_ = 0;
    std::vector<Step> steps_;
    bool fixed_ = false;
    // The first step of the current record (or part).
    std::size_t record_start_ = 0;
    // The current record's attribute line after its number, once formatted.
    std::size_t attribute_tail_ = none;
    std::size_t attribute_tail_length_ = 0;
};

// Writes recorded lines into the two files, numbering the features.
class RecordedLinesWriter {
  public:
    RecordedLinesWriter(TextOutput &location, TextOutput &attribute);

    // Writes the lines between positions `begin` and `end` of `lines`, the
    // first feature taking `number`; returns the number of the next feature.
    std::int64_t write(const RecordedLines &lines, std::size_t begin,
                       std::size_t end, std::int64_t number);

    // Where the next vertex line of a part is: a step of vertex lines and a
    // line in it.
    struct VertexCursor {
        std::size_t step;
        std::uint32_t line;
    };
    // Writes the next `count` vertex lines from `cursor` (a part's lines are
    // vertex lines only) and moves it on.
    void write_vertex_lines(const RecordedLines &lines, VertexCursor &cursor,
                            std::int64_t count);

  private:
    void write_numbered(TextOutput &file, const LineFormat &number_format,
                        std::size_t width, std::size_t room,
                        std::int64_t number, const char *tail,
                        std::size_t tail_length);

    TextOutput &location_;
    TextOutput &attribute_;
    LineFormat header_format_;
    LineFormat point_number_;
    LineFormat attribute_number_;
    std::size_t point_width_;
    std::size_t attribute_width_;
    std::size_t header_room_;
    std::size_t vertex_room_;
    std::size_t point_room_;
    std::size_t attribute_room_;
};

// A feature number in a whole-number field of `width` columns (`field`, a
// picture of `width` "#"), exactly as field.format() writes it.
std::size_t format_feature_number(char *out, std::int64_t number,
                                  const LineFormat &field, std::size_t width);

// A picture split after its first field: the number of a point or attribute
// line, and the rest of the line. Formatting the two one after the other
// gives what the whole picture gives.
struct SplitPicture {
    std::string_view number;
    std::string_view tail;
};
SplitPicture split_after_number(std::string_view picture);

} // namespace converter
