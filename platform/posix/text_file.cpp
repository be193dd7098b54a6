/*
 * Opens files for reading and explains a failure in words; no value returned means that the file
 * is open.
 */
#include "platform/text_file.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace converter {

std::optional<std::string> open_text_file(const std::string &path,
                                          std::ifstream &file) {
    std::error_code ignored;
    // Asked beforehand because opening a directory for reading can succeed on POSIX and fail only
    // at the first read.
    if (std::filesystem::is_directory(path, ignored)) {
        return std::string("it is a directory");
    }
    // Cleared so that a value left by an earlier call is not taken for the reason; if it is still
    // 0 after a failure, a general text is used.
    errno = 0;
    file.open(path);
    if (!file.is_open()) {
        return errno != 0 ? std::string(std::strerror(errno))
                          : std::string("cannot be read");
    }
    return std::nullopt;
}

std::optional<std::string> open_binary_file(const std::string &path,
                                            std::ifstream &file) {
    file.open(path, std::ios::binary);
    if (!file) {
        return std::string(std::strerror(errno));
    }
    return std::nullopt;
}

} // namespace converter
