#pragma once
// exchange-tool: the companion of the two converters. Subcommands:
//
//   info NAME [--plane] [--json]
//       what a data base holds, without converting it
//   geojson LOCATION ATTRIBUTE [-o OUT]
//       the exchange files as GeoJSON
//   proj PARAMETER_FILE
//       the PROJ string of the projection
//   svg LOCATION ATTRIBUTE [-o OUT]
//       a preview picture
//
// Exit status 0 on success, 1 when a file fails (the message names it) or OUT
// would replace a file the command reads, 2 on a usage error. Everything
// written to standard error shows control characters escaped.

#include <ostream>
#include <span>
#include <string_view>

namespace converter {

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 2;

// `arguments` without the program name.
int run_exchange_tool(std::span<const std::string_view> arguments,
                      std::ostream &out, std::ostream &err);

} // namespace converter
