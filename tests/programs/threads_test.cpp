// The built programs on any number of threads: the same files, standard
// output, standard error and exit status as on one, for the samples, a data
// base large enough for many chunks, with refused points, several passes, the
// report and the progress line, and records passed over that claim billions
// of vertices; a write that fails midway leaves the files as
// one thread leaves them; the environment sets the dialogue's threads.

#include "mapdb/data_base_writer.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace converter::testing {
namespace {

// The programs' folder: the build's, unless CONVERTER_PROGRAMS_DIR names
// another (as for the tests in tests/programs/).
const std::string bin_dir = [] {
    const char *other = std::getenv("CONVERTER_PROGRAMS_DIR");
    return std::string(other != nullptr && *other != '\0' ? other : BIN_DIR);
}();
const std::string samples_dir = SAMPLES_DIR;

struct ProgramRun {
    int status;
    std::string out, err, location, attribute;
};

// Runs `command` (a shell command line) in `dir` with `input` on standard
// input, after removing LOC and ATT.
ProgramRun run_in(const ScratchDirectory &dir, const std::string &command,
                  const std::string &input = {}) {
    std::filesystem::remove(dir / "LOC");
    std::filesystem::remove(dir / "ATT");
    dir.write("INPUT", input);
    const std::string line = "cd '" + dir / "" + "' && (" + command +
                             ") < INPUT > STDOUT 2> STDERR; echo $? > STATUS";
    EXPECT_EQ(std::system(line.c_str()), 0);
    return {std::stoi(dir.read("STATUS")), dir.read("STDOUT"),
            dir.read("STDERR"), dir.read("LOC"), dir.read("ATT")};
}

void expect_same(const ProgramRun &several, const ProgramRun &one) {
    EXPECT_EQ(several.status, one.status);
    EXPECT_EQ(several.out, one.out);
    EXPECT_EQ(several.err, one.err);
    EXPECT_TRUE(several.location == one.location);
    EXPECT_TRUE(several.attribute == one.attribute);
}

void make_data_bases(const ScratchDirectory &dir) {
    for (const auto &[description, name] :
         {std::pair{"sample_ventol.txt", "SAMPLE"},
          std::pair{"sample_kestra.txt", "PLANE"}}) {
        std::ifstream in(samples_dir + "/" + description);
        write_data_base_from_description(in, description, dir / name);
    }
    // 6000 lines, polygons and point features; every 7th starts at a pole.
    // After the first 1000, a polygon of 60000 vertices with a pole every
    // 700, whose lines reach from below 1 MiB of the location file to beyond
    // 2 MiB.
    for (const auto layout :
         {CoordinateLayout::latitude_longitude, CoordinateLayout::plane_x_y}) {
        const bool plane = layout == CoordinateLayout::plane_x_y;
        DataBaseWriter writer(dir / (plane ? "BIGPLANE" : "BIG"), layout);
        for (int f = 0; f < 6000; ++f) {
            if (f == 1000) {
                writer.begin_feature(420, 1, 1);
                for (int v = 0; v < 60000; ++v) {
                    const double latitude =
                        v % 700 == 0 ? 90 : 39 + (v % 1000) * 1e-3;
                    const double longitude = -105 + v * 1e-5;
                    writer.add_vertex(plane ? latitude * 1000 : latitude,
                                      plane ? longitude * 1000 : longitude);
                }
                writer.end_feature();
            }
            const double codes[] = {5, 420, 150, 610};
            writer.begin_feature(codes[f % 4], f, f % 3);
            for (int v = 0; v < 20 + f % 17; ++v) {
                const double latitude =
                    f % 7 == 0 && v == 0 ? 90 : 39 + v * 0.01;
                const double longitude = -105 + (f % 100) * 0.01 + v * 0.003;
                writer.add_vertex(plane ? latitude * 1000 : latitude,
                                  plane ? longitude * 1000 : longitude);
            }
            writer.end_feature();
        }
        writer.finish();
    }
    // Records passed over (first or last record not above 0) whose ranges
    // claim billions of vertices, between lines: nothing is loaded for them.
    DataBaseWriter passed(dir / "PASSED", CoordinateLayout::plane_x_y);
    for (int f = 0; f < 40; ++f) {
        if (f % 10 == 5) {
            passed.add_index_record(-1, 4e9 + f, f % 20 ? 5 : 420, f, 0);
        }
        passed.begin_feature(5, f, 1);
        for (int v = 0; v < 3; ++v) {
            passed.add_vertex(v * 2.5, f * -1.5);
        }
        passed.end_feature();
    }
    passed.finish();
    std::filesystem::copy_file(samples_dir + "/params/code4_mercator.txt",
                               dir / "PARAMS");
}

TEST(ProgramsThreads, EveryThreadCountGivesTheSameRun) {
    ScratchDirectory dir;
    make_data_bases(dir);
    const std::string ventex = bin_dir + "/ventex";
    const std::string kestex = bin_dir + "/kestex";
    struct Case {
        std::string command, input;
    };
    const Case cases[] = {
        {ventex + " -v -p PARAMS SAMPLE LOC ATT", ""},
        {kestex + " -v -s 5,150,-1 PLANE LOC ATT", ""},
        {ventex + " -v --progress -s -1,420,150 -p PARAMS BIG LOC ATT", ""},
        {kestex + " --progress -s 610,-1 BIGPLANE LOC ATT", ""},
        {kestex + " PASSED LOC ATT", ""},
        // The dialogue, with the count from the environment.
        {"VENTEX_THREADS=@ " + ventex, "\nBIG\nPARAMS\nLOC\nATT\n-1\n5\n0\n"},
        {"KESTEX_THREADS=@ " + kestex, "\nBIGPLANE\nLOC\nATT\n-1\n0\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        const auto with = [&c](const std::string &threads) {
            std::string command = c.command;
            const std::size_t at = command.find('@');
            if (at != std::string::npos) {
                return command.replace(at, 1, threads);
            }
            return command + " --threads " + threads;
        };
        const ProgramRun one = run_in(dir, with("1"), c.input);
        ASSERT_NE(one.location.find("END\r\n"), std::string::npos);
        for (const char *threads : {"2", "5", "16"}) {
            SCOPED_TRACE(threads);
            expect_same(run_in(dir, with(threads), c.input), one);
        }
    }
}

// A file size limit makes the location file's writes fail partway: with
// any thread count the run ends with the same message and status, the
// location file holds the same bytes up to the limit and the attribute file
// what was written before the failure.
TEST(ProgramsThreads, AWriteThatFailsMidwayLeavesTheFilesOfOneThread) {
    ScratchDirectory dir;
    make_data_bases(dir);
    // In blocks of 512 bytes (the shell is sh): past the first block of
    // 1 MiB, short of the second.
    const std::string limit = "trap '' XFSZ; ulimit -f 3000; ";
    for (const std::string program :
         {"ventex -p PARAMS BIG", "kestex BIGPLANE"}) {
        SCOPED_TRACE(program);
        const std::string command =
            limit + bin_dir + "/" + program + " -v LOC ATT --threads ";
        const ProgramRun one = run_in(dir, command + "1");
        EXPECT_EQ(one.status, 1);
        EXPECT_NE(one.err.find("LOC: cannot write: File too large"),
                  std::string::npos)
            << one.err;
        EXPECT_EQ(one.location.size(), 3000u * 512);
        for (const char *threads : {"2", "6"}) {
            SCOPED_TRACE(threads);
            expect_same(run_in(dir, command + threads), one);
        }
    }
}

TEST(ProgramsThreads, TheVariableHoldsACountOrIsPassedOverWithAWarning) {
    ScratchDirectory dir;
    make_data_bases(dir);
    const std::string answers = "\nPLANE\nLOC\nATT\n-1\n0\n";
    const ProgramRun plain = run_in(dir, bin_dir + "/kestex", answers);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    const ProgramRun bad =
        run_in(dir, "KESTEX_THREADS=many " + bin_dir + "/kestex", answers);
    EXPECT_EQ(bad.status, 0);
    EXPECT_EQ(bad.err.rfind("kestex: KESTEX_THREADS=\"many\" is not a thread "
                            "count (a whole number from 1 to 16): ",
                            0),
              0u)
        << bad.err;
    EXPECT_EQ(bad.out, plain.out);
    EXPECT_TRUE(bad.location == plain.location);
    // --threads wins over the variable, which is then not looked at.
    const ProgramRun given =
        run_in(dir, "KESTEX_THREADS=0 " + bin_dir +
                        "/kestex --threads 3 PLANE LOC ATT");
    EXPECT_EQ(given.status, 0);
    EXPECT_EQ(given.err, "");
    EXPECT_TRUE(given.location == plain.location);
    const ProgramRun usage =
        run_in(dir, bin_dir + "/kestex --threads 0 PLANE LOC ATT");
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err.rfind("kestex: --threads \"0\": not a thread count", 0),
              0u);
}

} // namespace
} // namespace converter::testing
