#pragma once
// The lines of one feature in the order that the exchange files hold them,
// stated once for every sink of lines: a feature of vertex lines is its
// header, its vertex lines, END and its attribute line; a point feature is its
// point line and its attribute line, an alternate point's attribute line
// coming first. The sinks are bound at compile time (no call through a
// table per line: a vertex line is written in some 30 ns): the lines written
// straight into the files (exchange/direct_lines.hpp) and the lines recorded
// by a worker for the writer (exchange/recorded_lines.hpp).

#include "exchange/feature_class.hpp"
#include "mapdb/data_base.hpp"

#include <concepts>
#include <cstddef>
#include <cstdint>

namespace converter {

// What a sink of lines takes: each line with the feature number it shows (a
// sink that numbers the lines later may leave the number out).
template <class Lines>
concept LineSink = requires(Lines &lines, std::int64_t number, float x, float y,
                            const float *xs, const float *ys, std::size_t count,
                            const IndexRecord &record) {
    lines.write_header(number);
    lines.write_vertex(x, y);
    lines.write_vertices(xs, ys, count);
    lines.write_end();
    lines.write_point(number, x, y);
    lines.write_attribute(number, record);
};

// A feature of vertex lines opened: its header. Its vertex lines follow, in
// one run or in parts, before close_vertex_feature().
template <LineSink Lines>
void open_vertex_feature(Lines &lines, std::int64_t number) {
    lines.write_header(number);
}

// The lines after a feature's last vertex line: END and its attribute line.
template <LineSink Lines>
void close_vertex_feature(Lines &lines, std::int64_t number,
                          const IndexRecord &record) {
    lines.write_end();
    lines.write_attribute(number, record);
}

// A whole feature of `count` vertex lines (none for a feature written empty).
template <LineSink Lines>
void write_vertex_feature(Lines &lines, std::int64_t number,
                          const IndexRecord &record, const float *x,
                          const float *y, std::int64_t count) {
    open_vertex_feature(lines, number);
    lines.write_vertices(x, y, static_cast<std::size_t>(count));
    close_vertex_feature(lines, number, record);
}

// A point feature of the point or the alternate point class.
template <LineSink Lines>
void write_point_feature(Lines &lines, std::int64_t number,
                         const IndexRecord &record, FeatureClass feature_class,
                         float x, float y) {
    if (feature_class == FeatureClass::alternate_point) {
        lines.write_attribute(number, record);
        lines.write_point(number, x, y);
    } else {
        lines.write_point(number, x, y);
        lines.write_attribute(number, record);
    }
}

} // namespace converter
