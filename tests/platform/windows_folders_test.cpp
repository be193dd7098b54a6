// What only Windows reads in a path: backslashes and a drive's colon end a
// folder, and names are UTF-8 that never passes through the ANSI code page.

#include "platform/folders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace converter::testing {
namespace {

TEST(WindowsFolders, TheExtensionIsTheLastPartsWhateverItsSeparatorOrLetters) {
    for (const auto &[path, prj] : {
             std::pair{"sub.d\\LOC", "sub.d\\LOC.prj"},
             {"sub\\out.loc", "sub\\out.prj"},
             {"C:out.loc", "C:out.prj"},
             {"C:.loc", "C:.loc.prj"},
             {"a\\b.c/.loc", "a\\b.c/.loc.prj"},
             // Cyrillic and German letters keep their bytes.
             {"\xd0\x9a\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0.loc",
              "\xd0\x9a\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0.prj"},
             {"\xc3\x84rzte\\\xd0\x9a.\xd0\xb0", "\xc3\x84rzte\\\xd0\x9a.prj"},
             {"..", "...prj"},
         }) {
        EXPECT_EQ(with_extension(path, ".prj"), prj) << path;
    }
}

} // namespace
} // namespace converter::testing
