// How the converters open their outputs: a new name in place and exclusively,
// an earlier file replaced only when the output is complete, a stream written
// directly; and the temporaries that a termination signal removes.

#include "platform/fatal_error.hpp"
#include "platform/removal_on_signal.hpp"
#include "platform/termination_signals.hpp"
#include "platform/text_output.hpp"
#include "support/error_of.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace converter::testing {
namespace {

namespace fs = std::filesystem;

TEST(OutputOpening, ANewNameIsWrittenInPlaceAndKeptAsFarAsWritten) {
    ScratchDirectory dir;
    {
        TextOutput out(dir / "NEW");
        EXPECT_FALSE(out.keeps_earlier_file());
        out.write_line("first");
        // Beyond one block: part of it is in the file while the run goes on.
        out.write(std::string(TextOutput::block_size, 'x'));
        EXPECT_GE(fs::file_size(dir / "NEW"), TextOutput::block_size);
        EXPECT_TRUE(dir.hidden_files().empty());
    } // abandoned, as on a failure
    EXPECT_EQ(dir.read("NEW"),
              "first\r\n" + std::string(TextOutput::block_size, 'x'));
}

TEST(OutputOpening, AnEarlierFileKeepsItsBytesUntilTheOutputIsComplete) {
    ScratchDirectory dir;
    dir.write("OLD", "earlier\r\n");
    ::chmod((dir / "OLD").c_str(), 0640);
    fs::create_hard_link(dir / "OLD", dir / "HARD");
    fs::create_symlink("OLD", dir / "LINK");
    {
        TextOutput abandoned(dir / "OLD");
        EXPECT_TRUE(abandoned.keeps_earlier_file());
        abandoned.write(std::string(TextOutput::block_size + 10, 'y'));
        EXPECT_EQ(dir.read("OLD"), "earlier\r\n");
        EXPECT_EQ(dir.hidden_files().size(), 1u);
    }
    EXPECT_EQ(dir.read("OLD"), "earlier\r\n");
    EXPECT_TRUE(dir.hidden_files().empty()) << "the temporary is removed";

    {
        // Through the symlink: the file it points to is replaced.
        TextOutput out(dir / "LINK");
        out.write(std::string(TextOutput::block_size + 10, 'z'));
        // A read error inside a long record takes bytes back that are out.
        out.cut_back(5);
        out.write_line("END");
        out.close();
    }
    EXPECT_EQ(dir.read("OLD"), "zzzzzEND\r\n");
    EXPECT_TRUE(fs::is_symlink(dir / "LINK"));
    EXPECT_EQ(dir.read("HARD"), "earlier\r\n") << "the new file's own link";
    EXPECT_EQ(fs::status(dir / "OLD").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write |
                  fs::perms::group_read);
    EXPECT_TRUE(dir.hidden_files().empty());
}

TEST(OutputOpening, ANameThatExistsAtTheOpenIsRefusedOrReplaced) {
    // The name appeared after the check that found it free: another run
    // created it.
    ScratchDirectory dir;
    dir.write("OTHER", "the other run's file\r\n");
    EXPECT_EQ(error_of([&] {
                  TextOutput out(dir / "OTHER", OutputOpening::create_only,
                                 "OTHER: refused: it exists");
              }),
              "OTHER: refused: it exists");
    EXPECT_EQ(dir.read("OTHER"), "the other run's file\r\n");
    {
        TextOutput out(dir / "OTHER", OutputOpening::create_or_replace);
        EXPECT_TRUE(out.keeps_earlier_file());
        out.write_line("whole from this run");
        out.close();
    }
    EXPECT_EQ(dir.read("OTHER"), "whole from this run\r\n");
    // A new name under create_only is simply created.
    TextOutput fresh(dir / "FRESH", OutputOpening::create_only, "refused");
    fresh.close();
    EXPECT_EQ(dir.read("FRESH"), "");
}

TEST(OutputOpening, StreamsAndFoldersWithoutRoomAreWrittenDirectly) {
    {
        TextOutput null("/dev/null");
        EXPECT_FALSE(null.keeps_earlier_file());
        null.write_line("gone");
        null.close();
    }
    EXPECT_EQ(error_of([] {
                  TextOutput full("/dev/full");
                  full.write_line("x");
                  full.close();
              }),
              "/dev/full: cannot write: No space left on device");
    EXPECT_EQ(error_of([] { TextOutput nowhere("/nonexistent-dir/out.txt"); }),
              "/nonexistent-dir/out.txt: cannot create: No such file or "
              "directory");

    // A read-only folder holding a writable file. Root is not bound by the
    // folder's permissions, so it writes as "nobody" in a child process.
    ScratchDirectory dir;
    fs::create_directory(dir / "ro");
    const std::string target = dir / "ro/OLD";
    { std::ofstream(target) << "earlier\r\n"; }
    fs::permissions(target, fs::perms::all & ~fs::perms::owner_exec &
                                ~fs::perms::group_exec &
                                ~fs::perms::others_exec);
    fs::permissions(dir / "ro",
                    fs::perms::owner_read | fs::perms::owner_exec |
                        fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 &&
                (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                std::fputs("cannot become nobody\n", stderr);
                std::exit(2);
            }
            TextOutput out(target);
            if (out.keeps_earlier_file()) {
                std::fputs("a temporary was made\n", stderr);
                std::exit(3);
            }
            out.write_line("new");
            out.close();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    fs::permissions(dir / "ro", fs::perms::owner_all);
    EXPECT_EQ(dir.read("ro/OLD"), "new\r\n");
}

TEST(OutputOpening, ATerminationSignalRemovesTheTemporaries) {
    ScratchDirectory dir;
    dir.write("L", "earlier L\r\n");
    dir.write("A", "earlier A\r\n");
    EXPECT_EXIT(
        {
            install_removal_handlers();
            TextOutput location(dir / "L");
            TextOutput attribute(dir / "A");
            location.write(std::string(TextOutput::block_size + 1, 'l'));
            std::raise(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(dir.read("L"), "earlier L\r\n");
    EXPECT_EQ(dir.read("A"), "earlier A\r\n");
    EXPECT_TRUE(dir.hidden_files().empty());
}

TEST(OutputOpening, ASignalDuringTheRenamesWaitsUntilBothAreInPlace) {
    ScratchDirectory dir;
    dir.write("L", "earlier L\r\n");
    dir.write("A", "earlier A\r\n");
    EXPECT_EXIT(
        {
            install_removal_handlers();
            TextOutput location(dir / "L");
            TextOutput attribute(dir / "A");
            location.write_line("new L");
            attribute.write_line("new A");
            TextOutput::close_together(location, attribute, [&] {
                // A handler on another thread, between the renames and the
                // end of the hold, neither removes nor ends anything.
                bool removed = true;
                std::thread other(
                    [&] { removed = remove_temporaries_on_signal(SIGINT); });
                other.join();
                if (!removed) {
                    std::fputs("the signal waited\n", stderr);
                }
            });
            // The hold raised SIGINT again as it ended.
            std::fputs("not reached\n", stderr);
        },
        ::testing::KilledBySignal(SIGINT), "the signal waited\n$");
    EXPECT_EQ(dir.read("L"), "new L\r\n");
    EXPECT_EQ(dir.read("A"), "new A\r\n");
    EXPECT_TRUE(dir.hidden_files().empty());
}

} // namespace
} // namespace converter::testing
