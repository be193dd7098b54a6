// The engine: set-up on the first call and caching while proj_code equals
// last_code, the reset by last_code = 0, the failure messages to the character,
// and that a refused point leaves MapPair as the caller had it.

#include "projlib/geodetic.hpp"
#include "projlib/projection_engine.hpp"
#include "recording_console.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace converter {
namespace {

using testing::RecordingConsole;

constexpr double clarke_a = 6378.2064;
constexpr double clarke_b = 6356.5838;
constexpr double sphere_a = 6370.997;

ProjectionParameters Params(std::array<double, 9> elements) {
    ProjectionParameters p;
    p.element = elements;
    return p;
}

const ProjectionParameters conic_north =
    Params({clarke_a, clarke_b, 29.5, 45.5, -96, 0, 0, 0, 0});
const ProjectionParameters oblique =
    Params({clarke_a, clarke_b, 0.9996, 40, 0, 35, -90, 45, -70});

// What the previous point left in MapPair; a refused point must keep it.
const MapPair sentinel{123.25, -456.5};

TEST(ProjectionEngine, SameCodeReusesConstantsUntilLastCodeIsReset) {
    RecordingConsole console;
    ProjectionEngine engine(console);
    std::int16_t last_code = 0;
    ProjectionParameters params = conic_north;
    const GeoPair geo{-75, 35};
    MapPair first{};
    engine.project_point(geo, first, last_code, 2, params);
    EXPECT_EQ(last_code, 2);

    params(5) =
        -80; // a new central meridian, which the engine does not read yet
    MapPair cached{};
    engine.project_point(geo, cached, last_code, 2, params);
    EXPECT_EQ(cached, first);

    last_code = 0;
    MapPair reread{};
    engine.project_point(geo, reread, last_code, 2, params);
    EXPECT_EQ(last_code, 2);
    RecordingConsole fresh_console;
    ProjectionEngine fresh(fresh_console);
    std::int16_t fresh_last = 0;
    MapPair expected{};
    fresh.project_point(geo, expected, fresh_last, 2, params);
    EXPECT_EQ(reread, expected);
    EXPECT_NE(reread, first);
    EXPECT_TRUE(console.lines.empty());
}

TEST(ProjectionEngine,
     ChangeOfCodeInitialisesTheNewCodeAndKeepsForeignConstants) {
    RecordingConsole console;
    ProjectionEngine engine(console);
    std::int16_t last_code = 0;
    const ProjectionParameters mercator =
        Params({sphere_a, sphere_a, -96, 0, 0, 0, 0, 0, 0});
    const GeoPair geo{-90, 30};
    MapPair map{};
    engine.project_point(geo, map, last_code, 2, conic_north);
    const double n = engine.constants().n;
    const double rho0 = engine.constants().rho0;
    engine.project_point(geo, map, last_code, 4, mercator);
    EXPECT_EQ(last_code, 4);
    EXPECT_EQ(engine.constants().a, sphere_a);
    EXPECT_EQ(engine.constants().n, n)
        << "Mercator does not set the cone constant";
    EXPECT_EQ(engine.constants().rho0, rho0);
    EXPECT_NEAR(map[0], sphere_a * 6 * D, 1e-9);
}

TEST(ProjectionEngine, CodesOneAndSixShareOneProjection) {
    RecordingConsole console;
    ProjectionEngine engine(console);
    const ProjectionParameters tm =
        Params({clarke_a, clarke_b, -105, 0.9996, 0, 0, 0, 0, 0});
    for (const GeoPair geo :
         {GeoPair{-104, 40}, GeoPair{-110, -33}, GeoPair{-95, 70}}) {
        std::int16_t last_code = 0;
        MapPair one{};
        MapPair six{};
        engine.project_point(geo, one, last_code, 1, tm);
        engine.project_point(geo, six, last_code, 6, tm);
        EXPECT_EQ(last_code, 6);
        EXPECT_EQ(one, six);
    }
    EXPECT_TRUE(console.lines.empty());
}

struct FailureCase {
    const char *what;
    std::int16_t code;
    ProjectionParameters params;
    GeoPair geo;
    std::vector<std::string> lines; // the message, line by line
};

const std::vector<std::string> equal_latitudes{
    " EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE ", " SIDES OF EQUATOR"};
const std::vector<std::string> improper{" IMPROPER PARAMETER"};
const std::vector<std::string> cannot{"POINT CANNOT BE PROJECTED"};
const std::vector<std::string> infinity{"POINT PROJECTS INTO INFINITY"};
const std::vector<std::string> poles{
    "TRANSFORMATION CANNOT BE COMPUTED AT THE POLES"};
const std::vector<std::string> illegal{"ILLEGAL PROJECTION"};

std::vector<FailureCase> failure_cases() {
    const ProjectionParameters sphere_tm =
        Params({sphere_a, sphere_a, 0, 1, 0, 0, 0, 0, 0});
    const ProjectionParameters sphere_merc =
        Params({sphere_a, sphere_a, 0, 0, 0, 0, 0, 0, 0});
    const ProjectionParameters lcc =
        Params({clarke_a, clarke_b, 33, 45, -97, 0, 0, 0, 0});
    // Improper Oblique Mercator parameters: k0, centre, -, point 1, point 2.
    const ProjectionParameters same_latitude =
        Params({clarke_a, clarke_b, 1, 0, 0, 0, 10, 0, 20});
    const ProjectionParameters first_at_pole =
        Params({clarke_a, clarke_b, 1, 40, 0, 90, 10, 45, 20});
    const ProjectionParameters centre_at_pole =
        Params({clarke_a, clarke_b, 1, -90, 0, 35, 10, 45, 20});
    // On the sphere with the centre and the first point on the equator, E and
    // H are the same number, so F' = 1 and G = 0.
    const ProjectionParameters g_zero =
        Params({sphere_a, sphere_a, 1, 0, 0, 0, 10, 45, 20});
    std::vector<FailureCase> cases = {
        {"illegal code 0", 0, conic_north, {-96, 40}, illegal},
        {"illegal code 9", 9, conic_north, {-96, 40}, illegal},
        {"illegal code -1", -1, conic_north, {-96, 40}, illegal},
        {"Albers 20 and -20",
         2,
         Params({clarke_a, clarke_b, 20, -20, -96, 0, 0, 0, 0}),
         {-96, 40},
         equal_latitudes},
        {"Albers on the equator",
         2,
         Params({sphere_a, sphere_a, 0, 0, -96, 0, 0, 0, 0}),
         {-96, 40},
         equal_latitudes},
        {"Lambert 33 and -33",
         3,
         Params({clarke_a, clarke_b, 33, -33, -97, 0, 0, 0, 0}),
         {-96, 40},
         equal_latitudes},
        {"Equidistant conic 20 and -20",
         8,
         Params({clarke_a, clarke_b, -20, 20, 0, 0, 0, 0, 0}),
         {0, 40},
         equal_latitudes},
        {"Oblique Mercator points of one latitude",
         7,
         same_latitude,
         {15, 1},
         improper},
        {"Oblique Mercator first point at a pole",
         7,
         first_at_pole,
         {15, 41},
         improper},
        {"Oblique Mercator centre at a pole",
         7,
         centre_at_pole,
         {15, 41},
         improper},
        {"Oblique Mercator G = 0", 7, g_zero, {15, 41}, improper},
        {"Lambert south pole", 3, lcc, {-97, -90}, cannot},
        {"Lambert south pole elsewhere", 3, lcc, {40, -90}, cannot},
        {"Lambert beyond the north pole", 3, lcc, {-97, 95}, cannot},
        {"Mercator north pole", 4, sphere_merc, {0, 90}, poles},
        {"Mercator south pole",
         4,
         Params({clarke_a, clarke_b, 0, 0, 0, 0, 0, 0, 0}),
         {77, -90},
         poles},
        {"Mercator beyond 90 degrees", 4, sphere_merc, {0, 91}, cannot},
        {"Mercator beyond -90 degrees, ellipsoid",
         4,
         Params({clarke_a, clarke_b, 0, 0, 0, 0, 0, 0, 0}),
         {0, -100},
         cannot},
        {"Transverse Mercator sphere 90 degrees east",
         1,
         sphere_tm,
         {90, 0},
         infinity},
        {"Transverse Mercator sphere 90 degrees west",
         6,
         sphere_tm,
         {-90, 0},
         infinity},
        {"semi-major axis 0 (sphere 0, 0)",
         5,
         Params({0, 0, 0, 0, 0, 0, 0, 0, 0}),
         {10, 10},
         cannot},
        // b > a: the eccentricity has no value; nothing may come out as NaN.
        {"semi-minor axis above the semi-major",
         1,
         Params({6356, 6378, 0, 1, 0, 0, 0, 0, 0}),
         {3, 40},
         cannot},
    };
    for (std::int16_t code = 1; code <= 8; ++code) {
        cases.push_back({"semi-major axis 0",
                         code,
                         Params({0, 0, 30, 40, 0, 35, -90, 45, -70}),
                         {10, 10},
                         cannot});
    }
    return cases;
}

TEST(ProjectionEngine, FailuresPrintTheirMessageAndKeepMapPair) {
    for (const FailureCase &c : failure_cases()) {
        RecordingConsole console;
        ProjectionEngine engine(console);
        std::int16_t last_code = 0;
        MapPair map = sentinel;
        engine.project_point(c.geo, map, last_code, c.code, c.params);
        EXPECT_EQ(console.lines, c.lines) << c.what;
        EXPECT_EQ(map, sentinel) << c.what;
        EXPECT_EQ(last_code, c.code) << c.what;
        // The same failure on the next call: a failed initialisation is
        // repeated, an illegal code and a refused point are reported again.
        engine.project_point(c.geo, map, last_code, c.code, c.params);
        std::vector<std::string> twice = c.lines;
        twice.insert(twice.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(console.lines, twice) << c.what;
        EXPECT_EQ(map, sentinel) << c.what;
        EXPECT_TRUE(console.texts.empty() && console.locations.empty())
            << c.what;
    }
}

TEST(ProjectionEngine, FailedInitialisationNeverLeavesHalfSetConstantsInUse) {
    RecordingConsole console;
    ProjectionEngine engine(console);
    std::int16_t last_code = 0;
    ProjectionParameters params =
        Params({sphere_a, sphere_a, 20, -20, 0, 0, 0, 0, 0});
    MapPair map = sentinel;
    engine.project_point({5, 30}, map, last_code, 2, params);
    EXPECT_EQ(console.lines, equal_latitudes);
    EXPECT_EQ(map, sentinel);
    // last_code already holds 2; with proper parameters the next call sets the
    // projection up instead of projecting with a cone constant of 0.
    params(4) = 40;
    engine.project_point({5, 30}, map, last_code, 2, params);
    EXPECT_EQ(console.lines.size(), 2u);
    EXPECT_NE(map, sentinel);
    EXPECT_GT(map[0], 0);
}

TEST(ProjectionEngine, RefusedPointDoesNotDisturbTheNext) {
    RecordingConsole console;
    ProjectionEngine engine(console);
    std::int16_t last_code = 0;
    const ProjectionParameters sphere_merc =
        Params({sphere_a, sphere_a, 0, 0, 0, 0, 0, 0, 0});
    MapPair map{};
    engine.project_point({10, 20}, map, last_code, 4, sphere_merc);
    const MapPair before = map;
    engine.project_point({10, 90}, map, last_code, 4, sphere_merc);
    EXPECT_EQ(map, before);
    engine.project_point({10, 20}, map, last_code, 4, sphere_merc);
    EXPECT_EQ(map, before);
    EXPECT_EQ(console.lines, poles);
}

TEST(ProjectionEngine, ObliqueCylinderPoleProjectsIntoInfinity) {
    // On the sphere the pole of the oblique cylinder lies at the latitude
    // gamma, a quarter turn west of the origin's longitude.
    RecordingConsole console;
    ProjectionEngine engine(console);
    std::int16_t last_code = 0;
    const ProjectionParameters sphere_om =
        Params({sphere_a, sphere_a, 1, 40, 0, 35, -90, 45, -70});
    MapPair map = sentinel;
    engine.project_point({-80, 40}, map, last_code, 7, sphere_om);
    ASSERT_TRUE(console.lines.empty());
    const EngineState &k = engine.constants();
    const GeoPair pole{(k.lam0 - half_pi) / D, std::asin(k.sin_gamma) / D};
    map = sentinel;
    engine.project_point(pole, map, last_code, 7, sphere_om);
    EXPECT_EQ(console.lines, infinity);
    EXPECT_EQ(map, sentinel);
}

} // namespace
} // namespace converter
