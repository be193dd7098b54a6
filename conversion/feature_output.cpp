#include "conversion/feature_output.hpp"

#include "exchange/feature_lines.hpp"

namespace converter {

FeatureOutput::FeatureOutput(TextOutput &location, TextOutput &attribute)
    : DirectLines(location, attribute) {}

void FeatureOutput::write_feature(const FeaturePlan &plan,
                                  const IndexRecord &record,
                                  VertexBuffers &buffers) {
    splitter_.split(plan, record, buffers);
}

void FeatureOutput::vertex_feature(std::int64_t number,
                                   const IndexRecord &record, FeatureClass,
                                   const float *x, const float *y,
                                   std::int64_t count) {
    write_vertex_feature(*this, number, record, x, y, count);
}

void FeatureOutput::point_feature(std::int64_t number,
                                  const IndexRecord &record,
                                  FeatureClass feature_class, float x,
                                  float y) {
    write_point_feature(*this, number, record, feature_class, x, y);
}

} // namespace converter
