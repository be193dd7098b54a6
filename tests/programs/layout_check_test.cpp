// The layout check of the built programs: a data base of the other program's
// layout refused before any output exists, with the layout rule's reason and
// the other program's name; the samples and the fixtures of a program's own
// layout (KESTRA ones that the rule takes for VENTOL included) converted as
// without the check; --layout-check and the environment; a data base in
// pipes, which can be read only once.

#include "built_programs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace converter::testing {
namespace {

struct ProgramRun {
    int status;
    std::string out, err, location, attribute;
    bool operator==(const ProgramRun &) const = default;
};

// Runs the shell command line `command` in `dir` with `input`, within a time
// bound, after removing LOC and ATT; a missing output reads as "(none)".
ProgramRun run_in(const ScratchDirectory &dir, const std::string &command,
                  const std::string &input = {}, int seconds = 60) {
    std::filesystem::remove(dir / "LOC");
    std::filesystem::remove(dir / "ATT");
    const Outcome outcome = run_command_in(
        dir, "timeout " + std::to_string(seconds) + " sh -c " + quoted(command),
        input);
    const auto output = [&dir](const char *name) {
        return std::filesystem::exists(dir / name) ? dir.read(name)
                                                   : std::string("(none)");
    };
    return {outcome.status, outcome.out, outcome.err, output("LOC"),
            output("ATT")};
}

// Refused before any output: status 1, the refusal alone on standard error,
// neither output made.
void expect_refused_before_any_output(const ProgramRun &run,
                                      const std::string &refused) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, refused);
    EXPECT_EQ(run.location, "(none)");
    EXPECT_EQ(run.attribute, "(none)");
}

const std::string kestex = bin_dir + "/kestex";
const std::string ventex = bin_dir + "/ventex";

// The refusal and the warning as the programs say them.
std::string refusal(const std::string &program, const std::string &name,
                    const std::string &reason) {
    const bool k = program == "kestex";
    return program + ": " + name + ".NDX: a " + (k ? "VENTOL" : "KESTRA") +
           " data base, not a " + (k ? "KESTRA" : "VENTOL") +
           " one: " + reason + "; " + (k ? "ventex" : "kestex") +
           " converts it (--layout-check warn or " + (k ? "KESTEX" : "VENTEX") +
           "_LAYOUT_CHECK=warn converts it as " + (k ? "KESTRA" : "VENTOL") +
           ")\n";
}
std::string warning(const std::string &program, const std::string &name,
                    const std::string &reason) {
    const bool k = program == "kestex";
    return program + ": " + name + ".NDX: the layout rule reads a " +
           (k ? "VENTOL" : "KESTRA") + " data base, which " +
           (k ? "ventex" : "kestex") + " converts: " + reason +
           "; converted as " + (k ? "KESTRA" : "VENTOL") + " all the same\n";
}
const std::string sample_reason =
    "the index's coordinate records fit SAMPLE.LSF as 16-byte records and its "
    "corners read as latitudes and longitudes";
const std::string plane_reason =
    "the index names coordinate record 21, which PLANE.LSF holds only as "
    "8-byte records (10 records of 16 bytes)";

// A KESTRA data base DB of small values (the rule reads them as degrees)
// with one index record of the given range and 5 vertex records.
void write_small_plane(const ScratchDirectory &dir, double first, double last) {
    DataBaseWriter writer(dir / "DB", CoordinateLayout::plane_x_y);
    for (int k = 1; k <= 4; ++k) {
        writer.set_corner(k, k, k + 1);
    }
    for (int r = 0; r < 5; ++r) {
        writer.add_vertex(r, r);
    }
    writer.add_index_record(first, last, 5, 0, 0);
    writer.finish();
}

// A VENTOL data base DB of one line of 3 vertices, then `change`.
void write_ventol(const ScratchDirectory &dir,
                  const std::function<void(DataBaseWriter &)> &change = {}) {
    DataBaseWriter writer(dir / "DB", CoordinateLayout::latitude_longitude);
    for (int k = 1; k <= 4; ++k) {
        writer.set_corner(k, 39 + k % 2, -105 + k / 3);
    }
    writer.begin_feature(5, 0, 0);
    for (int v = 0; v < 3; ++v) {
        writer.add_vertex(39.5 + 0.01 * v, -104.5);
    }
    writer.end_feature();
    if (change) {
        change(writer);
    }
    writer.finish();
}

