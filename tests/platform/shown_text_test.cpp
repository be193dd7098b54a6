// Text from files and answers as messages show it: control characters
// escaped, long items cut without splitting a character.

#include "platform/shown_text.hpp"

#include <gtest/gtest.h>

namespace converter {
namespace {

TEST(ShownText, ControlCharactersAreEscaped) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"plain name.loc", "plain name.loc"},
        {"\x1b[2J\a", "\\x1B[2J\\x07"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there\r\n\x7f", "tab\\x09here\\x0D\\x0A\\x7F"},
        {"caf\xc3\xa9", "caf\xc3\xa9"}, // UTF-8 stays as it is
    };
    for (const Case &c : cases) {
        EXPECT_EQ(escape_controls(c.text), c.shown);
    }
}

TEST(ShownText, LongItemsAreCutAfterFortyCharacters) {
    const std::string ellipsis = "\xe2\x80\xa6";
    EXPECT_EQ(shown_item(std::string(40, 'x')), std::string(40, 'x'));
    EXPECT_EQ(shown_item(std::string(41, 'x')),
              std::string(40, 'x') + ellipsis);
    // 39 letters and then two-byte characters: the cut falls after the
    // first whole one, never inside it.
    const std::string e_acute = "\xc3\xa9";
    EXPECT_EQ(shown_item(std::string(39, 'x') + e_acute + e_acute),
              std::string(39, 'x') + e_acute + ellipsis);
    // Escapes are made after the cut: each control character counts once.
    EXPECT_EQ(shown_item(std::string(45, '\a')), [] {
        std::string shown;
        for (int i = 0; i < 40; ++i) {
            shown += "\\x07";
        }
        return shown;
    }() + ellipsis);
}

} // namespace
} // namespace converter
