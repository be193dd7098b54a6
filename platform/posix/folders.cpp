/*
 * Takes paths apart, builds them and works on folders, reporting failure through return values
 * where a caller can act on it. The path functions work on the text alone and never look at the
 * disk. A scratch folder is made under a base such as the one scratch_base picks, and stays until
 * remove_folder_tree is called for it.
 */
#include "platform/folders.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace converter {

namespace {

constexpr char separator = '/';

} // namespace

// The folder part keeps its separator, so both parts put together give the path again: "a/b.txt"
// splits into "a/" and "b.txt", and "b.txt" into "" and "b.txt".
FolderSplit split_folder(const std::string &path) {
    const std::size_t last = path.rfind(separator);
    if (last == std::string::npos) {
        return {std::string(), path};
    }
    return {path.substr(0, last + 1), path.substr(last + 1)};
}

// Gives a name that can be opened as a folder: "b.txt" yields "." where split_folder yields an
// empty string.
std::string folder_of(const std::string &path) {
    const std::filesystem::path folder =
        std::filesystem::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

std::string file_name_of(const std::string &path) {
    return std::filesystem::path(path).filename().string();
}

// Only the last extension is exchanged, and a missing dot is added: "a.tar.gz" with "txt" becomes
// "a.tar.txt".
std::string with_extension(const std::string &path,
                           std::string_view extension) {
    std::filesystem::path replaced(path);
    replaced.replace_extension(std::string(extension));
    return replaced.string();
}

std::string joined(const std::string &folder, std::string_view name) {
    std::string path = folder;
    path += separator;
    path += name;
    return path;
}

// No value means that the folder could not be opened; an empty folder gives an empty list. The
// names come in no particular order, without "." and "..".
std::optional<std::vector<std::string>>
listed_folder(const std::string &folder) {
    std::error_code error;
    std::filesystem::directory_iterator entry(
        folder.empty() ? std::string(".") : folder, error);
    if (error) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (; !error && entry != std::filesystem::directory_iterator();
         entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    return names;
}

std::string scratch_base() {
    return ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

std::string make_scratch_folder(const std::string &base,
                                std::string_view prefix) {
    // mkdtemp needs the six X at the end and overwrites them in place, so the pattern becomes the
    // name of the new folder.
    std::string pattern = joined(base, prefix) + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::string();
    }
    return pattern;
}

void remove_folder_tree(const std::string &folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace converter
