/*
 * Decides whether a name may be used for a file and words the refusal. output_name_problem first
 * rules out unusable names, then compares the name's identity with the guarded files through
 * same_file.
 */
#include "platform/file_identity.hpp"

#include "platform/shown_text.hpp"

namespace converter {

std::string refused_as(std::string_view name, std::string_view role,
                       std::string_view why) {
    return escape_controls(name) + ": refused as " + std::string(role) + ": " +
           std::string(why);
}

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

std::optional<std::string>
output_name_problem(std::string_view name, std::string_view role,
                    const std::vector<GuardedFile> &guarded) {
    if (auto problem = file_name_problem(name, role)) {
        return problem;
    }
    const FileIdentity identity = identify_path(std::string(name));
    for (const GuardedFile &file : guarded) {
        // The first match in the list's order gives the role named.
        if (same_file(identity, file.identity)) {
            return refused_as(name, role, "it is " + file.role);
        }
    }
    return std::nullopt;
}

bool same_file(const FileIdentity &a, const FileIdentity &b) {
    if (a.exists && b.exists) {
        return a.device == b.device && a.inode == b.inode;
    }
    // A name with no file yet cannot be a file that exists.
    if (a.exists || b.exists) {
        return false;
    }
    // Neither exists yet: equal resolved paths would create one file, while two empty paths do not
    // count as equal.
    return !a.resolved_path.empty() && a.resolved_path == b.resolved_path;
}

} // namespace converter
