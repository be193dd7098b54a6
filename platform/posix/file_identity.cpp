/*
 * Tells which file a name or descriptor stands for, so that two spellings of one file can be
 * recognised. A file that exists is known by its device and inode numbers, taken with stat or
 * fstat; a name also gets a resolved path, which works for files not created yet. The three
 * predicates below answer separate questions about a path and differ in how they treat symlinks
 * and errors.
 */
#include "platform/file_identity.hpp"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace converter {

namespace {

FileIdentity of_stat(const struct stat &info) {
    FileIdentity identity;
    identity.exists = true;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    return identity;
}

// The path a name creates: symlinks along it followed (a chain of them too),
// then made absolute and normal.
std::string resolved_path_of(const std::string &name) {
    namespace fs = std::filesystem;
    // The links are followed by hand because a dangling link counts as missing for
    // weakly_canonical, which would then keep the link's own name. The limit of 40 hops ends a
    // cycle such as a -> b -> a.
    fs::path path = name;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) {
            break;
        }
        const fs::path target = fs::read_symlink(path, error);
        if (error) {
            break;
        }
        // A relative target counts from the link's folder: /a/link pointing to ../b/x gives
        // /a/../b/x, made normal below.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error) {
        resolved = fs::absolute(path, error).lexically_normal();
    }
    return resolved.string();
}

} // namespace

// stat follows symlinks, so a link and its target get the same device and inode. When it fails,
// only the resolved path is filled in.
FileIdentity identify_path(const std::string &name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0) {
        FileIdentity identity = of_stat(info);
        identity.resolved_path = resolved_path_of(name);
        return identity;
    }
    FileIdentity identity;
    identity.resolved_path = resolved_path_of(name);
    return identity;
}

FileIdentity identify_descriptor(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return {};
    }
    return of_stat(info);
}

FileIdentity identify_standard_input() {
    return identify_descriptor(STDIN_FILENO);
}

bool is_there(const std::string &path) {
    struct stat info {};
    // Only a missing name or a path through a non-folder counts as absent; another failure, such
    // as a denied search, counts as there.
    return ::stat(path.c_str(), &info) == 0 ||
           (errno != ENOENT && errno != ENOTDIR);
}

bool is_there_itself(const std::string &path) {
    std::error_code ignored;
    // The link itself is looked at, so a dangling symlink is there for this function but not for
    // is_there.
    return std::filesystem::exists(
        std::filesystem::symlink_status(path, ignored));
}

bool is_plain_file(const std::string &path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

} // namespace converter
