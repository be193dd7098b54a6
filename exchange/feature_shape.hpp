#pragma once
// The geometry a written feature takes, whoever builds it (the GeoJSON
// output, the GDAL driver): a line of two or more distinct positions is a
// LineString, a polygon ring of three or more distinct positions a Polygon
// (closed where the file leaves it open), a point a Point. A geometry that
// cannot keep its class takes the form it allows, with a note that says why:
// a ring of 2 distinct vertices a LineString, a ring or a line of 1 a Point;
// a feature without vertices has none.

#include "exchange/feature_class.hpp"

#include <cstddef>
#include <string_view>

namespace converter {

enum class GeometryKind { none, point, line_string, polygon };

struct FeatureShape {
    GeometryKind kind;
    // A Polygon whose ring does not end on its first vertex: that vertex is
    // repeated at the end.
    bool close_ring;
    std::string_view note; // why the geometry differs from the class, or empty
};

// Distinct positions among positions 0 to count - 1, counted up to `limit`;
// same(i, j) tells whether positions i and j are one.
template <typename Same>
std::size_t distinct_positions(std::size_t count, std::size_t limit,
                               Same same) {
    std::size_t seen[3];
    std::size_t found = 0;
    for (std::size_t i = 0; i < count && found < limit && found < 3; ++i) {
        bool known = false;
        for (std::size_t k = 0; k < found && !known; ++k) {
            known = same(seen[k], i);
        }
        if (!known) {
            seen[found++] = i;
        }
    }
    return found;
}

// The shape of a feature of `count` vertices, `distinct` of them distinct
// (counted up to 3), whose first vertex repeats as its last when
// `first_is_last`. `is_point`: written as a point line.
FeatureShape feature_shape(FeatureClass feature_class, bool is_point,
                           std::size_t count, std::size_t distinct,
                           bool first_is_last);

// The shape of a feature whose positions are 0 to count - 1, with same(i, j)
// telling whether two are one.
template <typename Same>
FeatureShape feature_shape_of(FeatureClass feature_class, bool is_point,
                              std::size_t count, Same same) {
    const std::size_t distinct = distinct_positions(count, 3, same);
    return feature_shape(feature_class, is_point, count, distinct,
                         count > 0 && same(0, count - 1));
}

} // namespace converter
