#pragma once
// The feature output: each selected index record is written as its feature
// plan says, by its class (line, smoothed line, point, polygon or alternate
// point): lines in the location data file and one attribute line per written
// feature, each written feature taking the next feature number. Which
// features a record makes is the feature splitter's; their lines are written
// straight into the files (exchange/direct_lines.hpp).

#include "conversion/feature_plan.hpp"
#include "conversion/feature_splitter.hpp"
#include "conversion/line_smoother.hpp"
#include "conversion/run_settings.hpp"
#include "exchange/direct_lines.hpp"
#include "mapdb/data_base.hpp"
#include "platform/text_output.hpp"

#include <cstdint>

namespace converter {

using VertexBuffers = BasicVertexBuffers<float>;

// The formatter of runs of vertex lines for a run whose kernels may take
// `path` or narrower (exchange/vertex_lines.hpp): the widest one that this
// processor has the extensions for, else the plain one. The eight-line
// AVX-512 formatter permutes bytes, so it asks for F, VL, BW, DQ, CD and
// VBMI; the four-line AVX2 one for AVX2 (and FMA, the set a kernel of the
// AVX2 path may take whole).
VertexLinesFunction vertex_lines_for(VectorPath path);

// The lines one at a time (write_header, write_vertex, write_end,
// write_point, write_attribute) are DirectLines', for a record whose
// features are written in parts.
class FeatureOutput final : public DirectLines {
  public:
    // The vertex lines through vertex_lines_for(path).
    FeatureOutput(TextOutput &location, TextOutput &attribute, VectorPath path);

    // Writes one selected record as `plan` says; when the plan loads
    // vertices, the record's vertex_count of them stand in buffers.x and
    // buffers.y. May change the buffers.
    void write_feature(const FeaturePlan &plan, const IndexRecord &record,
                       VertexBuffers &buffers);

    // The number that the next written feature receives; from 1.
    std::int64_t feature_number() const { return splitter_.feature_number(); }
    void set_feature_number(std::int64_t number) {
        splitter_.set_feature_number(number);
    }

    // The features of the splitter.
    void vertex_feature(std::int64_t number, const IndexRecord &record,
                        FeatureClass feature_class, const float *x,
                        const float *y, std::int64_t count);
    void point_feature(std::int64_t number, const IndexRecord &record,
                       FeatureClass feature_class, float x, float y);

  private:
    LineSmoother smoother_;
    FeatureSplitter<float, FeatureOutput> splitter_{*this, &smoother_};
};

} // namespace converter
