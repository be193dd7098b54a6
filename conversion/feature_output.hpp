#pragma once
// The feature output: the feature code chooses the class (line, smoothed line,
// point, polygon, alternate point, or none), the class writes its lines to the
// location data file and one attribute line per written feature, each written
// feature taking the next feature number.

#include "conversion/line_smoother.hpp"
#include "conversion/number_fields.hpp"
#include "mapdb/data_base.hpp"
#include "platform/text_output.hpp"

#include <cstdint>
#include <vector>

namespace converter {

enum class FeatureClass {
    line,
    smoothed_line,
    point,
    polygon,
    alternate_point,
    none
};

// The class of a feature code; bounds inclusive, tested in this order.
FeatureClass classify_feature(float code);

// The vertex buffers of the run: X and Y of the current feature, and the chord
// and resample buffers of the smoother. At least 8000 entries each; they grow
// for a longer feature and are never shrunk.
struct VertexBuffers {
    static constexpr std::size_t minimum_capacity = 8000;
    VertexBuffers();
    void ensure_capacity(std::size_t vertex_count);
    std::vector<float> x, y, chords, resample;
};

class FeatureOutput {
  public:
    FeatureOutput(TextOutput &location, TextOutput &attribute);

    // Writes one selected feature whose vertices stand in buffers.x / buffers.y
    // (vertex_count of them; 0 or less for none). May change the buffers.
    void write_feature(const IndexRecord &record, std::int64_t vertex_count,
                       VertexBuffers &buffers);
    // The final "END" of the location data file.
    void write_end();

    // The number that the next written feature receives; from 1.
    std::int64_t feature_number() const { return feature_number_; }
    void set_feature_number(std::int64_t number) { feature_number_ = number; }

  private:
    void write_header();
    void write_vertex(float x, float y);
    void write_point(float x, float y);
    void write_end_line();
    void write_attribute(const IndexRecord &record);
    void write_formatted(TextOutput &file, const LineFormat &format,
                         std::span<const double> numbers,
                         std::span<const std::string_view> texts = {});

    void write_line_feature(const IndexRecord &record, std::int64_t count,
                            VertexBuffers &buffers, bool smoothed);
    void write_points(const IndexRecord &record, std::int64_t count,
                      const VertexBuffers &buffers);
    void write_polygons(const IndexRecord &record, std::int64_t count,
                        const VertexBuffers &buffers);
    void write_alternate_points(const IndexRecord &record, std::int64_t count,
                                const VertexBuffers &buffers);

    TextOutput &location_;
    TextOutput &attribute_;
    LineFormat header_format_{header_picture};
    LineFormat vertex_format_{vertex_picture};
    LineFormat point_format_{point_picture};
    LineFormat attribute_format_{attribute_picture};
    LineSmoother smoother_;
    std::int64_t feature_number_ = 1;
};

} // namespace converter
