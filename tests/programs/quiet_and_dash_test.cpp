// Two habits of GDAL's tools on the converters' command line: -q leaves
// standard error to the errors (the status still tells of refused points),
// and "-", which those tools take for standard output, is refused as an
// output name on the command line and in the piped dialogue alike, before
// any file is created.

#include "built_programs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace converter::testing {
namespace {

// `program` with `arguments` in `dir`, after the shell assignments `env`.
Outcome run_with(const ScratchDirectory &dir, const std::string &env,
                 const std::string &program,
                 const std::vector<std::string> &arguments,
                 const std::string &input = {}) {
    // The assignments stand unquoted before the program's path, so the shell sets them for this
    // one run. An empty env leaves only a leading blank, which the shell ignores.
    std::string line = env + " " + bin_dir + "/" + program;
    for (const std::string &argument : arguments) {
        line += " " + quoted(argument);
    }
    return run_command_in(dir, line, input);
}

// Gives a run its inputs, so that directories prepared alike differ afterwards only by what the
// programs did. The tests that list files take their list after this call, so these files count as
// already there.
void prepare(const ScratchDirectory &dir) {
    make_samples(dir);
    // The leading 9 is the projection code that ventex reports as invalid, which gives the row
    // with refused points its status 3.
    dir.write("P9", "9, 6378.2064, 6356.5838\n");
    // The axes are in kilometres, so unlike PM this file draws no warning, and a row using it can
    // expect the refusal alone on standard error.
    dir.write("PT", "1, 6378.2064, 6356.5838, 105, 0, 0, W, 0.9996\n");
    // Axes in metres: read as they stand, with a warning.
    dir.write("PM", "4, 6378206.4, 6356583.8, 0,0,0,E\n");
    // Stands in the way of the attribute output named A, so that a failed run with --overwrite has
    // an earlier file to keep.
    dir.write("A", "an earlier attribute file\n");
}

// Each row runs as it is and with -q added, in directories alike: the same
// status and files, and of standard error only the errors are left.
TEST(QuietRuns, KeepTheStatusAndTheErrorsAndDropTheRest) {
    const std::string_view invalid_code =
        "ventex: invalid projection code 9: 41 points: ILLEGAL PROJECTION "
        "(written as 0.00)\n";
    // Shared by two rows: alone it vanishes under -q, and before an error it is the part that is
    // dropped while the error stays.
    const std::string bad_check =
        "kestex: KESTEX_LAYOUT_CHECK=\"x\" is not a layout check (refuse or "
        "warn): refuse used\n";
    struct Row {
        const char *what;
        std::string env, program;
        std::vector<std::string> arguments;
        int status;
        std::string err;       // as it is
        std::string quiet_err; // with -q
    };
    // In the first four rows standard error holds only a summary or a warning, so with -q nothing
    // is expected. The last two end in status 1 and keep their errors. /dev/full opens like a file
    // but fails on writing with "No space left on device", which brings about a failed write
    // without filling a disk.
    const Row rows[] = {
        {"refused points: the summary goes, status 3 stays",
         "",
         "ventex",
         {"-p", "P9", "SAMPLE", "L", "N"},
         3,
         std::string(invalid_code),
         ""},
        {"a parameter file's warning",
         "",
         "ventex",
         {"-p", "PM", "SAMPLE", "L", "N"},
         0,
         "ventex: PM: line 1: the semi-major axis 6378206.4 is above 100000: "
         "the axes are read in kilometres\n",
         ""},
        {"a variable passed over",
         "KESTEX_LAYOUT_CHECK=x",
         "kestex",
         {"PLANE", "L", "N"},
         0,
         bad_check,
         ""},
        {"the layout rule's warning",
         "",
         "kestex",
         {"--layout-check", "warn", "SAMPLE", "L", "N"},
         0,
         "kestex: SAMPLE.NDX: the layout rule reads a VENTOL data base, "
         "which ventex converts: the index's coordinate records fit "
         "SAMPLE.LSF as 16-byte records and its corners read as latitudes "
         "and longitudes; converted as KESTRA all the same\n",
         ""},
        {"an error after a warning: the error alone",
         "KESTEX_LAYOUT_CHECK=x",
         "kestex",
         {"NONE", "L", "N"},
         1,
         bad_check +
             "kestex: NONE.NDX: cannot open: No such file or directory\n",
         "kestex: NONE.NDX: cannot open: No such file or directory\n"},
        {"an error and the earlier file it kept",
         "",
         "kestex",
         {"--overwrite", "PLANE", "/dev/full", "A"},
         1,
         "kestex: /dev/full: cannot write: No space left on device\n"
         "kestex: the earlier A is kept as it was\n",
         "kestex: /dev/full: cannot write: No space left on device\n"
         "kestex: the earlier A is kept as it was\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Two directories, because outputs left by the first run would be in the way of the second
        // and there would be nothing to compare.
        ScratchDirectory as_it_is, quiet;
        prepare(as_it_is);
        prepare(quiet);
        const Outcome loud =
            run_with(as_it_is, row.env, row.program, row.arguments);
        std::vector<std::string> arguments = row.arguments;
        // The option goes in front, so {"PLANE", "L", "N"} becomes -q PLANE L N and the row's own
        // options and names keep their order.
        arguments.insert(arguments.begin(), "-q");
        const Outcome hushed = run_with(quiet, row.env, row.program, arguments);
        EXPECT_EQ(loud.status, row.status);
        EXPECT_EQ(loud.err, row.err);
        EXPECT_EQ(hushed.status, row.status);
        EXPECT_EQ(hushed.err, row.quiet_err);
        EXPECT_EQ(hushed.out, "");
        // The names are compared first, then the contents file by file. The measure is the other
        // run, not a stored result: what -q must not change is whatever the plain run leaves.
        EXPECT_EQ(files_of(quiet), files_of(as_it_is));
        for (const std::string &name : files_of(as_it_is)) {
            EXPECT_EQ(quiet.read(name), as_it_is.read(name)) << name;
        }
    }
}

TEST(QuietRuns, BesideVerboseOrProgressAreUsageErrors) {
    struct Row {
        const char *program;
        std::vector<std::string> options;
        std::string problem;
    };
    // The message quotes each option as it was typed, and names the quiet one first even where it
    // came second: --progress --quiet gives '--quiet' and '--progress'. With both --verbose and
    // --progress beside -q, --verbose is the one named.
    const Row rows[] = {
        {"kestex", {"-q", "-v"}, "options '-q' and '-v' exclude each other"},
        {"kestex",
         {"--progress", "--quiet"},
         "options '--quiet' and '--progress' exclude each other"},
        {"ventex",
         {"--verbose", "-q", "--progress", "-p", "PM"},
         "options '-q' and '--verbose' exclude each other"},
    };
    for (const Row &row : rows) {
        ScratchDirectory dir;
        prepare(dir);
        const std::vector<std::string> before = files_of(dir);
        std::vector<std::string> arguments = row.options;
        arguments.insert(arguments.end(), {"SAMPLE", "L", "N"});
        const Outcome run = run_with(dir, "", row.program, arguments);
        EXPECT_EQ(run.status, 2) << row.problem;
        // The problem has to open standard error, followed by a blank line and the usage text, so
        // nothing may be printed before it.
        EXPECT_TRUE(run.err.starts_with(std::string(row.program) + ": " +
                                        row.problem +
                                        "\n\nUsage: " + row.program))
            << run.err;
        EXPECT_NE(run.err.find("-q, --quiet"), std::string::npos);
        EXPECT_EQ(files_of(dir), before);
    }
}

// The refusal of "-" as the location or attribute data file.
std::string refusal_of(const std::string &program, const std::string &role) {
    // For "kestex" and "location" this begins "kestex: -: refused as the location data file". The
    // whole text is compared, so a change of wording in the programs has to be made here too.
    return program + ": -: refused as the " + role +
           " data file: the outputs are written to files, not to standard "
           "output (./- names a file called -)\n";
}

// Refused before any file is created, whatever else the run is given; "./-"
// is the name of a file called -.
TEST(DashAsAnOutputName, IsRefusedOnTheCommandLineAndInThePipedDialogue) {
    struct Row {
        const char *what;
        std::string program;
        std::vector<std::string> arguments; // empty: the dialogue
        std::string input;
        std::string err;
    };
    // The dialogue rows answer one question a line, after an empty first line. In the ventex one
    // the warning about PM comes before the refusal, since the parameter file is named before the
    // outputs. The row with -- shows that "-" is refused as a name even where options have ended.
    const Row rows[] = {
        {"LOCATION",
         "kestex",
         {"PLANE", "-", "N"},
         "",
         refusal_of("kestex", "location")},
        {"ATTRIBUTE, with --overwrite",
         "ventex",
         {"--overwrite", "-p", "PT", "SAMPLE", "L", "-"},
         "",
         refusal_of("ventex", "attribute")},
        {"after --",
         "kestex",
         {"-q", "--", "PLANE", "L", "-"},
         "",
         refusal_of("kestex", "attribute")},
        {"the dialogue's location question",
         "kestex",
         {},
         "\nPLANE\n-\nN\n-1\n0\n",
         refusal_of("kestex", "location")},
        {"the dialogue's attribute question",
         "ventex",
         {},
         "\nSAMPLE\nPM\nL\n-\n-1\n0\n",
         "ventex: PM: line 1: the semi-major axis 6378206.4 is above 100000: "
         "the axes are read in kilometres\n" +
             refusal_of("ventex", "attribute")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDirectory dir;
        prepare(dir);
        const std::vector<std::string> before = files_of(dir);
        const Outcome run =
            run_with(dir, "", row.program, row.arguments, row.input);
        // Status 1, as for a file that cannot be opened, not the 2 of a usage error.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, row.err);
        // Where "-" is the attribute name, the location name L is a good one, yet L must not
        // appear either.
        EXPECT_EQ(files_of(dir), before) << "a file was created";
    }
    // Nor is a file called - that exists replaced; ./- names it.
    ScratchDirectory dir;
    prepare(dir);
    dir.write("-", "kept\n");
    // With --overwrite an existing file may be replaced, so it is the refusal that keeps this one.
    const Outcome refused =
        run_with(dir, "", "kestex", {"--overwrite", "PLANE", "-", "N"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(dir.read("-"), "kept\n");
    // This run must come second, since it replaces the contents that the check above needs. Only
    // the spelling of the name differs between the two runs.
    const Outcome named =
        run_with(dir, "", "kestex", {"--overwrite", "PLANE", "./-", "N"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(dir.read("-"), read_file(expected_dir + "/plane.loc"));
}

} // namespace
} // namespace converter::testing
