#include "mapdb/data_base.hpp"

#include "mapdb/mbf.hpp"

#include <cmath>
#include <cstdio>

namespace converter {

std::size_t coordinate_record_length(CoordinateLayout layout) {
    return layout == CoordinateLayout::latitude_longitude ? 16 : 8;
}

std::int64_t round_record_number(double number) {
    // 2^62 lies far beyond any file; clamping there keeps the conversion
    // defined.
    constexpr double limit = 4611686018427387904.0;
    if (!(number < limit)) {
        return INT64_C(4611686018427387904);
    }
    if (!(number > -limit)) {
        return -INT64_C(4611686018427387904);
    }
    return static_cast<std::int64_t>(std::nearbyint(number));
}

DataBase::DataBase(const std::string &index_name,
                   const std::string &coordinate_name, CoordinateLayout layout)
    : index_(index_name, index_record_length),
      coordinates_(coordinate_name, coordinate_record_length(layout)),
      layout_(layout) {}

CoordinatePair DataBase::decode_coordinates(const unsigned char *bytes) const {
    if (layout_ == CoordinateLayout::latitude_longitude) {
        return {decode_mbf_double(bytes), decode_mbf_double(bytes + 8)};
    }
    return {decode_mbf_single(bytes), decode_mbf_single(bytes + 4)};
}

DataBaseHeader DataBase::read_data_base_header() const {
    DataBaseHeader header{};
    header.feature_count = decode_mbf_single(index_.read(1));
    for (int k = 1; k <= 4; ++k) {
        header.corners[static_cast<std::size_t>(k - 1)] =
            decode_coordinates(coordinates_.read(k + 1));
    }
    return header;
}

IndexRecord DataBase::read_index_record(std::int64_t n) const {
    const unsigned char *bytes = index_.read(n + 1);
    IndexRecord record{};
    record.first_record = decode_mbf_single(bytes);
    record.last_record = decode_mbf_single(bytes + 4);
    record.code = decode_mbf_single(bytes + 8);
    record.attribute1 = decode_mbf_single(bytes + 12);
    record.attribute2 = decode_mbf_single(bytes + 16);
    // In single precision, as the record numbers themselves are held. MBF
    // values stay below 2^127, so neither step can overflow a float.
    const float count = (record.last_record - record.first_record) + 1.0f;
    const double rounded = std::nearbyint(static_cast<double>(count));
    constexpr auto limit = static_cast<double>(max_vertex_count);
    record.vertex_count = rounded > limit ? max_vertex_count
                          : rounded < -limit
                              ? -max_vertex_count
                              : static_cast<std::int64_t>(rounded);
    return record;
}

VertexRangeFault vertex_range_fault(const IndexRecord &record,
                                    std::int64_t held) {
    if (record.vertex_count <= 0) {
        return VertexRangeFault::none;
    }
    const double first = record.first_record;
    if (round_record_number(first) < 1) {
        return VertexRangeFault::bad_record_number;
    }
    if (round_record_number(
            first + static_cast<double>(record.vertex_count - 1)) > held) {
        return VertexRangeFault::beyond_end;
    }
    return VertexRangeFault::none;
}

void DataBase::check_vertex_range(const IndexRecord &record) const {
    const std::int64_t held = coordinates_.record_count();
    const VertexRangeFault fault = vertex_range_fault(record, held);
    if (fault == VertexRangeFault::none) {
        return;
    }
    const double first = record.first_record;
    auto record_of = [first](std::int64_t j) {
        return round_record_number(first + static_cast<double>(j - 1));
    };
    if (fault == VertexRangeFault::bad_record_number) {
        coordinates_.read(record_of(1)); // throws "Bad record number"
    }
    // The first vertex whose record lies beyond the end: rounding is monotonic,
    // so search the vertex numbers.
    std::int64_t low = 1, high = record.vertex_count;
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (record_of(middle) > held) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    // A record number beyond what a record number can hold is named as stored.
    const double exact = std::nearbyint(first + static_cast<double>(low - 1));
    char shown[64] = "";
    if (!(exact < 4e18)) {
        std::snprintf(shown, sizeof shown, "%.0f", exact);
    }
    coordinates_.throw_beyond_end(record_of(low), shown);
}

} // namespace converter
