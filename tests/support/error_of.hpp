#pragma once
// The message of the FatalError that an action throws, for tests that compare
// a failure's words.

#include "platform/fatal_error.hpp"

#include <string>

namespace converter::testing {

// "no error" when `action` returns.
std::string error_of(const auto &action) {
    try {
        action();
    } catch (const FatalError &error) {
        return error.what();
    }
    return "no error";
}

} // namespace converter::testing
