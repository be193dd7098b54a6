/*
 * Cuts an item on its raw bytes first and escapes the kept part afterwards, so the limit counts
 * source characters and no escape is split.
 */
#include "platform/shown_text.hpp"

namespace converter {

namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

} // namespace

std::string escape_controls(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Where plain char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a
        // control character below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (is_control(byte)) {
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string shown_item(std::string_view item) {
    constexpr std::size_t shown_characters = 40;
    std::size_t characters = 0;
    std::size_t cut = item.size();
    for (std::size_t i = 0; i < item.size(); ++i) {
        // A continuation byte of UTF-8 belongs to the character before it.
        if ((static_cast<unsigned char>(item[i]) & 0xc0) == 0x80) {
            continue;
        }
        if (characters == shown_characters) {
            // Reached only where a 41st character starts, so an item of exactly 40 keeps its full
            // size and gets no ellipsis.
            cut = i;
            break;
        }
        ++characters;
    }
    if (cut == item.size()) {
        return escape_controls(item);
    }
    return escape_controls(item.substr(0, cut)) + "\xe2\x80\xa6"; // …
}

} // namespace converter
