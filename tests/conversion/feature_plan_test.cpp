// The feature plan on index records read back from a data base: the class,
// the outcome and whether the vertices are loaded, for every step of the
// chain; and the run's stopping error raised exactly where the plan stops.

#include "conversion/feature_plan.hpp"
#include "mapdb/data_base_writer.hpp"
#include "platform/fatal_error.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace converter::testing {
namespace {

// One index record and the plan expected for it. The record numbers are inclusive, so 6 to 9 means
// 4 vertices, and 10 to 9 means none.
struct PlanCase {
    const char *what;
    // Fractional record numbers are rounded half to even: 1.5 becomes 2, 0.5 becomes 0 and 10.5
    // becomes 10. The sign is judged on the stored value, so a last record of 0.4 still passes as
    // positive and then gives a line without vertices.
    double first, last, code;
    FeatureClass feature_class;
    // The rows fix which outcome wins when several apply. A record number that is not positive
    // comes before everything else, a range outside the file comes before a missing class, and a
    // missing class comes before missing vertices.
    FeatureOutcome outcome;
    // Cannot be derived from the outcome alone: a code in no class loads its vertices for records
    // 6 to 7 but not for 10 to 9, where there are none.
    bool loads_vertices;
};

using enum FeatureClass;
using enum FeatureOutcome;

// The coordinate file holds 10 records: the 5 of the header, then vertices
// at records 6 to 10.
const PlanCase plan_cases[] = {
    {"a line in range", 6, 8, 5, line, written, true},
    {"a smoothed line up to the last record", 6, 10, 650, smoothed_line,
     written, true},
    {"a point", 6, 6, 150, point, written, true},
    {"a polygon", 6, 9, 420, polygon, written, true},
    {"alternate points of two vertices (the class writes no line)", 6, 7, 550,
     alternate_point, written, true},
    {"a first record 1.5 rounds to 2, a header record", 1.5, 1.5, 5, line,
     written, true},
    {"records 9.5 to 10.5 round to 10 and 10", 9.5, 10.5, 5, line, written,
     true},
    {"a code in no class still loads its vertices", 6, 7, 750, none,
     code_in_no_class, true},
    {"a code between two bands", 6, 6, 99.5, none, code_in_no_class, true},
    {"first record 0", 0, 3, 5, line, record_not_positive, false},
    {"last record negative", 6, -3, 420, polygon, record_not_positive, false},
    {"no class and no positive record", -1, -1, 800, none, record_not_positive,
     false},
    {"a line without vertices (last 0.4)", 6, 0.4, 5, line,
     no_vertices_written_empty, false},
    {"a polygon of 0 vertices", 10, 9, 420, polygon, no_vertices_written_empty,
     false},
    {"a smoothed line of 0 vertices", 10, 9, 601, smoothed_line,
     no_vertices_written_empty, false},
    {"a point of -1 vertices", 10, 8, 150, point, no_vertices_nothing_written,
     false},
    {"alternate points of 0 vertices", 10, 9, 555, alternate_point,
     no_vertices_nothing_written, false},
    {"no class and no vertices", 10, 9, 800, none, code_in_no_class, false},
    {"first record 0.4 rounds to 0", 0.4, 2, 5, line, bad_record_number, false},
    {"first record 0.5 rounds to 0, half to even", 0.5, 0.5, 5, line,
     bad_record_number, false},
    {"last record one beyond", 6, 11, 5, line, beyond_coordinate_file, false},
    {"records 10.5 to 11.5 round to 10 and 12", 10.5, 11.5, 5, line,
     beyond_coordinate_file, false},
    {"last record 1e30", 6, 1e30, 150, point, beyond_coordinate_file, false},
    {"the range is checked before the class", 1000, 1001, 750, none,
     beyond_coordinate_file, false},
    {"a bad first record before the class", 0.25, 2.25, 750, none,
     bad_record_number, false},
};

TEST(FeaturePlan, EveryStepOfTheChainAndTheRunStopsWhereThePlanDoes) {
    ScratchDirectory dir;
    DataBaseWriter writer(dir / "DB", CoordinateLayout::plane_x_y);
    // The loop variable is also the record number at which the vertex lands, because the header
    // takes the first 5 records.
    for (int r = 6; r <= 10; ++r) {
        writer.add_vertex(r, -r);
    }
    for (const PlanCase &c : plan_cases) {
        // Index records are written directly because begin_feature takes no record numbers, and
        // the rows need ranges that are reversed, fractional or outside the file.
        writer.add_index_record(c.first, c.last, c.code, 0, 0);
    }
    writer.finish();
    const DataBase data_base(dir / "DB.NDX", dir / "DB.LSF",
                             CoordinateLayout::plane_x_y);
    const std::int64_t held = data_base.coordinate_file().record_count();
    // Every expected outcome rests on this count, so the test ends here if it differs.
    ASSERT_EQ(held, 10);

    std::int64_t n = 0;
    for (const PlanCase &c : plan_cases) {
        SCOPED_TRACE(c.what);
        // Records are read by number from 1, so both loops have to walk the table in the same
        // order for a record to meet its own row.
        const IndexRecord record = data_base.read_index_record(++n);
        const FeaturePlan plan = plan_feature(record, held);
        EXPECT_EQ(plan.feature_class, c.feature_class);
        EXPECT_EQ(plan.outcome, c.outcome);
        EXPECT_EQ(plan.loads_vertices, c.loads_vertices);
        // Just these two outcomes end the run. Records 6 to 11 do so with 10 records held, while
        // 10 to 9 is merely empty and the run goes on.
        const bool stops = c.outcome == bad_record_number ||
                           c.outcome == beyond_coordinate_file;
        EXPECT_EQ(plan.stops_run(), stops);
        // The run raises its error through the data base reader, which it
        // asks only about records whose numbers are above 0.
        if (stops) {
            EXPECT_THROW(data_base.check_vertex_range(record), FatalError);
        } else if (c.outcome != record_not_positive) {
            EXPECT_NO_THROW(data_base.check_vertex_range(record));
        }
    }
}

TEST(FeaturePlan, ClassBoundsAreInclusive) {
    struct ClassCase {
        float code;
        FeatureClass feature_class;
    };
    // The fractional codes show that a code is compared as it stands. Rounded first, 0.99 would
    // become a line, 99.5 a point and 399.5 a polygon.
    const ClassCase cases[] = {
        {0.0f, none},
        {0.99f, none},
        {1.0f, line},
        {99.0f, line},
        {99.5f, none},
        {100.0f, point},
        {399.0f, point},
        {399.5f, none},
        {400.0f, polygon},
        {499.0f, polygon},
        {500.0f, alternate_point},
        {599.0f, alternate_point},
        {599.5f, none},
        {600.0f, smoothed_line},
        {699.0f, smoothed_line},
        {699.5f, none},
        {-5.0f, none},
    };
    for (const ClassCase &c : cases) {
        // The code is printed on failure because it is the only thing that names the row.
        EXPECT_EQ(classify_feature(c.code), c.feature_class) << c.code;
    }
}

TEST(FeaturePlan, RecordsWalkedForAStoredCount) {
    struct WalkCase {
        float count;
        std::int64_t walked;
    };
    // Negative counts walk nothing, and 2.5 walks 2 records. Up to 16777216, which is 2^24, a
    // float holds every whole number exactly. 1e30 does not fit a 64-bit integer, and converting
    // it directly would be undefined, so the expected result is a fixed limit of 2^62.
    const WalkCase cases[] = {
        {-5.0f, 0},
        {0.0f, 0},
        {0.5f, 0},
        {1.0f, 1},
        {2.5f, 2},
        {16777216.0f, 16777216},
        {1e30f, INT64_C(4611686018427387904)},
    };
    for (const WalkCase &c : cases) {
        EXPECT_EQ(records_walked(c.count), c.walked) << c.count;
    }
}

} // namespace
} // namespace converter::testing
