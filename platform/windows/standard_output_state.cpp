#include "platform/standard_output_state.hpp"

#include "platform/windows/wide_text.hpp"

#include <windows.h>

namespace converter {

namespace {

struct StandardOutputState {
    bool failed = false;
    DWORD error = 0;
};
StandardOutputState standard_output;

} // namespace

void write_standard_output(std::string_view text) {
    const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    while (!text.empty() && !standard_output.failed) {
        DWORD wrote = 0;
        if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()),
                         &wrote, nullptr) ||
            wrote == 0) {
            standard_output.failed = true;
            standard_output.error = ::GetLastError();
            return;
        }
        text.remove_prefix(wrote);
    }
}

std::optional<std::string> standard_output_problem() {
    if (!standard_output.failed) {
        return std::nullopt;
    }
    // A pipe whose reader went away: Windows says the pipe is being closed
    // or broken, and a pipe of another system's program (a POSIX shell's,
    // under Wine) that no process reads is not connected.
    if (standard_output.error == ERROR_NO_DATA ||
        standard_output.error == ERROR_BROKEN_PIPE ||
        standard_output.error == ERROR_PIPE_NOT_CONNECTED) {
        return std::string("standard output closed");
    }
    return "standard output: cannot write: " +
           system_error_words(standard_output.error);
}

} // namespace converter
