#include "platform/folders.hpp"

#include "platform/windows/wide_text.hpp"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <windows.h>

namespace converter {

namespace {

// Windows reads both separators; a drive's colon ("C:DB") ends a folder too.
bool is_separator(char c) { return c == '/' || c == '\\'; }

std::filesystem::path path_of(const std::string &path) {
    return std::filesystem::path(wide(path));
}

std::string text_of(const std::filesystem::path &path) {
    return utf8(path.native());
}

} // namespace

FolderSplit split_folder(const std::string &path) {
    std::size_t last = path.find_last_of("/\\");
    if (last == std::string::npos && path.size() >= 2 && path[1] == ':') {
        last = 1;
    }
    if (last == std::string::npos) {
        return {std::string(), path};
    }
    return {path.substr(0, last + 1), path.substr(last + 1)};
}

std::string folder_of(const std::string &path) {
    const std::filesystem::path folder = path_of(path).parent_path();
    return folder.empty() ? std::string(".") : text_of(folder);
}

std::string file_name_of(const std::string &path) {
    return text_of(path_of(path).filename());
}

std::string with_extension(const std::string &path,
                           std::string_view extension) {
    // Worked on the UTF-8 text itself: a path built from a narrow string
    // would pass through the ANSI code page. Every byte of a multibyte
    // character is 0x80 or above, so '.', '/' and '\\' found here are
    // characters. As on other systems, "." and ".." have no extension.
    const std::size_t part = split_folder(path).folder.size();
    const std::string_view name = std::string_view(path).substr(part);
    std::size_t end = path.size();
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot != 0 && name != "..") {
        end = part + dot;
    }
    std::string replaced = path.substr(0, end);
    replaced += extension;
    return replaced;
}

std::string joined(const std::string &folder, std::string_view name) {
    // The separator the folder is written with, so that a name given with
    // forward slashes is shown as it was given (as on other systems).
    std::string path = folder;
    const bool backslashes = folder.find('\\') != std::string::npos &&
                             folder.find('/') == std::string::npos;
    path += backslashes ? '\\' : '/';
    path += name;
    return path;
}

std::optional<std::vector<std::string>>
listed_folder(const std::string &folder) {
    std::error_code error;
    std::filesystem::directory_iterator entry(
        path_of(folder.empty() ? std::string(".") : folder), error);
    if (error) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (; !error && entry != std::filesystem::directory_iterator();
         entry.increment(error)) {
        names.push_back(text_of(entry->path().filename()));
    }
    return names;
}

std::string scratch_base() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        return ".";
    }
    std::string base = utf8(std::wstring_view(folder, length));
    while (base.size() > 3 && is_separator(base.back())) {
        base.pop_back();
    }
    return base;
}

std::string make_scratch_folder(const std::string &base,
                                std::string_view prefix) {
    static std::atomic<unsigned> made{0};
    const unsigned long long seed =
        ::GetTickCount64() ^ (std::uint64_t{::GetCurrentProcessId()} << 20);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        static constexpr char letters[] =
            "abcdefghijklmnopqrstuvwxyz0123456789";
        unsigned long long value = seed + 7919ULL * (made++ + attempt);
        std::string path = joined(base, prefix);
        for (int i = 0; i < 6; ++i) {
            path += letters[value % 36];
            value /= 36;
        }
        if (::CreateDirectoryW(wide(path).c_str(), nullptr)) {
            return path;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS) {
            errno = error == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
            return std::string();
        }
    }
    errno = EEXIST;
    return std::string();
}

void remove_folder_tree(const std::string &folder) {
    std::error_code ignored;
    std::filesystem::remove_all(path_of(folder), ignored);
}

} // namespace converter
