#include "conversion/feature_output.hpp"

#include "conversion/feature_lines.hpp"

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
    // The lines straight into the files.
    struct Direct {
        FeatureOutput &output;
        void header() { output.write_header(); }
        void vertex(float x, float y) { output.write_vertex(x, y); }
        void end() { output.write_end(); }
        void point(float x, float y) { output.write_point(x, y); }
        void attribute(const IndexRecord &r) { output.write_attribute(r); }
        void next_feature() { ++output.feature_number_; }
    } direct{*this};
    feature_lines(plan, record, buffers, smoother_, direct);
}

} // namespace converter
