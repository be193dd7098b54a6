// The projections one by one, at the points where their geometry gives a
// known answer: the origin, the central meridian, the poles, mirror images,
// longitudes beyond 180 degrees, and the spherical closed forms.

#include "projlib/geodetic.hpp"
#include "projlib/projection_engine.hpp"

#include "support/projection_cases.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace converter {
namespace {

using namespace converter::testing;

// Lengths in km: 1e-9 km is a micrometre, far below any projection error and
// far above the rounding of a few operations on values of thousands of km.
constexpr double length_tolerance = 1e-9;

// One projection set up once; Map() projects a point and fails the test if
// the engine refuses it.
class Projection {
  public:
    Projection(std::int16_t code, const ProjectionParameters &params) {
        EXPECT_EQ(engine_.set_up(code, params), Outcome::done);
    }

    MapPair Map(double lon, double lat) {
        MapPair map{NAN, NAN};
        const Outcome outcome = engine_.forward({lon, lat}, map);
        EXPECT_EQ(outcome, Outcome::done) << "refused " << lon << " " << lat
                                          << ": " << static_cast<int>(outcome);
        return map;
    }
    // How a point that is refused ends; MapPair must stay as it was.
    Outcome Refusal(double lon, double lat) {
        MapPair map{1, 2};
        const Outcome outcome = engine_.forward({lon, lat}, map);
        EXPECT_EQ(map, (MapPair{1, 2}));
        return outcome;
    }
    // The constants of projection P, as the set-up left them.
    template <class P> const P &Constants() const {
        return std::get<P>(engine_.constants());
    }

