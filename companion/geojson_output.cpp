/*
 * Turns joined exchange features into the text of a GeoJSON collection. write_geojson pulls
 * features from the reader, feature_geometry settles the kind, positions and note of each, and the
 * small writers print them. The numeric x and y serve to compare vertices and to find a ring's
 * direction, while the output copies the reader's own text. A FeatureGeometry points into its
 * feature's vertices, so the feature must stay unchanged until the geometry has been written.
 */
#include "companion/geojson_output.hpp"

#include "companion/json_text.hpp"

#include <algorithm>

namespace converter {

namespace {

// Exact comparison without a tolerance: vertices that differ in the last digit count as distinct.
bool same_position(const ExchangeVertex &a, const ExchangeVertex &b) {
    return a.x == b.x && a.y == b.y;
}

// Twice the signed area of a closed ring; positive counter-clockwise (y up).
// Taken relative to the first vertex: map coordinates in the millions would
// otherwise cancel most of the digits of the cross products.
double twice_signed_area(const std::vector<const ExchangeVertex *> &ring) {
    const double x0 = ring.front()->x;
    const double y0 = ring.front()->y;
    double sum = 0;
    // Sums a fan of triangles from the first vertex, so the ring must not be empty. For (0,0),
    // (4,0), (4,3), (0,0) the first step gives 4*3 - 4*0 = 12 and the closing vertex adds 0: area
    // 6, counter-clockwise.
    for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
        const double ax = ring[i]->x - x0;
        const double ay = ring[i]->y - y0;
        const double bx = ring[i + 1]->x - x0;
        const double by = ring[i + 1]->y - y0;
        sum += ax * by - bx * ay;
    }
    return sum;
}

std::vector<const ExchangeVertex *> all_of(const ExchangeFeature &feature) {
    std::vector<const ExchangeVertex *> positions;
    positions.reserve(feature.vertices.size());
    for (const ExchangeVertex &v : feature.vertices) {
        positions.push_back(&v);
    }
    return positions;
}

void write_position(std::ostream &out, const ExchangeVertex &v) {
    out << '[' << v.x_text << ',' << v.y_text << ']';
}

void write_positions(std::ostream &out,
                     const std::vector<const ExchangeVertex *> &positions) {
    out << '[';
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (i > 0) {
            out << ',';
        }
        write_position(out, *positions[i]);
    }
    out << ']';
}

} // namespace

FeatureGeometry feature_geometry(const ExchangeFeature &feature) {
    const std::vector<ExchangeVertex> &vertices = feature.vertices;
    // The vertices are seen here through their count and this test by index. The point and polygon
    // branches below call front(), so they rely on those kinds being chosen only when there is a
    // vertex.
    const FeatureShape shape = feature_shape_of(
        feature.feature_class, feature.is_point, vertices.size(),
        [&vertices](std::size_t i, std::size_t j) {
            return same_position(vertices[i], vertices[j]);
        });
    FeatureGeometry geometry{shape.kind, {}, std::string(shape.note)};
    switch (shape.kind) {
    case GeometryKind::none:
        break;
    case GeometryKind::point:
        geometry.positions.push_back(&vertices.front());
        break;
    case GeometryKind::line_string:
        geometry.positions = all_of(feature);
        break;
    case GeometryKind::polygon:
        geometry.positions = all_of(feature);
        if (shape.close_ring) {
            geometry.positions.push_back(&vertices.front());
        }
        // Reversing keeps the ring closed, since its first and last entries are the same position.
        // A sum of exactly 0 has no direction and stays in file order.
        if (twice_signed_area(geometry.positions) < 0) {
            std::reverse(geometry.positions.begin(), geometry.positions.end());
        }
        break;
    }
    return geometry;
}

void write_geojson(ExchangeReader &reader, std::ostream &out,
                   std::ostream &notes, const std::string &crs) {
    out << "{\"type\":\"FeatureCollection\",";
    if (!crs.empty()) {
        // The legacy member in the form GDAL reads as a PROJ definition.
        out << "\"crs\":{\"type\":\"name\",\"properties\":{\"name\":"
            << json_string(crs) << "}},";
    }
    out << "\"features\":[";
    bool first = true;
    ExchangeFeature feature{};
    while (reader.next(feature)) {
        const FeatureGeometry geometry = feature_geometry(feature);
        if (!geometry.note.empty()) {
            notes << reader.location_name() << ':' << feature.location_line
                  << ": feature " << feature.number_text << " (code "
                  << feature.code_text << "): " << geometry.note << '\n';
        }
        // The separator goes before each feature, so no comma follows the last one.
        out << (first ? "\n" : ",\n");
        first = false;
        out << "{\"type\":\"Feature\",\"geometry\":";
        switch (geometry.kind) {
        case GeometryKind::none:
            out << "null";
            break;
        case GeometryKind::point:
            out << "{\"type\":\"Point\",\"coordinates\":";
            write_position(out, *geometry.positions.front());
            out << '}';
            break;
        case GeometryKind::line_string:
            out << "{\"type\":\"LineString\",\"coordinates\":";
            write_positions(out, geometry.positions);
            out << '}';
            break;
        case GeometryKind::polygon:
            // A Polygon's coordinates are a list of rings, hence the second bracket around the
            // single ring.
            out << "{\"type\":\"Polygon\",\"coordinates\":[";
            write_positions(out, geometry.positions);
            out << "]}";
            break;
        }
        // These texts go out unquoted, so each must already be a JSON number.
        out << ",\"properties\":{\"feature\":" << feature.number_text
            << ",\"code\":" << feature.code_text
            << ",\"attribute1\":" << feature.attribute1_text
            << ",\"attribute2\":" << feature.attribute2_text << "}}";
    }
    out << "\n]}\n";
}

} // namespace converter
