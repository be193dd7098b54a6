// The SVG preview: well-formed XML with one element per drawable feature, in
// the shape its class asks for, north up; and the scale bar's round lengths.

#include "companion/svg_preview.hpp"
#include "companion_support.hpp"
#include "exchange_fixture.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace converter::testing {
namespace {

// Lists "feature tag cx cy" for every element with a data-feature attribute,
// after python3's XML parser has read the whole file.
constexpr const char *list_features = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == '{http://www.w3.org/2000/svg}svg', root.tag
for e in root.iter():
    if 'data-feature' in e.attrib:
        print(e.attrib['data-feature'], e.tag.split('}')[1], e.attrib.get('cx', '-'),
              e.attrib.get('cy', '-'))
)";

TEST(SvgPreview, IsWellFormedWithOneElementPerFeature) {
    if (!program_available("python3")) {
        GTEST_SKIP() << "python3 not installed";
    }
    Scratch dir;
    const ExchangeFixture fixture = every_class_fixture();
    dir.write("LOC", fixture.location);
    dir.write("ATT", fixture.attribute);
    const ToolResult result = run_tool({"svg", dir / "LOC", dir / "ATT", "-o", dir / "out.svg"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The feature without vertices cannot be drawn, and says so.
    EXPECT_NE(result.err.find(dir / "LOC" + ":32: feature 10 (code 7): no vertices, not drawn"),
              std::string::npos)
        << result.err;

    const std::string script = dir.write("list.py", list_features);
    const CommandResult listed = run_command("python3 " + shell_quoted(script) + " " +
                                             shell_quoted(dir / "out.svg") + " 2>&1");
    ASSERT_EQ(listed.status, 0) << listed.out;
    std::map<std::string, std::string> tag_of;
    std::map<std::string, double> cy_of;
    std::istringstream lines(listed.out);
    std::string number, tag, cx, cy;
    int elements = 0;
    while (lines >> number >> tag >> cx >> cy) {
        ++elements;
        tag_of[number] = tag;
        if (cy != "-") {
            cy_of[number] = std::stod(cy);
        }
    }
    EXPECT_EQ(elements, 11);
    const std::map<std::string, std::string> expected = {
        {"1", "polyline"}, {"2", "polyline"}, {"3", "circle"},   {"4", "circle"},
        {"5", "polygon"},  {"6", "polygon"},  {"7", "polygon"},  {"8", "circle"},
        {"9", "circle"},   {"11", "polyline"}, {"123456", "circle"}};
    EXPECT_EQ(tag_of, expected);
    // North up: feature 3 (y 500) lies above feature 9 (y 7.05), which lies
    // above 123456 (y -2000).
    EXPECT_LT(cy_of["3"], cy_of["9"]);
    EXPECT_LT(cy_of["9"], cy_of["123456"]);
}

TEST(SvgPreview, TheScaleBarHasARoundLength) {
    struct Case {
        double at_most;
        double length;
        const char *label;
    };
    const Case cases[] = {
        {1000, 1000, "1 km"}, {999.9, 500, "500 m"}, {7300, 5000, "5 km"},
        {2500, 2000, "2 km"}, {1, 1, "1 m"},         {0.3, 0.2, "0.2 m"},
        {19.99, 10, "10 m"},  {1e6, 1e6, "1000 km"}, {4.9e5, 2e5, "200 km"},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(round_scale_length(c.at_most), c.length) << c.at_most;
        EXPECT_EQ(scale_label(round_scale_length(c.at_most)), c.label) << c.at_most;
    }
}

TEST(SvgPreview, CodesTakeColoursThatDifferFromEachOther) {
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < 40; ++i) {
        const std::string colour = code_colour(i);
        EXPECT_EQ(colour.size(), 7u);
        EXPECT_TRUE(seen.emplace(colour, i).second)
            << "codes " << seen[colour] << " and " << i << " share " << colour;
    }
}

} // namespace
} // namespace converter::testing
