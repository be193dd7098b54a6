#include "conversion/feature_output.hpp"

#include <cstring>

namespace converter {

FeatureClass classify_feature(float code) {
    if (code >= 1.0f && code <= 99.0f) {
        return FeatureClass::line;
    }
    if (code >= 600.0f && code <= 699.0f) {
        return FeatureClass::smoothed_line;
    }
    if (code >= 100.0f && code <= 399.0f) {
        return FeatureClass::point;
    }
    if (code >= 400.0f && code <= 499.0f) {
        return FeatureClass::polygon;
    }
    if (code >= 500.0f && code <= 599.0f) {
        return FeatureClass::alternate_point;
    }
    return FeatureClass::none;
}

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

void FeatureOutput::write_end_line() { location_.write("END\r\n"); }

void FeatureOutput::write_end() { write_end_line(); }

void FeatureOutput::write_attribute(const IndexRecord &record) {
    static constexpr std::string_view commas[] = {",", ",", ","};
    const double values[] = {static_cast<double>(feature_number_), record.code,
                             record.attribute1, record.attribute2};
    write_formatted(attribute_, attribute_format_, values, commas);
}

void FeatureOutput::write_feature(const IndexRecord &record,
                                  std::int64_t vertex_count,
                                  VertexBuffers &buffers) {
    switch (classify_feature(record.code)) {
    case FeatureClass::line:
        write_line_feature(record, vertex_count, buffers, false);
        break;
    case FeatureClass::smoothed_line:
        write_line_feature(record, vertex_count, buffers, true);
        break;
    case FeatureClass::point:
        write_points(record, vertex_count, buffers);
        break;
    case FeatureClass::polygon:
        write_polygons(record, vertex_count, buffers);
        break;
    case FeatureClass::alternate_point:
        write_alternate_points(record, vertex_count, buffers);
        break;
    case FeatureClass::none:
        break;
    }
}

void FeatureOutput::write_line_feature(const IndexRecord &record,
                                       std::int64_t count,
                                       VertexBuffers &buffers, bool smoothed) {
    write_header();
    if (smoothed && count > 5) {
        count = smoother_.smooth_line(
            buffers.x.data(), buffers.y.data(), buffers.chords.data(),
            buffers.resample.data(), static_cast<int>(count));
    }
    for (std::int64_t j = 0; j < count; ++j) {
        write_vertex(buffers.x[static_cast<std::size_t>(j)],
                     buffers.y[static_cast<std::size_t>(j)]);
    }
    write_end_line();
    write_attribute(record);
    ++feature_number_;
}

void FeatureOutput::write_points(const IndexRecord &record, std::int64_t count,
                                 const VertexBuffers &buffers) {
    for (std::int64_t j = 0; j < count; ++j) {
        write_point(buffers.x[static_cast<std::size_t>(j)],
                    buffers.y[static_cast<std::size_t>(j)]);
        write_attribute(record);
        ++feature_number_;
    }
}

void FeatureOutput::write_polygons(const IndexRecord &record,
                                   std::int64_t count,
                                   const VertexBuffers &buffers) {
    if (count <= 0) {
        write_header();
        write_end_line();
        write_attribute(record);
        ++feature_number_;
        return;
    }
    // Each ring runs from its first vertex to the first later vertex equal to
    // it; the rest of the list starts the next ring. Walking a start offset
    // gives the same rings as moving the rest down in the buffers.
    const float *x = buffers.x.data();
    const float *y = buffers.y.data();
    std::size_t start = 0;
    const auto total = static_cast<std::size_t>(count);
    while (start < total) {
        std::size_t end = total; // one past the ring's last vertex
        for (std::size_t j = start + 1; j < total; ++j) {
            if (x[j] == x[start] && y[j] == y[start]) {
                end = j + 1;
                break;
            }
        }
        write_header();
        for (std::size_t j = start; j < end; ++j) {
            write_vertex(x[j], y[j]);
        }
        write_end_line();
        write_attribute(record);
        ++feature_number_;
        start = end;
    }
}

void FeatureOutput::write_alternate_points(const IndexRecord &record,
                                           std::int64_t count,
                                           const VertexBuffers &buffers) {
    const float *x = buffers.x.data();
    const float *y = buffers.y.data();
    if (count == 1) {
        write_attribute(record);
        write_point(x[0], y[0]);
        ++feature_number_;
        return;
    }
    // Vertices 3, 5, 7, ... (1-based): indices 2, 4, 6, ...; each is written
    // unless it repeats the odd vertex before it.
    for (std::int64_t j = 2; j < count; j += 2) {
        const auto i = static_cast<std::size_t>(j);
        if (x[i] != x[i - 2] || y[i] != y[i - 2]) {
            write_attribute(record);
            write_point(x[i], y[i]);
            ++feature_number_;
        }
    }
}

} // namespace converter
