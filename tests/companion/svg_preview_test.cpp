// The SVG preview: well-formed XML with one element per drawable feature, in
// the shape its class asks for, north up; and the scale bar's round lengths.

#include "companion/svg_preview.hpp"
#include "companion_support.hpp"
#include "exchange_fixture.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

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

struct Element {
    std::string tag;
    double cx = 0, cy = 0;
};

struct Drawn {
    Scratch dir;
    ToolResult result;
    int elements = 0;
    std::map<std::string, Element> of_feature;
    bool parsed = false;
    Drawn(const std::string &location, const std::string &attribute) {
        dir.write("LOC", location);
        dir.write("ATT", attribute);
        result =
            run_tool({"svg", dir / "LOC", dir / "ATT", "-o", dir / "out.svg"});
        const std::string script = dir.write("list.py", list_features);
        const CommandResult listed =
            run_command("python3 " + shell_quoted(script) + " " +
                        shell_quoted(dir / "out.svg") + " 2>&1");
        EXPECT_EQ(listed.status, 0) << listed.out;
        parsed = listed.status == 0;
        std::istringstream lines(listed.out);
        std::string number, tag, cx, cy;
        while (lines >> number >> tag >> cx >> cy) {
            ++elements;
            Element &e = of_feature[number];
            e.tag = tag;
            if (cx != "-") {
                e.cx = std::stod(cx);
                e.cy = std::stod(cy);
            }
        }
    }
};

TEST(SvgPreview, IsWellFormedWithOneElementPerFeature) {
    if (!program_available("python3")) {
        GTEST_SKIP() << "python3 not installed";
    }
    const ExchangeFixture fixture = every_class_fixture();
    const Drawn drawn(fixture.location, fixture.attribute);
    ASSERT_EQ(drawn.result.status, 0) << drawn.result.err;
    ASSERT_TRUE(drawn.parsed);
    // The feature without vertices cannot be drawn, and says so.
    EXPECT_NE(drawn.result.err.find(
                  drawn.dir / "LOC" +
                  ":32: feature 10 (code 7): no vertices, not drawn"),
              std::string::npos)
        << drawn.result.err;
    EXPECT_EQ(drawn.elements, 11);
    std::map<std::string, std::string> tag_of;
    for (const auto &[number, element] : drawn.of_feature) {
        tag_of[number] = element.tag;
    }
    const std::map<std::string, std::string> expected = {
        {"1", "polyline"},  {"2", "polyline"},   {"3", "circle"},
        {"4", "circle"},    {"5", "polygon"},    {"6", "polygon"},
        {"7", "polygon"},   {"8", "circle"},     {"9", "circle"},
        {"11", "polyline"}, {"123456", "circle"}};
    EXPECT_EQ(tag_of, expected);
}

// North up and the aspect kept: three points on a line rising twice as fast
// as it runs east.
TEST(SvgPreview, NorthIsUpAndBothAxesShareOneScale) {
    if (!program_available("python3")) {
        GTEST_SKIP() << "python3 not installed";
    }
    const Drawn drawn(point(1, "1000.00", "5000.00") +
                          point(2, "1050.00", "5100.00") +
                          point(3, "1100.00", "5200.00") + end,
                      attribute(1, 100, 0, 0) + attribute(2, 100, 0, 0) +
                          attribute(3, 100, 0, 0));
    ASSERT_EQ(drawn.result.status, 0) << drawn.result.err;
    ASSERT_EQ(drawn.elements, 3);
    const Element &low = drawn.of_feature.at("1");
    const Element &middle = drawn.of_feature.at("2");
    const Element &high = drawn.of_feature.at("3");
    EXPECT_LT(low.cx, middle.cx);
    EXPECT_GT(low.cy, middle.cy); // y grows downwards in SVG
    EXPECT_GT(middle.cy, high.cy);
    // Pixel positions carry one decimal.
    EXPECT_NEAR((high.cx - low.cx) / (low.cy - high.cy), 0.5, 0.001);
}

// The number of features drawn and the picture's height, then the legend's
// texts in order, one a line.
constexpr const char *list_legend = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
ns = '{http://www.w3.org/2000/svg}'
drawn = sum(1 for e in root.iter() if 'data-feature' in e.attrib)
texts = [e.text for e in root.iter(ns + 'text')]
print(drawn, root.attrib['height'])
print('\n'.join(texts[texts.index('Codes') + 1:]))
)";

// Point codes 100 and up, code 100 + k with k % 4 + 1 features: the legend
// of many codes shows the 12 most frequent (ties by code) and counts the
// rest; one code beyond 12 still takes a row of its own.
TEST(SvgPreview, ALegendOfManyCodesShowsTheMostFrequent) {
    if (!program_available("python3")) {
        GTEST_SKIP() << "python3 not installed";
    }
    const auto label = [](int k) {
        const int features = k % 4 + 1;
        return std::to_string(100 + k) + "  point, " +
               std::to_string(features) +
               (features == 1 ? " feature" : " features");
    };
    struct Case {
        int codes;
        std::vector<int> shown; // the k of the codes shown, in order
        std::string more;
    };
    std::vector<int> thirteen;
    for (int k = 1; k <= 13; ++k) {
        thirteen.push_back(k);
    }
    const std::vector<int> most_frequent = {3,  7, 11, 15, 19, 23,
                                            27, 2, 6,  10, 14, 18};
    const Case cases[] = {
        {13, thirteen, ""},
        {30, most_frequent, "18 more"},
        {260, {3, 7, 11, 15, 19, 23, 27, 31, 35, 39, 43, 47}, "248 more"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codes);
        std::string location, attributes;
        long number = 0;
        for (int k = 1; k <= c.codes; ++k) {
            for (int f = 0; f <= k % 4; ++f) {
                ++number;
                location += point_line(number, 1000.0 + k, 2000.0 + f);
                attributes += attribute(number, 100 + k, 0, 0);
            }
        }
        Drawn drawn(location + end, attributes);
        ASSERT_EQ(drawn.result.status, 0) << drawn.result.err;
        const std::string script = drawn.dir.write("legend.py", list_legend);
        const CommandResult listed =
            run_command("python3 " + shell_quoted(script) + " " +
                        shell_quoted(drawn.dir / "out.svg") + " 2>&1");
        ASSERT_EQ(listed.status, 0) << listed.out;
        std::istringstream first(listed.out);
        long features = 0;
        double height = 0;
        first >> features >> height;
        EXPECT_EQ(features, number);
        // The map is at most 600 pixels high, and so is the picture but for
        // its margins, caption and scale bar: the legend stays beside it.
        EXPECT_LE(height, 744);
        std::string expected;
        for (const int k : c.shown) {
            expected += label(k) + "\n";
        }
        if (!c.more.empty()) {
            expected += c.more + "\n";
        }
        EXPECT_EQ(listed.out.substr(listed.out.find('\n') + 1), expected);
    }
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
        EXPECT_EQ(scale_label(round_scale_length(c.at_most)), c.label)
            << c.at_most;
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
