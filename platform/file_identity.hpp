#pragma once
// Which file a name stands for, so that a file about to be written can be
// compared with the files a run reads and with its other outputs. A file that
// exists is known by its device and inode (so symlinks and hard links are
// seen through); a name that does not exist yet by its resolved path.

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace converter {

struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string resolved_path; // where the file would be created
};

// The identity of what `name` names, following symlinks (a dangling symlink
// resolves to the file it would create).
FileIdentity identify_path(const std::string &name);
// The identity of an open file.
FileIdentity identify_descriptor(int fd);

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

// The names under which a data base is found again: the folder of the name
// it was given by, and the base names that the lookup completes with .NDX and
// .LSF in any case of ASCII letters (the name as given, without a .NDX or .LSF
// of its own, and the stems of the files found).
struct GuardedDataBaseName {
    FileIdentity folder;
    std::vector<std::string> base_names;
};
GuardedDataBaseName guarded_data_base_name(const std::string &given,
                                           const std::string &index_file,
                                           const std::string &coordinate_file);

// Why `name` cannot be written as `role` ("the location data file"): it is
// empty or holds a NUL byte (file_name_problem), it is one of `guarded`, or it
// lies in the folder of `data_base` under one of its base names with .NDX or
// .LSF, where the next run given the data base's name would read it. The
// message names the file (shown escaped) and both roles, e.g.
//   DB.NDX: refused as the location data file: it is the data base's index
//   file
//   sh/X.LSF: refused as the attribute data file: it would be read as the
//   data base's coordinate file
// Empty when the name may be written.
std::optional<std::string>
output_name_problem(std::string_view name, std::string_view role,
                    const std::vector<GuardedFile> &guarded,
                    const GuardedDataBaseName *data_base = nullptr);

} // namespace converter
