// Earlier results survive the runs that fail: an interrupt keeps the files
// that a run was replacing byte for byte, two runs on one pair of new names
// never splice a file, and no program leaves a temporary file behind when a
// termination signal ends it.

#include "built_programs.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace converter::testing {
namespace {

// Runs the bash `script` in `dir` with the programs' folder as BIN; returns
// what it wrote to STATUS. The shell's own lines (a job ended by a signal)
// go to SHELL.
int run_script(const ScratchDirectory &dir, const std::string &script) {
    dir.write("SCRIPT", script);
    const std::string line =
        "cd '" + dir / "" + "' && BIN='" + bin_dir + "' bash SCRIPT 2> SHELL";
    EXPECT_EQ(std::system(line.c_str()), 0);
    return std::stoi(dir.read("STATUS"));
}

// Waits (at most 60 s) until the shell test `$1` holds.
const std::string wait_until = R"sh(set -m
ulimit -c 0
wait_until() {
  for _ in $(seq 1 600); do
    eval "$1" && return 0
    sleep 0.1
  done
  echo "timed out waiting for $1" >&2
}
)sh";

TEST(EarlierOutputs, AnInterruptKeepsTheFilesARunWasReplacing) {
    ScratchDirectory dir;
    const std::string codes = write_long_run(dir, "-1");
    struct Case {
        const char *signal;
        int number;
        bool attribute_existed;
        std::string last_line;
    };
    const Case cases[] = {
        {"INT", SIGINT, true,
         "kestex: interrupted: the earlier L and A are kept as they were\n"},
        {"TERM", SIGTERM, true,
         "kestex: interrupted: the earlier L and A are kept as they were\n"},
        {"HUP", SIGHUP, false,
         "kestex: interrupted: A is incomplete (no END); the earlier L is "
         "kept as it was\n"},
        {"QUIT", SIGQUIT, true,
         "kestex: interrupted: the earlier L and A are kept as they were\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signal);
        std::filesystem::remove(dir / "A");
        dir.write("L", "earlier location file\r\nEND\r\n");
        if (c.attribute_existed) {
            dir.write("A", "earlier attribute file\r\n");
        }
        const int status = run_script(
            dir, wait_until + "\"$BIN/kestex\" --overwrite --progress -s " +
                     codes + " BIG L A 2> STDERR &\npid=$!\n" +
                     "wait_until \"grep -q '10' STDERR 2>/dev/null\"\n" +
                     "kill -" + c.signal +
                     " $pid; wait $pid; echo $? > STATUS\n");
        EXPECT_EQ(status, 128 + c.number);
        const std::string err = dir.read("STDERR");
        EXPECT_TRUE(err.starts_with("0...10")) << err;
        EXPECT_TRUE(err.ends_with(c.last_line)) << err;
        EXPECT_EQ(dir.read("L"), "earlier location file\r\nEND\r\n");
        if (c.attribute_existed) {
            EXPECT_EQ(dir.read("A"), "earlier attribute file\r\n");
        } else {
            // A new file is left as far as it was written.
            EXPECT_TRUE(std::filesystem::exists(dir / "A"));
        }
        EXPECT_EQ(dir.hidden_files(), std::vector<std::string>{});
    }
}

// Runs started together on one pair of new names: one creates them, the
// other finds them there. Without --overwrite that one is refused as for a
// name that exists; with it, it replaces them whole. No trial depends on which
// run comes first.
TEST(EarlierOutputs, TwoRunsOnOneNewPairNeverSpliceAFile) {
    ScratchDirectory dir;
    make_samples(dir);
    const std::string loc = read_file(expected_dir + "/plane.loc");
    const std::string att = read_file(expected_dir + "/plane.att");
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "--overwrite" : "without --overwrite");
        const std::string run = "\"$BIN/kestex\" --threads 2 " +
                                std::string(overwrite ? "--overwrite " : "") +
                                "PLANE L A";
        for (int trial = 0; trial < 20; ++trial) {
            std::filesystem::remove(dir / "L");
            std::filesystem::remove(dir / "A");
            const int both =
                run_script(dir, run + " 2> ERR1 & one=$!\n" + run +
                                    " 2> ERR2 & two=$!\n"
                                    "wait $one; s1=$?; wait $two; s2=$?\n"
                                    "echo $((s1 * 10 + s2)) > STATUS\n");
            const int first = both / 10, second = both % 10;
            EXPECT_EQ(dir.read("L"), loc) << "trial " << trial;
            EXPECT_EQ(dir.read("A"), att) << "trial " << trial;
            EXPECT_EQ(dir.hidden_files(), std::vector<std::string>{});
            if (overwrite) {
                EXPECT_EQ(both, 0) << dir.read("ERR1") << dir.read("ERR2");
                continue;
            }
            // Exactly one run wrote the pair; the other was refused.
            ASSERT_TRUE((first == 0 && second == 1) ||
                        (first == 1 && second == 0))
                << first << " " << second;
            const std::string err = dir.read(first == 1 ? "ERR1" : "ERR2");
            EXPECT_TRUE(
                err == "kestex: L: refused as the location data file: it "
                       "exists (--overwrite replaces it)\n" ||
                err == "kestex: A: refused as the attribute data file: it "
                       "exists (--overwrite replaces it)\n")
                << err;
        }
    }
}

