// Reading the exchange files back side by side: what the converters write is
// accepted, and every other line, every feature missing from one file,
// standing twice or out of order is refused with the file and the line.

#include "companion_support.hpp"
#include "exchange/exchange_files.hpp"
#include "exchange_fixture.hpp"
#include "platform/fatal_error.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace converter::testing {
namespace {

// A line with two vertices and a point.
const std::string base_location = header(1) + vertex("1.00", "2.00") +
                                  vertex("3.00", "4.00") + end +
                                  point(2, "5.00", "6.00") + end;
// Each code has to agree with the shape in the location text: 5 puts feature 1 in the line class
// and 150 puts feature 2 in the point class. With a code from the other class the pair would be
// refused, and the cases built on it would fail for the wrong reason.
const std::string base_attribute =
    attribute(1, 5, 0, 0) + attribute(2, 150, 0, 0);

// The reader takes over both streams, and these hold copies of the texts, so the strings passed in
// need not outlive the call. The names "LOC" and "ATT" are what its messages put before the line
// number, which is how a case can expect "LOC:2: ...".
ExchangeReader reader_of(const std::string &location,
                         const std::string &attribute) {
    return ExchangeReader(std::make_unique<std::istringstream>(location), "LOC",
                          std::make_unique<std::istringstream>(attribute),
                          "ATT");
}

// Reads the pair to its end and gives the message of the refusal, or an empty string when all of
// it was accepted. Reading has to go on after the last feature, since some faults come to light
// only there: text after the final END, or an attribute line left without a location.
std::string failure_of(const std::string &location,
                       const std::string &attribute) {
    try {
        ExchangeReader reader = reader_of(location, attribute);
        ExchangeFeature feature{};
        while (reader.next(feature)) {
        }
    } catch (const FatalError &error) {
        // The text is copied into the returned string, because what() points into an exception
        // that is gone once the handler ends.
        return error.what();
    }
    return "";
}

TEST(ExchangeFiles, AcceptsWhatTheConvertersWrite) {
    struct Case {
        const char *what;
        std::string location;
        std::string attribute;
    };
    // The second case takes two bytes off, the CR LF behind the final END, and leaves the word
    // itself. The third pairs a lone END with an attribute file of no bytes: that is a valid empty
    // selection, while a location file of no bytes is refused in the table further down.
    const Case cases[] = {
        {"lines ended by CR LF", base_location, base_attribute},
        {"a final END without a line end",
         base_location.substr(0, base_location.size() - 2), base_attribute},
        {"nothing selected", "END\r\n", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(failure_of(c.location, c.attribute), "") << c.what;
    }
    ExchangeReader reader = reader_of(base_location, base_attribute);
    ExchangeFeature line{};
    ASSERT_TRUE(reader.next(line));
    EXPECT_FALSE(line.is_point);
    EXPECT_EQ(line.number, 1);
    EXPECT_EQ(line.feature_class, FeatureClass::line);
    ASSERT_EQ(line.vertices.size(), 2u);
    EXPECT_EQ(line.vertices[1].x_text, "3.00");
    EXPECT_EQ(line.vertices[1].y, 4.0);
    // Everything wanted from `line` has been checked by now: its texts belong to the reader and
    // last only until the following next().
    ExchangeFeature point_feature{};
    ASSERT_TRUE(reader.next(point_feature));
    EXPECT_TRUE(point_feature.is_point);
    EXPECT_EQ(point_feature.number_text, "2");
    EXPECT_EQ(point_feature.location_line, 5u);
    EXPECT_EQ(point_feature.attribute_line, 2u);
    EXPECT_EQ(point_feature.feature_class, FeatureClass::point);
    EXPECT_EQ(point_feature.code_text, "150");
    // Asked twice, since the end must be a lasting state: a further call returns false again and
    // does not throw.
    EXPECT_FALSE(reader.next(point_feature));
    EXPECT_FALSE(reader.next(point_feature));
}

// A feature's texts are kept by the reader until the next feature, however
// long the feature and the lines of the two files around it: the reader's
// own buffers move as they grow, and the views must follow.
TEST(ExchangeFiles, KeepsTheTextsOfALongFeatureAcrossReadBlocks) {
    constexpr int vertices = 60000; // 30-character lines: well over 1 MiB
    std::string location = header(7);
    for (int i = 0; i < vertices; ++i) {
        // Steps of 0.25 and 0.5 are exact both as doubles and with two decimals, so texts and
        // values can be compared below without a tolerance. The largest, 14999.75 and -29999.50,
        // still fit a field of 11 columns.
        location += vertex_line(i * 0.25, -i * 0.5);
    }
    location += end + point(8, "1.00", "2.00") + end;
    ExchangeReader reader =
        reader_of(location, attribute(7, 650, 1, 2) + attribute(8, 150, 3, 4));
    ExchangeFeature feature{};
    ASSERT_TRUE(reader.next(feature));
    EXPECT_EQ(feature.number_text, "7");
    ASSERT_EQ(feature.vertices.size(), static_cast<std::size_t>(vertices));
    for (int i : {0, 1, 34952, vertices - 1}) {
        const ExchangeVertex &v = feature.vertices[static_cast<std::size_t>(i)];
        char x[32], y[32];
        std::snprintf(x, sizeof x, "%.2f", i * 0.25);
        std::snprintf(y, sizeof y, "%.2f", -i * 0.5);
        EXPECT_EQ(v.x_text, x) << i;
        EXPECT_EQ(v.y_text, i == 0 ? "0.00" : y) << i;
        EXPECT_EQ(v.x, i * 0.25) << i;
    }
    EXPECT_EQ(feature.attribute2_text, "2");
    ASSERT_TRUE(reader.next(feature));
    EXPECT_EQ(feature.location_line, static_cast<std::size_t>(vertices + 3));
    EXPECT_FALSE(reader.next(feature));
}

constexpr std::size_t longest_line = std::size_t{1} << 20;

// A coordinate field widened behind "%" to these digits, and two decimals.
std::string widened(std::string digits) { return "%" + digits + ".00"; }

// A vertex or point line with any texts for x and y, in their columns when
// they fit.
std::string vertex_of(const std::string &x, const std::string &y) {
    // Pads on the left to 11 columns. The sizes are unsigned, so 11 - text.size() would wrap to a
    // huge count for a longer text; the comparison gives such a text no padding instead.
    const auto field = [](const std::string &text) {
        return std::string(text.size() < 11 ? 11 - text.size() : 0, ' ') + text;
    };
    // The columns are those of vertex(), which cannot serve here: it formats into 96 bytes and
    // would cut off a number of 309 digits.
    return "     " + field(x) + "   " + field(y) + "\r\n";
}

// An attribute line whose first attribute is widened so that the line,
// without its line end, is `length` bytes long.
std::string attribute_line_of_length(long number, std::size_t length) {
    // The padding brings the number to 5 columns for one or two digits, so `number` must lie
    // between 1 and 99.
    const std::string head =
        (number < 10 ? "    " : "   ") + std::to_string(number) + ",    5, %";
    const std::string tail = ",       0";
    // With a one-digit number the head has 14 bytes and the tail 9, which leaves length - 23
    // digits for the attribute: a 1 and then zeros. The length must be at least 24, or the
    // unsigned count of zeros wraps around.
    return head + "1" +
           std::string(length - head.size() - tail.size() - 1, '0') + tail +
           "\r\n";
}

// The bounds of what is read: a line is at most 1 MiB long, and a value
// at most the largest double.
TEST(ExchangeFiles, AcceptsTheLongestLineAndTheLargestValues) {
    // This has 309 digits and is still within a double, whose largest value is about 1.797e308.
    // The next test refuses 309 nines and a 2 with 308 zeros, which are just as long, so the bound
    // has to be on the value and not on the number of digits.
    const std::string largest = "1" + std::string(308, '0'); // 1e308
    const std::string location =
        header(1) + vertex_of(widened(largest), "2.00") +
        vertex_of("3.00", widened("-" + largest)) + end + end;
    ExchangeReader reader =
        reader_of(location, attribute_line_of_length(1, longest_line));
    ExchangeFeature feature{};
    ASSERT_TRUE(reader.next(feature));
    ASSERT_EQ(feature.vertices.size(), 2u);
    EXPECT_EQ(feature.vertices[0].x, 1e308);
    EXPECT_EQ(feature.vertices[1].y, -1e308);
    // The line of 1,048,576 bytes less 14 in front and 9 behind leaves 1,048,553 digits; the "%"
    // is not part of the text.
    EXPECT_EQ(feature.attribute1_text.size(), longest_line - 23);
    EXPECT_FALSE(reader.next(feature));
}

TEST(ExchangeFiles, RefusesEveryMalformedLineWithTheFileAndLine) {
    std::string shifted_left = vertex("1.00", "2.00").substr(1);
    std::string wider_gap = vertex("1.00", "2.00");
    // The x field ends at index 15 and the gap takes 16 to 18, so a blank put in at 19 makes the
    // gap 4 wide and moves the y field one column to the right.
    wider_gap.insert(19, " ");
    std::string tabbed = vertex("1.00", "2.00");
    tabbed[3] = '\t';
    // Six blanks and "%1.00" fill the 11 columns exactly, so the fields are aligned and the mark
    // alone is the reason for the refusal.
    const std::string needless_mark =
        "     " + std::string(6, ' ') + "%1.00" + "   " + "       2.00\r\n";
    struct Case {
        const char *what;
        std::string location;
        std::string attribute;
        std::string expected; // the start of the message
    };
    // This lists features 1 and 2 even for location texts that hold feature 1 alone. Those cases
    // thus also require that the bad location line is reported ahead of the attribute line left
    // over, which would give "ATT:2: feature 2 has no location in LOC".
    const std::string a = base_attribute;
    const Case cases[] = {
        // The line shapes.
        {"a vertex line one column to the left",
         header(1) + shifted_left + end + end, a,
         "LOC:2: malformed vertex line"},
        {"a vertex line with a wider gap", header(1) + wider_gap + end + end, a,
         "LOC:2: malformed vertex line"},
        {"a header in 5 columns", "    1\r\n" + end + end, a,
         "LOC:1: malformed feature header line"},
        {"a coordinate with one decimal",
         header(1) + vertex("1.0", "2.00") + end + end, a,
         "LOC:2: not a feature header, vertex, point or END line"},
        {"a tab among the blanks", header(1) + tabbed + end + end, a,
         "LOC:2: not a feature header, vertex, point or END line"},
        {"a leading zero", header(1) + vertex("01.00", "2.00") + end + end, a,
         "LOC:2: not a feature header, vertex, point or END line"},
        {"a % before a number that fits", header(1) + needless_mark + end + end,
         a, "LOC:2: malformed vertex line"},
        {"a coordinate that is not finite",
         header(1) + vertex("%NAN", "2.00") + end + end, a,
         "LOC:2: coordinate %NAN is not a finite number"},
        {"an empty line", header(1) + "\r\n" + end + end, a,
         "LOC:2: empty line"},
        {"a carriage return inside a line", "     1\r\r\n" + end + end, a,
         "LOC:1: carriage return inside the line"},
        {"an x beyond the range of a double",
         header(1) + vertex_of(widened(std::string(309, '9')), "2.00") + end +
             end,
         a,
         "LOC:2: x coordinate of 309 digits is beyond the range of a double"},
        {"a negative y beyond the range of a double",
         header(1) + vertex("1.00", "2.00") +
             vertex_of("1.00", widened("-2" + std::string(308, '0'))) + end +
             end,
         a,
         "LOC:3: y coordinate of 309 digits is beyond the range of a double"},
        {"a point beyond the range of a double",
         header(1) + vertex("1.00", "2.00") + end + "    2  " +
             widened(std::string(400, '7')) + "         6.00\r\n" + end,
         a,
         "LOC:4: x coordinate of 400 digits is beyond the range of a double"},
        {"a location line longer than 1 MiB",
         header(1) + vertex("1.00", "2.00") + std::string(longest_line, ' ') +
             "END\r\n" + end,
         a,
         "LOC:3: line longer than 1 MiB (1048576 bytes), the longest line "
         "read"},
        {"a last line longer than 1 MiB, without a line end",
         base_location + std::string(longest_line + 1, 'x'), a,
         "LOC:7: line longer than 1 MiB"},
        {"an attribute line one byte longer than 1 MiB", base_location,
         attribute_line_of_length(1, longest_line + 1) +
             attribute(2, 150, 0, 0),
         "ATT:1: line longer than 1 MiB"},
        {"two attribute lines on one line longer than 1 MiB", base_location,
         attribute_line_of_length(1, longest_line).substr(0, longest_line) +
             attribute(2, 150, 0, 0),
         "ATT:1: line longer than 1 MiB"},
        {"a feature number beyond range",
         "%99999999999999999999\r\n" + end + end, a,
         "LOC:1: feature number 99999999999999999999 is out of range"},
        // The structure.
        {"a vertex outside a feature", vertex("1.00", "2.00") + end, a,
         "LOC:1: vertex line outside a feature"},
        {"a header before the END of the last feature",
         header(1) + vertex("1.00", "2.00") + header(2) + end + end, a,
         "LOC:3: feature header line inside feature 1 begun on line 1"},
        {"a point before the END of the last feature",
         header(1) + vertex("1.00", "2.00") + point(2, "1.00", "1.00") + end +
             end,
         a, "LOC:3: point line inside feature 1 begun on line 1"},
        {"the file ends inside a feature", header(1) + vertex("1.00", "2.00"),
         a, "LOC:2: the file ends inside feature 1 begun on line 1"},
        {"no final END", header(1) + vertex("1.00", "2.00") + end, a,
         "LOC:3: the file ends without its final END line"},
        {"text after the final END", base_location + point(3, "1.00", "1.00"),
         a, "LOC:7: text after the final END line"},
        {"an empty location file", "", a, "LOC:1: empty file"},
        // The attribute lines.
        {"attribute fields out of their columns", base_location,
         "    1,     5,       0,       0\r\n" + attribute(2, 150, 0, 0),
         "ATT:1: malformed attribute line"},
        {"three attribute fields", base_location,
         "    1,    5,       0\r\n" + attribute(2, 150, 0, 0),
         "ATT:1: not an attribute line"},
        {"an attribute that is not whole", base_location,
         attribute(1, 5, 0, 0) + "    2,  150,     0.5,       0\r\n",
         "ATT:2: first attribute \"0.5\" is not a whole number"},
        {"a code in no class", base_location,
         attribute(1, 750, 0, 0) + attribute(2, 150, 0, 0),
         "ATT:1: code 750 lies in no feature class"},
        // The join.
        {"a number twice in the location file",
         header(1) + vertex("1.00", "2.00") + end + point(1, "1.00", "1.00") +
             end,
         attribute(1, 5, 0, 0),
         "LOC:4: feature number 1 appears twice (also on line 1)"},
        {"a number twice in the attribute file", base_location,
         a + attribute(2, 150, 1, 1),
         "ATT:3: feature number 2 appears twice (also on line 2)"},
        {"a number missing from the attribute file", base_location,
         attribute(1, 5, 0, 0), "LOC:5: feature 2 has no line in ATT"},
        {"a number missing from the location file", base_location,
         a + attribute(3, 5, 0, 0), "ATT:3: feature 3 has no location in LOC"},
        {"a number missing from the location file between two others",
         header(1) + vertex("1.00", "2.00") + end + point(3, "1.00", "1.00") +
             end,
         attribute(1, 5, 0, 0) + attribute(2, 150, 0, 0) +
             attribute(3, 150, 0, 0),
         "ATT:2: feature 2 has no location in LOC"},
        {"a number missing from the attribute file between two others",
         header(1) + vertex("1.00", "2.00") + end + point(2, "1.00", "1.00") +
             point(3, "1.00", "1.00") + end,
         attribute(1, 5, 0, 0) + attribute(3, 150, 0, 0),
         "LOC:4: feature 2 has no line in ATT"},
        {"a number out of order in the location file",
         point(2, "1.00", "1.00") + point(1, "1.00", "1.00") + end,
         attribute(2, 150, 0, 0) + attribute(1, 150, 0, 0),
         "LOC:2: feature number 1 is out of order: it follows feature 2 "
         "(line 1)"},
        {"a number out of order in the attribute file",
         point(1, "1.00", "1.00") + point(3, "1.00", "1.00") + end,
         attribute(1, 150, 0, 0) + attribute(3, 150, 0, 0) +
             attribute(2, 150, 0, 0),
         "ATT:3: feature number 2 is out of order: it follows feature 3 "
         "(line 2)"},
        {"a point whose code makes it a line", base_location,
         attribute(1, 5, 0, 0) + attribute(2, 5, 0, 0),
         "LOC:5: feature 2 is written as a point but its code 5 (ATT line 2) "
         "puts it in the line "
         "class"},
        {"a line whose code makes it a point", base_location,
         attribute(1, 550, 0, 0) + attribute(2, 150, 0, 0),
         "LOC:1: feature 1 is written as a line or polygon but its code 550 "
         "(ATT line 1) puts "
         "it in the alternate point class"},
    };
    for (const Case &c : cases) {
        const std::string message = failure_of(c.location, c.attribute);
        // Only as much of the message as the case spells out is compared. A pair that is accepted
        // gives an empty message and fails here, since no expected text is empty.
        EXPECT_EQ(message.substr(0, c.expected.size()), c.expected)
            << c.what << "\n  message: " << message;
    }
}

// Through the program: status 1, the message on standard error, and no output
// file left behind; a value beyond a double is refused alike, where geojson
// would copy its digits and svg draw it at 0.
TEST(ExchangeFiles, AMalformedFileFailsTheCommandWithoutOutput) {
    Scratch dir;
    dir.write("ATT", attribute(1, 5, 0, 0));
    for (const std::string &line :
         {vertex("1.0", "2.00"),
          vertex_of("1.00", widened(std::string(309, '9')))}) {
        dir.write("LOC", header(1) + line + end + end);
        for (const char *command : {"geojson", "svg"}) {
            const ToolResult result = run_tool(
                {command, dir / "LOC", dir / "ATT", "-o", dir / "OUT"});
            EXPECT_EQ(result.status, 1) << command;
            // Given position 0, rfind() tries the start only, so a result of 0 means that the text
            // begins with this prefix: the program, the path as given on the command line and the
            // line number.
            EXPECT_EQ(
                result.err.rfind("exchange-tool: " + dir / "LOC" + ":2: ", 0),
                0u)
                << result.err;
            EXPECT_FALSE(std::filesystem::exists(dir / "OUT")) << command;
        }
    }
    // To standard output the features before the fault are already written,
    // as the manual says: the collection is cut short, the status is 1.
    dir.write("LOC", base_location.substr(0, base_location.size() - 2) +
                         vertex("1.0", "2.00") + end);
    dir.write("ATT", base_attribute);
    const ToolResult cut = run_tool({"geojson", dir / "LOC", dir / "ATT"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err.rfind("exchange-tool: " + dir / "LOC" + ":6: ", 0), 0u)
        << cut.err;
    EXPECT_NE(cut.out.find("\"feature\":2,"), std::string::npos) << cut.out;
    EXPECT_EQ(cut.out.find("\n]}"), std::string::npos) << cut.out;

    // NONE was never written to the directory, so this failure is one of opening the file and its
    // message carries no line number to look for.
    const ToolResult missing = run_tool({"geojson", dir / "NONE", dir / "ATT"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot open " + dir / "NONE"),
              std::string::npos);
}

} // namespace
} // namespace converter::testing
