// Data base access: record numbers held as floating-point values, vertex
// counts, both coordinate layouts.

#include "mapdb/data_base.hpp"
#include "mapdb/data_base_writer.hpp"
#include "platform/fatal_error.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <string>

namespace converter {
namespace {

// Ties go to the even neighbour (10.5 gives 10, 11.5 gives 12), and -0.5 gives plain 0. 1e30 does
// not fit a 64-bit integer, and converting it directly would be undefined, so values that large
// are held at 2^62 with their sign.
TEST(RecordNumbers, RoundHalfToEven) {
    const std::pair<double, std::int64_t> cases[] = {
        {10.5, 10},
        {11.5, 12},
        {12.5, 12},
        {0.4, 0},
        {0.5, 0},
        {1.5, 2},
        {-0.5, 0},
        {2.4999, 2},
        {1e30, INT64_C(4611686018427387904)},
        {-1e30, -INT64_C(4611686018427387904)}};
    for (const auto &[number, rounded] : cases) {
        SCOPED_TRACE(number);
        EXPECT_EQ(round_record_number(number), rounded);
    }
}

TEST(DataBase, ReadsIndexAndCoordinateRecordsOfBothLayouts) {
    const testing::ScratchDirectory dir;
    const std::string name = dir / "ventol";
    {
        // The inner block ends the writer's life before the files are opened for reading; finish()
        // has by then put them in place under their final names.
        DataBaseWriter writer(name, CoordinateLayout::latitude_longitude);
        writer.set_corner(1, 40.5, -105.25);
        writer.set_corner(4, -1, 2);
        writer.begin_feature(101, 5, -7);
        writer.add_vertex(39.125, -104.5);
        writer.add_vertex(39.25, -104.75);
        writer.end_feature();
        // Index records 2 to 6, for the ways a vertex count can come out; record 1 is the feature
        // above. Their bounds are stored as given, whether or not such coordinate records exist.
        writer.add_index_record(10.5, 12.5, 3, 0, 0);
        writer.add_index_record(8, 7, 3, 0, 0);
        writer.add_index_record(8, 6, 3, 0, 0);
        writer.add_index_record(1, 1e30, 3, 0, 0);
        writer.add_index_record(0.5, 2, 3, 0, 0);
        writer.finish();
    }
    const DataBase db(name + ".NDX", name + ".LSF",
                      CoordinateLayout::latitude_longitude);
    const DataBaseHeader header = db.read_data_base_header();
    // One feature and five added records make 6; the header record itself is not counted.
    EXPECT_EQ(header.feature_count, 6.0f);
    EXPECT_EQ(header.corners[0].first, 40.5);
    EXPECT_EQ(header.corners[0].second, -105.25);
    EXPECT_EQ(header.corners[3].second, 2.0);

    const IndexRecord feature = db.read_index_record(1);
    // Coordinate record 1 is unused and 2 to 5 hold the corners, so the first vertex lands in
    // record 6.
    EXPECT_EQ(feature.first_record, 6.0f);
    EXPECT_EQ(feature.last_record, 7.0f);
    EXPECT_EQ(feature.code, 101.0f);
    EXPECT_EQ(feature.attribute2, -7.0f);
    EXPECT_EQ(feature.vertex_count, 2);
    // 7.4 rounds to 7, the second vertex.
    EXPECT_EQ(db.read_coordinate_record(7.4).first, 39.25);

    EXPECT_EQ(db.read_index_record(2).vertex_count, 3); // 12.5 - 10.5 + 1
    EXPECT_EQ(db.read_index_record(3).vertex_count, 0); // last one below first
    EXPECT_EQ(db.read_index_record(4).vertex_count, -1);
    EXPECT_EQ(db.read_index_record(5).vertex_count,
              max_vertex_count);                        // clamped, not wrapped
    EXPECT_EQ(db.read_index_record(6).vertex_count, 2); // 2.5 rounds to 2

    // The vertex range is checked before a buffer is grown for it.
    try {
        // Its range is 1 to 1e30 while the file holds 1 + 4 + 2 = 7 records; the message names 8,
        // the first record that is absent.
        db.check_vertex_range(db.read_index_record(5));
        ADD_FAILURE() << "no error";
    } catch (const FatalError &error) {
        EXPECT_EQ(std::string(error.what()),
                  name + ".LSF: record 8 lies beyond the end of the file (7 "
                         "whole records of 16 "
                         "bytes)");
    }
    // Record numbers start at 1, so a range from 0 is refused although its end, 2, exists.
    EXPECT_THROW(db.check_vertex_range(db.read_index_record(6)),
                 FatalError); // 0.5 rounds to 0
    EXPECT_NO_THROW(db.check_vertex_range(db.read_index_record(1)));
}

TEST(DataBase, PlaneRecordsHoldXFirstAsSingles) {
    const testing::ScratchDirectory dir;
    const std::string name = dir / "kestra";
    {
        DataBaseWriter writer(name, CoordinateLayout::plane_x_y);
        writer.set_corner(1, 12.5, -20);
        writer.begin_feature(5, 0, 0);
        writer.add_vertex(0.1, 4330000.3);
        writer.end_feature();
        writer.finish();
    }
    const DataBase db(name + ".NDX", name + ".LSF",
                      CoordinateLayout::plane_x_y);
    EXPECT_EQ(db.coordinate_file().record_length(), 8u);
    EXPECT_EQ(db.read_data_base_header().corners[0].first, 12.5);
    const CoordinatePair vertex = db.read_coordinate_record(6);
    // Singles near 4330000.3 are 0.5 apart, so it is stored as 4330000.5; the expected values go
    // through float too, as the double literals would not compare equal.
    EXPECT_EQ(vertex.first, static_cast<double>(0.1f));
    EXPECT_EQ(vertex.second, static_cast<double>(4330000.3f));
}

} // namespace
} // namespace converter
