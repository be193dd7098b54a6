/*
 * Reads the features of one map layer, either from a data base or from a pair of exchange files,
 * behind one pull interface: the caller repeats next until it returns false. The data base stream
 * reads an index record, loads its vertices, and lets the splitter call back with finished
 * features, which wait in a queue until they are given out. The exchange stream needs no queue, as
 * a feature read gives at most one feature out. Both settle shape and layer with the same two
 * functions and skip what belongs to other layers.
 */
#include "gdal_driver/map_features.hpp"

#include "conversion/feature_splitter.hpp"
#include "exchange/number_fields.hpp"
#include "kestex/plane_loader.hpp"
#include "projlib/outcome.hpp"
#include "ventex/projected_loader.hpp"

#include <charconv>
#include <cmath>
#include <map>
#include <system_error>
#include <type_traits>
#include <utility>

namespace converter {

const char *map_layer_name(MapLayer layer) {
    switch (layer) {
    case MapLayer::lines:
        return "lines";
    case MapLayer::polygons:
        return "polygons";
    // Points leave the switch to share the final return, which also gives a value outside the
    // enumeration a name.
    case MapLayer::points:
        break;
    }
    return "points";
}

MapLayer layer_of(GeometryKind kind, FeatureClass feature_class) {
    switch (kind) {
    case GeometryKind::point:
        return MapLayer::points;
    case GeometryKind::line_string:
        return MapLayer::lines;
    case GeometryKind::polygon:
        return MapLayer::polygons;
    case GeometryKind::none:
        break;
    }
    // A feature without a geometry has only its class to go by, so it still falls in exactly one
    // layer.
    return feature_class == FeatureClass::polygon ? MapLayer::polygons
           : is_point_class(feature_class)        ? MapLayer::points
                                                  : MapLayer::lines;
}

namespace {

// Spaces and percent signs in front are skipped in any mix, so " %12345678" gives 12345678. The
// rest must be a number to its last character: "12 ", "1.5", an empty text and a value beyond 64
// bits all give none.
std::optional<std::int64_t> whole_number_of(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '%')) {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// Formats the value and reads the text back instead of rounding it here, so the result is the
// number that the written field shows.
std::optional<std::int64_t> whole_number_as_written(double value) {
    // The attribute data file's field for the attributes; every whole field
    // rounds alike, whatever its width.
    static const LineFormat field("#######");
    char text[512];
    // Checked before formatting, because the text goes into a buffer of fixed size.
    if (field.max_length() > sizeof text) {
        return std::nullopt;
    }
    const double values[] = {value};
    const std::size_t length = field.format(text, values);
    return whole_number_of(std::string_view(text, length));
}

namespace {

// "2 points: POINT CANNOT BE PROJECTED; 1 point: ...", one part per message
// in the order the messages came.
std::string counted_text(const RefusalCounts &refusals) {
    std::string text;
    for (const RefusalCount &count : refusals.counts()) {
        text += (text.empty() ? "" : "; ") + counted_points(count);
    }
    return text;
}

// A feature slot of the layer's queue, emptied for reuse.
MapFeature &fresh(std::vector<MapFeature> &pool, std::size_t &used) {
    // The pool grows only when its slots are all in use. Growing may move the features, so a
    // reference returned earlier must not be used after the next call.
    if (used == pool.size()) {
        pool.emplace_back();
    }
    // Clearing keeps the memory of the vectors for the next feature. The number, code, attributes,
    // kind and layer still hold old values here; start_feature sets them.
    MapFeature &feature = pool[used++];
    feature.x.clear();
    feature.y.clear();
    feature.note.clear();
    return feature;
}

std::string shown_number(const std::optional<std::int64_t> &number) {
    return number ? std::to_string(*number) : "beyond 64 bits";
}

// The features of one layer of a data base, record by record as the run
// reads them. Value: float for the converters' vertices, double for the
// stored longitude and latitude.
template <typename Value> class DataBaseLayer final : public FeatureStream {
  public:
    DataBaseLayer(const DataBaseSource &source, MapLayer layer,
                  WarningSink warn,
                  std::function<bool(std::int64_t)> warn_from_record)
        : data_base_(source.index_path, source.coordinate_path, source.layout,
                     *source.files),
          layer_(layer), warn_(std::move(warn)),
          warn_from_record_(std::move(warn_from_record)) {
        const DataBaseHeader header = data_base_.read_data_base_header();
        walked_ = records_walked(header.feature_count);
        coordinate_records_ = data_base_.coordinate_file().record_count();
        // With double values no loader is made: load reads the stored degrees itself, nothing is
        // projected, and refused_ stays empty.
        if constexpr (std::is_same_v<Value, float>) {
            if (source.projected) {
                // Shows nothing: the refused points are counted, by
                // message, and told as one warning per index record.
                auto projected = std::make_unique<ProjectedLoader>();
                projected->use_parameters(source.projection_code,
                                          source.projection_parameters);
                // The loader keeps the address of refused_, so this object must stay where it is
                // while the loader lives.
                projected->count_refusals_also(&refused_);
                loader_ = std::move(projected);
            } else {
                loader_ = std::make_unique<PlaneLoader>();
            }
            // As the run does: the corners are projected first, and a
            // refused vertex may take the values of the last corner.
            loader_->start();
            // The corner results are dropped; the calls are made for what they leave behind in the
            // loader and in refused_.
            for (const CoordinatePair &corner : header.corners) {
                loader_->corner_values(corner);
            }
            // Record numbers start at 1, which leaves 0 free for the corners. Telling them now
            // also empties refused_, so that they are not counted again under record 1.
            tell(0, "the map corners: ");
        }
    }

    bool next(MapFeature &feature) override {
        // A loop and not a single test, since a record may give no feature in this layer; reading
        // goes on until one does or the records run out.
        while (taken_ == ready_) {
            if (record_ >= walked_) {
                return false;
            }
            taken_ = ready_ = 0;
            // record_ is raised before the call, so that it already names the current record when
            // vertex_feature puts it in a note.
            read_record(++record_);
        }
        // The swap hands the caller's old feature to the queue, where fresh clears it and uses its
        // memory again.
        std::swap(feature, queue_[taken_++]);
        return true;
    }

    // The features of the splitter (conversion/feature_splitter.hpp): each
    // one queued when it falls in the layer.
    void vertex_feature(std::int64_t number, const IndexRecord &record,
                        FeatureClass feature_class, const Value *x,
                        const Value *y, std::int64_t count) {
        const auto n = static_cast<std::size_t>(count);
        // Two vertices are one where the files would show them alike, so
        // that the feature takes the shape it takes from the files.
        const FeatureShape shape = feature_shape_of(
            feature_class, false, n, [x, y](std::size_t i, std::size_t j) {
                return shown(x[i]) == shown(x[j]) && shown(y[i]) == shown(y[j]);
            });
        // Tested before a slot is taken, so a feature of another layer leaves nothing in the
        // queue. Its number is used up all the same, which keeps the numbers alike in all layers.
        if (layer_of(shape.kind, feature_class) != layer_) {
            return;
        }
        MapFeature &feature = start_feature(number, record, shape.kind);
        // A feature whose shape is a point keeps its first vertex alone, however many were loaded.
        const std::size_t kept = shape.kind == GeometryKind::point ? 1 : n;
        feature.x.resize(kept);
        feature.y.resize(kept);
        for (std::size_t i = 0; i < kept; ++i) {
            feature.x[i] = shown(x[i]);
            feature.y[i] = shown(y[i]);
        }
        // Repeats the first vertex as already converted, so both ends of the ring are exactly
        // equal: vertices A, B, C, D become A, B, C, D, A.
        if (shape.close_ring) {
            feature.x.push_back(feature.x[0]);
            feature.y.push_back(feature.y[0]);
        }
        if (!shape.note.empty()) {
            feature.note = "feature " + std::to_string(number) + " (code " +
                           shown_number(feature.code) + ", index record " +
                           std::to_string(record_) +
                           "): " + std::string(shape.note);
        }
    }

    void point_feature(std::int64_t number, const IndexRecord &record,
                       FeatureClass, Value x, Value y) {
        if (layer_ != MapLayer::points) {
            return;
        }
        MapFeature &feature =
            start_feature(number, record, GeometryKind::point);
        feature.x.push_back(shown(x));
        feature.y.push_back(shown(y));
    }

  private:
    // A vertex of the converters (a single) as the exchange files of the
    // same run show it, so that both routes give one set of coordinates; the
    // stored degrees, which no exchange file holds, as stored.
    static double shown(Value value) {
        if constexpr (std::is_same_v<Value, float>) {
            return coordinate_as_written(value);
        } else {
            return value;
        }
    }

    void read_record(std::int64_t r) {
        const IndexRecord record = data_base_.read_index_record(r);
        const FeaturePlan plan = plan_feature(record, coordinate_records_);
        // Relies on check_vertex_range to throw; this stands before the loading so that no vertex
        // of such a record is read.
        if (plan.stops_run()) {
            data_base_.check_vertex_range(record); // throws the run's error
        }
        if (plan.loads_vertices) {
            const auto count = static_cast<std::size_t>(record.vertex_count);
            // Must come before the data pointers are taken, since growing the buffers may move
            // them.
            buffers_.ensure_capacity(count);
            load(record, buffers_.x.data(), buffers_.y.data());
        }
        // Taken before the split, to tell afterwards which numbers the record received. If it is
        // 12 and the splitter then stands at 15, the warning names features 12 to 14; if it still
        // stands at 12, last is 11 and no feature was written.
        const std::int64_t first = splitter_.feature_number();
        // Calls back vertex_feature and point_feature on this object, which fill queue_.
        splitter_.split(plan, record, buffers_);
        if (!refused_.empty()) {
            const std::int64_t last = splitter_.feature_number() - 1;
            const std::string which =
                last < first ? "index record " + std::to_string(r) +
                                   " (no feature written): "
                : last == first
                    ? "feature " + std::to_string(first) + " (index record " +
                          std::to_string(r) + "): "
                    : "features " + std::to_string(first) + " to " +
                          std::to_string(last) + " (index record " +
                          std::to_string(r) + "): ";
            // The refusals arise during loading but are told only here, once the feature numbers
            // are known.
            tell(r, which);
        }
    }

    void load(const IndexRecord &record, Value *x, Value *y) {
        if constexpr (std::is_same_v<Value, float>) {
            loader_->load_vertices(data_base_, record, 0, record.vertex_count,
                                   x, y);
        } else {
            // Vertices lie in consecutive coordinate records: first_record 101 with a vertex_count
            // of 3 reads 101, 102 and 103.
            const double first = record.first_record;
            for (std::int64_t j = 0; j < record.vertex_count; ++j) {
                const CoordinatePair stored = data_base_.read_coordinate_record(
                    first + static_cast<double>(j));
                x[j] = stored.second; // longitude
                y[j] = stored.first;  // latitude
            }
        }
    }

    // Tells the refused points collected for record r (0: the corners).
    void tell(std::int64_t r, const std::string &which) {
        if (refused_.empty()) {
            return;
        }
        // warn_ may be empty, and then warn_from_record_ is not asked. With a warn_ given,
        // warn_from_record_ must be callable too.
        if (warn_ && warn_from_record_(r)) {
            warn_(which + counted_text(refused_) +
                  " (each holds the values of the point before)");
        }
        // Emptied even when no warning was given, or these points would be added to those of the
        // next record.
        refused_.clear();
    }

    MapFeature &start_feature(std::int64_t number, const IndexRecord &record,
                              GeometryKind kind) {
        // This reference holds until the next feature is started, so the callbacks finish one
        // feature before they return.
        MapFeature &feature = fresh(queue_, ready_);
        feature.layer = layer_;
        feature.number = number;
        feature.code = whole_number_as_written(record.code);
        feature.attribute1 = whole_number_as_written(record.attribute1);
        feature.attribute2 = whole_number_as_written(record.attribute2);
        feature.kind = kind;
        return feature;
    }

    // The refused points of the record being read (before the first: of the
    // corners), counted by the projection.
    RefusalCounts refused_;
    DataBase data_base_;
    MapLayer layer_;
    WarningSink warn_;
    std::function<bool(std::int64_t)> warn_from_record_;
    std::unique_ptr<VertexLoader> loader_; // float only
    LineSmoother smoother_;
    // Keeps a reference to this object and, for float, the address of smoother_, which is
    // therefore declared before it. Double vertices get no smoother.
    FeatureSplitter<Value, DataBaseLayer> splitter_{
        *this, std::is_same_v<Value, float> ? &smoother_ : nullptr};
    BasicVertexBuffers<Value> buffers_;
    // The last index record to read; next stops once record_ has reached it.
    std::int64_t walked_ = 0;
    std::int64_t coordinate_records_ = 0;
    std::int64_t record_ = 0;
    // Does not shrink between records: slots from ready_ on are leftovers kept for their memory,
    // not features to give out.
    std::vector<MapFeature> queue_;
    std::size_t ready_ = 0; // features of the current record in queue_
    std::size_t taken_ = 0; // of those, given out
};

// Takes numbers and coordinates as the reader gives them; unlike the data base stream it has no
// projection and no refusals to tell.
class ExchangeLayer final : public FeatureStream {
  public:
    ExchangeLayer(const std::string &location_path,
                  const std::string &attribute_path, MapLayer layer,
                  const FileAccess &files)
        : reader_(location_path, attribute_path, files), layer_(layer) {}

    bool next(MapFeature &out) override {
        while (reader_.next(feature_)) {
            const std::vector<ExchangeVertex> &v = feature_.vertices;
            const FeatureShape shape = feature_shape_of(
                feature_.feature_class, feature_.is_point, v.size(),
                [&v](std::size_t i, std::size_t j) {
                    // Compared without conversion, because these coordinates already come from the
                    // written files.
                    return v[i].x == v[j].x && v[i].y == v[j].y;
                });
            if (layer_of(shape.kind, feature_.feature_class) != layer_) {
                // Passed over before out is touched, so out changes only when a feature is
                // returned.
                continue;
            }
            out.layer = layer_;
            out.number = feature_.number;
            out.code = whole_number_of(feature_.code_text);
            out.attribute1 = whole_number_of(feature_.attribute1_text);
            out.attribute2 = whole_number_of(feature_.attribute2_text);
            out.kind = shape.kind;
            out.x.clear();
            out.y.clear();
            const std::size_t kept =
                shape.kind == GeometryKind::point ? 1 : v.size();
            for (std::size_t i = 0; i < kept; ++i) {
                out.x.push_back(v[i].x);
                out.y.push_back(v[i].y);
            }
            if (shape.close_ring) {
                out.x.push_back(v[0].x);
                out.y.push_back(v[0].y);
            }
            // The caller may pass the same feature again, so a note from the one before has to go
            // even when this shape has none.
            out.note.clear();
            if (!shape.note.empty()) {
                // The note points to the line in the location file, where a data base note gives
                // the index record.
                out.note = reader_.location_name() + ":" +
                           std::to_string(feature_.location_line) +
                           ": feature " + std::string(feature_.number_text) +
                           " (code " + std::string(feature_.code_text) +
                           "): " + std::string(shape.note);
            }
            return true;
        }
        return false;
    }

  private:
    ExchangeReader reader_;
    MapLayer layer_;
    ExchangeFeature feature_{};
};

} // namespace

std::unique_ptr<FeatureStream>
open_data_base_layer(const DataBaseSource &source, MapLayer layer,
                     WarningSink warn,
                     std::function<bool(std::int64_t)> warn_from_record) {
    // Only degrees that stay degrees are read as double. Projected degrees and every other layout
    // go through a float loader; there source.projected chooses between projecting and plane
    // loading.
    if (source.layout == CoordinateLayout::latitude_longitude &&
        !source.projected) {
        return std::make_unique<DataBaseLayer<double>>(
            source, layer, std::move(warn), std::move(warn_from_record));
    }
    return std::make_unique<DataBaseLayer<float>>(
        source, layer, std::move(warn), std::move(warn_from_record));
}

std::unique_ptr<FeatureStream>
open_exchange_layer(const std::string &location_path,
                    const std::string &attribute_path, MapLayer layer,
                    const FileAccess &files) {
    return std::make_unique<ExchangeLayer>(location_path, attribute_path, layer,
                                           files);
}

} // namespace converter
