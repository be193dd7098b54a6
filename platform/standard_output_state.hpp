#pragma once
// Standard output as the consoles and the command line write it. Once a write
// fails (the reader of a pipe went away, a full disk) nothing more is
// written: the conversion goes on, and the failure is told on standard error
// at the end.

#include <optional>
#include <string>
#include <string_view>

namespace converter {

// Writes to standard output, unless an earlier write failed.
void write_standard_output(std::string_view text);

// How standard output failed, when a write to it failed: "standard output
// closed" when its reader went away. Empty when every write went through.
std::optional<std::string> standard_output_problem();

} // namespace converter
