// The coordinate system file that ventex leaves beside the location file:
// its name and bytes, and every rule of an addition that never fails a run
// (a name that is one of the run's files, one that cannot be written, an
// earlier file of other bytes, a run that gives none but finds one, the
// switches). GDAL's reading of each code's file is tests/gdal_driver's.

#include "built_programs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace converter::testing {
namespace {

// What ventex writes for the code 1 sample, byte for byte: the axes in
// metres and every number to 17 significant digits, no line end.
const std::string code1_wkt =
    "PROJCS[\"Transverse_Mercator\",GEOGCS[\"GCS_unknown\",DATUM[\"D_unknown\","
    "SPHEROID[\"unknown\",6378206.4000000004,294.97869821389821]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",0.0],"
    "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-105.0],"
    "PARAMETER[\"Scale_Factor\",0.99960000000000004],"
    "PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";

// The empty first line is the keystroke the title screen waits for; the four names follow in the
// order they are asked. At the code question -1 runs a pass and 0 ends the program, so a dialogue
// gets the same files as the command line rows with SAMPLE, PARAMS, LOC and ATT.
const std::string answers = "\nSAMPLE\nPARAMS\nLOC\nATT\n-1\n0\n";
// These bytes must differ from code1_wkt: a row that finds them afterwards shows that the earlier
// file was kept, and one that finds code1_wkt shows that it was replaced.
const std::string kept = "GEOGCS[\"made by hand\"]";
// A marker compared by value, not file contents. In a row's `before` it makes a directory of that
// name, and in `has` it demands that the directory is still there.
const std::string folder = "<folder>";

// One run in a directory of its own, holding the samples and the code 1 PARAMS besides what
// `before` adds.
struct SidecarCase {
    const char *what;
    std::vector<std::pair<std::string, std::string>> before; // name, bytes
    // The command is shell text, so a row can put a variable assignment or a cp in front of the
    // program. The input goes to standard input and stays empty when the names are on the command
    // line.
    std::string command, input;
    int status;
    // Compared whole, so an empty string demands silence; with status 1 it is not looked at.
    std::string err;
    // Relative to the run's directory unless it begins with a slash. It must not be empty, since
    // its first character is read.
    std::string prj;                // the file looked at afterwards
    // An empty string here would demand an empty file, which is not the same as none.
    std::optional<std::string> has; // its bytes; none: it does not exist
};

