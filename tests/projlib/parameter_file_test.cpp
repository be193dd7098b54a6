// The projection parameter file: item splitting, angle groups and hemisphere
// letters, the invalid-code message, the failures returned to the caller and
// the values refused because they give no map.

#include "projlib/projection_parameters.hpp"
#include "recording_console.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace converter {
namespace {

using testing::RecordingConsole;

// Writes `text` as a parameter file, reads it back through the reader and
// checks that the reader closed it.
struct ReadResult {
    std::optional<std::string> failure;
    std::vector<std::string> warnings;
    std::int16_t code = -99;
    ProjectionParameters params;
};

class ParameterFile : public ::testing::Test {
  protected:
    ParameterFile() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("projlib_params_" + std::to_string(::getpid()) + "_" +
                 std::to_string(counter++) + ".txt");
    }
    ~ParameterFile() override {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    ReadResult read(const std::string &text, RecordingConsole &console,
                    double element9_before = 0) {
        {
            std::ofstream out(path_, std::ios::binary);
            out << text;
        }
        ReadResult result;
        // Leftovers of an earlier read: the reader must clear elements 1 to 8.
        result.params.element = {
            11, 12, 13, 14, 15, 16, 17, 18, element9_before};
        std::ifstream file(path_);
        EXPECT_TRUE(file.is_open());
        result.failure = read_projection_parameters(file, file_name_,
                                                    result.code, result.params,
                                                    console, &result.warnings);
        EXPECT_FALSE(file.is_open()) << "the reader closes the file";
        return result;
    }
    ReadResult read(const std::string &text) {
        RecordingConsole console;
        ReadResult result = read(text, console);
        EXPECT_TRUE(console.texts.empty())
            << "only an invalid code writes to the console";
        return result;
    }

    std::string file_name_ = "p.txt"; // as the user typed it

  private:
    std::filesystem::path path_;
};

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

TEST_F(ParameterFile, ConicItemsFillElementsThreeToFiveAndClearTheRest) {
    const ReadResult r =
        read("2, 100, 99, 29, 30, 0, N, 45, 30, 0, n, 96, 0, 0, W\n");
    ASSERT_FALSE(r.failure) << *r.failure;
    EXPECT_EQ(r.code, 2);
    const std::array<double, 9> expected{100, 99, 29.5, 45.5, -96, 0, 0, 0, 0};
    EXPECT_EQ(r.params.element, expected);
}

TEST_F(ParameterFile, LayoutsOfTheSameItemsReadAlike) {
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
        ASSERT_FALSE(r.failure) << *r.failure << " for " << text;
        EXPECT_EQ(r.code, 2) << text;
        EXPECT_EQ(r.params.element, expected) << text;
    }
}

TEST_F(ParameterFile, HemisphereLetterDecidesTheSign) {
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
        ASSERT_FALSE(r.failure) << *r.failure << " for " << text;
        EXPECT_EQ(r.params(3), c.latitude) << text;
        EXPECT_EQ(r.params(5), c.longitude) << text;
    }
}

TEST_F(ParameterFile, EmptyLetterLineIsAnEmptyText) {
    // In a one-item-per-line file an empty line where the letter belongs is
    // the empty letter (sign -1), not a skipped line.
    const ReadResult r = read("4\n100\n99\n96\n0\n0\n\n");
    ASSERT_FALSE(r.failure) << *r.failure;
    EXPECT_EQ(r.params(3), -96);
}

TEST_F(ParameterFile, ElementsByCode) {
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
        RecordingConsole console;
        const ReadResult r = read(c.text, console, 5);
        ASSERT_FALSE(r.failure) << *r.failure << " for " << c.text;
        EXPECT_EQ(r.code, c.code) << c.text;
        EXPECT_EQ(r.params.element, c.elements) << c.text;
    }
}

TEST_F(ParameterFile, CodeIsRoundedHalfToEven) {
    struct Case {
        const char *code_item;
        std::int16_t code;
    };
    const Case cases[] = {{"1.4", 1},           {"2.5", 2},      {"3.5", 4},
                          {"4.5000001", 5},     {"-0.4", 0},     {"5E0", 5},
                          {"-32768.4", -32768}, {"32767", 32767}};
    for (const Case &c : cases) {
        RecordingConsole console;
        const ReadResult r =
            read(std::string(c.code_item) + ",100,99,1,0,0,N,1,0,0,N,1,0,0,N\n",
                 console);
        ASSERT_FALSE(r.failure) << *r.failure;
        EXPECT_EQ(r.code, c.code) << c.code_item;
    }
}

