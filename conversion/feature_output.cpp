#include "conversion/feature_output.hpp"

#include "exchange/feature_lines.hpp"
#include "platform/processors.hpp"

namespace converter {

VertexLinesFunction vertex_lines_for(VectorPath path) {
    if (allows(path, VectorPath::avx512) && vector_extensions().avx512_bytes) {
        return format_vertex_lines_avx512;
    }
    if (allows(path, VectorPath::avx2) && vector_extensions().avx2_fma) {
        return format_vertex_lines_avx2;
    }
    return format_vertex_lines;
}

FeatureOutput::FeatureOutput(TextOutput &location, TextOutput &attribute,
                             VectorPath path)
    : DirectLines(location, attribute) {
    use_vertex_lines(vertex_lines_for(path));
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
    write_vertex_feature(*this, number, record, x, y, count);
}

void FeatureOutput::point_feature(std::int64_t number,
                                  const IndexRecord &record,
                                  FeatureClass feature_class, float x,
                                  float y) {
    write_point_feature(*this, number, record, feature_class, x, y);
}

} // namespace converter
