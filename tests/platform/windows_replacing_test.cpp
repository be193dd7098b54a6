// Replacing an output on Windows, where a file that another program holds
// open cannot be replaced: the run is told why, and the earlier file keeps
// its bytes.

#include "platform/fatal_error.hpp"
#include "platform/folders.hpp"
#include "platform/replacing_output.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <string>
#include <windows.h>

namespace converter::testing {
namespace {

TEST(WindowsReplacing,
     AFileHeldOpenElsewhereKeepsItsBytesAndTheMessageSaysWhy) {
    const ScratchDirectory dir;
    const std::string target = dir.write("held.loc", "earlier");
    // Held as an editor holds a file: shared for reading and writing, not
    // for deletion or renaming.
    const HANDLE held = ::CreateFileA(
        target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string message;
    {
        ReplacingOutput output(target);
        output.write("later", 5);
        try {
            output.commit();
        } catch (const FatalError &error) {
            message = error.what();
        }
    }
    ::CloseHandle(held);
    EXPECT_EQ(message.rfind(target + ": cannot replace: ", 0), 0u) << message;
    EXPECT_NE(message.find("(another program may hold it open)"),
              std::string::npos)
        << message;
    EXPECT_EQ(dir.read("held.loc"), "earlier");
    EXPECT_EQ(folder_entries(dir / "").size(), 1u) << "a temporary is left";

    // Once it is let go, the same replacement goes through.
    ReplacingOutput output(target);
    output.write("later", 5);
    output.commit();
    EXPECT_EQ(dir.read("held.loc"), "later");
}

// Two outputs put in place together: when the second's earlier file is
// held open, neither is replaced, so that the pair never mixes a new file
// with an earlier one.
TEST(WindowsReplacing, APairIsNotHalfReplacedWhenItsSecondFileIsHeld) {
    const ScratchDirectory dir;
    const std::string location = dir.write("pair.loc", "earlier location");
    const std::string attribute = dir.write("pair.att", "earlier attribute");
    const HANDLE held = ::CreateFileA(
        attribute.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string message;
    {
        ReplacingOutput first(location);
        ReplacingOutput second(attribute);
        first.write("new location", 12);
        second.write("new attribute", 13);
        try {
            ReplacingOutput::commit_together(first, second, {});
        } catch (const FatalError &error) {
            message = error.what();
        }
        EXPECT_FALSE(first.replaced_earlier());
    }
    ::CloseHandle(held);
    EXPECT_EQ(message.rfind(attribute + ": cannot replace: ", 0), 0u)
        << message;
    EXPECT_EQ(dir.read("pair.loc"), "earlier location");
    EXPECT_EQ(dir.read("pair.att"), "earlier attribute");
    EXPECT_EQ(folder_entries(dir / "").size(), 2u) << "a temporary is left";
}

} // namespace
} // namespace converter::testing
