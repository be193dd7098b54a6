// The command line: help for the program and each command on standard output
// with status 0, usage errors on standard error with status 2.

#include "companion_support.hpp"

#include <gtest/gtest.h>

namespace converter::testing {
namespace {

TEST(CommandLine, HelpForTheProgramAndEachCommand) {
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
         "Usage: exchange-tool geojson LOCATION ATTRIBUTE [-o OUT]\n"},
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

TEST(CommandLine, UsageErrorsExitWithTwo) {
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
TEST(CommandLine, DoubleDashEndsTheOptions) {
    Scratch dir;
    const ToolResult result = run_tool({"geojson", "--", "-LOC", dir / "ATT"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("exchange-tool: cannot open -LOC", 0), 0u)
        << result.err;
}

} // namespace
} // namespace converter::testing
