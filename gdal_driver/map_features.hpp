#pragma once
// The features of a data base or of a pair of exchange files as the GDAL
// driver gives them out, without anything of GDAL: each one in one of three
// layers (lines, polygons, points) with its feature number, its code and
// attributes as the attribute data file writes them, and its geometry.
//
// A data base's features come from the converters' own code: the feature
// plan decides each index record, the program's vertex loader loads its
// vertices (projected with the parameter file as VENTEX does it, including
// the values a refused point takes; plane as KESTEX copies them), the
// smoother resamples the smoothed lines, and the feature splitter numbers
// the features; only the last step, the text, is left out, and each vertex
// is given as the exchange files show it (the double nearest to its two
// written decimals), so a data base and the exchange files converted from it
// give the same coordinates bit for bit. Without a parameter file a VENTOL
// data base gives its vertices as stored, longitude and latitude in degrees,
// neither projected nor smoothed nor rounded: no exchange file holds them.

#include "exchange/exchange_files.hpp"
#include "exchange/feature_shape.hpp"
#include "mapdb/data_base.hpp"
#include "projlib/projection_parameters.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace converter {

enum class MapLayer { lines, polygons, points };
inline constexpr int map_layer_count = 3;
const char *map_layer_name(MapLayer layer);

// The layer of a feature's geometry: Points to points, LineStrings to lines,
// Polygons to polygons; a feature without vertices to the layer of its class.
MapLayer layer_of(GeometryKind kind, FeatureClass feature_class);

struct MapFeature {
    MapLayer layer;
    std::int64_t number; // the feature number: the FID
    // As the attribute data file writes them: whole numbers, rounded as the
    // converters round them; none where that number is beyond 64 bits.
    std::optional<std::int64_t> code, attribute1, attribute2;
    GeometryKind kind;
    std::vector<double> x, y; // a Polygon's ring closed
    std::string note;         // why the geometry left its class, or empty
};

// A number as the attribute data file writes it (a whole-number field):
// none when it is beyond 64 bits or not finite.
std::optional<std::int64_t> whole_number_as_written(double value);

// Messages for the user that come up while reading (refused points); the
// reader goes on.
using WarningSink = std::function<void(const std::string &)>;

// The files of a data base and how they are read.
struct DataBaseSource {
    std::string index_path;
    std::string coordinate_path;
    CoordinateLayout layout;
    // VENTOL with a parameter file: the projection. Without one a VENTOL
    // data base gives longitude and latitude as stored.
    bool projected = false;
    std::int16_t projection_code = 0;
    ProjectionParameters projection_parameters{};
    // How the files are reached; it must outlive the layers.
    const FileAccess *files = &system_files();
};

// A stream of the features of one layer, read from the start.
class FeatureStream {
  public:
    virtual ~FeatureStream() = default;
    // The next feature of the layer; false at the end. Throws FatalError
    // where the converters stop (a record beyond the end of a file) or the
    // exchange files are malformed ("FILE:LINE: ...").
    virtual bool next(MapFeature &feature) = 0;
};

// The features of `layer` of a data base. `warn` receives the refused points
// of each index record (with the feature numbers of the record), for the
// records that `warn_from_record` says have not been told yet: it is called
// with the record number and returns whether to tell, so that the layers of
// one data set tell each record once.
std::unique_ptr<FeatureStream>
open_data_base_layer(const DataBaseSource &source, MapLayer layer,
                     WarningSink warn,
                     std::function<bool(std::int64_t)> warn_from_record);

// The features of `layer` of the exchange files, reached through `files`
// (which must outlive the stream).
std::unique_ptr<FeatureStream>
open_exchange_layer(const std::string &location_path,
                    const std::string &attribute_path, MapLayer layer,
                    const FileAccess &files = system_files());

} // namespace converter