// The samples, and every kind of fixture of a program's own layout that the
// rule reads as the other layout, converted with the check as without it:
// the same files, standard output, standard error and status, in the
// dialogue and on the command line. Where the rule says the other layout on
// weak evidence, its reason is said once as a warning, and the run is
// today's, a failing one included.
TEST(LayoutCheck, TheSamplesAndTheFixturesOfTheOwnLayoutConvertAsBefore) {
    struct Row {
        std::string what;
        std::string program;
        std::function<void(const ScratchDirectory &)> prepare;
        std::string data_base;
        std::string golden; // the expected files' stem, when there are any
        int status;
        std::string warned_reason; // empty: no warning
    };
    std::vector<Row> rows;
    for (int code = 1; code <= 8; ++code) {
        rows.push_back(
            {"the VENTOL sample, projection code " + std::to_string(code),
             "ventex",
             [code](const ScratchDirectory &dir) {
                 for (const auto &entry : std::filesystem::directory_iterator(
                          samples_dir + "/params")) {
                     if (entry.path().filename().string().starts_with(
                             "code" + std::to_string(code))) {
                         std::filesystem::copy_file(
                             entry.path(), dir / "PARAMS",
                             std::filesystem::copy_options::overwrite_existing);
                     }
                 }
             },
             "SAMPLE", "sample_code" + std::to_string(code), 0, ""});
    }
    rows.push_back({"the KESTRA sample", "kestex",
                    [](const ScratchDirectory &) {}, "PLANE", "plane", 0, ""});
    const std::string small_reason =
        "the index's coordinate records fit DB.LSF as 16-byte records and its "
        "corners read as latitudes and longitudes";
    rows.push_back(
        {"a KESTRA data base of small values, first record 0", "kestex",
         [](const ScratchDirectory &dir) { write_small_plane(dir, 0, 6); },
         "DB", "", 0, small_reason});
    rows.push_back(
        {"a KESTRA data base of small values, last record negative", "kestex",
         [](const ScratchDirectory &dir) { write_small_plane(dir, 6, -3); },
         "DB", "", 0, small_reason});
    rows.push_back(
        {"a KESTRA data base of small values, first record 0.4", "kestex",
         [](const ScratchDirectory &dir) { write_small_plane(dir, 0.4, 6); },
         "DB", "", 1, small_reason});
    rows.push_back(
        {"a KESTRA data base of small values, last record 1e30", "kestex",
         [](const ScratchDirectory &dir) { write_small_plane(dir, 6, 1e30); },
         "DB", "", 1, small_reason});
    rows.push_back(
        {"a KESTRA data base of small values and no index record", "kestex",
         [](const ScratchDirectory &dir) {
             DataBaseWriter writer(dir / "DB", CoordinateLayout::plane_x_y);
             for (int r = 0; r < 5; ++r) {
                 writer.add_vertex(r, r);
             }
             writer.finish();
         },
         "DB", "", 0, small_reason});
    rows.push_back({"a VENTOL data base with a damaged corner", "ventex",
                    [](const ScratchDirectory &dir) {
                        write_ventol(dir, [](DataBaseWriter &writer) {
                            writer.set_corner(3, 39, -600);
                        });
                    },
                    "DB", "", 0,
                    "corner 3 read as latitude and longitude (39, -600) lies "
                    "outside +-90 and +-540 degrees"});
    rows.push_back({"a VENTOL data base cut inside its line", "ventex",
                    [](const ScratchDirectory &dir) {
                        write_ventol(dir);
                        std::filesystem::resize_file(dir / "DB.LSF",
                                                     16 * 7 + 8);
                    },
                    "DB", "", 1,
                    "the index names coordinate record 8, which DB.LSF "
                    "holds only as 8-byte records (7 records of 16 bytes)"});

    const std::string tm_params =
        read_file(samples_dir + "/params/code1_transverse_mercator.txt");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDirectory dir;
        make_samples(dir);
        dir.write("PARAMS", tm_params);
        row.prepare(dir);
        const bool projected = row.program == "ventex";
        const std::string program = bin_dir + "/" + row.program;
        const std::string variable =
            projected ? "VENTEX_LAYOUT_CHECK" : "KESTEX_LAYOUT_CHECK";
        const std::string answers = "\n" + row.data_base + "\n" +
                                    (projected ? "PARAMS\n" : "") +
                                    "LOC\nATT\n-1\n0\n";
        const ProgramRun dialogue = run_in(dir, program, answers);
        EXPECT_EQ(dialogue.status, row.status) << dialogue.err;
        EXPECT_EQ(run_in(dir, variable + "=warn " + program, answers),
                  dialogue);
        const std::string warned =
            row.warned_reason.empty()
                ? ""
                : warning(row.program, row.data_base, row.warned_reason);
        EXPECT_EQ(dialogue.err.substr(0, warned.size()), warned);
        EXPECT_EQ(dialogue.err.find(".NDX: ", warned.size()), std::string::npos)
            << dialogue.err;
        if (!row.golden.empty()) {
            const std::string golden = expected_dir + "/" + row.golden;
            EXPECT_TRUE(dialogue.location == read_file(golden + ".loc"));
            EXPECT_TRUE(dialogue.attribute == read_file(golden + ".att"));
            EXPECT_TRUE(dialogue.out == read_file(golden + ".transcript"));
        }

        const std::string command = program +
                                    (projected ? " -p PARAMS " : " ") +
                                    row.data_base + " LOC ATT";
        const ProgramRun line = run_in(dir, command);
        EXPECT_EQ(line.status, row.status);
        EXPECT_EQ(run_in(dir, program + " --layout-check warn" +
                                  command.substr(program.size())),
                  line);
        EXPECT_TRUE(line.location == dialogue.location);
        EXPECT_EQ(line.err.substr(0, warned.size()), warned);
    }
}

