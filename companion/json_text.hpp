#pragma once
// Small pieces of JSON text (RFC 8259): strings with their escapes and numbers
// in the shortest form that reads back as the same binary value.

#include <ostream>
#include <string>
#include <string_view>

namespace converter {

// The string in quotes, with '"', '\\' and the control characters escaped.
// Bytes from 0x80 on are copied: the text is taken to be UTF-8.
std::string json_string(std::string_view text);

// The shortest decimal text in fixed notation that reads back as `value`
// ("5", "0.1", "500000"): no exponent, so that it reads well in a table too.
// Every value handed here is finite.
std::string shortest_number(double value);
std::string shortest_number(float value);

} // namespace converter