TEST_F(ParameterFile, InvalidCodeReadsOnlyTheAxesAndWaitsForAKeyOnRow25) {
    for (const char *text :
         {"9,100,99,garbage,that,is,never,read", "0\n100\n99\n", "-3,2,1"}) {
        for (int keys : {1, 0}) { // with a key, and at the end of input
            RecordingConsole console(keys);
            const ReadResult r = read(text, console, 5);
            ASSERT_FALSE(r.failure) << *r.failure << " for " << text;
            EXPECT_EQ(r.params(3), 0) << text;
            EXPECT_EQ(r.params(8), 0) << text;
            EXPECT_EQ(r.params(9), 5) << text;
            const std::vector<std::pair<int, int>> locations{{25, 1}, {25, 78}};
            EXPECT_EQ(console.locations, locations) << text;
            EXPECT_EQ(console.texts,
                      std::vector<std::string>{
                          "INVALID PROJECTION - HIT ANY KEY TO CONTINUE"});
            EXPECT_TRUE(console.lines.empty());
            EXPECT_EQ(console.key_waits, 1);
        }
    }
    RecordingConsole console;
    const ReadResult r = read("9,6378.2,6356.6", console);
    EXPECT_EQ(r.code, 9);
    EXPECT_EQ(r.params(1), 6378.2);
    EXPECT_EQ(r.params(2), 6356.6);
}

TEST_F(ParameterFile, FailuresNameTheFileTheLineAndTheRule) {
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"", "p.txt: line 1: the file ends before the projection code"},
        {"\n\n", "p.txt: line 2: the file ends before the projection code"},
        {"TM,100,99",
         "p.txt: line 1: expected the projection code, found \"TM\""},
        {"40000,100,99",
         "p.txt: line 1: expected the projection code (an integer from -32768 "
         "to 32767), found \"40000\""},
        {"32767.5,100,99",
         "p.txt: line 1: expected the projection code (an integer from -32768 "
         "to 32767), found \"32767.5\""},
        {"2\n", "p.txt: line 1: the file ends before the semi-major axis"},
        {"2,,99", "p.txt: line 1: expected the semi-major axis, found \"\""},
        {"2,100\n99x",
         "p.txt: line 2: expected the semi-minor axis, found \"99x\""},
        {"2\n100\n99\n29\nabc\n",
         "p.txt: line 5: expected the minutes of a latitude, found \"abc\""},
        {"2,100,99\n29,30,0,N\n",
         "p.txt: line 2: the file ends before the second standard parallel"},
        {"2,100,99,29,30", "p.txt: line 1: the file ends before the seconds of "
                           "the first standard parallel"},
        {"2,100,99,29,30,0,N,45,30,0,N,96,0,0",
         "p.txt: line 1: the file ends before the hemisphere letter of the "
         "central meridian"},
        {"4,100,99,96W,0,0,W",
         "p.txt: line 1: expected the degrees of a longitude, found \"96W\""},
        {"4,100,99,96,0,1.2.3,W",
         "p.txt: line 1: expected the seconds of a longitude, found \"1.2.3\""},
        {"1,100,99,96,0,0,W,k0",
         "p.txt: line 1: expected the scale factor on the central "
         "meridian, found \"k0\""},
        {"1,100,99,96,0,0,W",
         "p.txt: line 1: the file ends before the scale factor on the "
         "central meridian"},
        {"7,100,99,1,40,0,0,N,80,0,0,W,35,0,0,N,90,0,0,W,45,0,0,N\n",
         "p.txt: line 1: the file ends before the longitude of the second "
         "point"},
        {"7,100,99,1e999",
         "p.txt: line 1: expected the scale factor at the centre, found "
         "\"1e999\""},
        {"2,100,99,--29",
         "p.txt: line 1: expected the degrees of a latitude, found \"--29\""},
        {"2,100,99,1e,0,0,N",
         "p.txt: line 1: expected the degrees of a latitude, found \"1e\""},
        // Values that give no map: each is refused at the line of its item,
        // the axes for every code, an invalid one included (no row-25
        // message then).
        {"4,0,99,105,0,0,W",
         "p.txt: line 1: the semi-major axis must be greater than 0, found "
         "\"0\""},
        {"4,-6378.2064,-6356.5838,105,0,0,W",
         "p.txt: line 1: the semi-major axis must be greater than 0, found "
         "\"-6378.2064\""},
        {"2\n100\n\n0\n29,30,0,N\n",
         "p.txt: line 4: the semi-minor axis must be greater than 0, found "
         "\"0\""},
        {"4,100,-0.5E2,105,0,0,W",
         "p.txt: line 1: the semi-minor axis must be greater than 0, found "
         "\"-0.5E2\""},
        {"4,6356.5838\n6378.2064,105,0,0,W",
         "p.txt: line 2: the semi-minor axis (6378.2064) must not be greater "
         "than the semi-major axis (6356.5838)"},
        {"9,100,0", "p.txt: line 1: the semi-minor axis must be greater than "
                    "0, found \"0\""},
        {"1,100,99,105,0,0,W,0",
         "p.txt: line 1: the scale factor on the central meridian must be "
         "greater than 0, found \"0\""},
        {"6,100,99\n105,0,0,W\n-0.9996\n",
         "p.txt: line 3: the scale factor on the central meridian must be "
         "greater than 0, found \"-0.9996\""},
        {"7,100,99,0,40,0,0,N",
         "p.txt: line 1: the scale factor at the centre must be greater than "
         "0, found \"0\""},
        // 1.79E308 + 1.79E308 / 60 is above the largest double.
        {"4,100,99,1.79E308,1.79E308,0,E",
         "p.txt: line 1: the central meridian is not a finite number"},
        {"7,100,99,1\n\n1.79E308,1.79E308,0,N\n80,0,0,W\n",
         "p.txt: line 3: the latitude of the centre is not a finite number"},
        // A byte order mark is skipped only at the very start of the file.
        {"2\n\xEF\xBB\xBF"
         "100,99",
         "p.txt: line 2: expected the semi-major axis, found "
         "\"\xEF\xBB\xBF"
         "100\""},
    };
    for (const Case &c : cases) {
        const ReadResult r = read(c.text);
        ASSERT_TRUE(r.failure) << c.text;
        EXPECT_EQ(*r.failure, c.message) << c.text;
    }
}

