#pragma once
// The lines of the exchange files written straight into them, each line
// through one reserve and commit of its file: the sink of lines of a run
// that writes on its own thread (exchange/feature_lines.hpp).

#include "exchange/number_fields.hpp"
#include "exchange/vertex_lines.hpp"
#include "mapdb/data_base.hpp"
#include "platform/text_output.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace converter {

class DirectLines {
  public:
    DirectLines(TextOutput &location, TextOutput &attribute);

    // A feature header, a vertex line, an END line (which also closes the
    // location data file after the last feature), a point line and an
    // attribute line.
    void write_header(std::int64_t number);
    void write_vertex(float x, float y) {
        char *out = location_.reserve(vertex_room_);
        std::size_t length = format_vertex_line(out, x, y);
        out[length++] = '\r';
        out[length++] = '\n';
        location_.commit(length);
    }
    // Vertex lines in a run, exactly as write_vertex writes them one after
    // the other, the blocks flushed at the same lines.
    void write_vertices(const float *x, const float *y, std::size_t count);
    void write_end() { location_.write("END\r\n"); }
    void write_point(std::int64_t number, float x, float y);
    void write_attribute(std::int64_t number, const IndexRecord &record);

    // The formatter of runs of vertex lines (exchange/vertex_lines.hpp): the
    // plain one unless the run picks another.
    void use_vertex_lines(VertexLinesFunction lines) { vertex_lines_ = lines; }

  private:
    void write_formatted(TextOutput &file, const LineFormat &format,
                         std::span<const double> numbers,
                         std::span<const std::string_view> texts = {});

    TextOutput &location_;
    TextOutput &attribute_;
    LineFormat header_format_{header_picture};
    LineFormat vertex_format_{vertex_picture};
    LineFormat point_format_{point_picture};
    LineFormat attribute_format_{attribute_picture};
    std::size_t vertex_room_ = line_room(vertex_format_);
    VertexLinesFunction vertex_lines_ = format_vertex_lines;
};

} // namespace converter
