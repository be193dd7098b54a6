#pragma once
// What the tests of the built programs share: where the programs, the
// expected files and the samples are, the sample data bases, and a run of a
// command line in a scratch directory with its status and both streams.

#include "mapdb/data_base_writer.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace converter::testing {

// The folder of the programs run: the build's, unless CONVERTER_PROGRAMS_DIR
// names another (scripts/check-windows names one of scripts that run the
// Windows programs under Wine, one of the same name per program).
inline const std::string bin_dir = [] {
    const char *other = std::getenv("CONVERTER_PROGRAMS_DIR");
    return std::string(other != nullptr && *other != '\0' ? other : BIN_DIR);
}();
inline const std::string expected_dir =
    std::string(TEST_DATA_DIR) + "/expected";
inline const std::string samples_dir = SAMPLES_DIR;

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `word` quoted for the shell.
inline std::string quoted(const std::string &word) {
    std::string text = "'";
    for (const char c : word) {
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return text + "'";
}

struct Outcome {
    int status;
    std::string out, err;
};

// Runs the shell command line `command` in `dir` with `input` on standard
// input.
inline Outcome run_command_in(const ScratchDirectory &dir,
                              const std::string &command,
                              const std::string &input) {
    dir.write("INPUT", input);
    const std::string line = "cd '" + dir / "" + "' && " + command +
                             " < INPUT > STDOUT 2> STDERR; echo $? > STATUS";
    EXPECT_EQ(std::system(line.c_str()), 0);
    return {std::stoi(dir.read("STATUS")), dir.read("STDOUT"),
            dir.read("STDERR")};
}

// The files of the scratch directory but for those of run_command_in, in
// order: for "nothing was created".
inline std::vector<std::string> files_of(const ScratchDirectory &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir / "")) {
        const std::string name = entry.path().filename().string();
        if (name != "INPUT" && name != "STDOUT" && name != "STDERR" &&
            name != "STATUS") {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The two sample data bases: SAMPLE (latitude and longitude) and PLANE.
inline void make_samples(const ScratchDirectory &dir) {
    for (const auto &[description, name] :
         {std::pair{"sample_ventol.txt", "SAMPLE"},
          std::pair{"sample_kestra.txt", "PLANE"}}) {
        std::ifstream in(samples_dir + "/" + description);
        write_data_base_from_description(in, description, dir / name);
    }
}

// A data base that takes a run long enough to be interrupted: dir/BIG, a
// KESTRA data base of 200,000 one-vertex lines of code 5. Returns the codes
// of `passes` passes for -s: the first `first`, then passes of code 7, which
// no feature has, so that the records are walked and nothing more is
// written.
inline std::string write_long_run(const ScratchDirectory &dir,
                                  const std::string &first, int passes = 1000) {
    DataBaseWriter writer(dir / "BIG", CoordinateLayout::plane_x_y);
    for (int f = 0; f < 200000; ++f) {
        writer.begin_feature(5, f, 0);
        writer.add_vertex(f, f);
        writer.end_feature();
    }
    writer.finish();
    std::string codes = first;
    for (int pass = 1; pass < passes; ++pass) {
        codes += ",7";
    }
    return codes;
}

} // namespace converter::testing
