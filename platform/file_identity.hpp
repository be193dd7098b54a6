#pragma once
// Which file a name stands for, so that a file about to be written can be
// compared with the files a run reads and with its other outputs. A file that
// exists is known by its device and inode (so symlinks and hard links are
// seen through); a name that does not exist yet by its resolved path.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

struct FileIdentity {
    bool exists = false;
    // Wide enough for what any system numbers its devices and files by.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string resolved_path; // where the file would be created
};

// The identity of what `name` names, following symlinks (a dangling symlink
// resolves to the file it would create).
FileIdentity identify_path(const std::string &name);
// The identity of an open file, and of the process's standard input.
FileIdentity identify_descriptor(int fd);
FileIdentity identify_standard_input();

// Whether anything answers to `path`: false only when the system says that
// nothing has the name, so that a file that is there but cannot be looked at
// (no permission) counts as there, and opening it tells what is wrong.
bool is_there(const std::string &path);
// Whether `path` itself names something, a symbolic link that leads nowhere
// included. False also when the system cannot tell.
bool is_there_itself(const std::string &path);
// Whether `path` leads to a plain file (not a folder or a device), symbolic
// links followed. False also when the system cannot tell.
bool is_plain_file(const std::string &path);

bool same_file(const FileIdentity &a, const FileIdentity &b);

// A file of the run that an output must not overwrite: its role, e.g. "the
// data base's index file", and what it is.
struct GuardedFile {
    std::string role;
    FileIdentity identity;
};

// Why `name` cannot name any file in the role `role`: it is empty (an answer
// of nothing but Enter), or it holds a NUL byte, where the system would cut it
// short and open another file. Empty when the name is usable.
std::optional<std::string> file_name_problem(std::string_view name,
                                             std::string_view role);

// "NAME: refused as ROLE: WHY", the name shown escaped: the words of every
// refusal of a file name.
std::string refused_as(std::string_view name, std::string_view role,
                       std::string_view why);

// Why `name` cannot be written as `role` ("the location data file"): it is
// empty or holds a NUL byte (file_name_problem), or it is one of `guarded`. The
// message names the file (shown escaped) and both roles, e.g.
//   DB.NDX: refused as the location data file: it is the data base's index
//   file
// Empty when the name may be written.
std::optional<std::string>
output_name_problem(std::string_view name, std::string_view role,
                    const std::vector<GuardedFile> &guarded);

} // namespace converter
