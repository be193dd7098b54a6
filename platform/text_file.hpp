#pragma once
// Opening a short text file that is read as a stream (a projection parameter
// file), with the reason it does not open in the words every program uses.

#include <fstream>
#include <optional>
#include <string>

namespace converter {

// Opens `path` into `file`; returns why it does not open, or nothing: "it is
// a directory" (a folder opens as a stream that reads nothing, which a reader
// would take for a file that ends at once), the system's reason, or "cannot
// be read" where the system gives none.
std::optional<std::string> open_text_file(const std::string &path,
                                          std::ifstream &file);

} // namespace converter
