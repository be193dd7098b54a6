/*
 * Writes to standard output and remembers the first failure instead of reporting it at once. After
 * that failure further text is dropped, so callers can go on writing and ask once for the problem.
 */
#include "platform/standard_output_state.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace converter {

namespace {

struct StandardOutputState {
    bool failed = false;
    int error = 0;
};
StandardOutputState standard_output;

void write_all(int fd, std::string_view text) {
    // A write may take only part of the text; the rest is tried again until nothing is left.
    while (!text.empty() && !standard_output.failed) {
        const ssize_t wrote = ::write(fd, text.data(), text.size());
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            standard_output.failed = true;
            // A write of 0 bytes sets no errno, so EIO stands in for it.
            standard_output.error = wrote < 0 ? errno : EIO;
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

} // namespace

void write_standard_output(std::string_view text) {
    write_all(STDOUT_FILENO, text);
}

std::optional<std::string> standard_output_problem() {
    if (!standard_output.failed) {
        return std::nullopt;
    }
    // EPIPE gets here only while SIGPIPE is ignored; otherwise the signal would end the program
    // first.
    if (standard_output.error == EPIPE) {
        return std::string("standard output closed");
    }
    return std::string("standard output: cannot write: ") +
           std::strerror(standard_output.error);
}

} // namespace converter
