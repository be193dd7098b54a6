/*
 * Sorts a numeric code into a class by fixed bands and gives each class its words; both word
 * functions read the same switch, so a class's name and key are kept together in one place.
 */
#include "exchange/feature_class.hpp"

namespace converter {

namespace {

// Both views point at string literals, so they stay valid for the whole run.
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

// The bands do not overlap, and a fractional code between two of them falls through: 99.5 gives
// none, as do 0, 700 and NaN, which fails every comparison.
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

} // namespace converter
