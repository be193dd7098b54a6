// Paths as the system reads them: the folder split that the data base lookup
// lists and joins by, what a folder holds, the checks of what a name is, and
// the scratch folders.

#include "platform/file_identity.hpp"
#include "platform/folders.hpp"
#include "support/scratch_directory.hpp"
#include "system_facts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace converter::testing {
namespace {

TEST(Folders, SplitTheFolderAsWrittenAndAsTheSystemTakesIt) {
    struct Case {
        std::string path;
        FolderSplit split;
        std::string folder_of, file_name_of;
    };
    const Case cases[] = {
        {"DB", {"", "DB"}, ".", "DB"},
        {"sub/DB.NDX", {"sub/", "DB.NDX"}, "sub", "DB.NDX"},
        {"./DB", {"./", "DB"}, ".", "DB"},
        {"/DB", {"/", "DB"}, "/", "DB"},
        {"a/b/", {"a/b/", ""}, "a/b", ""},
        {"a//b", {"a//", "b"}, "a", "b"},
        {"", {"", ""}, ".", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const FolderSplit split = split_folder(c.path);
        EXPECT_EQ(split.folder, c.split.folder);
        EXPECT_EQ(split.name, c.split.name);
        EXPECT_EQ(split.folder + split.name, c.path);
        EXPECT_EQ(folder_of(c.path), c.folder_of);
        EXPECT_EQ(file_name_of(c.path), c.file_name_of);
    }
    EXPECT_EQ(joined("sub", "DB"), "sub/DB");
    EXPECT_EQ(split_folder(joined("a/b", "DB")).folder, "a/b/");
    // The extension is the last part's, from its last dot; a leading dot
    // starts none.
    for (const auto &[path, prj] : {std::pair{"out.loc", "out.prj"},
                                    {"LOC", "LOC.prj"},
                                    {"x.tar.loc", "x.tar.prj"},
                                    {"a.b/loc", "a.b/loc.prj"},
                                    {".loc", ".loc.prj"}}) {
        EXPECT_EQ(with_extension(path, ".prj"), prj) << path;
    }
}

TEST(Folders, ListTheNamesInAFolderAndTellWhatANameIs) {
    ScratchDirectory dir;
    dir.write("A", "a");
    dir.write("b", "b");
    std::filesystem::create_directory(dir / "sub");
    std::vector<std::string> expected = {"A", "b", "sub"};
    // A link that leads nowhere is listed and is there itself, though
    // nothing is there through it; where the tests can make no link, the
    // rows of one are left out.
    if (system_facts::makes_symbolic_links) {
        std::filesystem::create_symlink("NOWHERE", dir / "DANGLING");
        expected = {"A", "DANGLING", "b", "sub"};
    }
    std::vector<std::string> names =
        folder_entries(split_folder(dir / "A").folder);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(folder_entries(dir / "missing").empty());
    EXPECT_TRUE(folder_entries(dir / "A").empty()); // a file lists nothing

    struct Case {
        std::string name;
        bool there, there_itself, plain_file;
    };
    std::vector<Case> cases = {
        {"A", true, true, true},
        {"sub", true, true, false},
        {"missing", false, false, false},
        {"A/under_a_file", false, false, false},
    };
    if (system_facts::makes_symbolic_links) {
        cases.push_back({"DANGLING", false, true, false});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_there(dir / c.name), c.there);
        EXPECT_EQ(is_there_itself(dir / c.name), c.there_itself);
        EXPECT_EQ(is_plain_file(dir / c.name), c.plain_file);
    }
}

TEST(Folders, ScratchFoldersAreNewAndGoWithWhatTheyHold) {
    ScratchDirectory dir;
    const std::string base = split_folder(dir / "x").folder;
    const std::string first = make_scratch_folder(base, "run_");
    const std::string second = make_scratch_folder(base, "run_");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(file_name_of(first).rfind("run_", 0), 0U);
    EXPECT_TRUE(std::filesystem::is_directory(first));
    std::filesystem::create_directory(joined(first, "inner"));
    dir.write(file_name_of(first) + "/inner/F", "f");
    remove_folder_tree(first);
    EXPECT_FALSE(is_there(first));
    EXPECT_TRUE(is_there(second));
    EXPECT_TRUE(make_scratch_folder(dir / "missing", "run_").empty());
    EXPECT_TRUE(is_there(scratch_base()));
}

} // namespace
} // namespace converter::testing
