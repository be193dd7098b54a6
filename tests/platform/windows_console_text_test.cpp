// The text a console is given: UTF-8 handed on as UTF-16, a character never
// cut in two however the stream's writes fall.

#include "platform/windows/console_text.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace converter::testing {
namespace {

TEST(WindowsConsoleText, CharactersCutBetweenWritesAreHandedOnWhole) {
    std::wstring shown;
    std::size_t parts = 0;
    ConsoleTextBuffer buffer([&](std::wstring_view text) {
        shown += text;
        ++parts;
    });
    std::ostream stream(&buffer);
    // "Ä" (C3 84), "д" (D0 B4), "€" (E2 82 AC) and U+1D538 (F0 9D 94 B8),
    // each cut after its first byte and flushed there.
    for (const char *piece : {"\xc3", "\x84rzte \xd0", "\xb4 \xe2", "\x82",
                              "\xac \xf0\x9d", "\x94\xb8!\n"}) {
        stream << piece << std::flush;
    }
    EXPECT_EQ(shown, L"\u00c4rzte \u0434 \u20ac \U0001d538!\n");
    EXPECT_GT(parts, 1u);

    // A byte that starts no character does not hold the text back.
    shown.clear();
    stream << "a\xff" << std::flush;
    EXPECT_EQ(shown, L"a\ufffd");
}

} // namespace
} // namespace converter::testing
