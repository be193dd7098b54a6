// The engine and the registry: a set-up replaces whatever was set up, a
// failed one leaves nothing set up, codes 1 and 6 are one projection, every
// outcome comes back to the caller, and a refused point leaves MapPair as the
// caller had it.

#include "projlib/geodetic.hpp"
#include "projlib/projection_engine.hpp"
#include "projlib/projection_registry.hpp"

#include "support/projection_cases.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>
#include <vector>

namespace converter {
namespace {

using namespace converter::testing;

MapPair projected(std::int16_t code, const ProjectionParameters &params,
                  const GeoPair &geo) {
    ProjectionEngine engine;
    EXPECT_EQ(engine.set_up(code, params), Outcome::done);
    MapPair map{NAN, NAN};
    EXPECT_EQ(engine.forward(geo, map), Outcome::done);
    return map;
}

TEST(ProjectionRegistry, CodesOneToEightInOrderAndNothingElse) {
    const auto registry = projection_registry();
    ASSERT_EQ(registry.size(), 8u);
    for (std::int16_t code = 1; code <= 8; ++code) {
        const ProjectionEntry *entry = find_projection(code);
        ASSERT_NE(entry, nullptr) << code;
        EXPECT_EQ(entry, &registry[static_cast<std::size_t>(code - 1)]);
        EXPECT_EQ(entry->code, code);
        EXPECT_FALSE(entry->items.empty()) << code;
    }
    for (const std::int16_t code : {0, 9, -1, -32768, 32767}) {
        EXPECT_EQ(find_projection(code), nullptr) << code;
    }
    // Codes 1 and 6 are the same projection with the same parameters.
    const ProjectionEntry &one = *find_projection(1);
    const ProjectionEntry &six = *find_projection(6);
    EXPECT_EQ(one.name, six.name);
    EXPECT_EQ(one.items.data(), six.items.data());
    EXPECT_EQ(one.set_up, six.set_up);
    EXPECT_EQ(one.proj_form, six.proj_form);
}

TEST(ProjectionEngine, SetUpReplacesTheProjectionAndItsParameters) {
    ProjectionEngine engine;
    ProjectionParameters params = conic_north;
    const GeoPair geo{-75, 35};
    ASSERT_EQ(engine.set_up(2, params), Outcome::done);
    EXPECT_EQ(engine.code(), 2);
    MapPair first{};
    ASSERT_EQ(engine.forward(geo, first), Outcome::done);

    // Changed parameters count only once they are set up again.
    params(5) = -80;
    MapPair kept{};
    ASSERT_EQ(engine.forward(geo, kept), Outcome::done);
    EXPECT_EQ(kept, first);
    ASSERT_EQ(engine.set_up(2, params), Outcome::done);
    MapPair reread{};
    ASSERT_EQ(engine.forward(geo, reread), Outcome::done);
    EXPECT_EQ(reread, projected(2, params, geo));
    EXPECT_NE(reread, first);

    // Another code: its own constants, as a fresh engine has them.
    const ProjectionParameters mercator =
        parameters({sphere_a, sphere_a, -96, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(engine.set_up(4, mercator), Outcome::done);
    EXPECT_EQ(engine.code(), 4);
    ASSERT_TRUE(std::holds_alternative<Mercator>(engine.constants()));
    MapPair map{};
    ASSERT_EQ(engine.forward({-90, 30}, map), Outcome::done);
    EXPECT_EQ(map, projected(4, mercator, {-90, 30}));
    EXPECT_NEAR(map[0], sphere_a * 6 * D, 1e-9);
}

TEST(ProjectionEngine, CodesOneAndSixShareOneProjection) {
    const ProjectionParameters tm =
        parameters({clarke_a, clarke_b, -105, 0.9996, 0, 0, 0, 0, 0});
    for (const GeoPair geo :
         {GeoPair{-104, 40}, GeoPair{-110, -33}, GeoPair{-95, 70}}) {
        EXPECT_EQ(projected(1, tm, geo), projected(6, tm, geo));
    }
}

TEST(ProjectionEngine,
     TransverseMercatorTakesTheSphereFormulasBelowTheTolerance) {
    // 90 degrees from the central meridian on the equator the closed formulas
    // have no value, while the ellipsoid's series gives one: the outcome tells
    // which formulas the set-up chose. e = sqrt(1 - (b / a)^2) is about 4.5e-8
    // here, below the sphere tolerance of 1e-7, and 3.2e-7 for the second.
    struct Case {
        double b;
        bool sphere;
    };
    for (const Case c :
         {Case{sphere_a, true}, Case{sphere_a * (1 - 1e-15), true},
          Case{sphere_a * (1 - 5e-14), false}, Case{clarke_b, false}}) {
        const double a = c.b == clarke_b ? clarke_a : sphere_a;
        ProjectionEngine engine;
        ASSERT_EQ(engine.set_up(1, parameters({a, c.b, 0, 1, 0, 0, 0, 0, 0})),
                  Outcome::done);
        EXPECT_EQ(std::get<TransverseMercator>(engine.constants()).sphere,
                  c.sphere)
            << c.b;
        MapPair map = sentinel;
        EXPECT_EQ(engine.forward({90, 0}, map),
                  c.sphere ? Outcome::projects_into_infinity : Outcome::done)
            << c.b;
    }
}

struct FailureCase {
    const char *what;
    std::int16_t code;
    ProjectionParameters params;
    GeoPair geo;
    Outcome set_up;  // how the set-up ends
    Outcome forward; // how the point ends after a set-up that was done
};

std::vector<FailureCase> failure_cases() {
    const ProjectionParameters sphere_tm =
        parameters({sphere_a, sphere_a, 0, 1, 0, 0, 0, 0, 0});
    const ProjectionParameters sphere_merc =
        parameters({sphere_a, sphere_a, 0, 0, 0, 0, 0, 0, 0});
    const ProjectionParameters lcc =
        parameters({clarke_a, clarke_b, 33, 45, -97, 0, 0, 0, 0});
    // Improper Oblique Mercator parameters: k0, centre, -, point 1, point 2.
    const ProjectionParameters same_latitude =
        parameters({clarke_a, clarke_b, 1, 0, 0, 0, 10, 0, 20});
    const ProjectionParameters first_at_pole =
        parameters({clarke_a, clarke_b, 1, 40, 0, 90, 10, 45, 20});
    const ProjectionParameters centre_at_pole =
        parameters({clarke_a, clarke_b, 1, -90, 0, 35, 10, 45, 20});
    // On the sphere with the centre and the first point on the equator, E and
    // H are the same number, so F' = 1 and G = 0.
    const ProjectionParameters g_zero =
        parameters({sphere_a, sphere_a, 1, 0, 0, 0, 10, 45, 20});
    const Outcome done = Outcome::done;
    const Outcome illegal = Outcome::illegal_projection;
    const Outcome opposite = Outcome::equal_opposite_parallels;
    const Outcome improper = Outcome::improper_parameter;
    const Outcome cannot = Outcome::cannot_be_projected;
    const Outcome poles = Outcome::poles;
    const Outcome infinity = Outcome::projects_into_infinity;
    std::vector<FailureCase> cases = {
        {"illegal code 0", 0, conic_north, {-96, 40}, illegal, illegal},
        {"illegal code 9", 9, conic_north, {-96, 40}, illegal, illegal},
        {"illegal code -1", -1, conic_north, {-96, 40}, illegal, illegal},
        {"Albers 20 and -20",
         2,
         parameters({clarke_a, clarke_b, 20, -20, -96, 0, 0, 0, 0}),
         {-96, 40},
         opposite,
         illegal},
        {"Albers on the equator",
         2,
         parameters({sphere_a, sphere_a, 0, 0, -96, 0, 0, 0, 0}),
         {-96, 40},
         opposite,
         illegal},
        {"Lambert 33 and -33",
         3,
         parameters({clarke_a, clarke_b, 33, -33, -97, 0, 0, 0, 0}),
         {-96, 40},
         opposite,
         illegal},
        {"Equidistant conic 20 and -20",
         8,
         parameters({clarke_a, clarke_b, -20, 20, 0, 0, 0, 0, 0}),
         {0, 40},
         opposite,
         illegal},
        {"Oblique Mercator points of one latitude",
         7,
         same_latitude,
         {15, 1},
         improper,
         illegal},
        {"Oblique Mercator first point at a pole",
         7,
         first_at_pole,
         {15, 41},
         improper,
         illegal},
        {"Oblique Mercator centre at a pole",
         7,
         centre_at_pole,
         {15, 41},
         improper,
         illegal},
        {"Oblique Mercator G = 0", 7, g_zero, {15, 41}, improper, illegal},
        {"Lambert south pole", 3, lcc, {-97, -90}, done, cannot},
        {"Lambert south pole elsewhere", 3, lcc, {40, -90}, done, cannot},
        {"Lambert beyond the north pole", 3, lcc, {-97, 95}, done, cannot},
        {"Mercator north pole", 4, sphere_merc, {0, 90}, done, poles},
        {"Mercator south pole",
         4,
         parameters({clarke_a, clarke_b, 0, 0, 0, 0, 0, 0, 0}),
         {77, -90},
         done,
         poles},
        {"Mercator beyond 90 degrees", 4, sphere_merc, {0, 91}, done, cannot},
        {"Mercator beyond -90 degrees, ellipsoid",
         4,
         parameters({clarke_a, clarke_b, 0, 0, 0, 0, 0, 0, 0}),
         {0, -100},
         done,
         cannot},
        {"Transverse Mercator sphere 90 degrees east",
         1,
         sphere_tm,
         {90, 0},
         done,
         infinity},
        {"Transverse Mercator sphere 90 degrees west",
         6,
         sphere_tm,
         {-90, 0},
         done,
         infinity},
        {"semi-major axis 0 (sphere 0, 0)",
         5,
         parameters({0, 0, 0, 0, 0, 0, 0, 0, 0}),
         {10, 10},
         done,
         cannot},
        // b > a: the eccentricity has no value; nothing may come out as NaN.
        {"semi-minor axis above the semi-major",
         1,
         parameters({6356, 6378, 0, 1, 0, 0, 0, 0, 0}),
         {3, 40},
         done,
         cannot},
    };
    for (std::int16_t code = 1; code <= 8; ++code) {
        cases.push_back({"semi-major axis 0",
                         code,
                         parameters({0, 0, 30, 40, 0, 35, -90, 45, -70}),
                         {10, 10},
                         done,
                         cannot});
    }
    return cases;
}

TEST(ProjectionEngine, FailuresComeBackAsOutcomesAndKeepMapPair) {
    for (const FailureCase &c : failure_cases()) {
        SCOPED_TRACE(c.what);
        ProjectionEngine engine;
        EXPECT_EQ(engine.set_up(c.code, c.params), c.set_up);
        if (c.set_up != Outcome::done) {
            // Nothing is set up: no constant of the failed set-up is in use.
            EXPECT_EQ(engine.code(), 0);
            EXPECT_TRUE(
                std::holds_alternative<std::monostate>(engine.constants()));
            EXPECT_TRUE(engine.proj_form().definition.empty());
        }
        for (int call = 0; call < 2; ++call) {
            MapPair map = sentinel;
            EXPECT_EQ(engine.forward(c.geo, map), c.forward);
            EXPECT_EQ(map, sentinel);
        }
    }
}

TEST(ProjectionEngine, FailedSetUpReplacesTheProjectionBeforeIt) {
    ProjectionEngine engine;
    ASSERT_EQ(engine.set_up(2, conic_north), Outcome::done);
    ProjectionParameters params =
        parameters({sphere_a, sphere_a, 20, -20, 0, 0, 0, 0, 0});
    EXPECT_EQ(engine.set_up(2, params), Outcome::equal_opposite_parallels);
    MapPair map = sentinel;
    EXPECT_EQ(engine.forward({5, 30}, map), Outcome::illegal_projection);
    EXPECT_EQ(map, sentinel);
    // With proper parameters the code sets up again, instead of projecting
    // with a cone constant of 0.
    params(4) = 40;
    ASSERT_EQ(engine.set_up(2, params), Outcome::done);
    ASSERT_EQ(engine.forward({5, 30}, map), Outcome::done);
    EXPECT_GT(map[0], 0);
}

TEST(ProjectionEngine, RefusedPointDoesNotDisturbTheNext) {
    ProjectionEngine engine;
    ASSERT_EQ(
        engine.set_up(4, parameters({sphere_a, sphere_a, 0, 0, 0, 0, 0, 0, 0})),
        Outcome::done);
    MapPair map{};
    ASSERT_EQ(engine.forward({10, 20}, map), Outcome::done);
    const MapPair before = map;
    EXPECT_EQ(engine.forward({10, 90}, map), Outcome::poles);
    EXPECT_EQ(map, before);
    map = {};
    EXPECT_EQ(engine.forward({10, 20}, map), Outcome::done);
    EXPECT_EQ(map, before);
}

TEST(ProjectionEngine, ObliqueCylinderPoleProjectsIntoInfinity) {
    // On the sphere the pole of the oblique cylinder lies at the latitude
    // gamma, a quarter turn west of the origin's longitude.
    ProjectionEngine engine;
    ASSERT_EQ(engine.set_up(7, parameters({sphere_a, sphere_a, 1, 40, 0, 35,
                                           -90, 45, -70})),
              Outcome::done);
    const auto &k = std::get<ObliqueMercator>(engine.constants());
    const GeoPair pole{(k.lam0 - half_pi) / D, std::asin(k.sin_gamma) / D};
    MapPair map = sentinel;
    EXPECT_EQ(engine.forward(pole, map), Outcome::projects_into_infinity);
    EXPECT_EQ(map, sentinel);
}

} // namespace
} // namespace converter
