#include "conversion/feature_plan.hpp"

#include <cmath>

namespace converter {

namespace {

struct ClassWords {
    std::string_view name, key;
};

ClassWords class_words(FeatureClass feature_class) {
    switch (feature_class) {
    case FeatureClass::line:
        return {"line", "line"};
    case FeatureClass::smoothed_line:
        return {"smoothed line", "smoothed_line"};
    case FeatureClass::point:
        return {"point", "point"};
    case FeatureClass::polygon:
        return {"polygon", "polygon"};
    case FeatureClass::alternate_point:
        return {"alternate point", "alternate_point"};
    case FeatureClass::none:
        break;
    }
    return {"none", "none"};
}

} // namespace

FeatureClass classify_feature(float code) {
    if (code >= 1.0f && code <= 99.0f) {
        return FeatureClass::line;
    }
    if (code >= 600.0f && code <= 699.0f) {
        return FeatureClass::smoothed_line;
    }
    if (code >= 100.0f && code <= 399.0f) {
        return FeatureClass::point;
    }
    if (code >= 400.0f && code <= 499.0f) {
        return FeatureClass::polygon;
    }
    if (code >= 500.0f && code <= 599.0f) {
        return FeatureClass::alternate_point;
    }
    return FeatureClass::none;
}

bool is_point_class(FeatureClass feature_class) {
    return feature_class == FeatureClass::point ||
           feature_class == FeatureClass::alternate_point;
}

std::string_view class_name(FeatureClass feature_class) {
    return class_words(feature_class).name;
}

std::string_view class_key(FeatureClass feature_class) {
    return class_words(feature_class).key;
}

FeaturePlan plan_feature(const IndexRecord &record,
                         std::int64_t coordinate_records) {
    const FeatureClass feature_class = classify_feature(record.code);
    if (!(record.first_record > 0.0f && record.last_record > 0.0f)) {
        return {feature_class, FeatureOutcome::record_not_positive, false};
    }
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
    if (!(count >= 1)) {
        return 0;
    }
    constexpr double beyond_any_file = 4611686018427387904.0; // 2^62
    return count >= beyond_any_file
               ? INT64_C(4611686018427387904)
               : static_cast<std::int64_t>(std::floor(count));
}

} // namespace converter
