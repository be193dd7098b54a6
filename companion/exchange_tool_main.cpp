// exchange-tool: inspect data bases, turn the exchange files into GeoJSON or a
// preview picture, and name the projection in PROJ's terms.

#include "companion/exchange_tool.hpp"
#include "platform/removal_on_signal.hpp"

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char **argv) {
    // An interrupted -o leaves no temporary file beside its target.
    converter::install_removal_handlers();
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return converter::run_exchange_tool(arguments, std::cout, std::cerr);
}
