#pragma once
// The names that Windows gives to its devices in every folder (NUL, CON,
// COM1 ...), whatever extension follows them: written directly, as /dev/null
// is elsewhere, never replaced through a temporary file.

#include <string>

namespace converter {

// Whether the last part of `path` is a reserved device name ("nul",
// "NUL.txt", "com1 ", "CONOUT$").
bool names_a_device(const std::string &path);
// The device that it names, upper case ("NUL").
std::string device_name_of(const std::string &path);

} // namespace converter
