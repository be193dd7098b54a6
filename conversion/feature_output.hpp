#pragma once
// The feature output: each selected index record is written as its feature
// plan says, by its class (line, smoothed line, point, polygon or alternate
// point; conversion/feature_lines.hpp): lines in the location data file and
// one attribute line per written feature, each written feature taking the
// next feature number.

#include "conversion/feature_plan.hpp"
#include "conversion/line_smoother.hpp"
#include "conversion/number_fields.hpp"
#include "mapdb/data_base.hpp"
#include "platform/text_output.hpp"

#include <cstdint>
#include <vector>

namespace converter {

// The vertex buffers of the run: x and y of the current feature, and the chord
// and resample buffers of the smoother. At least vertex_buffer_points entries
// each; they grow for a longer feature and are never shrunk.
struct VertexBuffers {
    static constexpr auto minimum_capacity =
        static_cast<std::size_t>(vertex_buffer_points);
    VertexBuffers();
    void ensure_capacity(std::size_t vertex_count);
    std::vector<float> x, y, chords, resample;
};

class FeatureOutput {
  public:
    FeatureOutput(TextOutput &location, TextOutput &attribute);

    // Writes one selected record as `plan` says; when the plan loads
    // vertices, the record's vertex_count of them stand in buffers.x and
    // buffers.y. May change the buffers.
    void write_feature(const FeaturePlan &plan, const IndexRecord &record,
                       VertexBuffers &buffers);
    // An END line: it closes a feature's vertex lines, and the location data
    // file after the last feature.
    void write_end();

    // The number that the next written feature receives; from 1.
    std::int64_t feature_number() const { return feature_number_; }
    void set_feature_number(std::int64_t number) { feature_number_ = number; }

  private:
    void write_header();
    void write_vertex(float x, float y);
    void write_point(float x, float y);
    void write_attribute(const IndexRecord &record);
    void write_formatted(TextOutput &file, const LineFormat &format,
                         std::span<const double> numbers,
                         std::span<const std::string_view> texts = {});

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
