#include "platform/file_identity.hpp"

#include "platform/shown_text.hpp"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace converter {

namespace {

FileIdentity of_stat(const struct stat &info) {
    FileIdentity identity;
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    return identity;
}

// The path a name creates: symlinks along it followed (a chain of them too),
// then made absolute and normal.
std::string resolved_path_of(const std::string &name) {
    namespace fs = std::filesystem;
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

bool same_file(const FileIdentity &a, const FileIdentity &b) {
    if (a.exists && b.exists) {
        return a.device == b.device && a.inode == b.inode;
    }
    if (a.exists || b.exists) {
        return false;
    }
    return !a.resolved_path.empty() && a.resolved_path == b.resolved_path;
}

namespace {

std::string refused_as(std::string_view name, std::string_view role,
                       std::string_view why) {
    return escape_controls(name) + ": refused as " + std::string(role) + ": " +
           std::string(why);
}

} // namespace

std::optional<std::string> file_name_problem(std::string_view name,
                                             std::string_view role) {
    if (name.empty()) {
        return "an empty name: refused as " + std::string(role) +
               ": it names no file";
    }
    if (name.find('\0') != std::string_view::npos) {
        return refused_as(name, role, "a file name cannot hold a NUL byte");
    }
    return std::nullopt;
}

namespace {

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_upper(x) == ascii_upper(y);
           });
}

// The folder a name lies in, "." for a bare name.
std::string folder_of(const std::string &name) {
    const std::filesystem::path folder =
        std::filesystem::path(name).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// "NAME" of "folder/NAME.NDX" given its extension's length (4), or empty.
std::string stem_of(const std::string &file) {
    const std::string base = std::filesystem::path(file).filename().string();
    return base.size() > 4 ? base.substr(0, base.size() - 4) : std::string();
}

} // namespace

GuardedDataBaseName guarded_data_base_name(const std::string &given,
                                           const std::string &index_file,
                                           const std::string &coordinate_file) {
    GuardedDataBaseName guarded;
    guarded.folder = identify_path(folder_of(given));
    const std::string base = std::filesystem::path(given).filename().string();
    std::vector<std::string> names = {base, stem_of(index_file),
                                      stem_of(coordinate_file)};
    for (const std::string_view extension : {".NDX", ".LSF"}) {
        if (base.size() > 4 &&
            same_ignoring_ascii_case(
                std::string_view(base).substr(base.size() - 4), extension)) {
            names.push_back(base.substr(0, base.size() - 4));
        }
    }
    for (std::string &name : names) {
        if (!name.empty()) {
            guarded.base_names.push_back(std::move(name));
        }
    }
    return guarded;
}

std::optional<std::string>
output_name_problem(std::string_view name, std::string_view role,
                    const std::vector<GuardedFile> &guarded,
                    const GuardedDataBaseName *data_base) {
    if (auto problem = file_name_problem(name, role)) {
        return problem;
    }
    const std::string path(name);
    const FileIdentity identity = identify_path(path);
    for (const GuardedFile &file : guarded) {
        if (same_file(identity, file.identity)) {
            return refused_as(name, role, "it is " + file.role);
        }
    }
    if (data_base == nullptr) {
        return std::nullopt;
    }
    const std::string file = std::filesystem::path(path).filename().string();
    for (const std::string &base : data_base->base_names) {
        for (const auto &[extension, what] :
             {std::pair{".NDX", "index file"},
              std::pair{".LSF", "coordinate file"}}) {
            if (same_ignoring_ascii_case(file, base + extension) &&
                same_file(identify_path(folder_of(path)), data_base->folder)) {
                return refused_as(
                    name, role,
                    std::string("it would be read as the data base's ") + what);
            }
        }
    }
    return std::nullopt;
}

} // namespace converter
