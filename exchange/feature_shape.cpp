/*
 * Picks the geometry through a run of early returns, from no vertices through point lines and
 * rings to lines, so each case relies on the earlier tests having failed.
 */
#include "exchange/feature_shape.hpp"

namespace converter {

FeatureShape feature_shape(FeatureClass feature_class, bool is_point,
                           std::size_t count, std::size_t distinct,
                           bool first_is_last) {
    if (count == 0) {
        return {GeometryKind::none, false,
                "no vertices: written with a null geometry"};
    }
    if (is_point) {
        return {GeometryKind::point, false, {}};
    }
    if (feature_class == FeatureClass::polygon) {
        if (distinct >= 3) {
            // A ring A B C A has 3 distinct positions and is closed already; A B C sets
            // close_ring.
            return {GeometryKind::polygon, !first_is_last, {}};
        }
        if (distinct == 2) {
            return {GeometryKind::line_string, false,
                    "a ring of 2 distinct vertices: written as a LineString"};
        }
        return {GeometryKind::point, false,
                "a ring of 1 distinct vertex: written as a Point"};
    }
    if (distinct >= 2) {
        return {GeometryKind::line_string, false, {}};
    }
    return {GeometryKind::point, false,
            "a line of 1 distinct vertex: written as a Point"};
}

} // namespace converter
