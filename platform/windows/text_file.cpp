#include "platform/text_file.hpp"

#include "platform/windows/wide_text.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace converter {

namespace {

// The name as the wide calls take it: a path built from UTF-8, never from
// the process's code page.
std::filesystem::path path_of(const std::string &path) {
    return std::filesystem::path(wide(path));
}

} // namespace

std::optional<std::string> open_text_file(const std::string &path,
                                          std::ifstream &file) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path_of(path), ignored)) {
        return std::string("it is a directory");
    }
    errno = 0;
    // Bytes as they are: a CR LF line is the reader's to take apart.
    file.open(path_of(path), std::ios::binary);
    if (!file.is_open()) {
        return errno != 0 ? std::string(std::strerror(errno))
                          : std::string("cannot be read");
    }
    return std::nullopt;
}

std::optional<std::string> open_binary_file(const std::string &path,
                                            std::ifstream &file) {
    errno = 0;
    file.open(path_of(path), std::ios::binary);
    if (!file) {
        return errno != 0 ? std::string(std::strerror(errno))
                          : std::string("cannot be read");
    }
    return std::nullopt;
}

} // namespace converter
