// The built programs as a user runs them: answers piped, output compared with
// the stored expected files byte for byte, exit status and error messages.

#include "built_programs.hpp"
#include "support/program_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace converter::testing {
namespace {

// Runs `command` in `dir` with `input` on standard input.
Outcome run_in(const ScratchDirectory &dir, const std::string &command,
               const std::string &input) {
    return run_command_in(dir, command, input);
}

TEST(Programs, VentexConvertsTheSampleWithEveryCode) {
    ScratchDirectory dir;
    make_samples(dir);
    for (int code = 1; code <= 8; ++code) {
        SCOPED_TRACE(code);
        const std::string prefix =
            samples_dir + "/params/code" + std::to_string(code) + "_";
        std::string params;
        for (const auto &entry :
             std::filesystem::directory_iterator(samples_dir + "/params")) {
            if (entry.path().string().rfind(prefix, 0) == 0) {
                params = entry.path().string();
            }
        }
        ASSERT_FALSE(params.empty());
        std::filesystem::copy_file(
            params, dir / "PARAMS",
            std::filesystem::copy_options::overwrite_existing);
        // The code before left its own coordinate system file.
        std::filesystem::remove(dir / "LOC.prj");
        const Outcome run = run_in(dir, bin_dir + "/ventex",
                                   "\nSAMPLE\nPARAMS\nLOC\nATT\n-1\n0\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        const std::string stem =
            expected_dir + "/sample_code" + std::to_string(code);
        EXPECT_EQ(dir.read("LOC"), read_file(stem + ".loc"));
        EXPECT_EQ(dir.read("ATT"), read_file(stem + ".att"));
        EXPECT_EQ(run.out, read_file(stem + ".transcript"));
    }
}

TEST(Programs, KestexConvertsThePlaneSample) {
    ScratchDirectory dir;
    make_samples(dir);
    const Outcome run =
        run_in(dir, bin_dir + "/kestex", "\nPLANE\nLOC\nATT\n-1\n0\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.read("LOC"), read_file(expected_dir + "/plane.loc"));
    EXPECT_EQ(dir.read("ATT"), read_file(expected_dir + "/plane.att"));
    EXPECT_EQ(run.out, read_file(expected_dir + "/plane.transcript"));
}

// Answers written with CR LF line ends, as editors and tools on DOS and
// Windows write them, are the answers written with LF: the same files and the
// same transcript, the keystroke of the title screen and of an invalid
// projection code included.
TEST(Programs, CrLfAnswersGiveWhatLfAnswersGive) {
    ScratchDirectory dir;
    make_samples(dir);
    std::filesystem::copy_file(
        samples_dir + "/params/code1_transverse_mercator.txt", dir / "PARAMS");
    dir.write("BAD", "9, 6378.2064, 6356.5838\n");
    const auto crlf = [](const std::string &lf) {
        std::string text;
        for (const char c : lf) {
            text += c == '\n' ? "\r\n" : std::string(1, c);
        }
        return text;
    };
    struct Case {
        const char *what;
        std::string program, answers;
        int status;
        std::string expected; // the stem of the expected files, if any
    };
    const Case cases[] = {
        {"ventex", "ventex", "\nSAMPLE\nPARAMS\nLOC\nATT\n-1\n0\n", 0,
         "sample_code1"},
        {"kestex", "kestex", "\nPLANE\nLOC\nATT\n-1\n0\n", 0, "plane"},
        {"the key after an invalid projection code", "ventex",
         "\nSAMPLE\nBAD\n\nLOC\nATT\n-1\n150\n0\n", 3, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string program = bin_dir + "/" + c.program;
        const Outcome lf = run_in(dir, program, c.answers);
        const std::string lf_loc = dir.read("LOC"), lf_att = dir.read("ATT");
        std::filesystem::remove(dir / "LOC");
        std::filesystem::remove(dir / "ATT");
        const Outcome cr_lf = run_in(dir, program, crlf(c.answers));
        EXPECT_EQ(lf.status, c.status);
        EXPECT_EQ(cr_lf.status, c.status);
        EXPECT_EQ(cr_lf.err, lf.err);
        EXPECT_EQ(cr_lf.out, lf.out);
        EXPECT_EQ(dir.read("LOC"), lf_loc);
        EXPECT_EQ(dir.read("ATT"), lf_att);
        if (!c.expected.empty()) {
            const std::string stem = expected_dir + "/" + c.expected;
            EXPECT_EQ(cr_lf.out, read_file(stem + ".transcript"));
            EXPECT_EQ(dir.read("LOC"), read_file(stem + ".loc"));
            EXPECT_EQ(dir.read("ATT"), read_file(stem + ".att"));
        } else {
            EXPECT_NE(lf_loc.find("END\r\n"), std::string::npos);
        }
    }
}

// Names as people type them: blanks after a file name, a data base copied
// from DOS media in lower case and named with an extension. The files are the
// ones the plain answers give.
TEST(Programs, NamesWithTrailingBlanksAndDataBasesInLowerCase) {
    ScratchDirectory dir;
    make_samples(dir);
    std::filesystem::copy_file(
        samples_dir + "/params/code1_transverse_mercator.txt", dir / "PARAMS");
    std::filesystem::rename(dir / "PLANE.NDX", dir / "plane.ndx");
    std::filesystem::rename(dir / "PLANE.LSF", dir / "plane.lsf");
    struct Case {
        const char *what;
        std::string program, answers, expected;
    };
    const Case cases[] = {
        {"ventex, blanks and a tab after every name", "ventex",
         "\nSAMPLE  \nPARAMS \t\nLOC \nATT\t\n-1\n0\n", "sample_code1"},
        {"kestex, a lower-case data base named PLANE.NDX", "kestex",
         "\nPLANE.NDX \nLOC\nATT\n-1\n0\n", "plane"},
        {"kestex, a lower-case data base named Plane", "kestex",
         "\nPlane\r\nLOC\nATT\n-1\n0\n", "plane"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = run_in(dir, bin_dir + "/" + c.program, c.answers);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        const std::string stem = expected_dir + "/" + c.expected;
        EXPECT_EQ(dir.read("LOC"), read_file(stem + ".loc"));
        EXPECT_EQ(dir.read("ATT"), read_file(stem + ".att"));
        for (const char *blanked : {"LOC ", "ATT\t"}) {
            EXPECT_FALSE(std::filesystem::exists(dir / blanked));
        }
        std::filesystem::remove(dir / "LOC");
        std::filesystem::remove(dir / "ATT");
        std::filesystem::remove(dir / "LOC.prj");
    }
}

struct ExitCase {
    const char *what;
    std::string command, input;
    int status;
    std::string err; // expected standard error
};

TEST(Programs, ExitStatusAndMessages) {
    ScratchDirectory dir;
    make_samples(dir);
    dir.write("PARAMS", "4, 6370.997, 6370.997, 0, 0, 0, E\n");
    dir.write("SHORT", "2, 6378.2064, 6356.5838\n29, 30, 0, N\n45, 30\n");
    dir.write("WORD", "1, 6378.2064, six\n");
    const std::string ventex = bin_dir + "/ventex";
    const std::string kestex = bin_dir + "/kestex";
    const ExitCase cases[] = {
        {"normal end", kestex, "\nPLANE\nL\nA\n0\n", 0, ""},
        {"end of input at the code question", kestex, "\nPLANE\nL\nA\n", 0, ""},
        {"end of input at the first question", ventex, "\n", 1,
         "ventex: no more input\n"},
        {"end of input at the parameter question", ventex, "\nSAMPLE\nnone\n",
         1, "ventex: no more input\n"},
        {"end of input at an output question", kestex, "\nPLANE\nL\n", 1,
         "kestex: no more input\n"},
        // A is the earlier run's: its new bytes went to a temporary file.
        {"a full disk", kestex, "\nPLANE\n/dev/full\nA\n-1\n0\n", 1,
         "kestex: /dev/full: cannot write: No space left on device\n"
         "kestex: the earlier A is kept as it was\n"},
        {"a missing data base", kestex, "\nNONE\nL\nA\n", 1,
         "kestex: NONE.NDX: cannot open: No such file or directory\n"},
        {"a parameter file that ends early", ventex, "\nSAMPLE\nSHORT\n", 1,
         ""},
        {"a word where a number belongs", ventex, "\nSAMPLE\nWORD\n", 1, ""},
        {"an unknown argument", kestex + " --frobnicate", "", 2, ""},
        {"help", ventex + " --help", "", 0, ""},
        {"version", ventex + " --version", "", 0, ""},
    };
    for (const ExitCase &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = run_in(dir, c.command, c.input);
        EXPECT_EQ(run.status, c.status);
        if (!c.err.empty()) {
            EXPECT_EQ(run.err, c.err);
        } else if (c.status == 1) {
            // The reader's message names the file and the line.
            EXPECT_NE(run.err.find("line "), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(c.input.substr(8, c.input.size() - 9)),
                      std::string::npos)
                << run.err;
        }
    }
    EXPECT_NE(run_in(dir, ventex + " --version", "").out.find("ventex 1.00"),
              std::string::npos);
    EXPECT_NE(run_in(dir, kestex + " -x", "").err.find("Usage: kestex"),
              std::string::npos);
}

// Runs a bash script in `dir`; returns what it wrote to STATUS.
int run_script(const ScratchDirectory &dir, const std::string &script) {
    dir.write("SCRIPT", script);
    const std::string line = "cd '" + dir / "" + "' && bash SCRIPT";
    EXPECT_EQ(std::system(line.c_str()), 0);
    return std::stoi(dir.read("STATUS"));
}

// A dialogue fed through a FIFO: PROGRAM reads IN while the script waits
// until the transcript shows a question (at most 10 s), then acts.
const std::string fifo_dialogue = R"sh(set -m
mkfifo IN
"$PROGRAM" < IN > STDOUT 2> STDERR &
pid=$!
exec 3> IN
wait_for() {
  for _ in $(seq 1 100); do
    [ "$(grep -o "$1" STDOUT | wc -l)" -ge "$2" ] && return 0
    sleep 0.1
  done
  echo "timed out waiting for $1" >&2
}
)sh";

// Every pass reads the data base as it is then: records changed between two
// passes reach the second pass, not the first pass's window.
TEST(Programs, EachPassReadsTheFilesAsTheyAre) {
    ScratchDirectory dir;
    for (const auto &[name, scale] : {std::pair{"DB", 1.0}, {"NEW", 10.0}}) {
        DataBaseWriter writer(dir / name, CoordinateLayout::plane_x_y);
        writer.begin_feature(5, 1, 2);
        writer.add_vertex(1 * scale, 2 * scale);
        writer.add_vertex(3 * scale, 4 * scale);
        writer.end_feature();
        writer.finish();
    }
    const int status = run_script(dir, "PROGRAM=" + bin_dir + "/kestex\n" +
                                           fifo_dialogue + R"sh(
printf '\nDB\nL\nA\n-1\n' >&3
wait_for 'ENTER CODE TO BE SELECTED' 2
cat NEW.LSF > DB.LSF   # the same file, written in place
printf -- '-1\n0\n' >&3
exec 3>&-
wait $pid; echo $? > STATUS
)sh");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("L"), header_line(1) + vertex_line(1, 2) +
                                 vertex_line(3, 4) + end_line + header_line(2) +
                                 vertex_line(10, 20) + vertex_line(30, 40) +
                                 end_line + end_line);
}

// The console going away stops nothing: standard output is a pipe whose
// reader has gone, and the files are written to the end.
TEST(Programs, AClosedStandardOutputLeavesCompleteFiles) {
    ScratchDirectory dir;
    make_samples(dir);
    dir.write("INPUT", "\nPLANE\nLOC\nATT\n-1\n0\n");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (dir / "INPUT").c_str(),
                                     O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "STDERR").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, (dir / "").c_str());
    const std::string program = bin_dir + "/kestex";
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ),
        0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.read("STDERR"), "kestex: standard output closed\n");
    EXPECT_EQ(dir.read("LOC"), read_file(expected_dir + "/plane.loc"));
    EXPECT_EQ(dir.read("ATT"), read_file(expected_dir + "/plane.att"));
}

// Ctrl-C says which files were left without END, and the program ends by the
// signal itself, so that a shell loop around it stops.
TEST(Programs, AnInterruptNamesTheIncompleteFiles) {
    struct Case {
        const char *what;
        std::string answers, question, message;
    };
    const Case cases[] = {
        {"at the code question", "\nPLANE\nLOC\nATT\n",
         "ENTER CODE TO BE SELECTED",
         "kestex: interrupted: LOC and ATT are incomplete (no END)\n"},
        {"before the output files", "\nPLANE\n",
         "ENTER OUTPUT FILENAME FOR LOCATION",
         "kestex: interrupted: no file "
         "was created\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        make_samples(dir);
        const int status = run_script(
            dir, "PROGRAM=" + bin_dir + "/kestex\n" + fifo_dialogue +
                     "printf '" + c.answers + "' >&3\nwait_for '" + c.question +
                     "' 1\n" + "kill -INT $pid; wait $pid; echo $? > STATUS\n");
        EXPECT_EQ(status, 128 + SIGINT);
        EXPECT_EQ(dir.read("STDERR"), c.message);
    }
}

} // namespace
} // namespace converter::testing
