/*
 * Turns one index record into a plan through a chain of early returns, so the first test that
 * fails decides the outcome; a separate helper turns a stored float count into a loop bound.
 */
#include "conversion/feature_plan.hpp"

#include <cmath>

namespace converter {

FeaturePlan plan_feature(const IndexRecord &record,
                         std::int64_t coordinate_records) {
    const FeatureClass feature_class = classify_feature(record.code);
    // Negating the whole test makes a NaN record number fail it too.
    if (!(record.first_record > 0.0f && record.last_record > 0.0f)) {
        return {feature_class, FeatureOutcome::record_not_positive, false};
    }
    // Only records with vertices get the range check, so one without vertices never stops the run.
    if (record.vertex_count > 0) {
        switch (vertex_range_fault(record, coordinate_records)) {
        case VertexRangeFault::bad_record_number:
            return {feature_class, FeatureOutcome::bad_record_number, false};
        case VertexRangeFault::beyond_end:
            return {feature_class, FeatureOutcome::beyond_coordinate_file,
                    false};
        case VertexRangeFault::none:
            break;
        }
        return {feature_class,
                feature_class == FeatureClass::none
                    ? FeatureOutcome::code_in_no_class
                    : FeatureOutcome::written,
                true};
    }
    if (feature_class == FeatureClass::none) {
        return {feature_class, FeatureOutcome::code_in_no_class, false};
    }
    return {feature_class,
            is_point_class(feature_class)
                ? FeatureOutcome::no_vertices_nothing_written
                : FeatureOutcome::no_vertices_written_empty,
            false};
}

std::int64_t records_walked(float feature_count) {
    const double count = feature_count;
    // Written as a negation so that NaN also gives 0; 0.5 gives 0 and 3.7 gives 3.
    if (!(count >= 1)) {
        return 0;
    }
    // Capped before the cast, because converting a double too large for int64_t, infinity
    // included, is undefined.
    constexpr double beyond_any_file = 4611686018427387904.0; // 2^62
    return count >= beyond_any_file
               ? INT64_C(4611686018427387904)
               : static_cast<std::int64_t>(std::floor(count));
}

} // namespace converter
