// The ESRI WKT beside the PROJ form: its numbers, its figure, and the one
// rule that gives a code a WKT exactly when it has an exact PROJ form. What
// GDAL reads in it is tests/gdal_driver/prj_test.py's.

#include "projlib/proj_form.hpp"

#include <gtest/gtest.h>

#include <string>

namespace converter {
namespace {

TEST(EsriWkt, NumbersToSeventeenSignificantDigits) {
    const std::pair<double, const char *> cases[] = {
        {0.9996, "0.99960000000000004"},
        {-105, "-105.0"},
        {29.5, "29.5"},
        {0, "0.0"},
        {6378206.4, "6378206.4000000004"},
        {1e-20, "9.9999999999999995e-21"},
        {1e21, "1e+21"}};
    for (const auto &[value, text] : cases) {
        EXPECT_EQ(wkt_number(value), text);
        EXPECT_EQ(std::stod(text), value) << text;
    }
}

ProjectionParameters parameters(std::initializer_list<double> values) {
    ProjectionParameters p{};
    int i = 1;
    for (const double value : values) {
        p(i++) = value;
    }
    return p;
}

TEST(EsriWkt, TheFigureInMetresAndASphereOfNoFlattening) {
    const ProjDefinition sphere =
        proj_definition_in_metres(4, parameters({6370.997, 6370.997, 10}));
    EXPECT_EQ(sphere.esri_wkt,
              "PROJCS[\"Mercator\",GEOGCS[\"GCS_unknown\",DATUM[\"D_unknown\","
              "SPHEROID[\"unknown\",6370997.0,0.0]],PRIMEM[\"Greenwich\",0.0],"
              "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Mercator\"],"
              "PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\","
              "0.0],PARAMETER[\"Central_Meridian\",10.0],"
              "PARAMETER[\"Standard_Parallel_1\",0.0],UNIT[\"Meter\",1.0]]");
    // a / (a - b) of the axes in metres, as the PROJ form gives them.
    const ProjDefinition clarke =
        proj_definition_in_metres(5, parameters({6378.2064, 6356.5838, -105}));
    EXPECT_NE(
        clarke.esri_wkt.find(
            "SPHEROID[\"unknown\",6378206.4000000004,294.97869821389821]"),
        std::string::npos)
        << clarke.esri_wkt;
}

// No PROJ form, no WKT: an unknown code, axes of no ellipsoid, a failed
// set-up, and a code 7 whose azimuth was clamped.
TEST(EsriWkt, NoneWhereNoExactProjFormIs) {
    const std::pair<std::int16_t, ProjectionParameters> cases[] = {
        {9, parameters({6378.2064, 6356.5838})},
        {4, parameters({6356.5838, 6378.2064, -105})},
        {3, parameters({6378.2064, 6356.5838, 33, -33, -105})},
        {7, parameters({6378.2064, 6356.5838, 1, 60, 0, 10, 0, 11, 20})},
    };
    for (const auto &[code, p] : cases) {
        const ProjDefinition found = proj_definition_in_metres(code, p);
        EXPECT_EQ(found.definition, "") << code;
        EXPECT_EQ(found.esri_wkt, "") << code;
    }
    EXPECT_NE(proj_definition_in_metres(
                  7, parameters({6378.2064, 6356.5838, 0.9996, 39.5, 0, 39,
                                 -105.5, 40, -103.5}))
                  .esri_wkt.find("Hotine_Oblique_Mercator_Azimuth_Natural_"
                                 "Origin"),
              std::string::npos);
}

} // namespace
} // namespace converter
