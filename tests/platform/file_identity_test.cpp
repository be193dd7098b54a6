// Whether a name would write one of the files a run reads: the same file
// through links, and the same new file through other spellings of its path.

#include "platform/file_identity.hpp"
#include "support/scratch_directory.hpp"
#include "system_facts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace converter::testing {
namespace {

TEST(FileIdentity, NamesOfOneFileAreTheSame) {
    ScratchDirectory dir;
    dir.write("IN", "data");
    dir.write("OTHER", "data");
    std::filesystem::create_hard_link(dir / "IN", dir / "HARD");
    std::filesystem::create_directory(dir / "sub");
    struct Case {
        std::string a, b;
        bool same;
    };
    std::vector<Case> cases = {
        {"IN", "HARD", true},
        {"IN", "sub/../IN", true},
        {"IN", "OTHER", false},
        {"NEW", "./NEW", true}, // neither exists yet
        {"NEW", "sub/../NEW", true},
        {"NEW", "sub/NEW", false},
        {"IN", "NEW", false},
    };
    // Where the tests can make no symbolic link, its rows are left out
    // (system_facts.hpp says why).
    if (system_facts::makes_symbolic_links) {
        std::filesystem::create_symlink("IN", dir / "LINK");
        std::filesystem::create_symlink("LINK", dir / "LINK2");
        std::filesystem::create_symlink("NEW", dir / "DANGLING");
        cases.push_back({"IN", "LINK", true});
        cases.push_back({"IN", "LINK2", true});
        cases.push_back({"NEW", "DANGLING", true}); // the link would create NEW
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(same_file(identify_path(dir / c.a), identify_path(dir / c.b)),
                  c.same);
    }
}

TEST(FileIdentity, OutputNameProblemNamesTheFileAndBothRoles) {
    ScratchDirectory dir;
    dir.write("IN", "data");
    const std::vector<GuardedFile> guarded = {
        {"the data base's index file", identify_path(dir / "IN")}};
    EXPECT_EQ(
        output_name_problem(dir / "IN", "the location data file", guarded),
        dir / "IN" + ": refused as the location data file: it is the data "
                     "base's index file");
    EXPECT_EQ(output_name_problem(std::string("OUT\0.loc", 8),
                                  "the location data file", guarded),
              "OUT\\x00.loc: refused as the location data file: a file name "
              "cannot hold a NUL byte");
    EXPECT_EQ(output_name_problem("", "the location data file", guarded),
              "an empty name: refused as the location data file: it names "
              "no file");
    EXPECT_EQ(
        output_name_problem(dir / "OUT", "the location data file", guarded),
        std::nullopt);
}

} // namespace
} // namespace converter::testing
