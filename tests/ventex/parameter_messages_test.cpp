// The parameter file as a VENTEX run reads it: the words of every failure
// and warning (the file, the line, what was expected, what was found, the
// file's text escaped and cut), the invalid-code prompt on row 25 and its key,
// and the file closed once it is read.

#include "platform/screen_model.hpp"
#include "support/scratch_directory.hpp"
#include "ventex/projection_console.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace converter {
namespace {

using testing::ScratchDirectory;

struct RunRead {
    std::optional<std::string> failure;
    std::vector<std::string> warnings;
    std::int16_t code = 0;
    ProjectionParameters params;
};

// Writes `text` as a parameter file, reads it as the run does under the name
// `shown_name` (as the user typed it), and checks that the file was closed.
RunRead read_as_run(const std::string &text, ScreenModel &screen,
                    const std::string &shown_name = "p.txt") {
    ScratchDirectory dir;
    std::ifstream file(dir.write("params", text));
    EXPECT_TRUE(file.is_open());
    RunRead result;
    result.failure = read_parameter_file(
        file, shown_name, result.code, result.params, screen, result.warnings);
    EXPECT_FALSE(file.is_open()) << "the file is closed once it is read";
    return result;
}

RunRead read_as_run(const std::string &text,
                    const std::string &shown_name = "p.txt") {
    ScreenModel screen;
    RunRead result = read_as_run(text, screen, shown_name);
    EXPECT_EQ(screen.row(25), "") << "only an invalid code writes on row 25";
    EXPECT_EQ(screen.keys_waited(), 0);
    return result;
}

TEST(ParameterMessages, NameTheFileTheLineAndTheRule) {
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
        SCOPED_TRACE(c.text);
        const RunRead r = read_as_run(c.text);
        ASSERT_TRUE(r.failure);
        EXPECT_EQ(*r.failure, c.message);
    }
}

TEST(ParameterMessages, FileTextIsEscapedAndCut) {
    struct Case {
        std::string text;
        std::string shown_name;
        std::string message;
    };
    const Case cases[] = {
        {"1,100,99,105,0,0,W,\x1B[2J", "p.txt",
         "p.txt: line 1: expected the scale factor on the central meridian, "
         "found \"\\x1B[2J\""},
        {"4," + std::string(60, 'x') + ",99", "p.txt",
         "p.txt: line 1: expected the semi-major axis, found \"" +
             std::string(40, 'x') + "\xE2\x80\xA6\""}, // "…"
        {"4,0,99", "p\a.txt",
         "p\\x07.txt: line 1: the semi-major axis must be greater than 0, "
         "found \"0\""},
        {"4,6356\x1B"
         "5838\n6378.2064,105,0,0,W",
         "p.txt",
         "p.txt: line 1: expected the semi-major axis, found "
         "\"6356\\x1B5838\""},
        // A line past the bound is not quoted at all.
        {"4,100,99\n" + std::string(max_parameter_line_bytes + 1, '\x1B'),
         "p.txt",
         "p.txt: line 2: a line longer than 1048576 bytes, the most a line of "
         "a parameter file may hold"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const RunRead r = read_as_run(c.text, c.shown_name);
        ASSERT_TRUE(r.failure);
        EXPECT_EQ(*r.failure, c.message);
    }
}

TEST(ParameterMessages, SemiMajorAxisAboveOneHundredThousandIsWarned) {
    struct Case {
        std::string text;
        std::vector<std::string> warnings;
        bool fails;
    };
    const std::string metres =
        "p.txt: line 1: the semi-major axis 6378206.4 is above 100000: the "
        "axes are read in kilometres";
    const Case cases[] = {
        {"4,6378206.4,99,105,0,0,W", {metres}, false},
        {"4,6378.2064,99,105,0,0,W", {}, false},
        {"4,100000,99,105,0,0,W", {}, false},
        // The warning comes before a failure further on, and is kept.
        {"4,6378206.4,0", {metres}, true},
        {"4,\x1B"
         "1,99",
         {},
         true},
        {"4," + std::string(50, '1') + ",99,105,0,0,W",
         {"p.txt: line 1: the semi-major axis " + std::string(40, '1') +
          "\xE2\x80\xA6 is above 100000: the axes are read in kilometres"},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const RunRead r = read_as_run(c.text);
        EXPECT_EQ(r.failure.has_value(), c.fails);
        EXPECT_EQ(r.warnings, c.warnings);
    }
}

TEST(ParameterMessages, InvalidCodeWaitsForAKeyOnRow25) {
    for (const char *text :
         {"9,100,99,garbage,that,is,never,read", "0\n100\n99\n", "-3,2,1"}) {
        // With a key, and at the end of input, where the run just goes on.
        for (const bool key : {true, false}) {
            SCOPED_TRACE(std::string(text) + (key ? " with a key" : ""));
            ScreenModel screen(key ? "KNEXT\n" : "");
            const RunRead r = read_as_run(text, screen);
            EXPECT_FALSE(r.failure);
            EXPECT_EQ(r.params(3), 0);
            EXPECT_EQ(screen.row(25),
                      "INVALID PROJECTION - HIT ANY KEY TO CONTINUE");
            EXPECT_EQ(screen.cursor_row(), 25);
            EXPECT_EQ(screen.cursor_column(), 78);
            EXPECT_EQ(screen.keys_waited(), 1);
            EXPECT_TRUE(screen.dialogue().empty());
            // The key is taken from the input and discarded: the next answer
            // is what follows it.
            EXPECT_EQ(screen.read_line(""),
                      key ? std::optional<std::string>("NEXT") : std::nullopt);
        }
    }
}

} // namespace
} // namespace converter