// kestex on a VENTOL data base (the sample): refused at a terminal's pace
// and piped alike, before any output exists, earlier outputs untouched.
TEST(LayoutCheck, KestexRefusesAVentolDataBaseBeforeAnyOutput) {
    ScratchDirectory dir;
    make_samples(dir);
    const std::string refused = refusal("kestex", "SAMPLE", sample_reason);
    dir.write("L", "earlier location file\r\n");
    dir.write("A", "earlier attribute file\r\n");
    const Outcome piped =
        run_command_in(dir, kestex, "\nSAMPLE\nL\nA\n-1\n0\n");
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.err, refused);
    EXPECT_TRUE(piped.out.ends_with("ENTER KESTRA DATA BASE NAME: SAMPLE\n"))
        << piped.out;
    const Outcome overwrite =
        run_command_in(dir, kestex + " --overwrite SAMPLE L A", "");
    EXPECT_EQ(overwrite.status, 1);
    EXPECT_EQ(overwrite.err, refused);
    EXPECT_EQ(dir.read("L"), "earlier location file\r\n");
    EXPECT_EQ(dir.read("A"), "earlier attribute file\r\n");

    const ProgramRun fresh = run_in(dir, kestex + " SAMPLE LOC ATT");
    expect_refused_before_any_output(fresh, refused);
}

// ventex on a KESTRA data base: refused before the parameter file is asked
// for, so before it writes the lines that today precede its stop at a record
// beyond the file.
TEST(LayoutCheck, VentexRefusesAKestraDataBaseBeforeAnyOutput) {
    ScratchDirectory dir;
    make_samples(dir);
    dir.write("PARAMS",
              read_file(samples_dir + "/params/code1_transverse_mercator.txt"));
    const std::string refused = refusal("ventex", "PLANE", plane_reason);
    const ProgramRun piped =
        run_in(dir, ventex, "\nPLANE\nPARAMS\nLOC\nATT\n-1\n0\n");
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.err, refused);
    EXPECT_TRUE(piped.out.ends_with("ENTER VENTOL DATA BASE NAME: PLANE\n"))
        << piped.out;
    EXPECT_EQ(piped.location, "(none)");
    const ProgramRun line = run_in(dir, ventex + " -p PARAMS PLANE LOC ATT");
    expect_refused_before_any_output(line, refused);
}

