#pragma once
// Where text goes once it is rendered: standard output or standard error, or
// a string in tests.

#include <functional>
#include <string_view>

namespace converter {

using OutputSink = std::function<void(std::string_view)>;

} // namespace converter
