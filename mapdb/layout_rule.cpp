#include "mapdb/layout_rule.hpp"

#include "mapdb/mbf.hpp"
#include "platform/shown_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace converter {

namespace {

constexpr std::int64_t last_corner_record = 5;

// The feature records that a conversion reads and the index holds: from 1
// while within the stored count (its whole part) and the file.
std::int64_t feature_records_read(float feature_count, std::int64_t held) {
    const double count = feature_count;
    if (!(count >= 1)) {
        return 0;
    }
    return count >= static_cast<double>(held)
               ? held
               : static_cast<std::int64_t>(std::floor(count));
}

std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string records_held(const LayoutEvidence &evidence,
                         CoordinateLayout layout) {
    const std::int64_t held = layout == CoordinateLayout::latitude_longitude
                                  ? evidence.records_of_16
                                  : evidence.records_of_8;
    return std::to_string(held) + (held == 1 ? " record of " : " records of ") +
           std::to_string(coordinate_record_length(layout)) + " bytes";
}

} // namespace

bool LayoutEvidence::fits(CoordinateLayout candidate) const {
    return largest_record <= (candidate == CoordinateLayout::latitude_longitude
                                  ? records_of_16
                                  : records_of_8);
}

std::string_view layout_kind(CoordinateLayout layout) {
    return layout == CoordinateLayout::latitude_longitude ? "VENTOL" : "KESTRA";
}

LayoutEvidence read_layout_evidence(const std::string &index_path,
                                    const std::string &coordinate_path) {
    // The index reads alike in both layouts; 8-byte records count the file.
    const DataBase plane(index_path, coordinate_path,
                         CoordinateLayout::plane_x_y);
    LayoutEvidence evidence{};
    evidence.coordinate_path = coordinate_path;
    evidence.records_of_8 = plane.coordinate_file().record_count();
    evidence.records_of_16 = evidence.records_of_8 / 2;
    evidence.largest_record = last_corner_record;

    const float feature_count = decode_mbf_single(plane.index_file().read(1));
    const std::int64_t read = feature_records_read(
        feature_count, plane.index_file().record_count() - 1);
    for (std::int64_t n = 1; n <= read; ++n) {
        const IndexRecord record = plane.read_index_record(n);
        if (!(record.first_record > 0.0f && record.last_record > 0.0f) ||
            record.vertex_count <= 0 ||
            round_record_number(record.first_record) < 1) {
            continue; // a run reads no vertex record of it
        }
        const std::int64_t last =
            round_record_number(static_cast<double>(record.first_record) +
                                static_cast<double>(record.vertex_count - 1));
        if (last <= evidence.records_of_8) {
            evidence.largest_record = std::max(evidence.largest_record, last);
        }
    }

    if (evidence.records_of_16 >= last_corner_record) {
        const DataBase geographic(index_path, coordinate_path,
                                  CoordinateLayout::latitude_longitude);
        evidence.geographic_corners =
            geographic.read_data_base_header().corners;
    }

    const std::string file = escape_controls(coordinate_path);
    const std::string largest = std::to_string(evidence.largest_record);
    if (!evidence.fits(CoordinateLayout::latitude_longitude)) {
        evidence.layout = CoordinateLayout::plane_x_y;
        evidence.reason =
            evidence.fits(CoordinateLayout::plane_x_y)
                ? "the index names coordinate record " + largest + ", which " +
                      file + " holds only as 8-byte records (" +
                      records_held(evidence,
                                   CoordinateLayout::latitude_longitude) +
                      ")"
                : file +
                      " is too short for the four corners in either "
                      "layout (" +
                      records_held(evidence, CoordinateLayout::plane_x_y) + ")";
        return evidence;
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const CoordinatePair &corner = (*evidence.geographic_corners)[k];
        if (!(std::fabs(corner.first) <= 90 &&
              std::fabs(corner.second) <= 540)) {
            evidence.layout = CoordinateLayout::plane_x_y;
            evidence.reason = "corner " + std::to_string(k + 1) +
                              " read as latitude and longitude (" +
                              number_text(corner.first) + ", " +
                              number_text(corner.second) +
                              ") lies outside +-90 and +-540 degrees";
            return evidence;
        }
    }
    evidence.layout = CoordinateLayout::latitude_longitude;
    evidence.reason = "the index's coordinate records fit " + file +
                      " as 16-byte records and its corners read as "
                      "latitudes and longitudes";
    return evidence;
}

std::optional<std::string> layout_misfit(const LayoutEvidence &evidence,
                                         CoordinateLayout chosen) {
    if (evidence.fits(chosen)) {
        return std::nullopt;
    }
    return "the index names coordinate record " +
           std::to_string(evidence.largest_record) + ", and " +
           escape_controls(evidence.coordinate_path) + " holds " +
           records_held(evidence, chosen);
}

} // namespace converter
