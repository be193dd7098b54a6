#pragma once
// Paths as the system reads them: the folder a name lies in and the name in
// it, a name joined to its folder, what a folder holds, and folders made for
// short-lived files. Nothing above platform/ names a folder separator, so
// that a system with other separators (or drive letters) is this file's
// business alone.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

// A path cut after its last folder separator: `folder` as written, the
// separator kept ("" for a bare name), and `name`, what follows it. The two
// joined again give the path.
struct FolderSplit {
    std::string folder;
    std::string name;
};
FolderSplit split_folder(const std::string &path);

// The folder that `path` lies in as the system takes it, "." for a bare name
// (a trailing separator and doubled ones are the system's to read).
std::string folder_of(const std::string &path);
// The last part of `path`, "" when it ends in a separator.
std::string file_name_of(const std::string &path);

// `path` with its extension (from the last dot of its last part) replaced by
// `extension` (".prj"), or with `extension` added where it has none; a
// leading dot starts no extension (".loc" becomes ".loc.prj").
std::string with_extension(const std::string &path, std::string_view extension);

// `name` in `folder`, with one separator between them.
std::string joined(const std::string &folder, std::string_view name);

// The names in `folder` ("" for the current folder), in the system's order,
// without "." and "..": as many as can be read, none when it cannot be
// opened.
std::vector<std::string> folder_entries(const std::string &folder);
// The same, or nothing when the folder cannot be opened.
std::optional<std::vector<std::string>>
listed_folder(const std::string &folder);

// A folder for short-lived files: in memory where the system has one that
// may be written, else the system's folder for temporary files.
std::string scratch_base();
// Makes a new folder in `base` whose name starts with `prefix` and returns
// its path; "" when it cannot be made (errno tells why).
std::string make_scratch_folder(const std::string &base,
                                std::string_view prefix);
// Removes `folder` with everything in it, as far as it can.
void remove_folder_tree(const std::string &folder);

} // namespace converter
