/*
 * Lets GDAL open a data base or a pair of exchange files as a read-only data set of three layers,
 * and turns each feature that the converters' readers give into a GDAL feature. Opening settles
 * everything that can fail early: layout, projection, coordinate system and the presence of the
 * files. It then stores a function that opens a feature stream for a layer, and makes the layers
 * last, because they take the coordinate system as it stands then. A layer opens its stream only
 * at its first read and drops it on a reset. The data set owns the layers, the coordinate system
 * and the count of refused-point warnings that the layers share. Errors travel as exceptions
 * inside and become GDAL errors with a null result at the entry points.
 */
#include "gdal_driver/ogr_map_exchange.hpp"

#include "gdal_driver/data_base_files.hpp"
#include "gdal_driver/map_features.hpp"
#include "gdal_driver/vsi_files.hpp"
#include "mapdb/data_base.hpp"
#include "mapdb/layout_rule.hpp"
#include "platform/fatal_error.hpp"
#include "platform/shown_text.hpp"
#include "projlib/outcome.hpp"
#include "projlib/proj_form.hpp"
#include "projlib/projection_engine.hpp"
#include "projlib/projection_registry.hpp"
#include "ventex/projection_console.hpp"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace converter {

namespace {

constexpr const char *driver_name = "MapExchange";
// The order is that of the field indexes in GetNextRawFeature: the feature number is field 0, and
// code and the two attributes are fields 1 to 3.
constexpr const char *field_names[] = {"feature", "code", "attribute1",
                                       "attribute2"};
// Records whose refused points are told at most, per data set; then one
// line says that the rest are not.
constexpr int records_told = 1000;

// The text goes through "%s" and not as the format itself, since messages hold file names and a
// percent sign in one would be read as a conversion.
void report(CPLErr level, const std::string &message) {
    CPLError(level, CPLE_AppDefined, "%s", escape_controls(message).c_str());
}

// The geometry type of each layer, in MapLayer order.
OGRwkbGeometryType geometry_type(MapLayer layer) {
    switch (layer) {
    case MapLayer::lines:
        return wkbLineString;
    case MapLayer::polygons:
        return wkbPolygon;
    case MapLayer::points:
        break;
    }
    // Points leave the switch by break and return here, so that every path of the function returns
    // a value.
    return wkbPoint;
}

// Declared ahead because the layer keeps a reference to its data set, while the data set holds the
// layers by value of their type.
class MapExchangeDataset;

// One of the three layers, as a forward-only reader. GDAL's helper base supplies GetNextFeature
// from GetNextRawFeature: it applies the attribute and spatial filters and deletes the features
// they refuse, so the raw method need not look at filters.
class MapExchangeLayer final
    : public OGRLayer,
      public OGRGetNextFeatureThroughRaw<MapExchangeLayer> {
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(MapExchangeLayer)

  public:
    MapExchangeLayer(MapExchangeDataset &dataset, MapLayer layer,
                     OGRSpatialReference *srs);
    ~MapExchangeLayer() override;
    MapExchangeLayer(const MapExchangeLayer &) = delete;
    MapExchangeLayer &operator=(const MapExchangeLayer &) = delete;

    // Dropping the stream is enough to start again, since the next read opens a new one from the
    // first record. It also clears a failure, so a reset allows another try; noted_through_ is
    // kept, so that notes are not repeated.
    void ResetReading() override {
        stream_.reset();
        failed_ = false;
    }
    // The next feature in stream order, owned by the caller, or null at the end and after a
    // failure.
    OGRFeature *GetNextRawFeature();
    OGRFeatureDefn *GetLayerDefn() override { return definition_; }
    // Nothing is offered beyond reading in order: a count, an extent or a
    // feature by its FID is found by reading, as GDAL does by default.
    int TestCapability(const char *) override { return FALSE; }
    GDALDataset *GetDataset() override;

  private:
    // Gives a new geometry that the caller owns, or null for a feature without vertices.
    OGRGeometry *geometry_of(const MapFeature &feature) const;

    // The data set owns this layer and so outlives it; the reference is used to open streams.
    MapExchangeDataset &dataset_;
    MapLayer layer_;
    // Counted by reference: the constructor takes one reference and the destructor gives it back.
    // Each OGRFeature holds its own, so the definition lives as long as its last user.
    OGRFeatureDefn *definition_;
    OGRSpatialReference *srs_; // the data set's, or null
    // Null before the first read and after a reset.
    std::unique_ptr<FeatureStream> stream_;
    MapFeature feature_{};
    bool failed_ = false; // a reading failed: nothing more until a reset
    // The highest feature number whose note was told. It starts at the lowest value so that the
    // first note is told whatever the number of its feature.
    std::int64_t noted_through_ = std::numeric_limits<std::int64_t>::min();
};

// Holds what the three layers share. One of the two open methods must have run to its end before a
// layer is asked for; until then the layers are null and open_layer_ is empty.
class MapExchangeDataset final : public GDALDataset {
  public:
    // The layers go first, because they hold srs_ as a plain pointer. Both checks also serve a
    // data set whose opening threw halfway, with no layers and perhaps no coordinate system.
    ~MapExchangeDataset() override {
        for (auto &layer : layers_) {
            layer.reset();
        }
        if (srs_ != nullptr) {
            srs_->Release();
        }
    }

