#include "conversion/feature_output.hpp"

#include <cstring>

namespace converter {

VertexBuffers::VertexBuffers() { ensure_capacity(minimum_capacity); }

void VertexBuffers::ensure_capacity(std::size_t vertex_count) {
    if (vertex_count < minimum_capacity) {
        vertex_count = minimum_capacity;
    }
    if (x.size() < vertex_count) {
        x.resize(vertex_count);
        y.resize(vertex_count);
        chords.resize(vertex_count);
        resample.resize(vertex_count);
    }
}

FeatureOutput::FeatureOutput(TextOutput &location, TextOutput &attribute)
    : location_(location), attribute_(attribute) {}

void FeatureOutput::write_formatted(TextOutput &file, const LineFormat &format,
                                    std::span<const double> numbers,
                                    std::span<const std::string_view> texts) {
    char *out = file.reserve(format.max_length() + 2);
    std::size_t length = format.format(out, numbers, texts);
    out[length++] = '\r';
    out[length++] = '\n';
    file.commit(length);
}

void FeatureOutput::write_header() {
    const double number[] = {static_cast<double>(feature_number_)};
    write_formatted(location_, header_format_, number);
}

void FeatureOutput::write_vertex(float x, float y) {
    char *out = location_.reserve(vertex_format_.max_length() + 2);
    std::size_t length = format_vertex_line(out, x, y);
    out[length++] = '\r';
    out[length++] = '\n';
    location_.commit(length);
}

void FeatureOutput::write_point(float x, float y) {
    const double values[] = {static_cast<double>(feature_number_), x, y};
    write_formatted(location_, point_format_, values);
}

void FeatureOutput::write_end() { location_.write("END\r\n"); }

void FeatureOutput::write_attribute(const IndexRecord &record) {
    static constexpr std::string_view commas[] = {",", ",", ","};
    const double values[] = {static_cast<double>(feature_number_), record.code,
                             record.attribute1, record.attribute2};
    write_formatted(attribute_, attribute_format_, values, commas);
}

void FeatureOutput::write_feature(const FeaturePlan &plan,
                                  const IndexRecord &record,
                                  VertexBuffers &buffers) {
    if (plan.outcome == FeatureOutcome::no_vertices_written_empty) {
        write_vertex_feature(record, nullptr, nullptr, 0, 0);
        return;
    }
    if (plan.outcome != FeatureOutcome::written) {
        return;
    }
    switch (plan.feature_class) {
    case FeatureClass::line:
        write_line_feature(record, buffers, false);
        break;
    case FeatureClass::smoothed_line:
        write_line_feature(record, buffers, true);
        break;
    case FeatureClass::point:
        write_points(record, buffers);
        break;
    case FeatureClass::polygon:
        write_polygons(record, buffers);
        break;
    case FeatureClass::alternate_point:
        write_alternate_points(record, buffers);
        break;
    case FeatureClass::none:
        break;
    }
}

void FeatureOutput::write_vertex_feature(const IndexRecord &record,
                                         const float *x, const float *y,
                                         std::int64_t begin, std::int64_t end) {
    write_header();
    for (std::int64_t j = begin; j < end; ++j) {
        write_vertex(x[j], y[j]);
    }
    write_end();
    write_attribute(record);
    ++feature_number_;
}

void FeatureOutput::write_line_feature(const IndexRecord &record,
                                       VertexBuffers &buffers, bool smoothed) {
    std::int64_t count = record.vertex_count;
    if (smoothed && count > 5) {
        count = smoother_.smooth_line(buffers.x.data(), buffers.y.data(),
                                      buffers.chords.data(),
                                      buffers.resample.data(), count);
    }
    write_vertex_feature(record, buffers.x.data(), buffers.y.data(), 0, count);
}

void FeatureOutput::write_points(const IndexRecord &record,
                                 const VertexBuffers &buffers) {
    const float *x = buffers.x.data();
    const float *y = buffers.y.data();
    for (std::int64_t j = 0; j < record.vertex_count; ++j) {
        write_point(x[j], y[j]);
        write_attribute(record);
        ++feature_number_;
    }
}

void FeatureOutput::write_polygons(const IndexRecord &record,
                                   const VertexBuffers &buffers) {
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
        write_vertex_feature(record, x, y, start, end);
        start = end;
    }
}

void FeatureOutput::write_alternate_points(const IndexRecord &record,
                                           const VertexBuffers &buffers) {
    const float *x = buffers.x.data();
    const float *y = buffers.y.data();
    if (record.vertex_count == 1) {
        write_attribute(record);
        write_point(x[0], y[0]);
        ++feature_number_;
        return;
    }
    // Vertices 3, 5, 7, ... (1-based): indices 2, 4, 6, ...; each is written
    // unless it repeats the odd vertex before it.
    for (std::int64_t j = 2; j < record.vertex_count; j += 2) {
        if (x[j] != x[j - 2] || y[j] != y[j - 2]) {
            write_attribute(record);
            write_point(x[j], y[j]);
            ++feature_number_;
        }
    }
}

} // namespace converter
