#pragma once
// A failure that ends the run: the message names the file and what failed. The
// programs catch it at the top, restore the terminal, print the message on
// standard error and exit with a non-zero status.

#include <stdexcept>
#include <string>

namespace converter {

class FatalError : public std::runtime_error {
  public:
    explicit FatalError(const std::string &message)
        : std::runtime_error(message) {}
};

} // namespace converter