// --layout-check warn, and the variable for the dialogue and for a command
// line without the option, convert the data base as without the check, with
// the rule's reason once as a warning; the option wins over the variable; a
// bad value of the variable is passed over with a warning, a bad option is a
// usage error.
TEST(LayoutCheck, TheOptionAndTheVariableTurnTheRefusalIntoAWarning) {
    ScratchDirectory dir;
    make_samples(dir);
    dir.write("PARAMS",
              read_file(samples_dir + "/params/code1_transverse_mercator.txt"));
    const std::string warned = warning("kestex", "SAMPLE", sample_reason);
    const std::string refused = refusal("kestex", "SAMPLE", sample_reason);

    const ProgramRun option =
        run_in(dir, kestex + " --layout-check warn SAMPLE LOC ATT");
    EXPECT_EQ(option.status, 0);
    EXPECT_EQ(option.err, warned);
    // What kestex made of the VENTOL sample before the check: plane values
    // of the doubles' halves.
    EXPECT_NE(option.location.find("            0.00       -104.00\r\n"),
              std::string::npos)
        << option.location;
    EXPECT_TRUE(option.location.ends_with("END\r\n"));
    EXPECT_EQ(run_in(dir, kestex + " --layout-check=warn SAMPLE LOC ATT"),
              option);
    EXPECT_EQ(
        run_in(dir, "KESTEX_LAYOUT_CHECK=warn " + kestex + " SAMPLE LOC ATT"),
        option);
    const ProgramRun dialogue =
        run_in(dir, "KESTEX_LAYOUT_CHECK=warn " + kestex,
               "\nSAMPLE\nLOC\nATT\n-1\n0\n");
    EXPECT_EQ(dialogue.status, 0);
    EXPECT_EQ(dialogue.err, warned);
    EXPECT_TRUE(dialogue.location == option.location);

    const ProgramRun option_wins =
        run_in(dir, "KESTEX_LAYOUT_CHECK=warn " + kestex +
                        " --layout-check refuse SAMPLE "
                        "LOC ATT");
    EXPECT_EQ(option_wins.status, 1);
    EXPECT_EQ(option_wins.err, refused);
    EXPECT_EQ(run_in(dir, "KESTEX_LAYOUT_CHECK=bad " + kestex +
                              " --layout-check warn SAMPLE LOC ATT"),
              option); // the variable is not looked at

    const ProgramRun bad = run_in(dir, "KESTEX_LAYOUT_CHECK=Warn " + kestex,
                                  "\nSAMPLE\nLOC\nATT\n-1\n0\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "kestex: KESTEX_LAYOUT_CHECK=\"Warn\" is not a layout "
                       "check (refuse or warn): refuse used\n" +
                           refused);
    EXPECT_EQ(bad.location, "(none)");

    // ventex on the KESTRA sample, as before the check: lines written, then
    // the stop at a record beyond the file as 16-byte records.
    const ProgramRun ventex_warned = run_in(
        dir, "VENTEX_LAYOUT_CHECK=warn " + ventex + " -p PARAMS PLANE LOC ATT");
    EXPECT_EQ(ventex_warned.status, 1);
    EXPECT_TRUE(
        ventex_warned.err.starts_with(warning("ventex", "PLANE", plane_reason) +
                                      "ventex: PLANE.LSF: record "))
        << ventex_warned.err;
    EXPECT_TRUE(ventex_warned.location.starts_with("     1\r\n"));

    for (const char *problem : {" --layout-check maybe", " --layout-check",
                                " --layout-check warn "
                                "--layout-check warn"}) {
        SCOPED_TRACE(problem);
        const ProgramRun usage =
            run_in(dir, kestex + problem + " SAMPLE LOC ATT");
        EXPECT_EQ(usage.status, 2);
        EXPECT_TRUE(usage.err.starts_with("kestex: ")) << usage.err;
        EXPECT_NE(usage.err.find("Usage: kestex"), std::string::npos);
        EXPECT_EQ(usage.location, "(none)");
    }
}

// A data base in two pipes is read once, whole, by the run itself; the check
// reads the run's own open files, so a refusal and a conversion both end as
// they do for regular files (a second open would wait for a writer that
// never comes: the time bound fails the test).
TEST(LayoutCheck, ADataBaseInPipesIsReadOnce) {
    ScratchDirectory dir;
    make_samples(dir);
    dir.write("PARAMS",
              read_file(samples_dir + "/params/code1_transverse_mercator.txt"));
    struct Case {
        std::string program, data_base, options;
        int status;
    };
    const Case cases[] = {
        {"kestex", "SAMPLE", "", 1},
        {"kestex", "PLANE", "", 0},
        {"ventex", "SAMPLE", "-p PARAMS", 0},
        {"ventex", "PLANE", "-p PARAMS", 1},
        {"kestex", "SAMPLE", "--layout-check warn", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program + " " + c.options + " " + c.data_base);
        const std::string program = bin_dir + "/" + c.program;
        const ProgramRun regular = run_in(dir, program + " " + c.options + " " +
                                                   c.data_base + " LOC ATT");
        EXPECT_EQ(regular.status, c.status) << regular.err;
        std::filesystem::remove(dir / "FIFO.NDX");
        std::filesystem::remove(dir / "FIFO.LSF");
        ASSERT_EQ(std::system(("mkfifo '" + dir / "FIFO.NDX" + "' '" +
                               dir / "FIFO.LSF" + "'")
                                  .c_str()),
                  0);
        // The writers give up after the time bound, so that none is left
        // behind when the run does not open a pipe.
        const ProgramRun piped =
            run_in(dir,
                   "(timeout 10 cat " + c.data_base +
                       ".NDX > FIFO.NDX &) && (timeout 10 cat " + c.data_base +
                       ".LSF > FIFO.LSF &) && " + program + " " + c.options +
                       " FIFO LOC ATT",
                   "", 20);
        EXPECT_EQ(piped.status, c.status) << piped.err;
        std::string expected_err = regular.err;
        for (std::size_t at; (at = expected_err.find(c.data_base + ".")) !=
                             std::string::npos;) {
            expected_err.replace(at, c.data_base.size(), "FIFO");
        }
        EXPECT_EQ(piped.err, expected_err);
        EXPECT_TRUE(piped.location == regular.location);
        EXPECT_TRUE(piped.attribute == regular.attribute);
    }
}

} // namespace
} // namespace converter::testing
