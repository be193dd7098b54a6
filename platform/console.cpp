/*
 * Repeats the question through the rendering's own read_line until parse_number_answer accepts the
 * reply, so an answer out of range for `kind` is asked again too.
 */
#include "platform/console.hpp"

namespace converter {

std::optional<double> Console::read_number(std::string_view prompt,
                                           NumberKind kind) {
    for (;;) {
        std::optional<std::string> answer = read_line(prompt);
        if (!answer) {
            return std::nullopt;
        }
        if (std::optional<double> value = parse_number_answer(*answer, kind)) {
            return value;
        }
        write_line("Redo from start");
    }
}

} // namespace converter
