#pragma once
// What the tests may count on from the system they run on, where systems
// differ: Windows'. tests/support/posix/system_facts.hpp gives the same
// names for the POSIX systems.

#include <cstdlib>
#include <string>
#include <windows.h>

namespace converter::testing::system_facts {

// MinGW's std::filesystem makes no symbolic link ("Function not
// implemented"), and under Wine 8 CreateSymbolicLinkW reports success and
// makes nothing: the tests cannot set one up.
inline constexpr bool makes_symbolic_links = false;
// The file system is case-blind: writing "sample.ndx" beside "SAMPLE.NDX"
// opens the one file, and a name finds the file in any case of letters.
inline constexpr bool tells_case_apart = false;
// A file has a read-only attribute, no permission bits (std::filesystem
// shows every file as 0666, or 0444 read-only) and no umask.
inline constexpr bool keeps_permission_bits = false;

namespace detail {
// FormatMessageW's words for `code`, without the full stop and line end, as
// the programs give them.
inline std::string system_words(DWORD code) {
    wchar_t *words = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&words), 0, nullptr);
    std::wstring text = length > 0 && words ? std::wstring(words, length) : L"";
    ::LocalFree(words);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' ||
                             text.back() == L' ')) {
        text.pop_back();
    }
    if (!text.empty() && text.back() == L'.') {
        text.pop_back();
    }
    const int size = static_cast<int>(text.size());
    std::string utf8(
        static_cast<std::size_t>(::WideCharToMultiByte(
            CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr)),
        '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(),
                          static_cast<int>(utf8.size()), nullptr, nullptr);
    return utf8;
}
} // namespace detail

// The system's words where a name leads nowhere: Windows says "The system
// cannot find the file specified" and "... the path specified", Wine 8 "File
// not found" and "Path not found".
inline const std::string missing_file_words =
    detail::system_words(ERROR_FILE_NOT_FOUND);
inline const std::string missing_folder_words =
    detail::system_words(ERROR_PATH_NOT_FOUND);

// Runs the command line `command` of cmd (which std::system runs here; its
// redirections `<`, `2>` and `>` are the shell's) in `folder`: the exit
// status of its last command. A program named by a path from / (BIN_DIR)
// needs the drive that / is on: the caller makes it absolute first.
inline int run_shell_in(const std::string &folder, const std::string &command) {
    const std::string line = "cd /d \"" + folder + "\" && " + command;
    return std::system(line.c_str());
}

} // namespace converter::testing::system_facts
