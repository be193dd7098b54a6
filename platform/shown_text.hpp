#pragma once
// Text that came from a file or an answer, made safe to show in a message:
// control characters could move the cursor, ring the bell or change the
// terminal's modes, so they are shown escaped.

#include <string>
#include <string_view>

namespace converter {

// The text with every control character (bytes 0 to 31 and 127) written as
// \xHH, e.g. ESC as \x1B. Other bytes, UTF-8 sequences included, stay.
std::string escape_controls(std::string_view text);

// An item of a file as a message quotes it: escaped, and cut after 40
// characters with "…" when it is longer (a UTF-8 sequence counts as one
// character and is never split).
std::string shown_item(std::string_view item);

} // namespace converter