// exchange-tool -o and make_database write temporaries beside their targets;
// a termination signal removes them, and the program ends by the signal. The
// input comes through a FIFO held open, so the program waits with its
// temporary made.
TEST(EarlierOutputs, TheToolsRemoveTheirTemporariesOnASignal) {
    ScratchDirectory dir;
    make_samples(dir);
    dir.write("L", read_file(expected_dir + "/plane.loc"));
    dir.write("A", read_file(expected_dir + "/plane.att"));
    const std::string description =
        read_file(samples_dir + "/sample_kestra.txt");
    dir.write("DESCRIPTION", description);
    struct Case {
        const char *what;
        std::string command;
        std::vector<std::string> outputs;
    };
    const Case cases[] = {
        {"geojson -o", "\"$BIN/exchange-tool\" geojson FIFO A -o OUT", {"OUT"}},
        {"svg -o", "\"$BIN/exchange-tool\" svg FIFO A -o OUT", {"OUT"}},
        {"make_database",
         "\"$BIN/make_database\" - DB < FIFO",
         {"DB.NDX", "DB.LSF"}},
    };
    for (const Case &c : cases) {
        for (const auto &[signal, number] :
             {std::pair{"TERM", SIGTERM}, std::pair{"INT", SIGINT}}) {
            SCOPED_TRACE(std::string(c.what) + " SIG" + signal);
            for (const std::string &output : c.outputs) {
                dir.write(output, "earlier " + output);
            }
            std::filesystem::remove(dir / "FIFO");
            const bool data_base = c.outputs.size() == 2;
            // Half the input, then the FIFO stays open.
            const std::string half =
                data_base ? "head -n 12 DESCRIPTION" : "head -c 60 L";
            const int status = run_script(
                dir,
                wait_until + "mkfifo FIFO\n" + c.command +
                    " 2> STDERR &\npid=$!\nexec 3> FIFO\n" + half + " >&3\n" +
                    "wait_until \"[ \\$(ls -A | grep -c '^\\.') -ge " +
                    std::to_string(c.outputs.size()) + " ]\"\n" + "kill -" +
                    signal + " $pid; wait $pid; echo $? > STATUS\nexec 3>&-\n");
            EXPECT_EQ(status, 128 + number)
                << dir.read("STDERR") << dir.read("SHELL");
            EXPECT_EQ(dir.hidden_files(), std::vector<std::string>{});
            for (const std::string &output : c.outputs) {
                EXPECT_EQ(dir.read(output), "earlier " + output);
            }
        }
    }
}

} // namespace
} // namespace converter::testing