TEST_F(ParameterFile, SemiMajorAxisAboveOneHundredThousandIsReadButWarned) {
    struct Case {
        const char *semi_major;
        double value;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"6378206.4",
         6378206.4,
         {"p.txt: line 1: the semi-major axis 6378206.4 is above 100000: the "
          "axes are read in kilometres"}},
        {"6378.2064", 6378.2064, {}},
        {"100000", 100000, {}},
    };
    for (const Case &c : cases) {
        const ReadResult r =
            read(std::string("4,") + c.semi_major + ",99,105,0,0,W");
        ASSERT_FALSE(r.failure) << *r.failure;
        EXPECT_EQ(r.params(1), c.value);
        EXPECT_EQ(r.warnings, c.warnings) << c.semi_major;
    }
}

TEST_F(ParameterFile, ByteOrderMarkAtTheStartIsSkipped) {
    for (const std::string text :
         {"2,100,99,29,30,0,N,45,30,0,n,96,0,0,W",
          "\n2\n100\n99\n29,30,0,N\n45,30,0,n\n96,0,0,W\n"}) {
        const ReadResult plain = read(text);
        const ReadResult marked = read("\xEF\xBB\xBF" + text);
        ASSERT_FALSE(marked.failure) << *marked.failure;
        EXPECT_EQ(marked.code, plain.code);
        EXPECT_EQ(marked.params.element, plain.params.element);
    }
}

TEST_F(ParameterFile, FileTextInMessagesIsEscapedAndCut) {
    const ReadResult escaped = read("1,100,99,105,0,0,W,\x1B[2J");
    ASSERT_TRUE(escaped.failure);
    EXPECT_EQ(*escaped.failure,
              "p.txt: line 1: expected the scale factor on the central "
              "meridian, found \"\\x1B[2J\"");

    const ReadResult cut = read("4," + std::string(60, 'x') + ",99");
    ASSERT_TRUE(cut.failure);
    EXPECT_EQ(*cut.failure, "p.txt: line 1: expected the semi-major axis, "
                            "found \"" +
                                std::string(40, 'x') + "\xE2\x80\xA6\""); // "…"

    file_name_ = "p\a.txt";
    const ReadResult named = read("4,0,99");
    ASSERT_TRUE(named.failure);
    EXPECT_EQ(*named.failure, "p\\x07.txt: line 1: the semi-major axis must "
                              "be greater than 0, found \"0\"");
}

} // namespace
} // namespace converter
