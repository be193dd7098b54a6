// The built programs' command-line form: the files of the dialogue for the
// same answers, nothing on standard output without -v and the report with it,
// outputs that exist refused unless --overwrite, GDAL's progress line, every
// exit status and every usage error.

#include "built_programs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace converter::testing {
namespace {

// Runs `program` with `arguments` in `dir`, `input` on standard input.
Outcome run_in(const ScratchDirectory &dir, const std::string &program,
               const std::vector<std::string> &arguments,
               const std::string &input = {}) {
    dir.write("INPUT", input);
    std::string line = bin_dir + "/" + program;
    for (const std::string &argument : arguments) {
        // Quoting keeps an argument one word for the shell and hands it on unchanged: without it,
        // "5;150" would end the command at the semicolon. The program's own path goes in unquoted.
        line += " " + quoted(argument);
    }
    return run_command_in(dir, line, input);
}

// Piped answers that the command line must never read: a run that asked
// would take them as names.
const std::string stray_input = "\nSTRAY\nSTRAY\nSTRAY\nSTRAY\n5\n0\n";

// Parameter files beyond the samples: an invalid code, whose prompt waits for
// a key in the dialogue, and a set-up that fails for every point.
struct ParameterFile {
    std::string name, text;
    // When set, the dialogue is given one more empty answer after the parameter file's name;
    // without it, the answers that follow would each move up by one question.
    bool invalid_code;
    int status; // of a run with the sample
};
// The order matters: ExitStatusAndUsageErrors takes element 0 as the text of P9.
const ParameterFile extra_parameters[] = {
    {"P9", "9, 6378.2064, 6356.5838\n", true, 3},
    {"PEQ", "2, 6378.2064, 6356.5838, 30,0,0,N, 30,0,0,S, 96,0,0,W\n", false,
     3},
};

// Each program, parameter file and code list is run twice, first through the dialogue's piped
// answers into DL and DA, then by command line into CL and CA, and the results are compared. With
// one kestex run, ten ventex runs and five code lists, that makes 55 pairs.
TEST(ProgramsCommandLine, GivesTheDialoguesFilesForTheSameAnswers) {
    ScratchDirectory dir;
    make_samples(dir);
    std::vector<ParameterFile> parameters;
    for (const auto &entry :
         std::filesystem::directory_iterator(samples_dir + "/params")) {
        parameters.push_back({entry.path().filename().string(),
                              read_file(entry.path().string()), false, 0});
    }
    // A directory iterator gives its entries in no set order; sorting by name makes the runs come
    // in the same order on every system.
    std::sort(parameters.begin(), parameters.end(),
              [](const ParameterFile &a, const ParameterFile &b) {
                  return a.name < b.name;
              });
    // Counted before the extra files are appended, so that a samples folder that lost or gained a
    // file stops the test instead of quietly changing what it covers.
    ASSERT_EQ(parameters.size(), 8u);
    parameters.insert(parameters.end(), std::begin(extra_parameters),
                      std::end(extra_parameters));
    // One code per pass; an empty list is the default of one pass of all.
    const std::vector<std::vector<std::string>> lists = {
        {}, {"5", "150", "-1"}, {"420"}, {"150", "150"}, {"601", "-1", "5"}};

    struct Run {
        const char *program;
        const char *data_base;
        const ParameterFile *parameters;
    };
    // kestex takes no parameter file, which the null pointer stands for: it leaves out the PARAMS
    // answer, the -p option and the expectation of a coordinate system file.
    std::vector<Run> runs = {{"kestex", "PLANE", nullptr}};
    for (const ParameterFile &file : parameters) {
        // The run keeps a pointer into `parameters`, so that vector must not grow or be reordered
        // from here on.
        runs.push_back({"ventex", "SAMPLE", &file});
    }
    for (const Run &run : runs) {
        if (run.parameters != nullptr) {
            // Every ventex run reads its parameters under this one name, so the file is written
            // anew for each run and then serves all five code lists.
            dir.write("PARAMS", run.parameters->text);
        }
        for (const std::vector<std::string> &codes : lists) {
            std::string list;
            for (const std::string &code : codes) {
                // The comma comes before every code but the first: {"5", "150", "-1"} becomes
                // "5,150,-1", and the empty list stays an empty text.
                list += (list.empty() ? "" : ",") + code;
            }
            SCOPED_TRACE(std::string(run.program) + " " +
                         (run.parameters ? run.parameters->name : "") + " -s " +
                         list);
            // The answers must follow the order of the dialogue's questions. For P9 and the list
            // {"420"} they come to an empty line, SAMPLE, PARAMS, an empty line for the key, DL,
            // DA, 420 and the closing 0.
            std::string answers = "\n" + std::string(run.data_base) + "\n";
            if (run.parameters != nullptr) {
                answers += "PARAMS\n";
                if (run.parameters->invalid_code) {
                    answers += "\n"; // the key of the invalid-code prompt
                }
            }
            answers += "DL\nDA\n";
            // The dialogue has no default to leave unsaid, so the empty list is answered with -1,
            // while the command line below is given no -s at all. Both branches yield a vector by
            // value, which the loop keeps alive until it ends.
            for (const std::string &code :
                 codes.empty() ? std::vector<std::string>{"-1"} : codes) {
                answers += code + "\n";
            }
            // Each run writes its own coordinate system file beside the
            // location file, or none.
            std::filesystem::remove(dir / "DL.prj");
            const Outcome dialogue =
                run_in(dir, run.program, {}, answers + "0\n");

            std::vector<std::string> arguments;
            if (run.parameters != nullptr) {
                arguments = {"-p", "PARAMS"};
            }
            if (!codes.empty()) {
                arguments.insert(arguments.end(), {"-s", list});
            }
            arguments.insert(arguments.end(), {run.data_base, "CL", "CA"});
            // Without --overwrite the command line refuses outputs that exist, so those of the
            // round before have to go first. The old CL.prj goes too, or it could pass for one
            // written by this run.
            std::filesystem::remove(dir / "CL");
            std::filesystem::remove(dir / "CA");
            std::filesystem::remove(dir / "CL.prj");
            const Outcome command =
                run_in(dir, run.program, arguments, stray_input);

            EXPECT_EQ(command.status, dialogue.status);
            // Agreement with the dialogue is not enough, as both could fail alike; the status is
            // also held to the expected one: 0 for kestex and the samples, 3 for P9 and PEQ.
            EXPECT_EQ(command.status,
                      run.parameters ? run.parameters->status : 0);
            EXPECT_EQ(command.out, "");
            EXPECT_EQ(command.err, dialogue.err);
            EXPECT_EQ(dir.read("CL"), dir.read("DL"));
            EXPECT_EQ(dir.read("CA"), dir.read("DA"));
            // Two empty or broken-off files would compare equal as well; the END shows that a
            // whole location file was written.
            EXPECT_NE(dir.read("CL").find("END"), std::string::npos);
            EXPECT_EQ(dir.read("CL.prj"), dir.read("DL.prj"));
            // The two extra parameter files give no exact PROJ form.
            EXPECT_EQ(std::filesystem::exists(dir / "CL.prj"),
                      run.parameters != nullptr && run.parameters->status == 0);
        }
    }
}

// The corner lines of a stored transcript, one per line.
std::string corner_lines(const std::string &transcript) {
    // A transcript that cannot be opened reads as empty and gives no lines, so a comparison with a
    // report that has corner lines then fails.
    std::istringstream in(read_file(expected_dir + "/" + transcript));
    std::string lines, line;
    while (std::getline(in, line)) {
        if (line.starts_with("CORNERS")) {
            lines += line + "\n";
        }
    }
    return lines;
}

// The first two runs check the report against stored transcripts, once for each program. The rest
// uses a small data base made to fail, where the exact order of corner lines and messages is
// known, and checks that leaving out -v changes neither the status nor standard error.
TEST(ProgramsCommandLine, VerboseShowsTheCornerLinesAndEveryMessageInOrder) {
    ScratchDirectory dir;
    make_samples(dir);
    std::filesystem::copy_file(
        samples_dir + "/params/code1_transverse_mercator.txt", dir / "PARAMS");
    {
        const Outcome run =
            run_in(dir, "ventex",
                   {"-v", "-s", "5,-1", "-p", "PARAMS", "SAMPLE", "L", "A"},
                   stray_input);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, corner_lines("sample_code1.transcript"));
        EXPECT_EQ(run.err, "");
    }
    {
        // No -s here, so this also covers the report of the default pass. The outputs have new
        // names because L and A exist from the run before and --overwrite is not given.
        const Outcome run =
            run_in(dir, "kestex", {"--verbose", "PLANE", "L2", "A2"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, corner_lines("plane.transcript"));
    }

    // A line through the pole and a point on it, in Mercator; and the
    // messages of an invalid code and of a set-up that fails.
    DataBaseWriter writer(dir / "POLE", CoordinateLayout::latitude_longitude);
    // Four vertices in all, two of them at latitude 90: the middle of this line and the single
    // point of the next feature. With the four corners that makes the 8 points of the P9 and PEQ
    // summaries, where every point fails; under P4 just the two at the pole do.
    writer.begin_feature(5, 1, 0);
    writer.add_vertex(10, 0);
    writer.add_vertex(90, 0);
    writer.add_vertex(20, 0);
    writer.end_feature();
    writer.begin_feature(150, 2, 0);
    writer.add_vertex(90, 0);
    writer.end_feature();
    writer.finish();
    dir.write("P4", "4, 6378.2064, 6356.5838, 0,0,0,E\n");
    for (const ParameterFile &file : extra_parameters) {
        dir.write(file.name, file.text);
    }
    const std::string corner = "CORNERS(METERS) =        0.00          0.00\n";
    // Under P4 the four corner lines stand together, as no corner fails. Under P9 and PEQ each
    // corner's message comes before its line, so those cases put the single lines between the
    // messages.
    const std::string corners = corner + corner + corner + corner;
    const std::string equal =
        "EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE SIDES OF EQUATOR\n";
    struct Case {
        const char *parameters;
        std::string out, err;
    };
    const Case cases[] = {
        {"P4",
         corners + "TRANSFORMATION CANNOT BE COMPUTED AT THE POLES\n" +
             "TRANSFORMATION CANNOT BE COMPUTED AT THE POLES\n",
         "ventex: 2 points: TRANSFORMATION CANNOT BE COMPUTED AT THE POLES "
         "(each holds the values of the point before)\n"},
        {"P9",
         "INVALID PROJECTION\n" + std::string("ILLEGAL PROJECTION\n") + corner +
             "ILLEGAL PROJECTION\n" + corner + "ILLEGAL PROJECTION\n" + corner +
             "ILLEGAL PROJECTION\n" + corner + "ILLEGAL PROJECTION\n" +
             "ILLEGAL PROJECTION\n" + "ILLEGAL PROJECTION\n" +
             "ILLEGAL PROJECTION\n",
         "ventex: invalid projection code 9: 8 points: ILLEGAL PROJECTION "
         "(written as 0.00)\n"},
        {"PEQ",
         equal + corner + equal + corner + equal + corner + equal + corner +
             equal + equal + equal + equal,
         "ventex: 8 points: EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE "
         "SIDES "
         "OF EQUATOR (written as 0.00)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.parameters);
        // A parameter file of an earlier case left its coordinate system
        // file, which one that has none warns about.
        std::filesystem::remove(dir / "L.prj");
        // The cases share the output names L and A, so every run after the first needs --overwrite
        // to get past the files already there.
        const Outcome verbose = run_in(dir, "ventex",
                                       {"-v", "--overwrite", "-s", "5,150",
                                        "-p", c.parameters, "POLE", "L", "A"});
        EXPECT_EQ(verbose.status, 3);
        EXPECT_EQ(verbose.out, c.out);
        EXPECT_EQ(verbose.err, c.err);
        // Without -v only the summary.
        const Outcome quiet = run_in(dir, "ventex",
                                     {"--overwrite", "-s", "5,150", "-p",
                                      c.parameters, "POLE", "L", "A"});
        EXPECT_EQ(quiet.status, 3);
        EXPECT_EQ(quiet.out, "");
        // The summary is the same text with and without -v: the option adds the report on standard
        // output and takes nothing from standard error.
        EXPECT_EQ(quiet.err, c.err);
    }
}

TEST(ProgramsCommandLine, AnOutputThatExistsIsRefusedUnlessOverwrite) {
    const std::string loc = read_file(expected_dir + "/plane.loc");
    const std::string att = read_file(expected_dir + "/plane.att");
    struct Case {
        const char *what;
        std::vector<std::string> arguments;
        // Files put beside the sample data bases before the run; they are part of the listing that
        // a refused run must leave unchanged.
        std::vector<std::pair<std::string, std::string>> before; // name, text
        int status;
        std::string err;
        std::vector<std::pair<std::string, std::string>> after; // as written
    };
    const Case cases[] = {
        {"the location data file exists",
         {"PLANE", "LOC", "ATT"},
         {{"LOC", "old location\n"}},
         1,
         "kestex: LOC: refused as the location data file: it exists "
         "(--overwrite replaces it)\n",
         {{"LOC", "old location\n"}}},
        {"the attribute data file exists: no output is created",
         {"PLANE", "LOC", "ATT"},
         {{"ATT", "old attributes\n"}},
         1,
         "kestex: ATT: refused as the attribute data file: it exists "
         "(--overwrite replaces it)\n",
         {{"ATT", "old attributes\n"}}},
        {"both replaced with --overwrite",
         {"--overwrite", "PLANE", "LOC", "ATT"},
         {{"LOC", "old location\n"}, {"ATT", "old attributes\n"}},
         0,
         "",
         {{"LOC", loc}, {"ATT", att}}},
        {"--overwrite does not let an output replace an input",
         {"--overwrite", "PLANE", "PLANE.NDX", "ATT"},
         {},
         1,
         "kestex: PLANE.NDX: refused as the location data file: it is the data "
         "base's index file\n",
         {}},
        {"nor both outputs be one file",
         {"--overwrite", "PLANE", "LOC", "./LOC"},
         {},
         1,
         "kestex: ./LOC: refused as the attribute data file: it is the "
         "location data file\n",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        make_samples(dir);
        // Kept to show at the end that the index has its old bytes, above all in the case that
        // names PLANE.NDX as an output.
        const std::string index = dir.read("PLANE.NDX");
        for (const auto &[name, text] : c.before) {
            dir.write(name, text);
        }
        // Taken after the case's own files are written and before the run. It holds names alone;
        // that the old files also keep their contents is checked through `after`.
        std::vector<std::string> before = files_of(dir);
        const Outcome run = run_in(dir, "kestex", c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
        if (c.status != 0) {
            EXPECT_EQ(files_of(dir), before) << "a file was created";
        }
        for (const auto &[name, text] : c.after) {
            EXPECT_EQ(dir.read(name), text) << name;
        }
        EXPECT_EQ(dir.read("PLANE.NDX"), index);
    }
    // A dangling symbolic link is a name that exists too: it is not followed
    // to create the file it points to.
    ScratchDirectory dir;
    make_samples(dir);
    // std::filesystem::exists follows links and would call this name free, while opening it for
    // writing would create NOWHERE. The run must therefore notice the link itself.
    std::filesystem::create_symlink(dir / "NOWHERE", dir / "LOC");
    const Outcome run = run_in(dir, "kestex", {"PLANE", "LOC", "ATT"});
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "NOWHERE"));
}

const std::string gdal_line =
    "0...10...20...30...40...50...60...70...80...90...100 - done.\n";

TEST(ProgramsCommandLine, ProgressIsGdalsLineOnStandardError) {
    ScratchDirectory dir;
    make_samples(dir);
    dir.write("PARAMS", read_file(samples_dir + "/params/code4_mercator.txt"));
    {
        // Three passes share one line: the progress runs from 0 to 100 over the whole run and does
        // not start again with each code.
        const Outcome run = run_in(
            dir, "kestex", {"--progress", "-s", "5,150,-1", "PLANE", "L", "A"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, gdal_line);
        EXPECT_EQ(run.out, "");
    }
    {
        // With both options the streams stay apart, the report on standard output and the progress
        // on standard error, so neither breaks into the other's lines.
        const Outcome run =
            run_in(dir, "ventex",
                   {"--progress", "-v", "-p", "PARAMS", "SAMPLE", "L2", "A2"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, gdal_line);
        EXPECT_EQ(run.out, corner_lines("sample_code4.transcript"));
    }
    {
        // A run that fails: the line stops where the failure came and the
        // message stands on a line of its own.
        DataBaseWriter writer(dir / "SHORT", CoordinateLayout::plane_x_y);
        for (int f = 0; f < 4; ++f) {
            writer.begin_feature(5, f, 0);
            writer.add_vertex(f, f);
            writer.end_feature();
        }
        writer.finish();
        const std::string index = dir.read("SHORT.NDX");
        // Cutting the end of the index leaves the first three records whole, so the run starts
        // normally and fails only when it comes to the fourth.
        dir.write("SHORT.NDX", index.substr(0, index.size() - 20));
        // This run without --progress supplies the expected message, so that the test need not
        // spell it out. The two runs write to different names, which the message must not mention
        // if the texts are to match.
        const Outcome quiet =
            run_in(dir, "kestex", {"-s", "150,-1", "SHORT", "L3", "A3"});
        const Outcome run = run_in(
            dir, "kestex", {"--progress", "-s", "150,-1", "SHORT", "L4", "A4"});
        EXPECT_EQ(quiet.status, 1);
        // GDAL's line has a tick for every 2.5 percent, a number at each ten and three dots
        // between. 3 of 8 is 37.5 percent, or 15 ticks: the 30 falls on tick 12 and its three dots
        // on 13 to 15, so the line stops just before 40.
        EXPECT_EQ(run.status, 1);
        // Failed at record 4 of the first pass of two: 3 of 8 records done.
        EXPECT_EQ(run.err, "0...10...20...30...\n" + quiet.err);
    }
}

TEST(ProgramsCommandLine, ExitStatusAndUsageErrors) {
    ScratchDirectory dir;
    make_samples(dir);
    dir.write("PARAMS", read_file(samples_dir + "/params/code1_transverse_"
                                                "mercator.txt"));
    dir.write("P9", extra_parameters[0].text);
    dir.write("WORD", "1, 6378.2064, six\n");
    std::filesystem::create_directory(dir / "FOLDER");
    struct Case {
        const char *program;
        std::vector<std::string> arguments;
        int status;
        // A usage error is compared by its start alone, because the full usage text follows the
        // problem.
        std::string err; // its start, for a usage error; else all of it
    };
    const Case cases[] = {
        {"kestex", {"PLANE", "L", "A"}, 0, ""},
        {"ventex", {"-p", "PARAMS", "SAMPLE", "L", "A"}, 0, ""},
        {"ventex",
         {"-p", "P9", "SAMPLE", "L", "A"},
         3,
         "ventex: invalid projection code 9: 41 points: ILLEGAL PROJECTION "
         "(written as 0.00)\n"},
        // Inputs that do not open end the run before any output exists.
        {"kestex",
         {"NONE", "L", "A"},
         1,
         "kestex: NONE.NDX: cannot open: No such file or directory\n"},
        {"ventex",
         {"-p", "NOPE", "SAMPLE", "L", "A"},
         1,
         "ventex: NOPE: cannot open: No such file or directory\n"},
        {"ventex",
         {"-p", "FOLDER", "SAMPLE", "L", "A"},
         1,
         "ventex: FOLDER: cannot open: it is a directory\n"},
        {"ventex",
         {"-p", "WORD", "SAMPLE", "L", "A"},
         1,
         "ventex: WORD: line 1: expected the semi-minor axis, found \"six\"\n"},
        {"kestex",
         {"PLANE", "out/L", "A"},
         1,
         "kestex: out/L: cannot create: No such file or directory\n"},
        // Usage errors: the problem, then the usage.
        {"kestex",
         {"--frobnicate", "PLANE", "L", "A"},
         2,
         "kestex: unknown option '--frobnicate'\n\nUsage: kestex "},
        {"kestex",
         {"PLANE", "L"},
         2,
         "kestex: 3 names expected (DATABASE LOCATION ATTRIBUTE), 2 given\n\n"
         "Usage: kestex "},
        {"ventex",
         {"SAMPLE", "L", "A"},
         2,
         "ventex: -p PARAMS is missing: the projection parameter file\n\n"
         "Usage: ventex "},
        {"kestex",
         {"-p", "PARAMS", "PLANE", "L", "A"},
         2,
         "kestex: unknown option '-p': kestex reads no projection parameter "
         "file\n\nUsage: kestex "},
        {"ventex",
         {"-p", "PARAMS", "-s", "5;150", "SAMPLE", "L", "A"},
         2,
         "ventex: -s \"5;150\": code 1 (\"5;150\") is not a number the code "
         "question takes\n\nUsage: ventex "},
        {"ventex",
         {"-p", "PARAMS", "-s", "\x1b[2J", "SAMPLE", "L", "A"},
         2,
         "ventex: -s \"\\x1B[2J\": code 1 (\"\\x1B[2J\") is not a number the "
         "code question takes\n\nUsage: ventex "},
    };
    for (const Case &c : cases) {
        // Each case gets a folder of its own, so that outputs of one case neither cause a refusal
        // in the next nor hide a file it created.
        ScratchDirectory run_dir;
        // Reads the first two arguments, so every case in the table must have at least two; that
        // is why --help and --version are run apart, below.
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments[0] + " " +
                     c.arguments[1]);
        for (const std::string name : {"PLANE.NDX", "PLANE.LSF", "SAMPLE.NDX",
                                       "SAMPLE.LSF", "PARAMS", "P9", "WORD"}) {
            std::filesystem::copy_file(dir / name, run_dir / name);
        }
        // Made before the listing is taken, as it counts among the files that a failed run must
        // leave as they were.
        std::filesystem::create_directory(run_dir / "FOLDER");
        const std::vector<std::string> before = files_of(run_dir);
        const Outcome run =
            run_in(run_dir, c.program, c.arguments, stray_input);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        if (c.status == 2) {
            // rfind with position 0 looks at the start of the text and nowhere else, so a result
            // of 0 means that the text begins with the expected message.
            EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
            EXPECT_NE(run.err.find("Exit status:"), std::string::npos);
        } else {
            EXPECT_EQ(run.err, c.err);
        }
        // Status 3 reports points that could not be transformed, yet the files are complete and
        // closed with END as for status 0. With 1 or 2, these cases must leave no new file at all.
        if (c.status == 0 || c.status == 3) {
            EXPECT_TRUE(run_dir.read("L").ends_with("END\r\n"));
        } else {
            EXPECT_EQ(files_of(run_dir), before) << "a file was created";
        }
    }
    for (const char *program : {"ventex", "kestex"}) {
        SCOPED_TRACE(program);
        for (const char *help : {"--help", "-h"}) {
            const Outcome run = run_in(dir, program, {help});
            EXPECT_EQ(run.status, 0);
            // The usage differs in its first option: ventex needs -p PARAMS, while kestex starts
            // with the optional -s. The initial letter picks which one to expect.
            EXPECT_EQ(run.out.rfind("Usage: " + std::string(program) +
                                        (program[0] == 'v' ? " -p PARAMS"
                                                           : " [-s CODES]"),
                                    0),
                      0u)
                << run.out;
            // Help that was asked for goes to standard output with status 0, whereas the same
            // usage after a mistake goes to standard error with status 2.
            EXPECT_EQ(run.err, "");
        }
        const Outcome version = run_in(dir, program, {"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string(program) + " 1.00\n");
    }
}

// Ctrl-C (here SIGINT) names the files left without END and ends the program
// by the signal, as in the dialogue.
TEST(ProgramsCommandLine, AnInterruptNamesTheIncompleteFiles) {
    ScratchDirectory dir;
    // 1000 passes over 200,000 records, all for code 7, which no feature has: the run lasts long
    // enough to be caught while its files hardly grow.
    const std::string codes = write_long_run(dir, "7");
    // Without job control (set -m) the shell starts a background program with SIGINT ignored, and
    // the kill could have no effect. The loop waits up to about 60 seconds, 600 times 0.1, for the
    // progress to reach 10, so that the signal comes in the middle of the work.
    dir.write("SCRIPT", R"sh(set -m
"$PROGRAM" --progress -s "$CODES" BIG L A 2> STDERR &
pid=$!
for _ in $(seq 1 600); do
  grep -q '10' STDERR 2>/dev/null && break
  sleep 0.1
done
kill -INT $pid; wait $pid; echo $? > STATUS
)sh");
    const std::string line = "cd " + quoted(dir / "") +
                             " && PROGRAM=" + bin_dir +
                             "/kestex CODES=" + codes + " bash SCRIPT";
    // The script's last command is the echo, so bash ends with 0 even though the program was
    // interrupted; the program's own status is in the file STATUS.
    ASSERT_EQ(std::system(line.c_str()), 0);
    // A shell reports a program ended by a signal as 128 plus the signal's number, here 130 with
    // SIGINT as 2.
    EXPECT_EQ(std::stoi(dir.read("STATUS")), 128 + SIGINT);
    const std::string err = dir.read("STDERR");
    // How far the line gets after 10 depends on when the signal arrives, so only the start and the
    // end of the text are checked.
    EXPECT_TRUE(err.starts_with("0...10")) << err;
    EXPECT_TRUE(
        err.ends_with("kestex: interrupted: L and A are incomplete (no END)\n"))
        << err;
}

} // namespace
} // namespace converter::testing
