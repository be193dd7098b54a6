#pragma once
// What the tests may count on from the system they run on, where systems
// differ: the POSIX systems'. tests/support/windows/system_facts.hpp gives
// the same names for Windows; the build puts one of the two folders on the
// suites' include path.

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace converter::testing::system_facts {

// The tests can make symbolic links, dangling ones included.
inline constexpr bool makes_symbolic_links = true;
// Two names that differ only in case are two files.
inline constexpr bool tells_case_apart = true;
// Files carry the owner, group and other permission bits and the umask.
inline constexpr bool keeps_permission_bits = true;

// strerror's words where a name leads nowhere: a missing file, and a missing
// folder on the way to it.
inline const std::string missing_file_words = "No such file or directory";
inline const std::string missing_folder_words = "No such file or directory";

// Runs the shell command line `command` in `folder` (redirections `<`, `2>`
// and `>` to names in it); its exit status, or -1 for a death by a signal.
inline int run_shell_in(const std::string &folder, const std::string &command) {
    const std::string line = "cd '" + folder + "' && " + command;
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace converter::testing::system_facts
