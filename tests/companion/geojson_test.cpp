// GeoJSON from the exchange files: every class with its geometry, the
// coordinates' digits as written, the notes for geometries that cannot keep
// their class, and GDAL reading the result.

#include "companion_support.hpp"
#include "exchange_fixture.hpp"
#include "json_value.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>

namespace converter::testing {
namespace {

// The geometry back as compact text: the type and the coordinates with the
// numbers' own digits, e.g. "Point [400.00,500.00]".
std::string nested(const JsonValue &v) {
    if (v.kind == JsonValue::Kind::number) {
        return v.text;
    }
    // An EXPECT and not an ASSERT, because an ASSERT returns without a value and so cannot stand
    // in a function that returns a string.
    EXPECT_EQ(v.kind, JsonValue::Kind::array);
    std::string text = "[";
    for (std::size_t i = 0; i < v.items.size(); ++i) {
        // One call handles one level of brackets: a point has one, a line two and a polygon three,
        // so a ring comes out as "[[[0.00,0.00],...]]".
        text += (i > 0 ? "," : "") + nested(v.items[i]);
    }
    return text + "]";
}

std::string describe(const JsonValue &geometry) {
    // A null geometry has neither of the members read below, so it is answered first; feature 10
    // of the fixture takes this way.
    if (geometry.kind == JsonValue::Kind::null) {
        return "null";
    }
    return geometry["type"].text + " " + nested(geometry["coordinates"]);
}

// Building one writes the pair, runs the geojson command and reads its output back. The directory
// stays a member because tests need its paths afterwards, to match the notes or to hand the file
// to ogrinfo. The constructor checks nothing, so a test has to look at result.status itself before
// it relies on the output.
struct Converted {
    Scratch dir;
    ToolResult result;
    std::string output;
    explicit Converted(const ExchangeFixture &fixture) {
        dir.write("LOC", fixture.location);
        dir.write("ATT", fixture.attribute);
        result = run_tool(
            {"geojson", dir / "LOC", dir / "ATT", "-o", dir / "out.geojson"});
        output = dir.read("out.geojson");
    }
};

TEST(GeoJson, EveryClassBecomesItsGeometryWithTheDigitsAsWritten) {
    const Converted converted(every_class_fixture());
    ASSERT_EQ(converted.result.status, 0) << converted.result.err;
    EXPECT_EQ(converted.result.out, "");
    const JsonValue root = JsonReader::parse(converted.output);
    EXPECT_EQ(root["type"].text, "FeatureCollection");
    const JsonValue &features = root["features"];
    ASSERT_EQ(features.items.size(), 12u);

    struct Expected {
        const char *number, *code, *attribute1, *attribute2, *geometry;
    };
    // The rows stand in file order. Features 7 and 8 are rings by their codes, 401 and 499, but
    // with 2 and 1 distinct vertices they come out as a LineString and a Point. In feature 11 the
    // "%" of the widened fields is gone and the digits remain: "%-98765432.10" becomes
    // -98765432.10.
    const Expected expected[] = {
        {"1", "5", "1", "0",
         "LineString [[1000.00,2000.00],[1500.25,2600.75],[2100.50,2400.00]]"},
        {"2", "650", "2", "0", "LineString [[0.00,0.00],[-250.50,300.10]]"},
        {"3", "150", "12", "3", "Point [400.00,500.00]"},
        {"4", "150", "12", "3", "Point [400.00,500.00]"},
        // Clockwise in the file: turned counter-clockwise.
        {"5", "420", "7", "1",
         "Polygon "
         "[[[0.00,0.00],[100.00,0.00],[100.00,100.00],[0.00,100.00],[0.00,0.00]"
         "]]"},
        // Open in the file: closed with its first vertex.
        {"6", "420", "7", "1",
         "Polygon "
         "[[[200.00,0.00],[300.00,0.00],[250.00,80.00],[200.00,0.00]]]"},
        {"7", "401", "0", "0", "LineString [[10.00,10.00],[20.00,20.00]]"},
        {"8", "499", "-3", "0", "Point [5.00,5.00]"},
        {"9", "550", "1650", "0", "Point [-1234.56,7.05]"},
        {"10", "7", "0", "0", "null"},
        {"11", "99", "12345678", "-1",
         "LineString [[123456789.00,-98765432.10],[0.00,-0.50]]"},
        {"123456", "399", "0", "0", "Point [-1000.00,-2000.00]"},
    };
    for (std::size_t i = 0; i < 12; ++i) {
        const JsonValue &feature = features[i];
        SCOPED_TRACE(expected[i].number);
        EXPECT_EQ(feature["type"].text, "Feature");
        EXPECT_EQ(describe(feature["geometry"]), expected[i].geometry);
        const JsonValue &properties = feature["properties"];
        // The loop below looks only for the names it knows, so the count is what would show a
        // property too many.
        EXPECT_EQ(properties.members.size(), 4u);
        for (const auto &[key, value] :
             {std::pair{"feature", expected[i].number},
              std::pair{"code", expected[i].code},
              std::pair{"attribute1", expected[i].attribute1},
              std::pair{"attribute2", expected[i].attribute2}}) {
            // The kind is checked apart from the text, since a quoted "5" would have the same text
            // as the number 5.
            EXPECT_EQ(properties[key].kind, JsonValue::Kind::number) << key;
            EXPECT_EQ(properties[key].text, value) << key;
        }
    }

    // The geometries that left their class are named with the line of the
    // feature in the location file.
    const std::string &notes = converted.result.err;
    const std::string loc = converted.dir / "LOC";
    EXPECT_NE(
        notes.find(loc +
                   ":24: feature 7 (code 401): a ring of 2 distinct vertices"),
        std::string::npos)
        << notes;
    EXPECT_NE(
        notes.find(loc +
                   ":28: feature 8 (code 499): a ring of 1 distinct vertex"),
        std::string::npos)
        << notes;
    EXPECT_NE(notes.find(loc + ":32: feature 10 (code 7): no vertices"),
              std::string::npos)
        << notes;
    // And the collection has no coordinate system: said once, at the end.
    const std::string warning =
        "exchange-tool: warning: the GeoJSON has no coordinate system, and "
        "its coordinates are metres, not longitude and latitude";
    // The last character is the final line feed, so searching backwards from size() - 2 finds the
    // one before the last line, and the position after it is where that line begins. The last
    // occurrence of the warning must start exactly there.
    EXPECT_EQ(notes.rfind(warning), notes.rfind('\n', notes.size() - 2) + 1)
        << notes;
    // Three notes and the warning, one line each. The total rules out a second warning, and also a
    // note for feature 6, whose ring was closed but kept its class.
    EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n'), 4) << notes;
    EXPECT_EQ(root.members.size(), 2u); // type and features: no crs
}

// --params: the "crs" member names the parameter file's PROJ definition in
// the form GDAL reads, so that GDAL places the metres where they belong; a
// file that gives no definition fails the command without output.
TEST(GeoJson, ParamsGiveTheCollectionItsCoordinateSystem) {
    Scratch dir;
    const ExchangeFixture fixture = every_class_fixture();
    dir.write("LOC", fixture.location);
    dir.write("ATT", fixture.attribute);
    const std::string params =
        std::string(SAMPLES_DIR) + "/params/code1_transverse_mercator.txt";
    const ToolResult result =
        run_tool({"geojson", dir / "LOC", dir / "ATT", "--params", params, "-o",
                  dir / "out.geojson"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The warning belongs to a collection without a coordinate system, so giving the parameter
    // file must silence it.
    EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
    const JsonValue root = JsonReader::parse(dir.read("out.geojson"));
    const std::string definition =
        "+proj=tmerc +lat_0=0 +lon_0=-105 +k_0=0.9996 +x_0=0 +y_0=0 "
        "+a=6378206.4 +b=6356583.8 +units=m +no_defs";
    EXPECT_EQ(root["crs"]["type"].text, "name");
    EXPECT_EQ(root["crs"]["properties"]["name"].text, definition);
    EXPECT_EQ(root["features"].items.size(), 12u);

    dir.write("BAD", "9, 6378.2064, 6356.5838\n");
    const ToolResult bad =
        run_tool({"geojson", dir / "LOC", dir / "ATT", "--params", dir / "BAD",
                  "-o", dir / "bad.geojson"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("projection code 9 is not one of 1 to 8"),
              std::string::npos)
        << bad.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.geojson"));
    // BAD is now named both as the parameter file and as the output. Its code 9 would fail the
    // command anyway, so the status proves little: it is the message that shows the clash of the
    // two paths to be what stopped it.
    const ToolResult over_params =
        run_tool({"geojson", dir / "LOC", dir / "ATT", "--params", dir / "BAD",
                  "-o", dir / "BAD"});
    EXPECT_EQ(over_params.status, 1);
    EXPECT_NE(over_params.err.find("it is the projection parameter file"),
              std::string::npos)
        << over_params.err;

    // The skip leaves the test at this point, so the checks that need no GDAL stand above it and
    // have already run.
    if (!program_available("ogrinfo")) {
        GTEST_SKIP() << "ogrinfo not installed: GDAL's reading not checked";
    }
    // GDAL takes the member as the projection, not as WGS 84 degrees.
    const CommandResult info = run_command(
        "ogrinfo -ro -so -al " + shell_quoted(dir / "out.geojson") + " 2>&1");
    ASSERT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find("METHOD[\"Transverse Mercator\""),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("6378206.4"), std::string::npos) << info.out;
    // GDAL assumes WGS 84 for GeoJSON without a "crs" member, so finding that name would mean that
    // the member was passed over.
    EXPECT_EQ(info.out.find("WGS 84"), std::string::npos) << info.out;
}

TEST(GeoJson, LineFeedsAloneReadAsCarriageReturnLineFeeds) {
    ExchangeFixture lf = every_class_fixture();
    lf.location = std::regex_replace(lf.location, std::regex("\r\n"), "\n");
    lf.attribute = std::regex_replace(lf.attribute, std::regex("\r\n"), "\n");
    const Converted crlf_converted(every_class_fixture());
    const Converted lf_converted(lf);
    EXPECT_EQ(lf_converted.result.status, 0) << lf_converted.result.err;
    // The whole outputs are compared, so the kind of line end may not leave a trace in any number
    // or in the layout.
    EXPECT_EQ(lf_converted.output, crlf_converted.output);
}

TEST(GeoJson, AConversionThatSelectedNothingIsAnEmptyCollection) {
    const Converted converted({"END\r\n", "", 0});
    ASSERT_EQ(converted.result.status, 0) << converted.result.err;
    const JsonValue root = JsonReader::parse(converted.output);
    EXPECT_EQ(root["type"].text, "FeatureCollection");
    // The kind is checked as well, so that "features" has to be present as an array and not merely
    // hold no items.
    EXPECT_EQ(root["features"].kind, JsonValue::Kind::array);
    EXPECT_TRUE(root["features"].items.empty());
}

TEST(GeoJson, WritesToStandardOutputWithoutAnOutputFile) {
    Scratch dir;
    const ExchangeFixture fixture = every_class_fixture();
    dir.write("LOC", fixture.location);
    dir.write("ATT", fixture.attribute);
    const ToolResult to_stdout =
        run_tool({"geojson", dir / "LOC", dir / "ATT"});
    const Converted to_file(fixture);
    EXPECT_EQ(to_stdout.status, 0);
    EXPECT_EQ(to_stdout.out, to_file.output);
}

// GDAL's reading of the file: one feature each, with the expected geometry
// type (none for the feature without vertices).
TEST(GeoJson, GdalReadsTheCollection) {
    if (!program_available("ogrinfo")) {
        GTEST_SKIP() << "ogrinfo not installed";
    }
    const Converted converted(every_class_fixture());
    ASSERT_EQ(converted.result.status, 0);
    const CommandResult info = run_command(
        "ogrinfo -ro -al -q " + shell_quoted(converted.dir / "out.geojson"));
    ASSERT_EQ(info.status, 0) << info.out;

    std::map<std::string, std::string>
        geometry_of; // feature number -> WKT or ""
    std::istringstream lines(info.out);
    std::string line, current;
    int blocks = 0;
    const std::regex number_line(R"(^  feature \(Integer\) = (-?\d+)$)");
    const std::regex geometry_line(R"(^  ((POINT|LINESTRING|POLYGON) .*)$)");
    std::smatch match;
    while (std::getline(lines, line)) {
        // Blocks are counted apart from the map, in which two features with the same number would
        // fall together.
        if (line.rfind("OGRFeature(", 0) == 0) {
            ++blocks;
        } else if (std::regex_match(line, match, number_line)) {
            current = match[1];
            // ogrinfo lists the fields of a feature before its geometry, so the number is known
            // when the geometry line comes. The entry starts out empty because feature 10 has no
            // such line; without it the feature would be absent from the map and the size check
            // would fail.
            geometry_of[current] = "";
        } else if (std::regex_match(line, match, geometry_line)) {
            geometry_of[current] = match[1];
        }
    }
    EXPECT_EQ(blocks, 12);
    const std::map<std::string, std::string> types = {
        {"1", "LINESTRING"}, {"2", "LINESTRING"},  {"3", "POINT"},
        {"4", "POINT"},      {"5", "POLYGON"},     {"6", "POLYGON"},
        {"7", "LINESTRING"}, {"8", "POINT"},       {"9", "POINT"},
        {"10", ""},          {"11", "LINESTRING"}, {"123456", "POINT"}};
    ASSERT_EQ(geometry_of.size(), types.size()) << info.out;
    for (const auto &[number, type] : types) {
        const std::string &wkt = geometry_of[number];
        // The type is what stands before the first blank: "POLYGON ((0 0,..." gives POLYGON. In an
        // empty text find() returns npos and substr() gives the empty string, which is what
        // feature 10 expects.
        EXPECT_EQ(wkt.substr(0, wkt.find(' ')), type) << number << ": " << wkt;
    }
    // The numbers as GDAL read them (its WKT spells them in its own way).
    auto numbers = [](const std::string &wkt) {
        std::vector<double> values;
        const std::regex number(R"(-?\d+(\.\d+)?)");
        for (auto it = std::sregex_iterator(wkt.begin(), wkt.end(), number);
             it != std::sregex_iterator(); ++it) {
            values.push_back(std::stod(it->str()));
        }
        return values;
    };
    EXPECT_EQ(numbers(geometry_of["5"]),
              (std::vector<double>{0, 0, 100, 0, 100, 100, 0, 100, 0, 0}));
    // Compared as doubles, so it does not matter whether the WKT keeps the last zero of
    // -98765432.10 or the decimals of 123456789.00.
    EXPECT_EQ(numbers(geometry_of["11"]),
              (std::vector<double>{123456789, -98765432.1, 0, -0.5}));
}

} // namespace
} // namespace converter::testing
