#pragma once
// The classes of the exchange files' features and the code bands that give a
// feature its class: what a record's code makes of its vertices (a line, a
// smoothed line, points, polygons or alternate points), and what a reader of
// the files checks a feature's lines against.

#include <string_view>

namespace converter {

enum class FeatureClass {
    line,
    smoothed_line,
    point,
    polygon,
    alternate_point,
    none
};

// The class of a feature code; bounds inclusive, tested in this order.
FeatureClass classify_feature(float code);

// Classes written as point lines rather than as vertex lists.
bool is_point_class(FeatureClass feature_class);

// The class as words for messages and legends ("smoothed line"), and as a key
// for JSON ("smoothed_line").
std::string_view class_name(FeatureClass feature_class);
std::string_view class_key(FeatureClass feature_class);

} // namespace converter
