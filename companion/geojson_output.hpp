#pragma once
// The joined exchange files as a GeoJSON FeatureCollection (RFC 7946
// structure in RFC 8259 JSON). Lines become LineStrings, polygon rings
// Polygons (closed where the file leaves them open, counter-clockwise as RFC
// 7946 asks), points Points. Coordinates are the projected metres exactly as
// the location data file writes them. A geometry that cannot keep its class
// (a ring of fewer than 3 distinct vertices, a line of one position, a feature
// without vertices) is written in the form it allows and named on `notes`.

#include "exchange/exchange_files.hpp"
#include "exchange/feature_shape.hpp"

#include <ostream>
#include <string>

namespace converter {

// The positions of a feature's geometry, in output order (a Polygon's ring
// closed and counter-clockwise).
struct FeatureGeometry {
    GeometryKind kind;
    std::vector<const ExchangeVertex *> positions;
    std::string note; // why the geometry differs from the class, or empty
};

FeatureGeometry feature_geometry(const ExchangeFeature &feature);

// Writes the features as the reader gives them, one at a time: memory stays
// that of one feature whatever the files' size. `crs`, when not empty, is a
// PROJ definition or the ESRI WKT of a .prj file, given as the collection's
// "crs" member in its "name" form (GDAL reads either there).
void write_geojson(ExchangeReader &reader, std::ostream &out,
                   std::ostream &notes, const std::string &crs = {});

} // namespace converter
