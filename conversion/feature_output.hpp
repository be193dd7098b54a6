#pragma once
// The feature output: each selected index record is written as its feature
// plan says, by its class (line, smoothed line, point, polygon or alternate
// point): lines in the location data file and one attribute line per written
// feature, each written feature taking the next feature number. Which
// features a record makes is the feature splitter's; this is its text sink.

#include "conversion/feature_plan.hpp"
#include "conversion/feature_splitter.hpp"
#include "conversion/line_smoother.hpp"
#include "conversion/number_fields.hpp"
#include "mapdb/data_base.hpp"
#include "platform/text_output.hpp"

#include <cstdint>
#include <vector>

namespace converter {

using VertexBuffers = BasicVertexBuffers<float>;

class FeatureOutput final : private FeatureSink<float> {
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

    // The lines of a feature one at a time, for a record whose features are
    // written in parts: a header, a vertex line, and the attribute line.
    void write_header(std::int64_t number);
    void write_vertex(float x, float y);
    void write_attribute(std::int64_t number, const IndexRecord &record);

    // The number that the next written feature receives; from 1.
    std::int64_t feature_number() const { return splitter_.feature_number(); }
    void set_feature_number(std::int64_t number) {
        splitter_.set_feature_number(number);
    }

  private:
    void vertex_feature(std::int64_t number, const IndexRecord &record,
                        FeatureClass feature_class, const float *x,
                        const float *y, std::int64_t count) override;
    void point_feature(std::int64_t number, const IndexRecord &record,
                       FeatureClass feature_class, float x, float y) override;

    void write_point(std::int64_t number, float x, float y);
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
    FeatureSplitter<float> splitter_{*this, &smoother_};
};

} // namespace converter
