#pragma once
// Inside the programs every name and text is UTF-8; Windows takes and gives
// UTF-16 at its wide calls. These are the crossings, and the system's words
// for its errors, inside platform/windows/ only.

#include <string>
#include <string_view>

namespace converter {

// `text` (UTF-8) as UTF-16, for a wide call; a byte that is no UTF-8 becomes
// U+FFFD.
std::wstring wide(std::string_view text);
// `text` (UTF-16) as UTF-8.
std::string utf8(std::wstring_view text);

// The system's words for the error `code` (GetLastError()), as UTF-8 without
// the full stop and line end that FormatMessageW puts after them, so that
// they stand where strerror's words stand on other systems.
std::string system_error_words(unsigned long code);

// The system handle of the C runtime's descriptor `fd` (0, 1, 2).
void *handle_of_descriptor(int fd);

} // namespace converter