  private:
    ProjectionEngine engine_;
};

double Meridian(double e_sq, double phi_degrees) {
    return meridian_distance(meridian_coef_a(e_sq), meridian_coef_b(e_sq),
                             meridian_coef_c(e_sq), phi_degrees * D);
}

const double clarke_e_sq = 1 - (clarke_b / clarke_a) * (clarke_b / clarke_a);

TEST(TransverseMercator, CentralMeridianOriginAndMirrorImages) {
    for (const double b : {sphere_a, clarke_b}) {
        const double a = b == sphere_a ? sphere_a : clarke_a;
        Projection tm(1, parameters({a, b, -105, 0.9996, 0, 0, 0, 0, 0}));
        EXPECT_EQ(tm.Map(-105, 0), (MapPair{0, 0}));
        const MapPair on_meridian = tm.Map(-105, 40);
        EXPECT_EQ(on_meridian[0], 0);
        const double e_sq = b == sphere_a ? 0 : clarke_e_sq;
        EXPECT_NEAR(on_meridian[1], 0.9996 * a * Meridian(e_sq, 40),
                    length_tolerance);
        // East and west, north and south of the origin are mirror images.
        const MapPair ne = tm.Map(-102, 35);
        const MapPair sw = tm.Map(-108, -35);
        EXPECT_NEAR(ne[0], -sw[0], length_tolerance);
        EXPECT_NEAR(ne[1], -sw[1], length_tolerance);
        // 190 degrees east of the central meridian is 170 degrees west of it.
        const MapPair east = tm.Map(-105 + 190, 30);
        const MapPair west = tm.Map(-105 - 170, 30);
        EXPECT_NEAR(east[0], west[0], length_tolerance);
        EXPECT_NEAR(east[1], west[1], length_tolerance);
    }
}

TEST(TransverseMercator, SphereMatchesTheClosedForm) {
    // x = a k0 atanh(cos phi sin dlam), y = a k0 atan2(tan phi, cos dlam).
    const double k0 = 0.9996;
    Projection tm(6, parameters({sphere_a, sphere_a, 20, k0, 0, 0, 0, 0, 0}));
    const double points[][2] = {
        {23, 45}, {10, -60}, {20.5, 0.5}, {50, 10}, {-40, 70}};
    for (const auto &p : points) {
        const double dlam = (p[0] - 20) * D;
        const double phi = p[1] * D;
        const MapPair map = tm.Map(p[0], p[1]);
        EXPECT_NEAR(map[0],
                    sphere_a * k0 * std::atanh(std::cos(phi) * std::sin(dlam)),
                    length_tolerance)
            << p[0] << " " << p[1];
        EXPECT_NEAR(map[1],
                    sphere_a * k0 * std::atan2(std::tan(phi), std::cos(dlam)),
                    length_tolerance)
            << p[0] << " " << p[1];
    }
}

TEST(TransverseMercator, SphereEquatorProjectsDespiteRoundingPastOne) {
    // On the equator the cosine ratio under the arc cosine is 1 in theory and
    // rounds to 1.0000000000000002 at 10.5 degrees, among others: such points
    // project onto y = 0 instead of being refused. Where it rounds below 1 the
    // arc cosine form turns the last bit into sqrt(2.2e-16) radians, about
    // 0.1 m, which the formula carries by nature.
    constexpr double equator_tolerance_km = 2e-4;
    Projection tm(1, parameters({sphere_a, sphere_a, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(tm.Map(10.5, 0)[1], 0);
    // Near 90 degrees sqrt(1 - B^2) loses its digits and the deviation grows;
    // 90 itself projects into infinity (see the engine's messages).
    for (int step = 1; step < 360; ++step) {
        const double lon = step * 0.5;
        if (lon > 60 && lon < 120) {
            continue;
        }
        const MapPair map = tm.Map(lon, 0);
        // Beyond 90 degrees the arc cosine form gives arccos - pi: y stays 0.
        EXPECT_NEAR(map[1], 0, equator_tolerance_km) << lon;
        EXPECT_NEAR(map[0], sphere_a * std::atanh(std::sin(lon * D)),
                    length_tolerance)
            << lon;
    }
}

TEST(AlbersEqualArea, ConeConstantAndOrigin) {
    Projection one_parallel(
        2, parameters({sphere_a, sphere_a, 30, 30, -96, 0, 0, 0, 0}));
    EXPECT_NEAR(one_parallel.Constants<AlbersEqualArea>().n, 0.5, 1e-15);
    Projection nearly_opposite(
        2, parameters({clarke_a, clarke_b, 20, -19, -96, 0, 0, 0, 0}));
    EXPECT_TRUE(std::isfinite(nearly_opposite.Map(-96, 10)[1]));

    for (const double b : {sphere_a, clarke_b}) {
        const double a = b == sphere_a ? sphere_a : clarke_a;
        Projection aea(2, parameters({a, b, 29.5, 45.5, -96, 0, 0, 0, 0}));
        const MapPair origin = aea.Map(-96, 0);
        EXPECT_NEAR(origin[0], 0, length_tolerance);
        EXPECT_NEAR(origin[1], 0, length_tolerance);
        EXPECT_EQ(aea.Map(-96, 40)[0], 0);
        EXPECT_GT(aea.Map(-96, 40)[1], 4000); // y runs from the equator
        const MapPair east = aea.Map(-90, 40);
        const MapPair west = aea.Map(-102, 40);
        EXPECT_NEAR(east[0], -west[0], length_tolerance);
        EXPECT_NEAR(east[1], west[1], length_tolerance);
    }
}

TEST(AlbersEqualArea, AreasAreTrue) {
    // The map area of a small cell between two meridians and two parallels
    // equals its area on the sphere, a^2 dlam (sin phi2 - sin phi1).
    Projection aea(2, parameters({sphere_a, sphere_a, 20, 60, 10, 0, 0, 0, 0}));
    const double lat1 = 50;
    const double lat2 = 50.01;
    const double dlon = 0.01;
    const MapPair p1 = aea.Map(10, lat1);
    const MapPair p2 = aea.Map(10, lat2);
    const MapPair p3 = aea.Map(10 + dlon, lat1);
    // The cell is nearly a parallelogram; the cross product gives its area.
    const double map_area = std::fabs((p2[0] - p1[0]) * (p3[1] - p1[1]) -
                                      (p2[1] - p1[1]) * (p3[0] - p1[0]));
    const double sphere_area = sphere_a * sphere_a * dlon * D *
                               (std::sin(lat2 * D) - std::sin(lat1 * D));
    EXPECT_NEAR(map_area / sphere_area, 1, 1e-4);
}

TEST(LambertConformalConic, PolesConeConstantAndOrigin) {
    Projection one_parallel(
        3, parameters({clarke_a, clarke_b, 40, 40, -97, 0, 0, 0, 0}));
    EXPECT_NEAR(one_parallel.Constants<LambertConformalConic>().n,
                std::sin(40 * D), 1e-15);

    for (const double b : {sphere_a, clarke_b}) {
        const double a = b == sphere_a ? sphere_a : clarke_a;
        Projection lcc(3, parameters({a, b, 33, 45, -97, 0, 0, 0, 0}));
        const MapPair origin = lcc.Map(-97, 0);
        EXPECT_NEAR(origin[0], 0, length_tolerance);
        EXPECT_NEAR(origin[1], 0, length_tolerance);
        const double rho0 = lcc.Constants<LambertConformalConic>().rho0;
        for (const double lon : {-97.0, 0.0, 120.0, -179.0}) {
            EXPECT_EQ(lcc.Map(lon, 90), (MapPair{0, rho0})) << lon; // the apex
        }
        EXPECT_EQ(lcc.Refusal(-97, -90), Outcome::cannot_be_projected);
    }
    // A southern cone has its apex at the south pole.
    Projection south(
        3, parameters({clarke_a, clarke_b, -33, -45, 135, 0, 0, 0, 0}));
    const auto &south_cone = south.Constants<LambertConformalConic>();
    EXPECT_LT(south_cone.n, 0);
    EXPECT_EQ(south.Map(10, -90), (MapPair{0, south_cone.rho0}));
    EXPECT_EQ(south.Refusal(135, 90), Outcome::cannot_be_projected);
}

TEST(LambertConformalConic, ScaleIsTrueOnBothStandardParallels) {
    Projection lcc(3,
                   parameters({clarke_a, clarke_b, 33, 45, -97, 0, 0, 0, 0}));
    // Along a parallel the scale is the arc length on the map over the length
    // of the parallel; on a standard parallel it is 1.
    for (const double lat : {33.0, 45.0}) {
        const MapPair p = lcc.Map(-97, lat);
        const MapPair q = lcc.Map(-96.99, lat);
        const double s = std::sin(lat * D);
        const double parallel = clarke_a * std::cos(lat * D) /
                                std::sqrt(1 - clarke_e_sq * s * s) * 0.01 * D;
        EXPECT_NEAR(std::hypot(q[0] - p[0], q[1] - p[1]) / parallel, 1, 1e-8)
            << lat;
    }
}

TEST(Mercator, SphereValuesPolesAndSymmetry) {
    Projection merc(4, parameters({sphere_a, sphere_a, 0, 0, 0, 0, 0, 0, 0}));
    const MapPair p = merc.Map(10, 45);
    EXPECT_NEAR(p[0], sphere_a * pi / 18, length_tolerance);
    EXPECT_NEAR(p[1], sphere_a * std::log(std::tan(67.5 * D)),
                length_tolerance);
    const MapPair origin = merc.Map(0, 0);
    EXPECT_NEAR(origin[0], 0, length_tolerance);
    EXPECT_NEAR(origin[1], 0, length_tolerance);
    for (const double lon : {0.0, 45.0, -170.0}) {
        for (const double lat : {90.0, -90.0}) {
            EXPECT_EQ(merc.Refusal(lon, lat), Outcome::poles);
        }
    }
    EXPECT_GT(merc.Map(0, 89.999)[1], 10 * sphere_a);
    EXPECT_LT(merc.Map(190, 20)[0], 0); // 170 degrees west
    EXPECT_NEAR(merc.Map(190, 20)[0], -sphere_a * 170 * D, length_tolerance);
    EXPECT_NEAR(merc.Map(30, 50)[1], -merc.Map(30, -50)[1], length_tolerance);
}

TEST(Mercator, EllipsoidMatchesTheIsometricLatitude) {
    // y = a (atanh(sin phi) - e atanh(e sin phi)), the isometric latitude.
    Projection merc(4, parameters({clarke_a, clarke_b, -96, 0, 0, 0, 0, 0, 0}));
    const double e = std::sqrt(clarke_e_sq);
    for (const double lat : {-70.0, -20.0, 15.0, 60.0}) {
        const double s = std::sin(lat * D);
        const MapPair p = merc.Map(-90, lat);
        EXPECT_NEAR(p[0], clarke_a * 6 * D, length_tolerance);
        EXPECT_NEAR(p[1], clarke_a * (std::atanh(s) - e * std::atanh(e * s)),
                    length_tolerance)
            << lat;
    }
}

TEST(Polyconic, MeridianEquatorAndMirrorImages) {
    for (const double b : {sphere_a, clarke_b}) {
        const double a = b == sphere_a ? sphere_a : clarke_a;
        const double e_sq = b == sphere_a ? 0 : clarke_e_sq;
        Projection poly(5, parameters({a, b, -96, 0, 0, 0, 0, 0, 0}));
        const MapPair on_meridian = poly.Map(-96, 37);
        EXPECT_EQ(on_meridian[0], 0);
        EXPECT_NEAR(on_meridian[1], a * Meridian(e_sq, 37), length_tolerance);
        // 0.000001 degrees is below 1e-7 radians: the equator.
        const MapPair equator = poly.Map(-80, 0.000001);
        EXPECT_EQ(equator[1], 0);
        EXPECT_NEAR(equator[0], a * 16 * pi / 180, length_tolerance);
        const MapPair north = poly.Map(-90, 40);
        const MapPair south = poly.Map(-90, -40);
        EXPECT_EQ(north[0], south[0]);
        EXPECT_EQ(north[1], -south[1]);
        const MapPair east = poly.Map(-96 + 190, 30);
        const MapPair west = poly.Map(-96 - 170, 30);
        EXPECT_NEAR(east[0], west[0], length_tolerance);
        EXPECT_NEAR(east[1], west[1], length_tolerance);
        EXPECT_TRUE(
            std::isfinite(poly.Map(10, 90)[1])); // the poles project too
    }
    Projection sphere(5, parameters({sphere_a, sphere_a, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_NEAR(sphere.Map(0, 45)[1], sphere_a * pi / 4, length_tolerance);
}

TEST(Polyconic, ParallelsAreTrueToScale) {
    Projection poly(5, parameters({clarke_a, clarke_b, -96, 0, 0, 0, 0, 0, 0}));
    // The parallel 40 degrees is the arc of its own cone: radius N cot phi =
    // a m / sin phi around a centre on the central meridian, and the arc to
    // -86 subtends dlam sin phi, so its length a m dlam is the true length of
    // the parallel.
    const double s = std::sin(40 * D);
    const double m = std::cos(40 * D) / std::sqrt(1 - clarke_e_sq * s * s);
    const double radius = clarke_a * m / s;
    const MapPair p = poly.Map(-86, 40);
    const MapPair centre{0, clarke_a * Meridian(clarke_e_sq, 40) + radius};
    EXPECT_NEAR(std::hypot(p[0] - centre[0], p[1] - centre[1]), radius,
                length_tolerance);
    EXPECT_NEAR(radius * std::atan2(p[0], centre[1] - p[1]),
                clarke_a * m * 10 * D, length_tolerance);
}

TEST(ObliqueMercator, SphereConstantsPolesAndTheDateLine) {
    const ProjectionParameters sphere =
        parameters({sphere_a, sphere_a, 1, 40, 0, 35, -90, 45, -70});
    Projection om(7, sphere);
    const auto &k = om.Constants<ObliqueMercator>();
    EXPECT_EQ(k.B, 1);
    EXPECT_EQ(k.A, sphere_a);
    EXPECT_NEAR(k.E, 1, 1e-15);
    // The poles are mirror images through the origin, whatever their longitude.
    const MapPair north = om.Map(-80, 90);
    for (const double lon : {-80.0, 0.0, 100.0}) {
        const MapPair south = om.Map(lon, -90);
        EXPECT_NEAR(north[0], -south[0], length_tolerance) << lon;
        EXPECT_NEAR(north[1], -south[1], length_tolerance) << lon;
        EXPECT_EQ(om.Map(lon, 90), north) << lon;
    }
    // u = x sin alpha + y cos alpha is A pi / (2B) at the north pole.
    EXPECT_NEAR(north[0] * k.sin_alpha + north[1] * k.cos_alpha,
                sphere_a * half_pi, length_tolerance);

    // Points straddling the 180-degree meridian: the same figure turned by
    // 180 degrees of longitude gives the same map.
    for (const double b : {sphere_a, clarke_b}) {
        const double a = b == sphere_a ? sphere_a : clarke_a;
        Projection across(7,
                          parameters({a, b, 0.9996, 45, 0, 40, 170, 50, -170}));
        Projection turned(7,
                          parameters({a, b, 0.9996, 45, 0, 40, -10, 50, 10}));
        for (const double lon : {175.0, -175.0, 179.0, 165.0}) {
            const double turned_lon = lon > 0 ? lon - 180 : lon + 180;
            const MapPair p = across.Map(lon, 46);
            const MapPair q = turned.Map(turned_lon, 46);
            EXPECT_NEAR(p[0], q[0], 1e-8) << lon;
            EXPECT_NEAR(p[1], q[1], 1e-8) << lon;
        }
    }
}

TEST(ObliqueMercator, CentreLineRunsThroughBothPoints) {
    // Both defining points lie on the centre line, where v = 0: their map
    // points lie on one line through the origin at the azimuth alpha, and the
    // scale along the centre line at the centre is k0.
    for (const double b : {sphere_a, clarke_b}) {
        const double a = b == sphere_a ? sphere_a : clarke_a;
        Projection om(7, parameters({a, b, 0.9996, 40, 0, 35, -90, 45, -70}));
        const auto &k = om.Constants<ObliqueMercator>();
        for (const GeoPair point : {GeoPair{-90, 35}, GeoPair{-70, 45}}) {
            const MapPair p = om.Map(point[0], point[1]);
            // v = x cos alpha - y sin alpha.
            EXPECT_NEAR(p[0] * k.cos_alpha - p[1] * k.sin_alpha, 0, 1e-6) << b;
        }
    }
}

TEST(EquidistantConic, MeridianDistancesPolesAndSouthernCone) {
    Projection one_parallel(
        8, parameters({clarke_a, clarke_b, 40, 40, -96, 0, 0, 0, 0}));
    EXPECT_NEAR(one_parallel.Constants<EquidistantConic>().n, std::sin(40 * D),
                1e-15);

    for (const double b : {sphere_a, clarke_b}) {
        const double a = b == sphere_a ? sphere_a : clarke_a;
        const double e_sq = b == sphere_a ? 0 : clarke_e_sq;
        Projection eqdc(8, parameters({a, b, 29.5, 45.5, -96, 0, 0, 0, 0}));
        const MapPair origin = eqdc.Map(-96, 0);
        EXPECT_NEAR(origin[0], 0, length_tolerance);
        EXPECT_NEAR(origin[1], 0, length_tolerance);
        for (const double lat : {-30.0, 20.0, 60.0}) {
            const MapPair p = eqdc.Map(-96, lat);
            EXPECT_EQ(p[0], 0);
            EXPECT_NEAR(p[1], a * Meridian(e_sq, lat), length_tolerance) << lat;
        }
        // The north pole is an arc around the apex (0, rho0) of radius
        // a (G - M(pi/2)).
        const auto &k = eqdc.Constants<EquidistantConic>();
        const double radius = a * (k.G - Meridian(e_sq, 90));
        const MapPair p1 = eqdc.Map(-96, 90);
        const MapPair p2 = eqdc.Map(-60, 90);
        EXPECT_GT(std::fabs(p1[0] - p2[0]), 1);
        for (const MapPair &p : {p1, p2}) {
            EXPECT_NEAR(std::hypot(p[0], p[1] - k.rho0), radius,
                        length_tolerance);
        }
    }
    Projection south(
        8, parameters({clarke_a, clarke_b, -20, -40, 135, 0, 0, 0, 0}));
    EXPECT_LT(south.Constants<EquidistantConic>().n, 0);
    const MapPair east = south.Map(140, -30);
    EXPECT_GT(east[0], 0);
    EXPECT_LT(east[1], 0);
}

} // namespace
} // namespace converter
