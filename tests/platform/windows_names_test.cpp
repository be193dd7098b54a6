// The names Windows reads its own way, as the file identities see them: a
// name in another case, with the trailing dots and blanks that Windows drops,
// by its 8.3 short name, through a hard link, as a reserved device, and in
// UTF-8 letters beyond ASCII, which must never pass through the ANSI code
// page.

#include "platform/file_identity.hpp"
#include "platform/folders.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <windows.h>

namespace converter::testing {
namespace {

// `name` (UTF-8) as Windows takes it.
std::wstring wide_name(const std::string &name) {
    const int size = static_cast<int>(name.size());
    std::wstring text(static_cast<std::size_t>(::MultiByteToWideChar(
                          CP_UTF8, 0, name.data(), size, nullptr, 0)),
                      L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, name.data(), size, text.data(),
                          static_cast<int>(text.size()));
    return text;
}

// Creates the file `name` (UTF-8) through the wide call, as no narrow name
// of the ANSI code page could.
void create_file(const std::string &name) {
    std::ofstream(std::filesystem::path(wide_name(name))) << "data";
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(wide_name(name))))
        << name;
}

const std::string aerzte = "\xc3\x84rzte";                            // Ärzte
const std::string aerzte_lower = "\xc3\xa4rzte";                      // ärzte
const std::string karta = "\xd0\x9a\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0"; // Карта
const std::string karta_upper =
    "\xd0\x9a\xd0\x90\xd0\xa0\xd0\xa2\xd0\x90"; // КАРТА
// Ärzte's bytes read as code page 1252, the name a narrow call would make.
const std::string aerzte_as_1252 = "\xc3\x83\xe2\x80\x9erzte";

TEST(WindowsNames, EverySpellingOfOneFileIsTheSameFile) {
    ScratchDirectory dir;
    dir.write("IN", "data");
    dir.write("OTHER", "data");
    std::filesystem::create_directory(dir / "sub");
    ASSERT_TRUE(::CreateHardLinkW(wide_name(dir / "HARD").c_str(),
                                  wide_name(dir / "IN").c_str(), nullptr));
    // The scratch folder's operator/ goes through a narrow path, which holds
    // no UTF-8: these names are joined as text.
    const auto in_dir = [&dir](const std::string &name) {
        return dir / "" + name;
    };
    create_file(in_dir(aerzte));
    create_file(in_dir(karta));
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {"IN", "in", true}, // the file system tells no case apart
        {"IN", "sub/../In", true},
        {"IN", "IN.", true}, // Windows drops trailing dots
        {"IN", "IN ", true}, // and blanks
        {"IN", "IN. .", true},
        {"IN", "HARD", true}, // CreateHardLinkW
        {"HARD", "hard.", true},
        {"IN", "OTHER", false},
        {"NEW", "new", true}, // neither exists: compared case-folded
        {"NEW", "sub/../New", true},
        {"NEW", "NEW.", true},
        {"NEW", "NEW ", true},
        {"NEW", "sub/NEW", false},
        {"NEW", "NEWER", false},
        {"IN", "NEW", false},
        {aerzte, aerzte_lower, true},
        {aerzte, "\xc3\x84RZTE", true},
        {karta, karta_upper, true},
        {aerzte, karta, false},
        {aerzte + ".ndx", aerzte_lower + ".NDX", true}, // new, case-folded
        {karta + ".loc", karta_upper + ".LOC", true},
        {aerzte, aerzte_as_1252, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(
            same_file(identify_path(in_dir(c.a)), identify_path(in_dir(c.b))),
            c.same);
    }
    // The UTF-8 names reach the file, and the misread name is no file.
    EXPECT_TRUE(is_plain_file(in_dir(aerzte)));
    EXPECT_TRUE(is_plain_file(in_dir(karta_upper)));
    EXPECT_FALSE(is_there(in_dir(aerzte_as_1252)));
}

// A long name's 8.3 short name, where the system makes one, is the same file,
// and a new name in a folder named short is the new name in the folder named
// long.
TEST(WindowsNames, AShortNameIsTheLongNamesFile) {
    ScratchDirectory dir;
    std::filesystem::create_directory(dir / "a long folder name");
    dir.write("a long folder name/a long file name.txt", "data");
    const std::wstring long_file =
        wide_name(dir / "a long folder name/a long file name.txt");
    std::wstring short_file(MAX_PATH, L'\0');
    const DWORD length =
        ::GetShortPathNameW(long_file.c_str(), short_file.data(), MAX_PATH);
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
    short_file.resize(length);
    const std::string short_name = std::filesystem::path(short_file).string();
    if (std::filesystem::path(short_file).filename() ==
        std::filesystem::path(long_file).filename()) {
        GTEST_SKIP() << "the file system made no short name: " << short_name;
    }
    SCOPED_TRACE(short_name);
    EXPECT_TRUE(same_file(
        identify_path(dir / "a long folder name/a long file name.txt"),
        identify_path(short_name)));
    const std::string short_folder = folder_of(short_name);
    EXPECT_TRUE(same_file(identify_path(joined(short_folder, "NEW")),
                          identify_path(dir / "a long folder name/new")));
}

TEST(WindowsNames, ReservedDeviceNamesAreTheirDeviceInEveryFolder) {
    ScratchDirectory dir;
    dir.write("NULL", "data");
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {"NUL", "nul", true},
        {"NUL", "NUL.txt", true},
        {"NUL", "nul.loc.att", true},
        {"NUL", "sub/NUL", true},  // every folder has it, an absent one too
        {"NUL", "NUL .txt", true}, // blanks before the extension
        {"COM1", "com1.dat", true},
        {"NUL", "NUL:", true}, // as MS-DOS wrote it
        {"COM1", "COM1:", true},
        {"CON", "NUL", false},
        {"NUL", "NULL", false}, // a file of the scratch folder
        {"COM1", "COM2", false},
        {"LPT1", "lpt1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(same_file(identify_path(dir / c.a), identify_path(dir / c.b)),
                  c.same);
    }
    // A device is there but no plain file, so that no coordinate system file
    // is written beside it and nothing replaces it through a temporary.
    for (const std::string name : {"NUL", "nul.txt", "NUL:", "CON", "COM1"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(is_there(dir / name));
        EXPECT_FALSE(is_plain_file(dir / name));
    }
    EXPECT_FALSE(is_there(dir / "COM0"));
    EXPECT_FALSE(is_there(dir / "NULNUL"));
    EXPECT_TRUE(is_plain_file(dir / "NULL"));
}

} // namespace
} // namespace converter::testing
