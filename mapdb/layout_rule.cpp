/*
 * Works out whether a coordinate file holds 16-byte latitude and longitude records or 8-byte x, y
 * records, which the index does not say. read_layout_evidence() gathers the highest coordinate
 * record that the index names and the corners decoded as degrees, then picks a layout with a
 * reason in words. judge_layout() and layout_misfit() read no files: they weigh that evidence
 * against a layout the caller has in mind.
 */
#include "mapdb/layout_rule.hpp"

#include "mapdb/mbf.hpp"
#include "platform/shown_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace converter {

namespace {

// The lowest value largest_record can take. Even an index without ranges needs records 1 to 5,
// which is 80 bytes in the 16-byte layout and 40 in the 8-byte one.
constexpr std::int64_t last_corner_record = 5;

// The feature records that a conversion reads and the index holds: from 1
// while within the stored count (its whole part) and the file.
std::int64_t feature_records_read(float feature_count, std::int64_t held) {
    const double count = feature_count;
    // Written as a negation so that a NaN would give 0 too, as do counts below 1.
    if (!(count >= 1)) {
        return 0;
    }
    // Compared as doubles before any conversion, since a huge stored count would overflow the
    // integer. With 10 records held, a count of 7.9 gives 7 and 1e30 gives 10.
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

// A corner that reads as a latitude and a longitude.
bool reads_as_degrees(const CoordinatePair &corner) {
    // Both limits are inclusive and a NaN fails. A latitude of 91 is refused, while a longitude of
    // 400 still passes.
    return std::fabs(corner.first) <= 90 && std::fabs(corner.second) <= 540;
}

} // namespace

// Tests size only, not corners. A 200-byte file has 25 records of 8 bytes or 12 of 16, so an index
// that names record 20 fits the 8-byte layout alone.
bool LayoutEvidence::fits(CoordinateLayout candidate) const {
    return largest_record <= (candidate == CoordinateLayout::latitude_longitude
                                  ? records_of_16
                                  : records_of_8);
}

std::string_view layout_kind(CoordinateLayout layout) {
    return layout == CoordinateLayout::latitude_longitude ? "VENTOL" : "KESTRA";
}

namespace {

// Coordinate record `number` (from 1) as a 16-byte record, from a
// coordinate file of 8- or 16-byte records; it must lie within the file.
std::array<unsigned char, 16> record_of_16(const RecordFile &file,
                                           std::int64_t number) {
    std::array<unsigned char, 16> bytes{};
    if (file.record_length() == 16) {
        std::memcpy(bytes.data(), file.read(number), 16);
    } else {
        // Two 8-byte records, each copied while its window holds it.
        std::memcpy(bytes.data(), file.read(2 * number - 1), 8);
        std::memcpy(bytes.data() + 8, file.read(2 * number), 8);
    }
    return bytes;
}

} // namespace

// Size is judged before corners: if the named records do not fit as 16-byte ones, the layout is
// plane_x_y whatever the corners look like. Otherwise one corner outside the degree limits is
// enough for plane_x_y, and latitude_longitude is what remains.
LayoutEvidence read_layout_evidence(const DataBase &data_base) {
    // The index reads alike in both layouts; 8-byte records count the file.
    const RecordFile &coordinates = data_base.coordinate_file();
    const std::string &coordinate_path = coordinates.path();
    LayoutEvidence evidence{};
    evidence.coordinate_path = coordinate_path;
    // Whole records only: trailing bytes that do not fill a record are dropped by the division.
    evidence.records_of_8 = static_cast<std::int64_t>(coordinates.size() / 8);
    evidence.records_of_16 = evidence.records_of_8 / 2;
    evidence.largest_record = last_corner_record;

    const float feature_count =
        decode_mbf_single(data_base.index_file().read(1));
    // Index record 1 is the header, so one less than the record count is available for features,
    // and feature n is read from record n + 1 below.
    const std::int64_t read = feature_records_read(
        feature_count, data_base.index_file().record_count() - 1);
    // Only the range of each record is decoded: this reads the whole index
    // before a run, so it is kept to a few steps per record.
    for (std::int64_t n = 1; n <= read; ++n) {
        const unsigned char *bytes = data_base.index_file().read(n + 1);
        const float first = decode_mbf_single(bytes);
        const float last_stored = decode_mbf_single(bytes + 4);
        if (!(first > 0.0f && last_stored > 0.0f)) {
            continue; // a run reads no vertex record of it
        }
        const std::int64_t vertices = range_vertex_count(first, last_stored);
        if (vertices <= 0 || round_record_number(first) < 1) {
            continue;
        }
        // The end is taken from the vertex count, not from the stored last number, so it is the
        // record of the last vertex counted from first. A range from 6 with three vertices ends at
        // 8.
        const std::int64_t last = round_record_number(
            static_cast<double>(first) + static_cast<double>(vertices - 1));
        // A range that runs past the file even as 8-byte records fits neither layout and so tells
        // nothing. Counting it would make both layouts fail on one stray record.
        if (last <= evidence.records_of_8) {
            evidence.largest_record = std::max(evidence.largest_record, last);
            ++evidence.ranges_named;
        }
    }

    // The corners are records 2 to 5, hence k + 2 below. In a file under 80 bytes they cannot be
    // read as 16-byte records, and geographic_corners is not set.
    if (evidence.records_of_16 >= last_corner_record) {
        std::array<CoordinatePair, 4> corners{};
        for (std::int64_t k = 0; k < 4; ++k) {
            const std::array<unsigned char, 16> bytes =
                record_of_16(coordinates, k + 2);
            corners[static_cast<std::size_t>(k)] = {
                decode_mbf_double(bytes.data()),
                decode_mbf_double(bytes.data() + 8)};
        }
        evidence.geographic_corners = corners;
        evidence.corners_read_as_degrees =
            std::all_of(corners.begin(), corners.end(), reads_as_degrees);
    }

    const std::string file = escape_controls(coordinate_path);
    const std::string largest = std::to_string(evidence.largest_record);
    if (!evidence.fits(CoordinateLayout::latitude_longitude)) {
        evidence.layout = CoordinateLayout::plane_x_y;
        // Ranges past the 8-byte count were skipped above, so the 8-byte layout can fail only when
        // the file has fewer than five such records. That is the second message.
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
        // Dereferencing is valid here: the 16-byte layout fits, so there are at least five such
        // records and the corners were decoded above.
        const CoordinatePair &corner = (*evidence.geographic_corners)[k];
        if (!reads_as_degrees(corner)) {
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

// The layout passed here only sets how the file is opened and does not prejudge the result: sizes
// are counted in bytes, and record_of_16() joins two 8-byte records where it needs one of 16.
LayoutEvidence read_layout_evidence(const std::string &index_path,
                                    const std::string &coordinate_path,
                                    const FileAccess &files) {
    return read_layout_evidence(DataBase(index_path, coordinate_path,
                                         CoordinateLayout::plane_x_y, files));
}

// Says other only when the size, the corners and at least one named range all speak against own;
// otherwise a mismatch is doubtful. If own is latitude_longitude and the records fit as 16-byte
// ones but a corner reads as latitude 1200, the size does not agree and the verdict is doubtful.
LayoutVerdict judge_layout(const LayoutEvidence &evidence,
                           CoordinateLayout own) {
    if (evidence.layout == own) {
        return LayoutVerdict::own;
    }
    // The other layout's size and corners; the rule's choice alone may rest
    // on either of them, or on a file whose size tells nothing.
    const bool geographic_size =
        evidence.fits(CoordinateLayout::latitude_longitude);
    const bool other_size =
        own == CoordinateLayout::plane_x_y ? geographic_size : !geographic_size;
    const bool other_corners = own == CoordinateLayout::plane_x_y
                                   ? evidence.corners_read_as_degrees
                                   : !evidence.corners_read_as_degrees;
    return evidence.ranges_named > 0 && other_size && other_corners
               ? LayoutVerdict::other
               : LayoutVerdict::doubtful;
}

// Looks at size alone, so a layout whose corners look wrong still gives nullopt if the named
// records fit.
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
