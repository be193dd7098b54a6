/*
 * Supplies vertices by copying stored plane coordinates into arrays of singles, with no projection
 * between.
 */
#include "unprojected/plane_coordinates.hpp"

#include "driver/number_fields.hpp"

namespace converter {

std::string_view PlaneCoordinates::corner_picture() const { return plane_corner_picture; }

void PlaneCoordinates::load_vertices(const DataBase &data_base, const IndexRecord &record,
                                     std::int64_t count, float *x, float *y) {
    // Record numbers are doubles: from first_record 101, a count of 3 reads 101, 102 and 103. A
    // count of zero reads nothing.
    const double first = record.first_record;
    for (std::int64_t j = 0; j < count; ++j) {
        const CoordinatePair stored = data_base.ReadCoordinateRecord(first + static_cast<double>(j));
        // Single values widened on reading: narrowing them back is exact.
        x[j] = static_cast<float>(stored.first);
        y[j] = static_cast<float>(stored.second);
    }
}

} // namespace converter
