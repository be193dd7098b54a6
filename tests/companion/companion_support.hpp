#pragma once
// Shared by the companion tests: a scratch directory, exchange-tool run in
// process, and outside programs (python3, ogrinfo, cs2cs) run through the
// shell.

#include "companion/exchange_tool.hpp"
#include "support/scratch_directory.hpp"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace converter::testing {

using Scratch = ScratchDirectory;

struct ToolResult {
    int status;
    std::string out;
    std::string err;
};

// exchange-tool with these arguments, in process.
inline ToolResult run_tool(const std::vector<std::string> &arguments) {
    std::vector<std::string_view> views(arguments.begin(), arguments.end());
    std::ostringstream out, err;
    const int status = run_exchange_tool(views, out, err);
    return {status, out.str(), err.str()};
}

// Single quotes for the shell.
inline std::string shell_quoted(const std::string &text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

struct CommandResult {
    int status; // the exit status, or -1 when the command could not be run
    std::string out;
};

// Runs a shell command line and collects its standard output.
inline CommandResult run_command(const std::string &command_line) {
    CommandResult result{-1, {}};
    FILE *pipe = ::popen(command_line.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.out.append(buffer.data(), n);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline bool program_available(const std::string &name) {
    return run_command("command -v " + name + " >/dev/null 2>&1").status == 0;
}

} // namespace converter::testing
