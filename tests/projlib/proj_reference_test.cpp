// Cross-check against PROJ: the points of tests/data/projlib/proj_reference.csv
// (made by scripts/make_projection_reference with cs2cs) projected by the
// engine, compared with a tolerance per code and figure.

#include "projlib/projection_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace converter {
namespace {

struct ReferenceRow {
    std::int16_t code;
    std::string name; // case and figure
    ProjectionParameters params;
    GeoPair geo;
    MapPair expected;
};

std::vector<ReferenceRow> read_table() {
    std::ifstream in(std::string(TEST_DATA_DIR) +
                     "/projlib/proj_reference.csv");
    EXPECT_TRUE(in.is_open());
    std::vector<ReferenceRow> rows;
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ',')) {
            f.push_back(field);
        }
        EXPECT_EQ(f.size(), 17u) << line;
        if (f.size() != 17) {
            continue;
        }
        ReferenceRow row;
        row.code = static_cast<std::int16_t>(std::stoi(f[0]));
        row.name = f[1] + " " + f[2];
        for (int i = 1; i <= 9; ++i) {
            row.params(i) = std::stod(f[2 + i]);
        }
        row.geo = {std::stod(f[12]), std::stod(f[13])};
        row.expected = {std::stod(f[14]), std::stod(f[15])};
        rows.push_back(row);
    }
    return rows;
}

// Tolerances in km (the unit of the axes in the table).
//
// Sphere, every code: both sides evaluate the same closed formulas, so only
// rounding differs; the table shows at most 1.1e-10 km. 1e-9 km (a
// micrometre) leaves room for rounding and catches any slip of a formula.
constexpr double rounding_tolerance = 1e-9;
// Ellipsoid, Albers, Lambert and Mercator: closed formulas as well (the
// functions q and t are exact), so the same micrometre.
//
// Ellipsoid, Polyconic: our meridian distance is the three-term series; it
// leaves out the e^6 sin 6phi term, 35 e^6 / 3072 a = 2.3 cm on Clarke 1866,
// which PROJ's series keeps. 5 cm.
constexpr double meridian_series_tolerance = 5e-5;
// Ellipsoid, Equidistant Conic: the same series enters the cone constant n =
// (m1 - m2) / (M2 - M1) and G, which carries its error out to the far point
// (4.9 cm seen at 54 degrees from the central meridian). 10 cm.
constexpr double conic_series_tolerance = 1e-4;
// Ellipsoid, Transverse Mercator: besides the meridian series (2.3 cm) our
// power series in A = dlam cos phi stops at the terms PROJ's +approx form
// carries one order further (and writes 72C - 58e'^2 where PROJ has the full
// n (14 - 58t)), so the gap grows with the distance from the central
// meridian: 2.3 cm up to 4 degrees, 0.5 to 2.9 m at 12 to 14 degrees (PROJ's
// exact default form differs from its +approx form by only 0.16 m there, and
// +approx is the closer of the two to ours at every point, so the table
// holds +approx). A fault in a term shows as decimetres within 4 degrees.
constexpr double tm_near_tolerance = 3e-5;
constexpr double tm_near_degrees = 4;
constexpr double tm_far_tolerance = 5e-3;

double tolerance_km(const ReferenceRow &row) {
    const bool sphere = row.params(1) == row.params(2);
    if (sphere) {
        return rounding_tolerance;
    }
    switch (row.code) {
    case 1:
    case 6:
        return std::fabs(row.geo[0] - row.params(3)) <= tm_near_degrees
                   ? tm_near_tolerance
                   : tm_far_tolerance;
    case 5:
        return meridian_series_tolerance;
    case 8:
        return conic_series_tolerance;
    default:
        return rounding_tolerance;
    }
}

// Codes 1 to 6 and 8: the map points themselves.
TEST(ProjReference, MapPointsAgreeWithProj) {
    const std::vector<ReferenceRow> rows = read_table();
    ASSERT_GT(rows.size(), 200u);
    std::map<int, int> rows_of_code;
    for (const ReferenceRow &row : rows) {
        if (row.code == 7) {
            continue;
        }
        ProjectionEngine engine;
        ASSERT_EQ(engine.set_up(row.code, row.params), Outcome::done)
            << row.name;
        MapPair map{NAN, NAN};
        EXPECT_EQ(engine.forward(row.geo, map), Outcome::done) << row.name;
        const double tolerance = tolerance_km(row);
        EXPECT_NEAR(map[0], row.expected[0], tolerance)
            << row.name << " at " << row.geo[0] << " " << row.geo[1];
        EXPECT_NEAR(map[1], row.expected[1], tolerance)
            << row.name << " at " << row.geo[0] << " " << row.geo[1];
        ++rows_of_code[row.code];
    }
    for (int code : {1, 2, 3, 4, 5, 6, 8}) {
        EXPECT_GE(rows_of_code[code], 16) << "code " << code;
    }
}

// Code 7. PROJ's two-point omerc (9.1) measures u from the centre whether or
// not +no_uoff is given, while ours measures it from the crossing of the
// centre line with the equator of the conformal sphere. The origins thus lie
// apart along the centre line, and everything else must agree: the vectors
// from the first point of a case to each other point (scale, shape and the
// turn by alpha), to rounding; and the shift between the two origins must lie
// along the centre line (no v part), to rounding too.
TEST(ProjReference, ObliqueMercatorAgreesWithProjUpToTheOriginOnTheCentreLine) {
    const std::vector<ReferenceRow> rows = read_table();
    std::map<std::string, std::pair<MapPair, MapPair>>
        first_of_case; // ours, PROJ's
    int compared = 0;
    for (const ReferenceRow &row : rows) {
        if (row.code != 7) {
            continue;
        }
        ProjectionEngine engine;
        ASSERT_EQ(engine.set_up(row.code, row.params), Outcome::done)
            << row.name;
        MapPair map{NAN, NAN};
        ASSERT_EQ(engine.forward(row.geo, map), Outcome::done) << row.name;
        const auto &k = std::get<ObliqueMercator>(engine.constants());
        const double sin_alpha = k.sin_alpha;
        const double cos_alpha = k.cos_alpha;
        const MapPair shift{row.expected[0] - map[0], row.expected[1] - map[1]};
        EXPECT_NEAR(shift[0] * cos_alpha - shift[1] * sin_alpha, 0,
                    rounding_tolerance)
            << row.name << " at " << row.geo[0] << " " << row.geo[1];
        const auto first = first_of_case.find(row.name);
        if (first == first_of_case.end()) {
            first_of_case[row.name] = {map, row.expected};
            continue;
        }
        const MapPair &ours = first->second.first;
        const MapPair &theirs = first->second.second;
        EXPECT_NEAR(map[0] - ours[0], row.expected[0] - theirs[0],
                    rounding_tolerance)
            << row.name << " at " << row.geo[0] << " " << row.geo[1];
        EXPECT_NEAR(map[1] - ours[1], row.expected[1] - theirs[1],
                    rounding_tolerance)
            << row.name << " at " << row.geo[0] << " " << row.geo[1];
        ++compared;
    }
    EXPECT_GE(compared, 24);
}

} // namespace
} // namespace converter
