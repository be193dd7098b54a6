#pragma once
// The lines of one selected record's features, in the order they are
// written: what each class makes of the record's vertices (a line as it is,
// a smoothed line resampled, one point feature per vertex, one polygon per
// ring, alternate points). FeatureOutput writes the lines as they come; a run
// on several threads records them on a worker and has them written in record
// order (conversion/recorded_lines.hpp). Both take them from here, so both
// write the same features.
//
// `Lines` takes the lines one at a time:
//   header()           a feature's header line, with the feature's number
//   vertex(x, y)       a vertex line
//   end()              END, closing a feature's vertex lines
//   point(x, y)        a point line, with the feature's number
//   attribute(record)  the feature's attribute line, with its number
//   next_feature()     the feature is complete: the next one takes the next
//                      number

#include "conversion/feature_output.hpp"
#include "conversion/feature_plan.hpp"
#include "conversion/line_smoother.hpp"
#include "mapdb/data_base.hpp"

#include <cstdint>

namespace converter {

namespace feature_lines_detail {

// One feature of vertex lines: the header, vertices [begin, end) of x and y,
// END, and its attribute line. No vertices make an empty feature.
template <class Lines>
void vertex_feature(const IndexRecord &record, const float *x, const float *y,
                    std::int64_t begin, std::int64_t end, Lines &lines) {
    lines.header();
    for (std::int64_t j = begin; j < end; ++j) {
        lines.vertex(x[j], y[j]);
    }
    lines.end();
    lines.attribute(record);
    lines.next_feature();
}

template <class Buffers, class Lines>
void line_feature(const IndexRecord &record, Buffers &buffers,
                  LineSmoother &smoother, bool smoothed, Lines &lines) {
    std::int64_t count = record.vertex_count;
    if (smoothed && count > 5) {
        count = smoother.smooth_line(buffers.x.data(), buffers.y.data(),
                                     buffers.chords.data(),
                                     buffers.resample.data(), count);
    }
    vertex_feature(record, buffers.x.data(), buffers.y.data(), 0, count, lines);
}

template <class Buffers, class Lines>
void points(const IndexRecord &record, const Buffers &buffers, Lines &lines) {
    const float *x = buffers.x.data();
    const float *y = buffers.y.data();
    for (std::int64_t j = 0; j < record.vertex_count; ++j) {
        lines.point(x[j], y[j]);
        lines.attribute(record);
        lines.next_feature();
    }
}

template <class Buffers, class Lines>
void polygons(const IndexRecord &record, const Buffers &buffers, Lines &lines) {
    // Each ring runs from its first vertex to the first later vertex equal to
    // it; the rest of the list starts the next ring. Walking a start offset
    // gives the same rings as moving the rest down in the buffers.
    const float *x = buffers.x.data();
    const float *y = buffers.y.data();
    const std::int64_t total = record.vertex_count;
    std::int64_t start = 0;
    while (start < total) {
        std::int64_t end = total; // one past the ring's last vertex
        for (std::int64_t j = start + 1; j < total; ++j) {
            if (x[j] == x[start] && y[j] == y[start]) {
                end = j + 1;
                break;
            }
        }
        vertex_feature(record, x, y, start, end, lines);
        start = end;
    }
}

template <class Buffers, class Lines>
void alternate_points(const IndexRecord &record, const Buffers &buffers,
                      Lines &lines) {
    const float *x = buffers.x.data();
    const float *y = buffers.y.data();
    if (record.vertex_count == 1) {
        lines.attribute(record);
        lines.point(x[0], y[0]);
        lines.next_feature();
        return;
    }
    // Vertices 3, 5, 7, ... (1-based): indices 2, 4, 6, ...; each is written
    // unless it repeats the odd vertex before it.
    for (std::int64_t j = 2; j < record.vertex_count; j += 2) {
        if (x[j] != x[j - 2] || y[j] != y[j - 2]) {
            lines.attribute(record);
            lines.point(x[j], y[j]);
            lines.next_feature();
        }
    }
}

} // namespace feature_lines_detail

// The lines of one selected record as `plan` says; when the plan loads
// vertices, the record's vertex_count of them stand in buffers.x and
// buffers.y. A smoothed line is smoothed in the buffers with `smoother`.
// `Buffers` is VertexBuffers or anything with x, y, chords and resample
// whose data() holds as many entries.
template <class Buffers, class Lines>
void feature_lines(const FeaturePlan &plan, const IndexRecord &record,
                   Buffers &buffers, LineSmoother &smoother, Lines &lines) {
    namespace detail = feature_lines_detail;
    if (plan.outcome == FeatureOutcome::no_vertices_written_empty) {
        detail::vertex_feature(record, static_cast<const float *>(nullptr),
                               static_cast<const float *>(nullptr), 0, 0,
                               lines);
        return;
    }
    if (plan.outcome != FeatureOutcome::written) {
        return;
    }
    switch (plan.feature_class) {
    case FeatureClass::line:
        detail::line_feature(record, buffers, smoother, false, lines);
        break;
    case FeatureClass::smoothed_line:
        detail::line_feature(record, buffers, smoother, true, lines);
        break;
    case FeatureClass::point:
        detail::points(record, buffers, lines);
        break;
    case FeatureClass::polygon:
        detail::polygons(record, buffers, lines);
        break;
    case FeatureClass::alternate_point:
        detail::alternate_points(record, buffers, lines);
        break;
    case FeatureClass::none:
        break;
    }
}

} // namespace converter
