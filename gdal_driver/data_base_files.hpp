#pragma once
// Whether a name given to the driver stands for a data base. The files
// themselves are found by the converters' own lookup (find_data_base_files in
// mapdb/data_base.hpp), so that a name opens here what ventex and kestex
// would open.

#include "mapdb/data_base.hpp"

#include <optional>
#include <string>

namespace converter {

// True when the converters' lookup finds both files of NAME; when NAME is
// itself an index file (ending in .NDX in any case) whose coordinate file is
// missing, so that opening it names the missing file; and when the lookup
// refuses NAME (two files that differ only in case), so that opening it
// reports why.
// The files are looked for through `files`.
bool names_data_base(const std::string &name,
                     const FileAccess &files = system_files());
// The files of NAME when names_data_base(NAME) finds them (the lookup's,
// whether or not both are there); none when NAME names no data base. Throws
// FatalError when the lookup refuses NAME.
std::optional<DataBaseFiles>
data_base_files_of(const std::string &name,
                   const FileAccess &files = system_files());

} // namespace converter
