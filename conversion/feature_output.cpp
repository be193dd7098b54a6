#include "conversion/feature_output.hpp"

#include <cstring>

namespace converter {

FeatureOutput::FeatureOutput(TextOutput &location, TextOutput &attribute)
    : location_(location), attribute_(attribute) {}

void FeatureOutput::write_formatted(TextOutput &file, const LineFormat &format,
                                    std::span<const double> numbers,
                                    std::span<const std::string_view> texts) {
    char *out = file.reserve(line_room(format));
    std::size_t length = format.format(out, numbers, texts);
    out[length++] = '\r';
    out[length++] = '\n';
    file.commit(length);
}

void FeatureOutput::write_header(std::int64_t number) {
    const double numbers[] = {static_cast<double>(number)};
    write_formatted(location_, header_format_, numbers);
}

void FeatureOutput::write_vertex(float x, float y) {
    char *out = location_.reserve(line_room(vertex_format_));
    std::size_t length = format_vertex_line(out, x, y);
    out[length++] = '\r';
    out[length++] = '\n';
    location_.commit(length);
}

void FeatureOutput::write_point(std::int64_t number, float x, float y) {
    const double values[] = {static_cast<double>(number), x, y};
    write_formatted(location_, point_format_, values);
}

void FeatureOutput::write_end() { location_.write("END\r\n"); }

void FeatureOutput::write_attribute(std::int64_t number,
                                    const IndexRecord &record) {
    static constexpr std::string_view commas[] = {",", ",", ","};
    const double values[] = {static_cast<double>(number), record.code,
                             record.attribute1, record.attribute2};
    write_formatted(attribute_, attribute_format_, values, commas);
}

void FeatureOutput::write_feature(const FeaturePlan &plan,
                                  const IndexRecord &record,
                                  VertexBuffers &buffers) {
    splitter_.split(plan, record, buffers);
}

void FeatureOutput::vertex_feature(std::int64_t number,
                                   const IndexRecord &record, FeatureClass,
                                   const float *x, const float *y,
                                   std::int64_t count) {
    write_header(number);
    for (std::int64_t j = 0; j < count; ++j) {
        write_vertex(x[j], y[j]);
    }
    write_end();
    write_attribute(number, record);
}

void FeatureOutput::point_feature(std::int64_t number,
                                  const IndexRecord &record,
                                  FeatureClass feature_class, float x,
                                  float y) {
    // An alternate point's attribute line is written before its point line.
    if (feature_class == FeatureClass::alternate_point) {
        write_attribute(number, record);
        write_point(number, x, y);
    } else {
        write_point(number, x, y);
        write_attribute(number, record);
    }
}

} // namespace converter