    void open_data_base(const DataBaseFiles &files, CSLConstList options);
    void open_exchange_files(const std::string &location, CSLConstList options);

    int GetLayerCount() override { return map_layer_count; }
    // An index outside 0 to 2 gives null, as GDAL expects for a layer that does not exist.
    OGRLayer *GetLayer(int index) override {
        return index >= 0 && index < map_layer_count
                   ? layers_[static_cast<std::size_t>(index)].get()
                   : nullptr;
    }
    int TestCapability(const char *) override { return FALSE; }

    std::unique_ptr<FeatureStream> open_layer(MapLayer layer) {
        return open_layer_(layer);
    }

  private:
    void make_layers();
    void set_srs_from_user_input(const char *text);
    void set_srs_from_proj(const std::string &definition);
    void set_srs_from_prj_beside(const std::string &location);
    // Whether the refused points of record r are still to be told.
    bool tell_record(std::int64_t r);

    // Set by the open method with all that it needs to open a stream again, since each reset of a
    // layer leads to another call.
    std::function<std::unique_ptr<FeatureStream>(MapLayer)> open_layer_;
    // Owned here by one reference; null means that the layers have no coordinate system.
    OGRSpatialReference *srs_ = nullptr;
    std::array<std::unique_ptr<MapExchangeLayer>, map_layer_count> layers_;
    // The highest record number asked about so far; -1 lets record 0 through.
    std::int64_t told_through_ = -1;
    int told_ = 0;
};

MapExchangeLayer::MapExchangeLayer(MapExchangeDataset &dataset, MapLayer layer,
                                   OGRSpatialReference *srs)
    : dataset_(dataset), layer_(layer),
      definition_(new OGRFeatureDefn(map_layer_name(layer))), srs_(srs) {
    SetDescription(map_layer_name(layer));
    definition_->Reference();
    definition_->SetGeomType(geometry_type(layer));
    // The definition is made with one geometry field, number 0. A null system is allowed and
    // leaves the field without one.
    definition_->GetGeomFieldDefn(0)->SetSpatialRef(srs);
    for (const char *name : field_names) {
        OGRFieldDefn field(name, OFTInteger64);
        // GDAL copies the field definition, so the local one may end with each turn of the loop.
        definition_->AddFieldDefn(&field);
    }
}

MapExchangeLayer::~MapExchangeLayer() { definition_->Release(); }

// Defined here and not in the class, since the conversion to GDALDataset needs the complete data
// set type.
GDALDataset *MapExchangeLayer::GetDataset() { return &dataset_; }

OGRGeometry *MapExchangeLayer::geometry_of(const MapFeature &feature) const {
    OGRGeometry *geometry = nullptr;
    const int n = static_cast<int>(feature.x.size());
    switch (feature.kind) {
    case GeometryKind::none:
        return nullptr;
    case GeometryKind::point:
        geometry = new OGRPoint(feature.x[0], feature.y[0]);
        break;
    case GeometryKind::line_string: {
        auto *line = new OGRLineString();
        line->setPoints(n, feature.x.data(), feature.y.data());
        geometry = line;
        break;
    }
    case GeometryKind::polygon: {
        auto *ring = new OGRLinearRing();
        // The ring comes closed from the reader, first vertex repeated at the end, so nothing
        // closes it here.
        ring->setPoints(n, feature.x.data(), feature.y.data());
        auto *polygon = new OGRPolygon();
        // The polygon takes the ring over, so the ring is not deleted separately.
        polygon->addRingDirectly(ring);
        geometry = polygon;
        break;
    }
    }
    geometry->assignSpatialReference(srs_);
    return geometry;
}

OGRFeature *MapExchangeLayer::GetNextRawFeature() {
    // After a failure the stream may stand in the middle of a record, so it is not read again
    // until ResetReading clears the flag.
    if (failed_) {
        return nullptr;
    }
    try {
        // Opened inside the try block, since opening can throw as reading can.
        if (!stream_) {
            stream_ = dataset_.open_layer(layer_);
        }
        if (!stream_->next(feature_)) {
            return nullptr;
        }
    } catch (const FatalError &error) {
        report(CE_Failure, error.what());
        failed_ = true;
        return nullptr;
    } catch (const std::bad_alloc &) {
        report(CE_Failure, "out of memory");
        failed_ = true;
        return nullptr;
    } catch (const std::exception &error) {
        // Nothing may pass into GDAL's C callers.
        report(CE_Failure, error.what());
        failed_ = true;
        return nullptr;
    }
    // Told once, not again on the passes that count the features or take
    // their extent: a layer's FIDs rise.
    if (!feature_.note.empty() && feature_.number > noted_through_) {
        noted_through_ = feature_.number;
        report(CE_Warning, feature_.note);
    }
    // The feature is made only after the reading has succeeded, so the failure paths have nothing
    // to delete.
    auto *feature = new OGRFeature(definition_);
    feature->SetFID(feature_.number);
    feature->SetField(0, static_cast<GIntBig>(feature_.number));
    const std::optional<std::int64_t> *values[] = {
        &feature_.code, &feature_.attribute1, &feature_.attribute2};
    // Value i goes to field i + 1, as field 0 is the feature number: attribute2 is values[2] and
    // field 3. A number that does not fit in 64 bits becomes a null field and not a wrong number.
    for (int i = 0; i < 3; ++i) {
        if (*values[i]) {
            feature->SetField(i + 1, static_cast<GIntBig>(**values[i]));
        } else {
            feature->SetFieldNull(i + 1);
        }
    }
    // The feature takes the geometry over; null is allowed and leaves it without one.
    feature->SetGeometryDirectly(geometry_of(feature_));
    return feature;
}

bool MapExchangeDataset::tell_record(std::int64_t r) {
    // Compares with the highest record asked about, so when a second layer passes over records
    // that a first one has read, it tells nothing again.
    if (r <= told_through_) {
        return false;
    }
    told_through_ = r;
    // With a limit of 1000, the 1000th record raises told_ from 999 to 1000 and is told. The next
    // new record finds 1000, moves it to 1001, prints the closing line and is refused. The count
    // is then past the limit, so that line comes once.
    if (told_ == records_told) {
        ++told_;
        report(CE_Warning, "refused points in further index records are not "
                           "told");
    }
    return told_++ < records_told;
}

void MapExchangeDataset::make_layers() {
    for (int i = 0; i < map_layer_count; ++i) {
        // The index doubles as the MapLayer value, so 0, 1 and 2 are lines, polygons and points.
        // The layers copy the srs_ pointer, so it must not be replaced after this.
        layers_[static_cast<std::size_t>(i)] =
            std::make_unique<MapExchangeLayer>(*this, static_cast<MapLayer>(i),
                                               srs_);
    }
}

void MapExchangeDataset::set_srs_from_user_input(const char *text) {
    auto *srs = new OGRSpatialReference();
    // Features give x before y, longitude before latitude for degrees. Without this setting a
    // system such as EPSG:4326, which puts latitude first, would have its axes swapped.
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (srs->SetFromUserInput(text) != OGRERR_NONE) {
        srs->Release();
        throw FatalError(std::string("SRS=") + text +
                         ": not a coordinate system that GDAL reads");
    }
    // The old system is released only once the new text has been read, since SRS= may replace the
    // one that PARAMS gave.
    if (srs_ != nullptr) {
        srs_->Release();
    }
    srs_ = srs;
}

void MapExchangeDataset::set_srs_from_proj(const std::string &definition) {
    auto *srs = new OGRSpatialReference();
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (srs->importFromProj4(definition.c_str()) != OGRERR_NONE) {
        srs->Release();
        throw FatalError(definition + ": PROJ does not read this definition");
    }
    // Assigned without a release: both callers come here while srs_ is still null.
    srs_ = srs;
}

// The coordinate system file beside a location file (NAME.prj, as ventex
// writes it, or NAME.PRJ), read as every shapefile's is: ESRI WKT by GDAL's
// own reading. None there leaves the layers without a coordinate system; one
// GDAL does not read is a warning, not a failed open.
void MapExchangeDataset::set_srs_from_prj_beside(const std::string &location) {
    // A coordinate system is a few hundred bytes: a larger file is no .prj.
    constexpr GIntBig most_bytes = GIntBig{1} << 20;
    // The first regular file found decides: if NAME.prj is there but cannot be used, NAME.PRJ is
    // not tried.
    for (const char *extension : {"prj", "PRJ"}) {
        const std::string name = CPLResetExtension(location.c_str(), extension);
        VSIStatBufL stat;
        if (VSIStatL(name.c_str(), &stat) != 0 || !VSI_ISREG(stat.st_mode)) {
            continue;
        }
        GByte *bytes = nullptr;
        if (!VSIIngestFile(nullptr, name.c_str(), &bytes, nullptr,
                           most_bytes)) {
            report(CE_Warning, name + ": cannot be read; the layers have no "
                                      "coordinate system");
            return;
        }
        // GDAL takes a list of lines ended by null. The whole file is given as one entry, which
        // works because VSIIngestFile puts a zero byte after the content.
        char *lines[] = {reinterpret_cast<char *>(bytes), nullptr};
        auto *srs = new OGRSpatialReference();
        srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        const OGRErr read = srs->importFromESRI(lines);
        VSIFree(bytes);
        if (read != OGRERR_NONE) {
            srs->Release();
            report(CE_Warning, name + ": not a coordinate system that GDAL "
                                      "reads; the layers have none");
            return;
        }
        srs_ = srs;
        return;
    }
}

// The projection of a parameter file: its code and parameters, read and set
// up as VENTEX does, and its PROJ definition (empty, with a warning, where no
// PROJ form gives it exactly). Throws FatalError with VENTEX's words for a
// file that gives no map, an invalid code or a failed set-up.
struct Projection {
    std::int16_t code = 0;
    ProjectionParameters parameters{};
    std::string definition;
};

Projection read_projection(const std::string &path) {
    const std::string shown = escape_controls(path);
    const StreamOpening file = vsi_files().open_stream(path, StreamKind::text);
    if (!file.stream) {
        throw FatalError("PARAMS=" + shown + ": cannot open: " + file.reason);
    }
    Projection projection;
    const ParameterFileReading reading = read_projection_parameters(
        *file.stream, path, projection.code, projection.parameters);
    // Told before the error is looked at, so the user sees them even when the file is then
    // refused.
    for (const ParameterFileWarning &warning : reading.warnings) {
        report(CE_Warning, message_of(warning));
    }
    if (reading.error) {
        throw FatalError(message_of(*reading.error));
    }
    const ProjDefinition found =
        proj_definition_in_metres(projection.code, projection.parameters);
    // An invalid code (reading.invalid_code) is an unknown one.
    if (!found.known_code) {
        throw FatalError(shown + ": " + found.code_fault);
    }
    if (found.set_up != Outcome::done) {
        throw FatalError(shown + ": " + found.set_up_fault);
    }
    // Axes that describe no ellipsoid still set the projection up: the layers
    // are read, without a coordinate system.
    if (found.definition.empty()) {
        report(CE_Warning,
               shown + ": " +
                   (found.ellipsoid_fault.empty() ? found.no_exact_form
                                                  : found.ellipsoid_fault) +
                   "; the layers have no coordinate system");
    }
    projection.definition = found.definition;
    return projection;
}

// None without the option, which leaves the choice to the layout rule. EQUAL ignores case, so
// "ventol" is taken too.
std::optional<CoordinateLayout> layout_option(CSLConstList options) {
    const char *text = CSLFetchNameValue(options, "LAYOUT");
    if (text == nullptr) {
        return std::nullopt;
    }
    if (EQUAL(text, "VENTOL")) {
        return CoordinateLayout::latitude_longitude;
    }
    if (EQUAL(text, "KESTRA")) {
        return CoordinateLayout::plane_x_y;
    }
    throw FatalError(std::string("LAYOUT=") + text +
                     ": the layout is VENTOL or KESTRA");
}

void MapExchangeDataset::open_data_base(const DataBaseFiles &files,
                                        CSLConstList options) {
    // Read even when LAYOUT= is given, since the forced layout is checked against the same
    // evidence.
    const LayoutEvidence evidence = read_layout_evidence(
        files.index_name, files.coordinate_name, vsi_files());
    DataBaseSource source;
    source.index_path = files.index_name;
    source.coordinate_path = files.coordinate_name;
    source.files = &vsi_files();
    source.layout = evidence.layout;
    if (const std::optional<CoordinateLayout> forced = layout_option(options)) {
        const std::string named = "LAYOUT=" + std::string(layout_kind(*forced));
        // A layout that cannot fit stops the open; one that fits but differs from the rule's
        // answer is only warned about and then used.
        if (const std::optional<std::string> misfit =
                layout_misfit(evidence, *forced)) {
            throw FatalError(named + " does not fit the data base: " + *misfit);
        }
        if (*forced != evidence.layout) {
            report(CE_Warning, named +
                                   ": read so, although by the layout "
                                   "rule the data base is " +
                                   std::string(layout_kind(evidence.layout)) +
                                   ": " + evidence.reason);
        }
        source.layout = *forced;
    }
    // LAYOUT is the layout in use and LAYOUT_RULE the reason of the rule, so with a forced layout
    // the two may disagree.
    SetMetadataItem("LAYOUT", std::string(layout_kind(source.layout)).c_str());
    SetMetadataItem("LAYOUT_RULE", evidence.reason.c_str());

    const char *params = CSLFetchNameValue(options, "PARAMS");
    if (params != nullptr) {
        if (source.layout == CoordinateLayout::plane_x_y) {
            throw FatalError(
                "PARAMS=" + escape_controls(params) +
                ": a KESTRA data base holds plane coordinates, which are not "
                "projected (SRS= gives them a coordinate system)");
        }
        const Projection projection = read_projection(params);
        source.projected = true;
        source.projection_code = projection.code;
        source.projection_parameters = projection.parameters;
        if (!projection.definition.empty()) {
            set_srs_from_proj(projection.definition);
        }
    } else if (source.layout == CoordinateLayout::latitude_longitude) {
        // The data base names no datum: degrees on the WGS 84 ellipsoid.
        srs_ = new OGRSpatialReference();
        srs_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        srs_->SetGeogCS("Unknown datum based upon the WGS 84 ellipsoid",
                        "Not specified (based on WGS 84 ellipsoid)", "WGS 84",
                        SRS_WGS84_SEMIMAJOR, SRS_WGS84_INVFLATTENING);
    }
    // Comes after the other two sources so that it replaces either. It changes only the system the
    // layers name: with PARAMS the vertices are still projected by the parameter file.
    if (const char *srs = CSLFetchNameValue(options, "SRS")) {
        set_srs_from_user_input(srs);
    }
    // The header is read now, so that a data base without one fails the open.
    DataBase(source.index_path, source.coordinate_path, source.layout,
             vsi_files())
        .read_data_base_header();
    // The source is captured by value, because streams are opened long after this method has
    // returned. Capturing this is sound since the layers that call the function belong to this
    // data set.
    open_layer_ = [this, source](MapLayer layer) {
        return open_data_base_layer(
            source, layer,
            [](const std::string &message) { report(CE_Warning, message); },
            [this](std::int64_t r) { return tell_record(r); });
    };
    make_layers();
}

void MapExchangeDataset::open_exchange_files(const std::string &location,
                                             CSLConstList options) {
    std::string attribute;
    if (const char *named = CSLFetchNameValue(options, "ATTRIBUTES")) {
        attribute = named;
    } else {
        for (const char *extension : {"att", "ATT"}) {
            // Copied into a string at once, as CPLResetExtension answers from a buffer that later
            // calls use again.
            attribute = CPLResetExtension(location.c_str(), extension);
            VSIStatBufL stat;
            if (VSIStatL(attribute.c_str(), &stat) == 0) {
                break;
            }
            // Reached only when neither spelling exists, so the message comes after the last try
            // and names the lower-case file.
            if (std::string_view(extension) == "ATT") {
                throw FatalError(
                    "no attribute data file beside " + location + " (" +
                    std::string(CPLResetExtension(location.c_str(), "att")) +
                    "): name it with the open option ATTRIBUTES=FILE");
            }
        }
    }
    // SRS, else PARAMS, else the coordinate system file beside.
    const char *params = CSLFetchNameValue(options, "PARAMS");
    const char *srs = CSLFetchNameValue(options, "SRS");
    if (params != nullptr) {
        // Only the definition is used, as exchange files already hold their final coordinates. The
        // file is read even when SRS is given too, so an invalid one still fails the open.
        const Projection projection = read_projection(params);
        if (!projection.definition.empty()) {
            set_srs_from_proj(projection.definition);
        }
    }
    if (srs != nullptr) {
        set_srs_from_user_input(srs);
    }
    // Tests the options and not srs_: a parameter file without an exact PROJ form leaves the
    // layers without a system, and the file beside is not taken in its place.
    if (params == nullptr && srs == nullptr) {
        set_srs_from_prj_beside(location);
    }
    // Both files are opened now, so that a missing one fails the open.
    ExchangeReader check(location, attribute, vsi_files());
    open_layer_ = [location, attribute](MapLayer layer) {
        return open_exchange_layer(location, attribute, layer, vsi_files());
    };
    make_layers();
}

// The lines that the first bytes of a file hold in full (all of them when
// the file is shorter than what was read) have the location file's shapes.
bool looks_like_location_file(const GDALOpenInfo *info) {
    if (info->fpL == nullptr || info->nHeaderBytes <= 0) {
        return false;
    }
    const std::string_view head(
        reinterpret_cast<const char *>(info->pabyHeader),
        static_cast<std::size_t>(info->nHeaderBytes));
    // A zero byte marks a binary file, which is refused before any line is looked at.
    if (head.find('\0') != std::string_view::npos) {
        return false;
    }
    // GDAL reads 1024 bytes: fewer means the whole file is there.
    const bool whole_file = info->nHeaderBytes < 1024;
    std::size_t start = 0;
    int lines = 0;
    while (start < head.size()) {
        const std::size_t end = head.find('\n', start);
        // The last line may be cut off by the end of the buffer. With 1024 bytes read it is left
        // unjudged; with 300 the file ends there and the line is judged although no newline
        // follows.
        if (end == std::string_view::npos && !whole_file) {
            break;
        }
        std::string_view line = head.substr(start, end == std::string_view::npos
                                                       ? std::string_view::npos
                                                       : end - start);
        if (end != std::string_view::npos && !line.empty() &&
            line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!is_location_line(line)) {
            return false;
        }
        ++lines;
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    // A first line longer than the buffer leaves no full line to judge, and such a file is not
    // claimed.
    return lines > 0;
}

int identify_dataset(GDALOpenInfo *info) {
    // The name is tried first, because a data base is known by its files and not by the first
    // bytes that GDAL has read.
    if (names_data_base(info->pszFilename, vsi_files())) {
        return TRUE;
    }
    return looks_like_location_file(info) ? TRUE : FALSE;
}

GDALDataset *open_dataset(GDALOpenInfo *info) {
    if (!identify_dataset(info)) {
        // Null without an error tells GDAL that the file is not this driver's, so it goes on to
        // other drivers. The later returns of null report an error first.
        return nullptr;
    }
    if (info->eAccess == GA_Update) {
        CPLError(CE_Failure, CPLE_NotSupported,
                 "The MapExchange driver does not support update access to "
                 "existing datasets (%s)",
                 escape_controls(info->pszFilename).c_str());
        return nullptr;
    }
    try {
        // Held by a smart pointer so that a throw while opening deletes the half-made data set. It
        // stays at one address from here on, which the layers and open_layer_ rely on.
        auto dataset = std::make_unique<MapExchangeDataset>();
        dataset->SetDescription(info->pszFilename);
        if (const std::optional<DataBaseFiles> files =
                data_base_files_of(info->pszFilename, vsi_files())) {
            dataset->open_data_base(*files, info->papszOpenOptions);
        } else {
            dataset->open_exchange_files(info->pszFilename,
                                         info->papszOpenOptions);
        }
        return dataset.release();
    } catch (const FatalError &error) {
        report(CE_Failure, error.what());
    } catch (const std::bad_alloc &) {
        report(CE_Failure, "out of memory");
    } catch (const std::exception &error) {
        report(CE_Failure, error.what());
    }
    return nullptr;
}

} // namespace

void register_map_exchange_driver() {
    // Makes a second call harmless, as when both entry points of a plugin are used.
    if (GDALGetDriverByName(driver_name) != nullptr) {
        return;
    }
    auto *driver = new GDALDriver();
    driver->SetDescription(driver_name);
    driver->SetMetadataItem(GDAL_DCAP_VECTOR, "YES");
    // Promises that paths such as /vsizip/ work, which holds because the files are reached through
    // vsi_files().
    driver->SetMetadataItem(GDAL_DCAP_VIRTUALIO, "YES");
    driver->SetMetadataItem(
        GDAL_DMD_LONGNAME,
        "VENTOL and KESTRA map data bases and their exchange files");
    driver->SetMetadataItem(GDAL_DMD_EXTENSIONS, "NDX ndx loc LOC");
    // The names must stay those that the open methods fetch, since GDAL checks a user's options
    // against this list and warns of others.
    driver->SetMetadataItem(
        GDAL_DMD_OPENOPTIONLIST,
        "<OpenOptionList>"
        "<Option name='PARAMS' type='string' description='projection "
        "parameter file: a VENTOL data base is projected as VENTEX does it; "
        "exchange files get its coordinate system'/>"
        "<Option name='SRS' type='string' description='coordinate system of "
        "the layers, as GDAL reads it from text'/>"
        "<Option name='LAYOUT' type='string-select' description='coordinate "
        "layout of a data base, in place of the layout rule'>"
        "<Value>VENTOL</Value><Value>KESTRA</Value></Option>"
        "<Option name='ATTRIBUTES' type='string' description='attribute data "
        "file of a location data file (default: beside it, extension att)'/>"
        "</OpenOptionList>");
    driver->pfnIdentify = identify_dataset;
    driver->pfnOpen = open_dataset;
    // The manager owns the driver from here on, so it is not deleted in this code.
    GetGDALDriverManager()->RegisterDriver(driver);
}

} // namespace converter
