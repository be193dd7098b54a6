/*
 * Turns the features of selected records into lines on the location and attribute outputs. A
 * record goes in through write_feature and on to the splitter, while the two feature methods pass
 * a numbered feature, with this object as the receiver of its lines, to the shared line writers.
 */
#include "conversion/feature_output.hpp"

#include "exchange/feature_lines.hpp"

namespace converter {

// The choice follows what kernel_path returns, not the path asked for; a plain result leaves the
// switch and gets the ordinary formatter.
VertexLinesFunction vertex_lines_for(VectorPath path) {
    switch (kernel_path(path, true)) {
    case VectorPath::avx512:
        return format_vertex_lines_avx512;
    case VectorPath::avx2:
        return format_vertex_lines_avx2;
    case VectorPath::plain:
        break;
    }
    return format_vertex_lines;
}

FeatureOutput::FeatureOutput(TextOutput &location, TextOutput &attribute,
                             VectorPath path)
    : DirectLines(location, attribute) {
    // Set once here, so one formatter serves the object from its construction on.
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
