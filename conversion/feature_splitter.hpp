#pragma once
// The features of one selected index record: what the record's feature plan
// and class make of its vertices (one line, one point per vertex, one polygon
// per ring, every second vertex as a point), each feature numbered in turn and
// handed to a sink. The exchange files are one sink (conversion/
// feature_output.hpp), the lines a worker records another (exchange/
// recorded_lines.hpp); a reader that wants geometries instead of text is
// another, so all of them see the same features under the same numbers.
//
// Value is the type of the vertex buffers: float for the converters' vertices
// (projected or plane, as written), double for a reader that keeps the stored
// values. Lines of the smoothed class are smoothed only in float, as the
// converters smooth them, and only when the splitter is given a smoother.

#include "conversion/feature_plan.hpp"
#include "conversion/line_smoother.hpp"
#include "exchange/rings.hpp"
#include "mapdb/data_base.hpp"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace converter {

// The vertex buffers of a run: x and y of the current feature, and the chord
// and resample buffers of the smoother. At least vertex_buffer_points entries
// each; they grow for a longer feature and are never shrunk.
template <typename Value> struct BasicVertexBuffers {
    static constexpr auto minimum_capacity =
        static_cast<std::size_t>(vertex_buffer_points);
    BasicVertexBuffers() { ensure_capacity(minimum_capacity); }
    void ensure_capacity(std::size_t vertex_count) {
        if (vertex_count < minimum_capacity) {
            vertex_count = minimum_capacity;
        }
        if (x.size() < vertex_count) {
            x.resize(vertex_count);
            y.resize(vertex_count);
            if constexpr (std::is_same_v<Value, float>) {
                chords.resize(vertex_count);
                resample.resize(vertex_count);
            }
        }
    }
    std::vector<Value> x, y;
    std::vector<Value> chords, resample; // float only: the smoother's
};

// Where the features of a record go, bound at compile time. `record` is the
// index record they come from, `feature_class` its class. vertex_feature: a
// feature of vertex lines (a line, or one ring of a polygon), `count`
// vertices of x and y, none for a feature written empty. point_feature: a
// point feature (of the point or the alternate point class).
template <class Sink, typename Value>
concept FeatureSink = requires(Sink &sink, std::int64_t number,
                               const IndexRecord &record,
                               FeatureClass feature_class, const Value *values,
                               Value value, std::int64_t count) {
    sink.vertex_feature(number, record, feature_class, values, values, count);
    sink.point_feature(number, record, feature_class, value, value);
};

template <typename Value, class Sink> class FeatureSplitter {
  public:
    // `smoother` may be null: lines of the smoothed class are then given as
    // loaded. Only a float splitter takes one.
    explicit FeatureSplitter(Sink &sink, LineSmoother *smoother = nullptr)
        : sink_(sink), smoother_(smoother) {}

    // Gives the sink the features of one selected record as `plan` says;
    // when the plan loads vertices, the record's vertex_count of them stand
    // in buffers.x and buffers.y. May change the buffers (smoothing).
    // `Buffers` is BasicVertexBuffers<Value>, or for a record that is not
    // smoothed anything whose x.data() and y.data() hold its vertices (the
    // smoothing is compiled only for buffers that have the smoother's).
    template <class Buffers>
    void split(const FeaturePlan &plan, const IndexRecord &record,
               Buffers &buffers) {
        // Checked here rather than as a constraint: a sink holds its splitter
        // as a member, so the sink is complete only once a body is compiled.
        static_assert(FeatureSink<Sink, Value>,
                      "a sink takes vertex_feature and point_feature");
        if (plan.outcome == FeatureOutcome::no_vertices_written_empty) {
            vertex_feature(record, plan.feature_class, nullptr, nullptr, 0);
            return;
        }
        if (plan.outcome != FeatureOutcome::written) {
            return;
        }
        const std::int64_t count = record.vertex_count;
        const Value *x = buffers.x.data();
        const Value *y = buffers.y.data();
        switch (plan.feature_class) {
        case FeatureClass::line:
            vertex_feature(record, plan.feature_class, x, y, count);
            break;
        case FeatureClass::smoothed_line:
            vertex_feature(record, plan.feature_class, x, y,
                           smoothed_count(buffers, count));
            break;
        case FeatureClass::point:
            for (std::int64_t j = 0; j < count; ++j) {
                point_feature(record, plan.feature_class, x[j], y[j]);
            }
            break;
        case FeatureClass::polygon:
            split_rings(record, x, y, count);
            break;
        case FeatureClass::alternate_point:
            split_alternate_points(record, x, y, count);
            break;
        case FeatureClass::none:
            break;
        }
    }

    // The number that the next feature receives; from 1.
    std::int64_t feature_number() const { return feature_number_; }
    void set_feature_number(std::int64_t number) { feature_number_ = number; }

  private:
    void vertex_feature(const IndexRecord &record, FeatureClass feature_class,
                        const Value *x, const Value *y, std::int64_t count) {
        sink_.vertex_feature(feature_number_, record, feature_class, x, y,
                             count);
        ++feature_number_;
    }
    void point_feature(const IndexRecord &record, FeatureClass feature_class,
                       Value x, Value y) {
        sink_.point_feature(feature_number_, record, feature_class, x, y);
        ++feature_number_;
    }

    // A smoothed line of more than 5 vertices is resampled when a smoother
    // is given; returns the vertex count to write. Only buffers with the
    // smoother's chords and resample arrays can be smoothed: a caller gives
    // others only for records that are not smoothed lines.
    template <class Buffers>
    std::int64_t smoothed_count(Buffers &buffers, std::int64_t count) {
        if constexpr (std::is_same_v<Value, float> && requires {
                          buffers.chords.data();
                          buffers.resample.data();
                      }) {
            if (smoother_ != nullptr && count > 5) {
                return smoother_->smooth_line(
                    buffers.x.data(), buffers.y.data(), buffers.chords.data(),
                    buffers.resample.data(), count);
            }
        }
        return count;
    }

    // The rings (exchange/rings.hpp), walking a start offset: the same rings
    // as moving the rest of the list down in the buffers.
    void split_rings(const IndexRecord &record, const Value *x, const Value *y,
                     std::int64_t total) {
        std::int64_t start = 0;
        while (start < total) {
            const std::int64_t close =
                ring_close(x, y, start + 1, total, x[start], y[start]);
            // One past the ring's last vertex.
            const std::int64_t end = close < total ? close + 1 : total;
            vertex_feature(record, FeatureClass::polygon, x + start, y + start,
                           end - start);
            start = end;
        }
    }

    // A single vertex is a point; otherwise vertices 3, 5, 7, ... (1-based:
    // indices 2, 4, 6, ...), each unless it repeats the odd vertex before it.
    void split_alternate_points(const IndexRecord &record, const Value *x,
                                const Value *y, std::int64_t count) {
        if (count == 1) {
            point_feature(record, FeatureClass::alternate_point, x[0], y[0]);
            return;
        }
        for (std::int64_t j = 2; j < count; j += 2) {
            if (x[j] != x[j - 2] || y[j] != y[j - 2]) {
                point_feature(record, FeatureClass::alternate_point, x[j],
                              y[j]);
            }
        }
    }

    Sink &sink_;
    LineSmoother *smoother_;
    std::int64_t feature_number_ = 1;
};

} // namespace converter
