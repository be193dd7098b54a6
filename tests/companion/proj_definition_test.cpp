// The PROJ string of every projection code, cross-checked: a point projected
// by our engine and by PROJ's cs2cs with the printed string must agree.

#include "companion/proj_definition.hpp"
#include "companion_support.hpp"
#include "projlib/projection_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace converter::testing {
namespace {

constexpr const char *clarke_1866 = "6378.2064, 6356.5838";
constexpr const char *sphere = "6370.997, 6370.997";

// Tolerances in metres, those of the engine's own cross-check against PROJ.
// Closed formulas on both sides (every code on the sphere; Albers, Lambert,
// Mercator and Oblique Mercator on the ellipsoid): only rounding differs, so a
// micrometre; a wrong parameter in the string shows as metres or more.
constexpr double rounding_tolerance = 1e-6;
// Polyconic on the ellipsoid: our three-term meridian series leaves out the
// e^6 sin 6phi term that PROJ keeps, 35 e^6 / 3072 a = 2.3 cm on Clarke 1866.
constexpr double meridian_series_tolerance = 0.05;
// Equidistant Conic on the ellipsoid: the same series enters the cone
// constant and carries its error further out.
constexpr double conic_series_tolerance = 0.1;
// Transverse Mercator on the ellipsoid: the meridian series, and our power
// series in the longitude difference, which PROJ's exact form does not share:
// 3 cm within 4 degrees of the central meridian, metres far out.
constexpr double tm_near_tolerance = 0.03;
constexpr double tm_far_tolerance = 5;

struct Point {
    double lon, lat;
};

struct CrossCheck {
    const char *what;
    std::string parameters; // the parameter file after the code
    int code;
    std::vector<Point> points;
    double tolerance_m;
};

std::vector<CrossCheck> cross_checks() {
    const std::string c = clarke_1866;
    const std::string s = sphere;
    // Points around the usual data near the origin, in all four quadrants
    // relative to the central meridian and the centre.
    return {
        {"transverse mercator, ellipsoid, near the central meridian",
         c + ", 105, 0, 0, W, 0.9996",
         1,
         {{-105.5, 40}, {-103, 45}, {-107, 30}, {-104, -20}},
         tm_near_tolerance},
        {"transverse mercator, ellipsoid, far out",
         c + ", 105, 0, 0, W, 0.9996",
         1,
         {{-95, 40}, {-115, 20}},
         tm_far_tolerance},
        {"transverse mercator code 6, sphere",
         s + ", 9, 0, 0, E, 1",
         6,
         {{12, 50}, {3, -40}, {30, 10}},
         rounding_tolerance},
        {"albers, ellipsoid",
         c + ", 29, 30, 0, N, 45, 30, 0, N, 96, 0, 0, W",
         2,
         {{-80, 30}, {-110, 48}, {-96, 20}},
         rounding_tolerance},
        {"albers, one standard parallel, sphere",
         s + ", 40, 0, 0, N, 40, 0, 0, N, 10, 0, 0, E",
         2,
         {{15, 55}, {-5, 30}},
         rounding_tolerance},
        {"lambert conformal, ellipsoid",
         c + ", 33, 0, 0, N, 45, 0, 0, N, 105, 0, 0, W",
         3,
         {{-100, 40}, {-112, 30}, {-104, 50}},
         rounding_tolerance},
        {"lambert conformal, southern cone",
         c + ", 20, 0, 0, S, 40, 0, 0, S, 140, 0, 0, E",
         3,
         {{150, -30}, {130, -45}},
         rounding_tolerance},
        {"mercator, ellipsoid",
         c + ", 105, 0, 0, W",
         4,
         {{-100, 40}, {-110, -60}, {-105, 5}},
         rounding_tolerance},
        {"mercator, sphere",
         s + ", 0, 0, 0, E",
         4,
         {{10, 45}, {-30, -10}},
         rounding_tolerance},
        {"polyconic, ellipsoid",
         c + ", 96, 0, 0, W",
         5,
         {{-90, 35}, {-100, 45}, {-96, -30}},
         meridian_series_tolerance},
        {"oblique mercator, the sample's two points",
         c + ", 0.9996, 39, 30, 0, N, 105, 0, 0, W, "
             "39, 0, 0, N, 105, 30, 0, W, 40, 0, 0, "
             "N, 103, 30, 0, W",
         7,
         {{-104.5, 39.5}, {-106, 38}, {-103, 41}, {-105, 40.5}},
         rounding_tolerance},
        {"oblique mercator, southern, line running north-west",
         c + ", 1, 35, 0, 0, S, 0, 0, 0, E, 30, 0, 0, S, 150, 0, 0, E, 40, 0, "
             "0, S, 145, 0, 0, E",
         7,
         {{147, -35}, {150, -38}, {144, -31}},
         rounding_tolerance},
        {"oblique mercator, sphere",
         s + ", 1, 45, 0, 0, N, 0, 0, 0, E, 40, 0, 0, N, 0, 0, 0, E, "
             "50, 0, 0, N, 20, 0, 0, E",
         7,
         {{10, 45}, {5, 50}, {15, 40}},
         rounding_tolerance},
        {"equidistant conic, ellipsoid",
         c + ", 33, 0, 0, N, 45, 0, 0, N, 105, 0, 0, W",
         8,
         {{-100, 40}, {-112, 30}, {-104, 50}},
         conic_series_tolerance},
        {"equidistant conic, one standard parallel, sphere",
         s + ", 40, 0, 0, N, 40, 0, 0, N, 0, 0, 0, E",
         8,
         {{5, 45}, {-10, 30}},
         rounding_tolerance},
    };
}

struct Projected {
    double x, y;
};

// Our engine, in metres.
std::vector<Projected> engine_points(const std::string &parameter_file,
                                     const std::vector<Point> &points) {
    std::ifstream file(parameter_file);
    std::int16_t code = 0;
    ProjectionParameters parameters;
    const ParameterFileReading reading =
        read_projection_parameters(file, parameter_file, code, parameters);
    EXPECT_FALSE(reading.error || reading.invalid_code);
    EXPECT_TRUE(reading.warnings.empty());
    ProjectionEngine engine;
    EXPECT_EQ(engine.set_up(code, parameters), Outcome::done);
    std::vector<Projected> result;
    for (const Point &p : points) {
        MapPair map{0, 0};
        EXPECT_EQ(engine.forward({p.lon, p.lat}, map), Outcome::done)
            << p.lon << " " << p.lat;
        result.push_back({map[0] * 1000, map[1] * 1000});
    }
    return result;
}

// PROJ, from geographic coordinates on the same ellipsoid.
std::vector<Projected> cs2cs_points(const Scratch &dir,
                                    const std::string &definition,
                                    const std::vector<Point> &points) {
    const std::size_t axes = definition.find(" +a=");
    const std::string ellipsoid =
        definition.substr(axes, definition.find(" +units") - axes);
    std::ostringstream input;
    input.precision(17);
    for (const Point &p : points) {
        input << p.lon << ' ' << p.lat << '\n';
    }
    const std::string input_file = dir.write("points.txt", input.str());
    const CommandResult run =
        run_command("cs2cs -f %.9f +proj=longlat" + ellipsoid +
                    " +no_defs +to " + definition + " < " + input_file);
    EXPECT_EQ(run.status, 0);
    std::istringstream lines(run.out);
    std::vector<Projected> result;
    Projected p{};
    double z;
    while (lines >> p.x >> p.y >> z) {
        result.push_back(p);
    }
    return result;
}

TEST(ProjDefinition, AgreesWithProjForEveryCode) {
    if (!program_available("cs2cs")) {
        GTEST_SKIP() << "cs2cs not installed (PROJ's proj-bin)";
    }
    std::set<int> codes;
    for (const CrossCheck &check : cross_checks()) {
        SCOPED_TRACE(check.what);
        codes.insert(check.code);
        Scratch dir;
        const std::string file =
            dir.write("params.txt", std::to_string(check.code) + ", " +
                                        check.parameters + "\n");
        const ToolResult printed = run_tool({"proj", file});
        ASSERT_EQ(printed.status, 0) << printed.err;
        const std::string definition =
            printed.out.substr(0, printed.out.find('\n'));
        const auto ours = engine_points(file, check.points);
        const auto theirs = cs2cs_points(dir, definition, check.points);
        ASSERT_EQ(theirs.size(), check.points.size()) << definition;
        for (std::size_t i = 0; i < check.points.size(); ++i) {
            EXPECT_NEAR(ours[i].x, theirs[i].x, check.tolerance_m)
                << definition << " at " << check.points[i].lon << " "
                << check.points[i].lat;
            EXPECT_NEAR(ours[i].y, theirs[i].y, check.tolerance_m)
                << definition << " at " << check.points[i].lon << " "
                << check.points[i].lat;
        }
    }
    EXPECT_EQ(codes, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// The string itself: metres from the file's kilometres by the digits (no
// product's rounding), the origin on the equator, no false origin.
TEST(ProjDefinition, WritesTheAxesInMetresAndTheParametersAsRead) {
    struct Case {
        std::string file;
        std::string expected;
    };
    const Case cases[] = {
        {"1, 6378.2064, 6356.5838, 105, 30, 0, W, 0.9996",
         "+proj=tmerc +lat_0=0 +lon_0=-105.5 +k_0=0.9996 +x_0=0 +y_0=0 "
         "+a=6378206.4 "
         "+b=6356583.8 +units=m +no_defs"},
        {"2, 6378.137, 6356.752314245, 29, 30, 0, N, 45, 30, 0, N, 96, 0, 0, W",
         "+proj=aea +lat_0=0 +lat_1=29.5 +lat_2=45.5 +lon_0=-96 +x_0=0 +y_0=0 "
         "+a=6378137 "
         "+b=6356752.314245 +units=m +no_defs"},
        {"4, 1, 1, 0, 0, 36, E", "+proj=merc +lon_0=0.01 +lat_ts=0 +x_0=0 "
                                 "+y_0=0 +a=1000 +b=1000 +units=m +no_defs"},
        {"5, 0.25, 0.25, 10, 0, 0, W",
         "+proj=poly +lat_0=0 +lon_0=-10 +x_0=0 +y_0=0 +a=250 +b=250 +units=m "
         "+no_defs"},
    };
    for (const Case &c : cases) {
        Scratch dir;
        const ToolResult result =
            run_tool({"proj", dir.write("params.txt", c.file + "\n")});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.expected + "\n") << c.file;
    }
}

// Parameters for which no string may be printed: the failure names the file
// and says why, exit status 1.
TEST(ProjDefinition, RefusesWhatItCannotGiveExactly) {
    struct Case {
        const char *what;
        std::string file;
        std::string message_part;
    };
    const Case cases[] = {
        {"code outside 1 to 8", "9, 6378.2064, 6356.5838\n",
         "projection code 9 is not one of"},
        {"code 0", "0, 6378.2064, 6356.5838\n",
         "projection code 0 is not one of"},
        {"standard parallels equal and opposite",
         "3, 6378.2064, 6356.5838, 33, 0, 0, N, 33, 0, 0, S, 105, 0, 0, W\n",
         "EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE SIDES OF EQUATOR"},
        {"two points of one latitude",
         "7, 6378.2064, 6356.5838, 1, 40, 0, 0, N, 0, 0, 0, E, 39, 0, 0, N, "
         "10, 0, 0, W, 39, 0, 0, "
         "N, 5, 0, 0, W\n",
         "IMPROPER PARAMETER"},
        // A centre line close to east-west through (10N, 0) and (11N, 20E)
        // never climbs to 60 degrees: our azimuth at the centre is clamped to
        // 90 degrees, and PROJ's azimuth form cannot take that back.
        {"centre line does not reach the centre latitude",
         "7, 6378.2064, 6356.5838, 1, 60, 0, 0, N, 0, 0, 0, E, 10, 0, 0, N, 0, "
         "0, 0, E, 11, 0, 0, N, "
         "20, 0, 0, E\n",
         "no PROJ form gives this Oblique Mercator exactly"},
        // The parameter reader's refusals, in its words.
        {"semi-minor axis above the semi-major",
         "4, 6356.5838, 6378.2064, 105, 0, 0, W\n",
         "params.txt: line 1: the semi-minor axis (6378.2064) must not be "
         "greater than the semi-major axis (6356.5838)\n"},
        {"scale factor 0", "1, 6378.2064, 6356.5838, 105, 0, 0, W, 0\n",
         "params.txt: line 1: the scale factor on the central meridian must "
         "be greater than 0, found \"0\"\n"},
        {"file ends early", "1, 6378.2064, 6356.5838, 105, 0\n", "params.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Scratch dir;
        const std::string file = dir.write("params.txt", c.file);
        const ToolResult result = run_tool({"proj", file});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.message_part), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(file), std::string::npos) << result.err;
    }
    const ToolResult missing = run_tool({"proj", "/nonexistent/params.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot open /nonexistent/params.txt"),
              std::string::npos);
}

// A folder, or a link to one, given as the parameter file is named as one,
// not read as a file that ends before the projection code.
TEST(ProjDefinition, AFolderAsTheParameterFileIsNamedAsOne) {
    Scratch dir;
    std::filesystem::create_directory(dir / "params");
    std::filesystem::create_directory_symlink(dir / "params", dir / "link");
    dir.write("LOC", "END\r\n");
    dir.write("ATT", "");
    for (const std::string &folder : {dir / "params", dir / "link"}) {
        const std::string expected =
            "exchange-tool: cannot open " + folder + ": it is a directory\n";
        const ToolResult proj = run_tool({"proj", folder});
        EXPECT_EQ(proj.status, 1);
        EXPECT_EQ(proj.out, "");
        EXPECT_EQ(proj.err, expected);
        const ToolResult geojson =
            run_tool({"geojson", dir / "LOC", dir / "ATT", "--params", folder,
                      "-o", dir / "OUT"});
        EXPECT_EQ(geojson.status, 1);
        EXPECT_EQ(geojson.err, expected);
        EXPECT_FALSE(std::filesystem::exists(dir / "OUT"));
    }
}

} // namespace
} // namespace converter::testing
