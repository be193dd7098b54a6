// The command line: help for the program and each command on standard output
// with status 0, usage errors on standard error with status 2; outputs that
// would replace an input refused, failed commands leaving earlier outputs as
// they were, and names shown with their control characters escaped.

#include "companion_support.hpp"
#include "exchange_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace converter::testing {
namespace {

TEST(ExchangeToolCommandLine, HelpForTheProgramAndEachCommand) {
    struct Case {
        std::vector<std::string> arguments;
        std::string starts_with;
    };
    const Case cases[] = {
        {{"--help"}, "Usage: exchange-tool COMMAND"},
        {{"-h"}, "Usage: exchange-tool COMMAND"},
        {{"--version"}, "exchange-tool 1.00\n"},
        {{"info", "--help"},
         "Usage: exchange-tool info NAME [--plane] [--json]\n"},
        {{"geojson", "--help"},
         "Usage: exchange-tool geojson LOCATION ATTRIBUTE [-o OUT] [--params "
         "FILE]\n"},
        {{"svg", "-h"},
         "Usage: exchange-tool svg LOCATION ATTRIBUTE [-o OUT]\n"},
        {{"proj", "--help"}, "Usage: exchange-tool proj PARAMETER_FILE\n"},
        // Help wins over missing arguments.
        {{"geojson", "ONLY_ONE", "--help"}, "Usage: exchange-tool geojson"},
    };
    for (const Case &c : cases) {
        const ToolResult result = run_tool(c.arguments);
        EXPECT_EQ(result.status, 0) << c.arguments[0];
        EXPECT_EQ(result.out.rfind(c.starts_with, 0), 0u) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

TEST(ExchangeToolCommandLine, UsageErrorsExitWithTwo) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{}, "exchange-tool: no command given"},
        {{"convert", "x"}, "exchange-tool: unknown command 'convert'"},
        {{"info"}, "exchange-tool info: missing argument"},
        {{"info", "A", "B"}, "exchange-tool info: too many arguments"},
        {{"info", "A", "--bogus"},
         "exchange-tool info: unknown option '--bogus'"},
        {{"geojson", "L"}, "exchange-tool geojson: missing argument"},
        {{"geojson", "L", "A", "-o"},
         "exchange-tool geojson: option -o needs a file name"},
        {{"svg", "L", "A", "--output="},
         "exchange-tool svg: the output file name is empty"},
        {{"proj", "P", "-o", "OUT"}, "exchange-tool proj: unknown option '-o'"},
        {{"geojson", "L", "A", "--plane"},
         "exchange-tool geojson: unknown option '--plane'"},
    };
    for (const Case &c : cases) {
        const ToolResult result = run_tool(c.arguments);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind(c.message + "\n", 0), 0u) << result.err;
    }
}

// After "--" every argument is a file name, even one that starts with "-".
TEST(ExchangeToolCommandLine, DoubleDashEndsTheOptions) {
    Scratch dir;
    const ToolResult result = run_tool({"geojson", "--", "-LOC", dir / "ATT"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("exchange-tool: cannot open -LOC", 0), 0u)
        << result.err;
}

// OUT may not be a file the command reads, by any name: refused before
// anything is written, with the input kept byte for byte.
TEST(ExchangeToolCommandLine, AnOutputThatIsAnInputIsRefused) {
    struct Case {
        std::string command;
        std::string output;
        std::string message;
    };
    const Case cases[] = {
        {"geojson", "LOC",
         "refused as the GeoJSON output file: it is the location data file"},
        {"geojson", "ATT",
         "refused as the GeoJSON output file: it is the attribute data file"},
        {"geojson", "LINK_TO_LOC",
         "refused as the GeoJSON output file: it is the location data file"},
        {"geojson", "HARD_LINK_TO_ATT",
         "refused as the GeoJSON output file: it is the attribute data file"},
        {"svg", "LOC",
         "refused as the SVG output file: it is the location data file"},
    };
    const ExchangeFixture fixture = every_class_fixture();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command + " -o " + c.output);
        Scratch dir;
        dir.write("LOC", fixture.location);
        dir.write("ATT", fixture.attribute);
        std::filesystem::create_symlink("LOC", dir / "LINK_TO_LOC");
        std::filesystem::create_hard_link(dir / "ATT",
                                          dir / "HARD_LINK_TO_ATT");
        const ToolResult result = run_tool(
            {c.command, dir / "LOC", dir / "ATT", "-o", dir / c.output});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "exchange-tool: " + dir / c.output + ": " + c.message + "\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(dir.read("LOC"), fixture.location);
        EXPECT_EQ(dir.read("ATT"), fixture.attribute);
    }
}

// OUT is replaced only by a complete result: a command that fails leaves the
// one written before as it was, and no temporary file beside it.
TEST(ExchangeToolCommandLine, AFailedCommandLeavesAnEarlierOutputAsItWas) {
    const ExchangeFixture fixture = every_class_fixture();
    Scratch dir;
    dir.write("LOC", fixture.location);
    dir.write("ATT", fixture.attribute);
    ASSERT_EQ(run_tool({"geojson", dir / "LOC", dir / "ATT", "-o", dir / "OUT"})
                  .status,
              0);
    const std::string good = dir.read("OUT");
    ASSERT_NE(good, "");

    dir.write("LOC", header(1) + "     not a vertex\r\n" + end + end);
    const ToolResult result =
        run_tool({"geojson", dir / "LOC", dir / "ATT", "-o", dir / "OUT"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(dir / "LOC" + ":2: "), std::string::npos)
        << result.err;
    EXPECT_EQ(dir.read("OUT"), good);
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir / "")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ATT", "LOC", "OUT"}));
}

// A file name reaches standard error with its control characters escaped, in
// error messages and in notes alike, so that it cannot drive the terminal.
TEST(ExchangeToolCommandLine, ControlCharactersInNamesAreShownEscaped) {
    const ExchangeFixture fixture = every_class_fixture();
    Scratch dir;
    const std::string name = "\x1b]0;title\a";
    dir.write(name, fixture.location);
    dir.write("ATT", fixture.attribute);
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string shown; // a part of the message
    };
    const Case cases[] = {
        {{"info", dir / name}, 1, "\\x1B]0;title\\x07.NDX: cannot open"},
        // The notes on geometries that cannot keep their class name the file.
        {{"geojson", dir / name, dir / "ATT", "-o", dir / "OUT"},
         0,
         "\\x1B]0;title\\x07:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const ToolResult result = run_tool(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.shown), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find_first_of("\x1b\a"), std::string::npos)
            << result.err;
    }
}

} // namespace
} // namespace converter::testing
