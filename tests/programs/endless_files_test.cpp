// Files that never end: /dev/zero as the index file, the coordinate file or
// the parameter file ends the run with a message naming the file and the
// bound, status 1, and nothing left behind, under an address-space limit that
// a run reading without bound would meet first (its message would then be
// "out of memory"). A pipe is read whole up to its bound exactly.

#include "built_programs.hpp"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string_view>
#include <sys/stat.h>

namespace converter::testing {
namespace {

// Above what a run takes with a data base file held whole at its bound
// (512 MiB, and the 256 MiB it grew from), below what reading /dev/zero on
// would reach before that bound if there were none.
constexpr const char *address_space = "ulimit -v 1310720; "; // KiB: 1.25 GiB

// Neither a sanitizer's shadow memory nor valgrind fits under the limit.
bool limit_fits() {
#ifdef CONVERTER_SANITIZED
    return false;
#else
    const char *preload = std::getenv("LD_PRELOAD");
    return preload == nullptr || std::string_view(preload).find("vgpreload") ==
                                     std::string_view::npos;
#endif
}

std::set<std::string> names_in(const ScratchDirectory &dir) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir / "")) {
        names.insert(entry.path().filename().string());
    }
    for (const char *run_file : {"INPUT", "STDOUT", "STDERR", "STATUS"}) {
        names.erase(run_file);
    }
    return names;
}

// NAME.NDX and NAME.LSF as links to `index` and `coordinates`.
void link_data_base(const ScratchDirectory &dir, const std::string &name,
                    const std::string &index, const std::string &coordinates) {
    std::filesystem::create_symlink(index, dir / (name + ".NDX"));
    std::filesystem::create_symlink(coordinates, dir / (name + ".LSF"));
}

TEST(ProgramsEndlessFiles, EndTheRunNamingTheFileAndTheBound) {
    if (!limit_fits()) {
        GTEST_SKIP() << "a sanitizer or valgrind does not run under an "
                        "address-space limit";
    }
    ScratchDirectory dir;
    make_samples(dir);
    std::filesystem::copy_file(samples_dir + "/params/code4_mercator.txt",
                               dir / "PARAMS");
    link_data_base(dir, "ZI", "/dev/zero", dir / "SAMPLE.LSF");
    link_data_base(dir, "ZC", dir / "SAMPLE.NDX", "/dev/zero");
    const std::string ventex = bin_dir + "/ventex";
    const std::string held_whole =
        ": cannot read: a pipe or device is read whole, up to 512 MiB, and "
        "this one holds more\n";
    const std::string line_too_long =
        "ventex: /dev/zero: line 1: a line longer than 1048576 bytes, the "
        "most a line of a parameter file may hold\n";
    struct Case {
        std::string command, input, err;
    };
    const Case cases[] = {
        {ventex + " -p PARAMS ZI LOC ATT", "", "ventex: ZI.NDX" + held_whole},
        {ventex + " -p PARAMS ZC LOC ATT", "", "ventex: ZC.LSF" + held_whole},
        {ventex, "\nZI\nPARAMS\nLOC\nATT\n-1\n0\n",
         "ventex: ZI.NDX" + held_whole},
        {ventex + " -p /dev/zero SAMPLE LOC ATT", "", line_too_long},
        {ventex, "\nSAMPLE\n/dev/zero\nLOC\nATT\n-1\n0\n", line_too_long},
    };
    const std::set<std::string> before = names_in(dir);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command + " < " + c.input);
        const Outcome run = run_command_in(
            dir, std::string("(") + address_space + "exec " + c.command + ")",
            c.input);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(names_in(dir), before);
    }
}

// A FIFO holding exactly the bound is read whole and converted; one byte
// more ends the run.
TEST(ProgramsEndlessFiles, APipeIsReadWholeUpToItsBound) {
    if (!limit_fits()) {
        GTEST_SKIP() << "a sanitizer or valgrind does not run under an "
                        "address-space limit";
    }
    ScratchDirectory dir;
    make_samples(dir);
    std::filesystem::create_symlink(dir / "PLANE.LSF", dir / "F.LSF");
    constexpr long bound = 512L << 20;
    for (const long bytes : {bound, bound + 1}) {
        SCOPED_TRACE(bytes);
        std::filesystem::remove(dir / "F.NDX");
        ASSERT_EQ(::mkfifo((dir / "F.NDX").c_str(), 0600), 0);
        // An index of zeros: a feature count of 0, so nothing to convert.
        const Outcome run = run_command_in(
            dir,
            std::string("(") + address_space + "timeout 60 head -c " +
                std::to_string(bytes) + " /dev/zero > F.NDX & exec " + bin_dir +
                "/kestex F LOC ATT)",
            "");
        if (bytes == bound) {
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(dir.read("LOC"), "END\r\n");
            std::filesystem::remove(dir / "LOC");
            std::filesystem::remove(dir / "ATT");
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "kestex: F.NDX: cannot read: a pipe or device "
                               "is read whole, up to 512 MiB, and this one "
                               "holds more\n");
            EXPECT_FALSE(std::filesystem::exists(dir / "LOC"));
        }
    }
}

} // namespace
} // namespace converter::testing
