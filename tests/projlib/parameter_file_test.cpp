// The projection parameter file: item splitting, angle groups and hemisphere
// letters, the invalid code, and where and why a file gives no map, as data
// (the words for it are VENTEX's: tests/ventex).

#include "projlib/projection_parameters.hpp"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace converter {
namespace {

struct ReadResult {
    ParameterFileReading reading;
    std::int16_t code = -99;
    ProjectionParameters params;
};

// Reads `text` as the file "p.txt". Leftovers of an earlier read stand in the
// elements: the reader must clear elements 1 to 8.
ReadResult read(const std::string &text, double element9_before = 0) {
    ReadResult result;
    result.params.element = {11, 12, 13, 14, 15, 16, 17, 18, element9_before};
    std::istringstream in(text);
    result.reading =
        read_projection_parameters(in, "p.txt", result.code, result.params);
    return result;
}

// The message-free summary of a failure, for the assertion output.
std::string described(const ParameterFileReading &reading) {
    if (!reading.error) {
        return "no error";
    }
    const ParameterFileError &e = *reading.error;
    return e.file_name + ":" + std::to_string(e.line) + " fault " +
           std::to_string(static_cast<int>(e.fault)) + " expected '" +
           e.expected + "' found '" + e.found + "'";
}

TEST(dms_to_angle, SignArgumentAloneDecidesAndNoRangeIsChecked) {
    struct Case {
        double sign, degrees, minutes, seconds, expected;
    };
    const Case cases[] = {
        {1, 29, 30, 0, 29.5},    {-1, 96, 0, 0, -96},
        {1, -105, 30, 0, 105.5}, {-1, 105, -30, 0, -105.5},
        {1, 10, 90, 0, 11.5},    {1, 10, 0, 7200, 12},
        {-1, 0, 0, -36, -0.01},  {1, 200, 0, 0, 200},
        {1, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(dms_to_angle(c.sign, c.degrees, c.minutes, c.seconds),
                         c.expected)
            << c.sign << " " << c.degrees << " " << c.minutes << " "
            << c.seconds;
    }
}

TEST(ParameterFile, ConicItemsFillElementsThreeToFiveAndClearTheRest) {
    const ReadResult r =
        read("2, 100, 99, 29, 30, 0, N, 45, 30, 0, n, 96, 0, 0, W\n");
    ASSERT_FALSE(r.reading.error) << described(r.reading);
    EXPECT_EQ(r.code, 2);
    const std::array<double, 9> expected{100, 99, 29.5, 45.5, -96, 0, 0, 0, 0};
    EXPECT_EQ(r.params.element, expected);
}

TEST(ParameterFile, LayoutsOfTheSameItemsReadAlike) {
    // One line; one item per line; groups per line with a trailing comma that
    // starts no empty item; blanks, empty lines and CR LF line ends.
    const std::vector<std::string> layouts = {
        "2,100,99,29,30,0,N,45,30,0,n,96,0,0,W",
        "2\n100\n99\n29\n30\n0\nN\n45\n30\n0\nn\n96\n0\n0\nW\n",
        "2, 100, 99,\n29, 30, 0,\nN\n45, 30, 0, n,\n96, 0, 0, W,\n",
        "  2  \n\n   100 ,  99  \n\n\n 29   30 0 ,  N  \n45,30,0,n\n96 ,0 ,0, "
        "W\n",
        "2\r\n100\r\n99\r\n29,30,0,N\r\n45,30,0,n\r\n96,0,0,W\r\n",
        "+2, 1.0E2, 99.0, 29, 3D1, .0, N, 45, 30, 0, n, 96., 0, 0e0, W",
    };
    const std::array<double, 9> expected{100, 99, 29.5, 45.5, -96, 0, 0, 0, 0};
    for (const std::string &text : layouts) {
        const ReadResult r = read(text);
        ASSERT_FALSE(r.reading.error)
            << described(r.reading) << " for " << text;
        EXPECT_EQ(r.code, 2) << text;
        EXPECT_EQ(r.params.element, expected) << text;
    }
}

TEST(ParameterFile, HemisphereLetterDecidesTheSign) {
    struct Case {
        const char *latitude_letter;
        const char *longitude_letter;
        double latitude, longitude;
    };
    // The letters sit in the first standard parallel and the central meridian
    // of a code 2 file. A latitude is +1 only for "N", a longitude only for
    // "E", after upper-casing and without the blanks around them.
    const Case cases[] = {
        {"N", "E", 10.5, 20.25},      {"n", "e", 10.5, 20.25},
        {" N ", "  E", 10.5, 20.25},  {"S", "W", -10.5, -20.25},
        {"s", "w", -10.5, -20.25},    {"X", "N", -10.5, -20.25},
        {"", "", -10.5, -20.25},      {"NORTH", "EAST", -10.5, -20.25},
        {"N N", "E.", -10.5, -20.25},
    };
    for (const Case &c : cases) {
        const std::string text = std::string("2,100,99,10,30,0,") +
                                 c.latitude_letter + ",40,0,0,N,20,15,0," +
                                 c.longitude_letter + ",never read\n";
        const ReadResult r = read(text);
        ASSERT_FALSE(r.reading.error)
            << described(r.reading) << " for " << text;
        EXPECT_EQ(r.params(3), c.latitude) << text;
        EXPECT_EQ(r.params(5), c.longitude) << text;
    }
}

TEST(ParameterFile, EmptyLetterLineIsAnEmptyText) {
    // In a one-item-per-line file an empty line where the letter belongs is
    // the empty letter (sign -1), not a skipped line.
    const ReadResult r = read("4\n100\n99\n96\n0\n0\n\n");
    ASSERT_FALSE(r.reading.error) << described(r.reading);
    EXPECT_EQ(r.params(3), -96);
}

TEST(ParameterFile, ElementsByCode) {
    struct Case {
        const char *text;
        std::int16_t code;
        std::array<double, 9>
            elements; // element 9 starts as 5 (untouched unless code 7)
    };
    const Case cases[] = {
        // Transverse Mercator under both codes: central meridian, scale factor.
        {"1,6378.2064,6356.5838,-105,30,0,E,0.9996",
         1,
         {6378.2064, 6356.5838, 105.5, 0.9996, 0, 0, 0, 0, 5}},
        {"6,6378.2064,6356.5838,-105,30,0,E,0.9996",
         6,
         {6378.2064, 6356.5838, 105.5, 0.9996, 0, 0, 0, 0, 5}},
        // Mercator leaves element 4 (the latitude of true scale) at 0.
        {"4,6370,6370,105,30,0,W", 4, {6370, 6370, -105.5, 0, 0, 0, 0, 0, 5}},
        {"5,6370,6370,96,0,0,W", 5, {6370, 6370, -96, 0, 0, 0, 0, 0, 5}},
        {"3,100,99,33,0,0,N,45,0,0,N,97,0,0,W",
         3,
         {100, 99, 33, 45, -97, 0, 0, 0, 5}},
        {"8,100,99,20,0,0,S,40,0,0,S,135,0,0,E",
         8,
         {100, 99, -20, -40, 135, 0, 0, 0, 5}},
        // Oblique Mercator: scale factor, centre, the stored longitude in
        // element 5, then the two points; element 9 is written.
        {"7,100,99,0.9999,40,0,0,N,80,0,0,W,35,0,0,N,90,0,0,W,45,0,0,N,70,0,0,"
         "W",
         7,
         {100, 99, 0.9999, 40, -80, 35, -90, 45, -70}},
    };
    for (const Case &c : cases) {
        const ReadResult r = read(c.text, 5);
        ASSERT_FALSE(r.reading.error)
            << described(r.reading) << " for " << c.text;
        EXPECT_FALSE(r.reading.invalid_code) << c.text;
        EXPECT_EQ(r.code, c.code) << c.text;
        EXPECT_EQ(r.params.element, c.elements) << c.text;
    }
}

TEST(ParameterFile, CodeIsRoundedHalfToEven) {
    struct Case {
        const char *code_item;
        std::int16_t code;
    };
    const Case cases[] = {{"1.4", 1},           {"2.5", 2},      {"3.5", 4},
                          {"4.5000001", 5},     {"-0.4", 0},     {"5E0", 5},
                          {"-32768.4", -32768}, {"32767", 32767}};
    for (const Case &c : cases) {
        const ReadResult r = read(std::string(c.code_item) +
                                  ",100,99,1,0,0,N,1,0,0,N,1,0,0,N\n");
        ASSERT_FALSE(r.reading.error) << described(r.reading);
        EXPECT_EQ(r.code, c.code) << c.code_item;
    }
}

TEST(ParameterFile, InvalidCodeReadsOnlyTheAxes) {
    for (const char *text :
         {"9,100,99,garbage,that,is,never,read", "0\n100\n99\n", "-3,2,1"}) {
        const ReadResult r = read(text, 5);
        ASSERT_FALSE(r.reading.error)
            << described(r.reading) << " for " << text;
        EXPECT_TRUE(r.reading.invalid_code) << text;
        EXPECT_EQ(r.params(3), 0) << text;
        EXPECT_EQ(r.params(8), 0) << text;
        EXPECT_EQ(r.params(9), 5) << text;
    }
    const ReadResult r = read("9,6378.2,6356.6");
    EXPECT_EQ(r.code, 9);
    EXPECT_EQ(r.params(1), 6378.2);
    EXPECT_EQ(r.params(2), 6356.6);
    // The axes are checked for an invalid code too.
    const ReadResult zero = read("9,100,0");
    ASSERT_TRUE(zero.reading.error);
    EXPECT_FALSE(zero.reading.invalid_code);
    EXPECT_EQ(zero.reading.error->fault, ParameterFault::not_positive);
}

TEST(ParameterFile, FailuresSayWhereAndWhatWasExpectedAndFound) {
    struct Case {
        std::string text;
        int line;
        ParameterFault fault;
        const char *expected;
        std::string found;
        const char *semi_major = "";
    };
    using F = ParameterFault;
    // One case per kind of failure and place it is found; the words of every
    // failure are checked in tests/ventex/parameter_messages_test.cpp.
    const Case cases[] = {
        {"", 1, F::file_ends, "the projection code", ""},
        {"\n\n", 2, F::file_ends, "the projection code", ""},
        {"TM,100,99", 1, F::unexpected_item, "the projection code", "TM"},
        {"40000,100,99", 1, F::unexpected_item,
         "the projection code (an integer from -32768 to 32767)", "40000"},
        {"2,,99", 1, F::unexpected_item, "the semi-major axis", ""},
        {"2,100\n99x", 2, F::unexpected_item, "the semi-minor axis", "99x"},
        {"2\n100\n99\n29\nabc\n", 5, F::unexpected_item,
         "the minutes of a latitude", "abc"},
        {"2,100,99\n29,30,0,N\n", 2, F::file_ends,
         "the second standard parallel", ""},
        {"2,100,99,29,30", 1, F::file_ends,
         "the seconds of the first standard parallel", ""},
        {"2,100,99,29,30,0,N,45,30,0,N,96,0,0", 1, F::file_ends,
         "the hemisphere letter of the central meridian", ""},
        {"4,100,99,96W,0,0,W", 1, F::unexpected_item,
         "the degrees of a longitude", "96W"},
        {"7,100,99,1e999", 1, F::unexpected_item,
         "the scale factor at the centre", "1e999"},
        {"2\n100\n\n0\n29,30,0,N\n", 4, F::not_positive, "the semi-minor axis",
         "0"},
        {"4,-6378.2064,-6356.5838,105,0,0,W", 1, F::not_positive,
         "the semi-major axis", "-6378.2064"},
        {"4,6356.5838\n6378.2064,105,0,0,W", 2, F::semi_minor_above_semi_major,
         "the semi-minor axis", "6378.2064", "6356.5838"},
        {"6,100,99\n105,0,0,W\n-0.9996\n", 3, F::not_positive,
         "the scale factor on the central meridian", "-0.9996"},
        {"4,100,99,1.79E308,1.79E308,0,E", 1, F::not_finite,
         "the central meridian", ""},
        {"7,100,99,1\n\n1.79E308,1.79E308,0,N\n80,0,0,W\n", 3, F::not_finite,
         "the latitude of the centre", ""},
        // The item as written: neither escaped nor cut (a message does that).
        {"1,100,99,105,0,0,W,\x1B[2J", 1, F::unexpected_item,
         "the scale factor on the central meridian", "\x1B[2J"},
        {"4,100," + std::string(60, 'x') + ",99", 1, F::unexpected_item,
         "the semi-minor axis", std::string(60, 'x')}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const ReadResult r = read(c.text);
        ASSERT_TRUE(r.reading.error);
        const ParameterFileError &e = *r.reading.error;
        EXPECT_EQ(e.file_name, "p.txt");
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.fault, c.fault);
        EXPECT_EQ(e.expected, c.expected);
        EXPECT_EQ(e.found, c.found);
        EXPECT_EQ(e.semi_major, c.semi_major);
        EXPECT_FALSE(r.reading.invalid_code);
    }
}

TEST(ParameterFile, SemiMajorAxisAboveOneHundredThousandIsReadButWarned) {
    struct Case {
        const char *text;
        double value;
        int warned_line; // 0: no warning
        const char *written;
    };
    const Case cases[] = {
        {"4,6378206.4,99,105,0,0,W", 6378206.4, 1, "6378206.4"},
        {"4\n\n6.3782064E6\n99,105,0,0,W", 6378206.4, 3, "6.3782064E6"},
        {"4,6378.2064,99,105,0,0,W", 6378.2064, 0, ""},
        {"4,100000,99,105,0,0,W", 100000, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const ReadResult r = read(c.text);
        ASSERT_FALSE(r.reading.error) << described(r.reading);
        EXPECT_EQ(r.params(1), c.value);
        if (c.warned_line == 0) {
            EXPECT_TRUE(r.reading.warnings.empty());
            continue;
        }
        ASSERT_EQ(r.reading.warnings.size(), 1u);
        EXPECT_EQ(r.reading.warnings[0].file_name, "p.txt");
        EXPECT_EQ(r.reading.warnings[0].line, c.warned_line);
        EXPECT_EQ(r.reading.warnings[0].semi_major, c.written);
    }
    // A warning stays when a later item fails.
    const ReadResult failed = read("9,6378206.4,0");
    ASSERT_TRUE(failed.reading.error);
    EXPECT_EQ(failed.reading.warnings.size(), 1u);
}

TEST(ParameterFile, ByteOrderMarkAtTheStartIsSkipped) {
    for (const std::string text :
         {"2,100,99,29,30,0,N,45,30,0,n,96,0,0,W",
          "\n2\n100\n99\n29,30,0,N\n45,30,0,n\n96,0,0,W\n"}) {
        const ReadResult plain = read(text);
        const ReadResult marked = read("\xEF\xBB\xBF" + text);
        ASSERT_FALSE(marked.reading.error) << described(marked.reading);
        EXPECT_EQ(marked.code, plain.code);
        EXPECT_EQ(marked.params.element, plain.params.element);
    }
}

// A file that never ends, or holds a line it never ends: the reader takes no
// more of a line than the bound and one byte past it (a CR), and says where.
// Items complete before such a line are read as they are.
TEST(ParameterFile, ALineIsReadNoFurtherThanTheBound) {
    // Endless bytes after `start`, counting what was taken.
    class Endless final : public std::streambuf {
      public:
        Endless(std::string start, char fill)
            : start_(std::move(start)), block_(4096, fill) {}
        std::size_t taken = 0;

      protected:
        int_type underflow() override {
            std::string &from = taken == 0 && !start_.empty() ? start_ : block_;
            taken += from.size();
            setg(from.data(), from.data(), from.data() + from.size());
            return traits_type::to_int_type(from[0]);
        }

      private:
        std::string start_, block_;
    };
    struct Endlessly {
        std::string start;
        char fill;
        int line;             // of the failure; 0: no failure
        const char *expected; // the item the line held up
    };
    const Endlessly endless[] = {
        {"", '\0', 1, "the projection code"},
        // Line 2 is not split before it ends: its first item is not read.
        {"4, 100, 99\n105,", 'x', 2, "the central meridian"},
        {"4, 100, 99, 105, 0, 0, W\n", '\0', 0, ""},
    };
    for (const Endlessly &c : endless) {
        SCOPED_TRACE(c.start);
        Endless bytes(c.start, c.fill);
        std::istream in(&bytes);
        std::int16_t code = 0;
        ProjectionParameters params;
        const ParameterFileReading reading =
            read_projection_parameters(in, "p.txt", code, params);
        EXPECT_LE(bytes.taken,
                  c.start.size() + max_parameter_line_bytes + 4096 + 2);
        if (c.line == 0) {
            EXPECT_FALSE(reading.error) << described(reading);
            continue;
        }
        ASSERT_TRUE(reading.error);
        EXPECT_EQ(reading.error->fault, ParameterFault::line_too_long);
        EXPECT_EQ(reading.error->line, c.line);
        EXPECT_EQ(reading.error->expected, c.expected);
    }
    // The bound holds the line itself: a CR LF line end is not counted.
    const std::string items = "4,100,99,105,0,0,W";
    const std::string full =
        items + std::string(max_parameter_line_bytes - items.size(), ' ');
    for (const std::string &text : {full + "\r\n", full, "\n" + full + "\n"}) {
        const ReadResult r = read(text);
        EXPECT_FALSE(r.reading.error) << described(r.reading);
        EXPECT_EQ(r.params(3), -105);
    }
    for (const std::string &text :
         {full + " \r\n", full + "\r\r\n", "1\n" + full + "x"}) {
        const ReadResult r = read(text);
        ASSERT_TRUE(r.reading.error);
        EXPECT_EQ(r.reading.error->fault, ParameterFault::line_too_long)
            << described(r.reading);
    }
}

} // namespace
} // namespace converter
