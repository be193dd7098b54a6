#pragma once
// Opening a file that is read as a stream: a short text file (a projection
// parameter file), with the reason it does not open in the words every
// program uses, or a file read byte for byte (the exchange files), with the
// system's reason.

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

// Opens `path` into `file` to read its bytes as they are; returns the
// system's reason when it does not open, or nothing.
std::optional<std::string> open_binary_file(const std::string &path,
                                            std::ifstream &file);

} // namespace converter