// A refused, unwritable or kept sidecar still ends with status 0, which is how the rows show that
// it never fails a run.
TEST(CoordinateSystemFile, EveryRuleOfTheSidecar) {
    // The middle of the three refusal messages; each row appends its own location file name and
    // the line end.
    const std::string not_written =
        "; no coordinate system was written beside ";
    // LOC is spelled out in this message, so it fits only rows whose location file is LOC.
    const std::string other_bytes =
        "ventex: LOC.prj: not written: a file of that name holds other bytes, "
        "which readers will take for the coordinate system of LOC "
        "(--overwrite replaces it)\n";
    // Both programs say this, and only the name in front differs. In the row whose set-up fails it
    // must come before the line about the points, as the whole of standard error is compared in
    // order.
    const auto earlier = [](const std::string &program) {
        return program +
               ": LOC.prj: this run wrote no coordinate system beside LOC, so "
               "readers will take this earlier file for its coordinate "
               "system\n";
    };
    // Where the sidecar's name is also the attribute or the parameter file's, `has` holds that
    // file's own bytes, so a sidecar written over it would fail the row.
    const SidecarCase cases[] = {
        {"the extension replaced",
         {},
         "ventex -p PARAMS SAMPLE out.loc out.att",
         "",
         0,
         "",
         "out.prj",
         code1_wkt},
        {"no extension: .prj appended",
         {},
         "ventex -p PARAMS SAMPLE LOC ATT",
         "",
         0,
         "",
         "LOC.prj",
         code1_wkt},
        {"the dialogue writes it too",
         {},
         "ventex",
         answers,
         0,
         "",
         "LOC.prj",
         code1_wkt},
        {"the same bytes there: left alone, nothing said",
         {{"LOC.prj", code1_wkt}},
         "ventex -p PARAMS SAMPLE LOC ATT",
         "",
         0,
         "",
         "LOC.prj",
         code1_wkt},
        {"other bytes there: kept without --overwrite",
         {{"LOC.prj", kept}},
         "ventex -p PARAMS SAMPLE LOC ATT",
         "",
         0,
         other_bytes,
         "LOC.prj",
         kept},
        {"other bytes there: the dialogue keeps them as well",
         {{"LOC.prj", kept}},
         "ventex",
         answers,
         0,
         other_bytes,
         "LOC.prj",
         kept},
        {"other bytes there: --overwrite replaces them",
         {{"LOC.prj", kept}},
         "ventex --overwrite -p PARAMS SAMPLE LOC ATT",
         "",
         0,
         "",
         "LOC.prj",
         code1_wkt},
        {"--no-prj",
         {},
         "ventex --no-prj -p PARAMS SAMPLE LOC ATT",
         "",
         0,
         "",
         "LOC.prj",
         std::nullopt},
        {"--no-prj beside an earlier file: kept, and said",
         {{"LOC.prj", kept}},
         "ventex --no-prj -p PARAMS SAMPLE LOC ATT",
         "",
         0,
         earlier("ventex"),
         "LOC.prj",
         kept},
        {"VENTEX_PRJ=0 in the dialogue",
         {},
         "VENTEX_PRJ=0 ventex",
         answers,
         0,
         "",
         "LOC.prj",
         std::nullopt},
        {"VENTEX_PRJ=0 on the command line",
         {},
         "VENTEX_PRJ=0 ventex -p PARAMS SAMPLE LOC ATT",
         "",
         0,
         "",
         "LOC.prj",
         std::nullopt},
        {"VENTEX_PRJ=1 beside --no-prj: the option wins",
         {},
         "VENTEX_PRJ=1 ventex --no-prj -p PARAMS SAMPLE LOC ATT",
         "",
         0,
         "",
         "LOC.prj",
         std::nullopt},
        {"VENTEX_PRJ of no such setting: passed over",
         {},
         "VENTEX_PRJ=no ventex -p PARAMS SAMPLE LOC ATT",
         "",
         0,
         "ventex: VENTEX_PRJ=\"no\" is not a coordinate system file setting "
         "(1 or 0): 1 used\n",
         "LOC.prj",
         code1_wkt},
        {"the name of the attribute file",
         {},
         "ventex -p PARAMS SAMPLE LOC.loc LOC.prj",
         "",
         0,
         "ventex: LOC.prj: refused as the location data file's coordinate "
         "system: it is the attribute data file" +
             not_written + "LOC.loc\n",
         "LOC.prj",
         read_file(expected_dir + "/sample_code1.att")},
        {"the name of the parameter file",
         {},
         "cp PARAMS PARAMS.prj && ventex -p PARAMS.prj SAMPLE PARAMS.loc ATT",
         "",
         0,
         "ventex: PARAMS.prj: refused as the location data file's coordinate "
         "system: it is the projection parameter file" +
             not_written + "PARAMS.loc\n",
         "PARAMS.prj",
         read_file(samples_dir + "/params/code1_transverse_mercator.txt")},
        {"a folder of the name: cannot be written",
         {{"LOC.prj", folder}},
         "ventex --overwrite -p PARAMS SAMPLE LOC ATT",
         "",
         0,
         "ventex: LOC.prj: cannot create: it is not a plain file" +
             not_written + "LOC\n",
         "LOC.prj",
         folder},
        {"a location file that is a device: none",
         {},
         "ventex --overwrite -p PARAMS SAMPLE /dev/null ATT",
         "",
         0,
         "",
         "/dev/null.prj",
         std::nullopt},
        {"kestex writes none, and says so beside an earlier file",
         {{"LOC.prj", kept}},
         "kestex PLANE LOC ATT",
         "",
         0,
         earlier("kestex"),
         "LOC.prj",
         kept},
        {"kestex beside no earlier file: nothing said",
         {},
         "kestex PLANE LOC ATT",
         "",
         0,
         "",
         "LOC.prj",
         std::nullopt},
        {"a set-up that fails writes none, and says so",
         {{"PEQ", "2, 6378.2064, 6356.5838, 30,0,0,N, 30,0,0,S, 96,0,0,W\n"},
          {"LOC.prj", kept}},
         "ventex -s 5 -p PEQ SAMPLE LOC ATT",
         "",
         3,
         earlier("ventex") + "ventex: 8 points: EQUAL LATITUDES FOR ST. "
                             "PARALLELS ON OPPOSITE SIDES OF EQUATOR "
                             "(written as 0.00)\n",
         "LOC.prj",
         kept},
        {"a failed run: the earlier file kept, nothing said of it",
         {{"LOC.prj", kept}},
         "ventex --overwrite -p PARAMS NOSUCH LOC ATT",
         "",
         1,
         "",
         "LOC.prj",
         kept},
    };
    // Each row starts in a fresh directory; otherwise the LOC.prj of one row would be the earlier
    // file of the next.
    for (const SidecarCase &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        make_samples(dir);
        // code1_wkt describes this parameter file, so the two have to change together.
        std::filesystem::copy_file(samples_dir +
                                       "/params/code1_transverse_mercator.txt",
                                   dir / "PARAMS");
        for (const auto &[name, bytes] : c.before) {
            if (bytes == folder) {
                std::filesystem::create_directory(dir / name);
            } else {
                dir.write(name, bytes);
            }
        }
        // The export is a statement of its own, so that an assignment such as VENTEX_PRJ=0 still
        // stands directly before the program and reaches it. The old PATH is kept behind bin_dir
        // because one row also needs cp.
        const Outcome run = run_command_in(
            dir, "export PATH='" + bin_dir + "':\"$PATH\"; " + c.command,
            c.input);
        EXPECT_EQ(run.status, c.status);
        // Status 1 belongs to the missing data base alone: there it is enough that the message
        // names NOSUCH and says nothing of the earlier LOC.prj. Status 3 still has its messages
        // compared whole.
        if (c.status != 1) {
            EXPECT_EQ(run.err, c.err);
        } else {
            EXPECT_NE(run.err.find("NOSUCH"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find(".prj"), std::string::npos) << run.err;
        }
        // /dev/null.prj lies outside the run's directory and must not get its path in front.
        const std::string prj = c.prj.front() == '/' ? c.prj : dir / c.prj;
        // The empty case comes first because the branches below dereference `has`, and the folder
        // case comes before the one that reads the path as a file.
        if (!c.has) {
            EXPECT_FALSE(std::filesystem::exists(prj));
        } else if (*c.has == folder) {
            EXPECT_TRUE(std::filesystem::is_directory(prj));
        } else {
            EXPECT_EQ(read_file(prj), *c.has);
        }
        // Nothing of the sidecar is ever left half-written.
        EXPECT_EQ(dir.hidden_files(), std::vector<std::string>{});
    }
}

} // namespace
} // namespace converter::testing
