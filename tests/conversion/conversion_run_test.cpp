// The conversion run on the screen model: title screen, questions, corner
// report, progress counter, and the run's answers to odd data bases and to
// the end of input.

#include "support/program_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace converter::testing {
namespace {

// A KESTRA data base with `features` features of `vertices` vertices each.
void write_plane_db(const std::string &name, int features, int vertices,
                    double code = 5) {
    // The corner values exercise the number format of the corner report. 0.125 lies halfway
    // between two printed values, and 123456789 is more than single precision can hold exactly and
    // too wide for its field. The other tests using this data base do not depend on them.
    DataBaseWriter writer(name, CoordinateLayout::plane_x_y);
    writer.set_corner(1, 12.5, -20);
    writer.set_corner(2, 0.125, 1);
    writer.set_corner(3, -1234567.5, 123456789);
    writer.set_corner(4, 0, 0);
    for (int f = 0; f < features; ++f) {
        // The feature's index from 0 becomes its first attribute and the y of its vertices. Output
        // numbers start at 1, so feature number n carries attribute n - 1, which lets a test tie a
        // line to its feature.
        writer.begin_feature(code, f, 0);
        for (int v = 0; v < vertices; ++v) {
            writer.add_vertex(v, f);
        }
        writer.end_feature();
    }
    writer.finish();
}

// The leading newline is the key for the title screen; then come the data base, location and
// attribute names. This order suits kestex, as ventex asks for its parameter file after the data
// base. "/" binds more tightly than "+", so each name is joined to the directory before the
// newline follows.
std::string answers(const ScratchDirectory &dir,
                    const std::string &selections) {
    return "\n" + dir / "DB" + "\n" + dir / "LOC" + "\n" + dir / "ATT" + "\n" +
           selections;
}

TEST(ConversionRun, TitleScreenStandsAtItsRowsAndColumns) {
    ScratchDirectory dir;
    // The run stops at the data base question: the title screen is cleared
    // only after the key, so look before the key is given.
    ScreenModel screen("");
    PlaneCoordinates source;
    // With no input at all the run still passes the title screen, then fails at the first question
    // that needs an answer. The counter therefore shows one key waited for.
    EXPECT_THROW(run_conversion(kestex_program(), source, screen), FatalError);
    EXPECT_EQ(screen.keys_waited(), 1);
    EXPECT_EQ(screen.foreground(), colour_bright_white);
    EXPECT_EQ(screen.background(), colour_blue);
}

TEST(ConversionRun, TitleScreenRows) {
    // A console that records the screen at the moment of the keystroke.
    struct TitleCapture : ScreenModel {
        using ScreenModel::ScreenModel;
        std::vector<std::string> rows;
        // Copies the 25 rows before handing over to the model, because the run clears the title as
        // soon as the key is in. Row 1 is stored at index 0, so rows[3] below is screen row 4.
        bool wait_key() override {
            for (int r = 1; r <= 25; ++r) {
                rows.push_back(row(r));
            }
            return ScreenModel::wait_key();
        }
    } screen("");
    ProjectedCoordinates source(screen);
    EXPECT_THROW(run_conversion(ventex_program(), source, screen), FatalError);
    // Each wait adds 25 rows, so exactly 25 also proves that the run waited for one key and no
    // more.
    ASSERT_EQ(screen.rows.size(), 25u);
    EXPECT_EQ(screen.rows[3], std::string(28, ' ') + "    V E N T E X");
    EXPECT_EQ(screen.rows[5], std::string(28, ' ') + "    Version 1.00");
    EXPECT_EQ(screen.rows[13], std::string(28, ' ') + "     DISCLAIMER");
    EXPECT_EQ(
        screen.rows[15],
        std::string(9, ' ') +
            "Although program tests have been made, no guarantee (expressed");
    EXPECT_EQ(screen.rows[17],
              std::string(9, ' ') +
                  "accuracy, or proper execution on all computer systems.");
    EXPECT_EQ(screen.rows[23], "Hit any key to continue");
    // A row is kept without trailing blanks. Being non-empty with 28 blanks in front means that
    // something is drawn at column 29 or beyond, without fixing what it is.
    EXPECT_EQ(screen.rows[6].substr(0, 28), std::string(28, ' '));
    EXPECT_FALSE(screen.rows[6].empty());
}

TEST(ConversionRun, CornerReportCounterAndRedoFromStart) {
    ScratchDirectory dir;
    write_plane_db(dir / "DB", 17, 2, 900); // code 900: nothing is written
    // "ALL" is no number, so the code question answers "Redo from start" and is put again. -1 then
    // makes one pass over everything, and 0 ends the run.
    const RunResult run = run_program(false, answers(dir, "ALL\n-1\n0\n"));
    ASSERT_EQ(run.error, "");
    const std::vector<std::string> lines = run.screen->dialogue();
    // Looks for a complete row, so blanks and alignment inside a line have to match as well.
    auto has = [&](const std::string &line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("CORNERS =       12.50        -20.00"));
    // 0.125 is shown as 0.13, the half being rounded up.
    EXPECT_TRUE(has("CORNERS =        0.13          1.00"));
    // Single precision steps by 8 at this size, so 123456789 is held as 123456792. The number is
    // wider than its field and is printed whole with a leading %, which pushes the line out of its
    // columns.
    EXPECT_TRUE(has("CORNERS = -1234567.50   %123456792.00"));
    EXPECT_TRUE(has("ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ALL"));
    EXPECT_TRUE(has("Redo from start"));
    // The counter reaches 17 although no feature was written: it counts the features gone through,
    // not those put out. The location file then holds just its closing END, and the attribute file
    // is empty.
    EXPECT_EQ(run.screen->row(25), " 17");
    EXPECT_EQ(dir.read("LOC"), "END\r\n");
    EXPECT_EQ(dir.read("ATT"), "");
}

TEST(ConversionRun, ParameterFileIsAskedAgainUntilItOpens) {
    ScratchDirectory dir;
    DataBaseWriter writer(dir / "DB", CoordinateLayout::latitude_longitude);
    // The second corner lies at a pole, which Mercator refuses: its line shows
    // the first corner's values.
    writer.set_corner(1, 0, 0);
    // Corners are given as latitude, then longitude. Corner 3 at longitude 2 lies one degree east
    // of the central meridian at 1, the mirror image of corner 1.
    writer.set_corner(2, 90, 10);
    writer.set_corner(3, 0, 2);
    writer.set_corner(4, 0, 3);
    writer.finish();
    dir.write("MERC", "4, 6370.997, 6370.997, 1, 0, 0, E\n");
    // The first three names do not exist and the fourth does, so the question comes four times.
    // The terminal argument is left out, so a parameter file that does not open is asked for again
    // even with piped answers. The single 0 ends the run without a pass.
    const RunResult run = run_program(
        true, "\n" + dir / "DB" + "\n" + dir / "none1\n" + dir / "none2\n" +
                  dir / "none3\n" + dir / "MERC\n" + dir / "LOC\n" +
                  dir / "ATT\n0\n");
    ASSERT_EQ(run.error, "");
    const std::vector<std::string> lines = run.screen->dialogue();
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(),
                   "AN ERROR HAS OCCURRED OPENING PROJECTION PARAMETERS FILE"),
        3);
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "RETURNING TO ALLOW RE-ENTRY."),
        3);
    // Corner 1 lies 1 degree west of the central meridian on the equator.
    const std::string first = "CORNERS(METERS) =  -111194.87          0.00";
    // On a sphere of radius 6370.997 km one degree of the equator is 6370997 * pi / 180 =
    // 111194.87 m. The line is expected twice, once for corner 1 and once for the refused corner
    // 2, which repeats it.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), first), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "CORNERS(METERS) =   111194.87          0.00"),
              1);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "TRANSFORMATION CANNOT BE COMPUTED AT THE POLES"),
              lines.end());
}

TEST(ConversionRun, RefusedFirstCornerShowsZeros) {
    ScratchDirectory dir;
    DataBaseWriter writer(dir / "DB", CoordinateLayout::latitude_longitude);
    // Latitude -90 is a pole, which Mercator refuses. Being the first corner, it has no earlier
    // result to repeat, so its line is expected to show zeros.
    writer.set_corner(1, -90, 0);
    writer.finish();
    dir.write("MERC", "4, 6370.997, 6370.997, 0, 0, 0, E\n");
    const RunResult run =
        run_program(true, "\n" + dir / "DB" + "\n" + dir / "MERC\n" +
                              dir / "LOC\n" + dir / "ATT\n0\n");
    ASSERT_EQ(run.error, "");
    const std::vector<std::string> lines = run.screen->dialogue();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "CORNERS(METERS) =        0.00          0.00"),
              lines.end());
}

TEST(ConversionRun, FeaturesBeyond8000VerticesAreWrittenWhole) {
    ScratchDirectory dir;
    write_plane_db(dir / "DB", 1, 9001);
    const RunResult run = run_program(false, answers(dir, "-1\n0\n"));
    ASSERT_EQ(run.error, "");
    const std::string loc = dir.read("LOC");
    // One header, 9001 vertices, the END of the feature and the END of the file make 9004 lines. A
    // feature cut off or split at 8000 vertices would change the count.
    EXPECT_EQ(std::count(loc.begin(), loc.end(), '\n'), 1 + 9001 + 1 + 1);
    // The last vertex, with x = 9000, must stand directly before an END, so the tail was neither
    // lost nor moved.
    EXPECT_NE(loc.find(vertex_line(9000, 0) + end_line), std::string::npos);
}

TEST(ConversionRun, FeatureNumbersCountOnBeyond32767) {
    ScratchDirectory dir;
    // 32767 is the largest signed 16-bit number, and 40000 features go well past it. One vertex
    // for each feature keeps the data base small.
    write_plane_db(dir / "DB", 40000, 1, 150);
    const RunResult run = run_program(false, answers(dir, "-1\n0\n"));
    ASSERT_EQ(run.error, "");
    const std::string att = dir.read("ATT");
    EXPECT_EQ(std::count(att.begin(), att.end(), '\n'), 40000);
    // Feature number 32768 is the first beyond the limit, and its attribute is one less, 32767. A
    // number that wrapped would appear as -32768.
    EXPECT_NE(att.find(attribute_line(32768, 150, 32767, 0)),
              std::string::npos);
    EXPECT_NE(att.find(attribute_line(40000, 150, 39999, 0)),
              std::string::npos);
    EXPECT_EQ(run.screen->row(25), " 40000");
}

TEST(ConversionRun, IndexRangesRoundHalfToEvenAndEmptyRangesWriteNoVertices) {
    ScratchDirectory dir;
    DataBaseWriter writer(dir / "DB", CoordinateLayout::plane_x_y);
    // The first vertex is coordinate record 6, so vertex r lies in record r + 5. The points (r,
    // -r) thus tell which record an output line came from: record 10 gives (5, -5).
    for (int r = 1; r <= 10; ++r) {
        writer.add_vertex(r, -r); // records 6 to 15
    }
    writer.add_index_record(10.5, 12.5, 5, 0, 0); // records 10, 12, 12
    writer.add_index_record(8, 7, 5, 0, 0);       // count 0: header and END
    writer.add_index_record(0, 3, 5, 0, 0); // first record 0: not processed
    writer.add_index_record(7, -1, 5, 0,
                            0); // last record negative: not processed
    writer.finish();
    const RunResult run = run_program(false, answers(dir, "-1\n0\n"));
    ASSERT_EQ(run.error, "");
    // The range from 10.5 to 12.5 steps through 10.5, 11.5 and 12.5, which round to 10, 12 and 12,
    // so (7, -7) appears twice and record 11 never. The reversed range is numbered as feature 2
    // without vertices. The two unprocessed records give no header, yet the counter below still
    // reaches 4.
    EXPECT_EQ(dir.read("LOC"), header_line(1) + vertex_line(5, -5) +
                                   vertex_line(7, -7) + vertex_line(7, -7) +
                                   end_line + header_line(2) + end_line +
                                   end_line);
    EXPECT_EQ(run.screen->row(25), " 4");
}

// At a terminal a refused output name is told and asked for again; piped
// answers end the run instead (the fault table), since asking again would
// shift every answer after it. Either way the data base keeps its bytes.
TEST(ConversionRun, RefusedOutputNamesAreAskedAgainAtATerminal) {
    ScratchDirectory dir;
    write_plane_db(dir / "DB", 2, 3);
    // Both files of the data base are read beforehand, to be compared byte for byte after the runs
    // that were told to write over one of them.
    const std::string index = dir.read("DB.NDX");
    const std::string coordinates = dir.read("DB.LSF");
    // DB.NDX is refused for the location file and the first L is taken instead. The second L
    // answers the attribute question, where it is refused as already in use, and A is taken.
    const std::string input = "\n" + dir / "DB" + "\n" + dir / "DB.NDX\n" +
                              dir / "L\n" + dir / "L\n" + dir / "A\n-1\n0\n";
    const RunResult typed = run_program(false, input, true);
    ASSERT_EQ(typed.error, "");
    const std::vector<std::string> lines = typed.screen->dialogue();
    // Messages longer than a row wrap onto the next, and a row shows no
    // trailing blanks: compare without blanks.
    const auto unblanked = [](std::string text) {
        std::erase(text, ' ');
        return text;
    };
    std::string joined;
    for (const std::string &line : lines) {
        joined += unblanked(line);
    }
    EXPECT_NE(joined.find(unblanked(dir / "DB.NDX: refused as the location "
                                          "data file: it is the data base's "
                                          "index file")),
              std::string::npos);
    EXPECT_NE(joined.find(unblanked(dir / "L: refused as the attribute data "
                                          "file: it is the location data "
                                          "file")),
              std::string::npos);
    // L appears once behind the location question, since its second use answered the attribute
    // question. A refusal there must not lead back to the location name.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "ENTER OUTPUT FILENAME FOR LOCATION DATA FILE: " +
                             dir / "L"),
              1);
    EXPECT_EQ(dir.read("DB.NDX"), index);
    EXPECT_EQ(dir.read("DB.LSF"), coordinates);
    EXPECT_EQ(dir.read("L").substr(0, header_line(1).size()), header_line(1));
    EXPECT_EQ(dir.read("A").substr(0, attribute_line(1, 5, 0, 0).size()),
              attribute_line(1, 5, 0, 0));

    // The outputs of the first run are removed so that the existence check below speaks of the
    // piped run alone.
    std::filesystem::remove(dir / "L");
    std::filesystem::remove(dir / "A");
    // The same answers without a terminal: the first refusal ends the run, and the names after it
    // are not used.
    const RunResult piped = run_program(false, input);
    EXPECT_EQ(piped.error, dir / "DB.NDX: refused as the location data file: "
                                 "it is the data base's index file");
    EXPECT_FALSE(std::filesystem::exists(dir / "L"));
    EXPECT_EQ(dir.read("DB.NDX"), index);
}

// An answer of nothing but Enter (or blanks) names no file: at a terminal
// every file question says so and asks again, and the run goes on as if the
// empty answers had not been given. Piped, the run ends (the fault table).
TEST(ConversionRun, EmptyFileNamesAreAskedAgainAtATerminal) {
    ScratchDirectory dir;
    DataBaseWriter writer(dir / "DB", CoordinateLayout::latitude_longitude);
    writer.begin_feature(150, 1, 2);
    writer.add_vertex(0, 0);
    writer.end_feature();
    writer.finish();
    dir.write("MERC", "4, 6370.997, 6370.997, 0, 0, 0, E\n");
    // The first newline is the title screen's key. After it come an empty and a blank answer for
    // the data base, then one empty or blank answer before each of the parameter, location and
    // attribute names.
    const std::string input = "\n\n   \n" + dir / "DB" + "\n\n" + dir / "MERC" +
                              "\n \n" + dir / "LOC" + "\n\n" + dir / "ATT" +
                              "\n-1\n0\n";
    const RunResult typed = run_program(true, input, true);
    ASSERT_EQ(typed.error, "");
    const std::vector<std::string> lines = typed.screen->dialogue();
    std::string joined; // messages wrap: compare without blanks
    for (const std::string &line : lines) {
        joined += line;
    }
    std::erase(joined, ' ');
    // The role is the wording the message uses for the file, and the number is how many empty
    // answers the input above gives to that question.
    const struct {
        std::string question, role;
        int empty_answers;
    } questions[] = {
        {"ENTER VENTOL DATA BASE NAME:", "the data base name", 2},
        {"ENTER FILENAME OF PROJECTION PARAMETERS:",
         "the projection parameter file", 1},
        {"ENTER OUTPUT FILENAME FOR LOCATION DATA FILE:",
         "the location data file", 1},
        {"ENTER OUTPUT FILENAME FOR ATTRIBUTE DATA FILE:",
         "the attribute data file", 1},
    };
    for (const auto &q : questions) {
        SCOPED_TRACE(q.question);
        // A row shows no trailing blanks: an empty answer's row is the
        // question alone.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), q.question),
                  q.empty_answers);
        std::string message =
            "an empty name: refused as " + q.role + ": it names no file";
        std::erase(message, ' ');
        std::size_t told = 0;
        // Counts how often the message occurs by searching on from just after the start of each
        // find. The text was stripped of blanks, so a message broken across two rows is still
        // found.
        for (std::size_t at = joined.find(message); at != std::string::npos;
             at = joined.find(message, at + 1)) {
            ++told;
        }
        EXPECT_EQ(told, static_cast<std::size_t>(q.empty_answers));
    }
    // The feature has a single vertex, so it is written as one point line without a header or an
    // END of its own; the one END closes the file.
    EXPECT_EQ(dir.read("LOC"), point_line(1, 0, 0) + end_line);
    EXPECT_EQ(dir.read("ATT"), attribute_line(1, 150, 1, 2));
}

// "-" names no standard output here: at a terminal either output question
// says so and asks again.
TEST(ConversionRun, ADashForAnOutputIsAskedAgainAtATerminal) {
    ScratchDirectory dir;
    write_plane_db(dir / "DB", 1, 2);
    // Each output question gets a dash first and a usable name second, so both must refuse the
    // dash and be put again before the codes are read.
    const RunResult typed =
        run_program(false,
                    "\n" + dir / "DB" + "\n-\n" + dir / "LOC" + "\n-\n" +
                        dir / "ATT" + "\n-1\n0\n",
                    true);
    ASSERT_EQ(typed.error, "");
    std::string joined; // messages wrap: compare without blanks
    for (const std::string &line : typed.screen->dialogue()) {
        joined += line;
    }
    std::erase(joined, ' ');
    // The two messages differ only in the role of the file, so one pattern serves both.
    for (const std::string role : {"location", "attribute"}) {
        std::string message = "-: refused as the " + role +
                              " data file: the outputs are written to files, "
                              "not to standard output (./- names a file "
                              "called -)";
        std::erase(message, ' ');
        EXPECT_NE(joined.find(message), std::string::npos) << role;
    }
    EXPECT_EQ(dir.read("LOC").substr(0, header_line(1).size()), header_line(1));
    EXPECT_EQ(dir.read("ATT"), attribute_line(1, 5, 0, 0));
}

// A data base of the other program's layout ends the run at a terminal as
// piped: it is no name to be asked for again, and nothing is created.
TEST(ConversionRun, ADataBaseOfTheOtherLayoutIsRefusedAtATerminalAsPiped) {
    ScratchDirectory dir;
    // Two features of three vertices fill coordinate records 6 to 11. Eleven records of 8 bytes
    // make 88 bytes, which hold just 5 whole records of 16. These are the numbers in the refusal
    // expected below.
    write_plane_db(dir / "DB", 2, 3);
    DataBaseWriter writer(dir / "GEO", CoordinateLayout::latitude_longitude);
    writer.begin_feature(5, 1, 2);
    writer.add_vertex(39.5, -104.5);
    writer.add_vertex(39.6, -104.4);
    writer.end_feature();
    writer.finish();
    dir.write("MERC", "4, 6370.997, 6370.997, 0, 0, 0, E\n");
    const struct {
        bool projected;
        std::string data_base, answers, refused;
    } cases[] = {
        {false, "GEO", dir / "LOC\n" + dir / "ATT\n-1\n0\n",
         dir / "GEO.NDX: a VENTOL data base, not a KESTRA one: the index's "
               "coordinate records fit " +
             dir / "GEO.LSF as 16-byte records and its corners read as "
                   "latitudes and longitudes; ventex converts it "
                   "(--layout-check warn or KESTEX_LAYOUT_CHECK=warn converts "
                   "it as KESTRA)"},
        {true, "DB", dir / "MERC\n" + dir / "LOC\n" + dir / "ATT\n-1\n0\n",
         dir / "DB.NDX: a KESTRA data base, not a VENTOL one: the index names "
               "coordinate record 11, which " +
             dir / "DB.LSF holds only as 8-byte records (5 records of 16 "
                   "bytes); kestex converts it (--layout-check warn or "
                   "VENTEX_LAYOUT_CHECK=warn converts it as VENTOL)"},
    };
    for (const auto &c : cases) {
        // The terminal run must give the same error as the piped one. Asking again, as is done for
        // a refused output name, would use up the following answers as data base names.
        for (const bool typed : {true, false}) {
            SCOPED_TRACE(c.data_base + (typed ? " typed" : " piped"));
            const RunResult run =
                run_program(c.projected,
                            "\n" + dir / c.data_base + "\n" + c.answers, typed);
            EXPECT_EQ(run.error, c.refused);
            const std::vector<std::string> lines = run.screen->dialogue();
            ASSERT_FALSE(lines.empty());
            // The last row shown is the data base question with its answer, so the run ended there
            // and put no further question.
            EXPECT_TRUE(lines.back().ends_with(dir / c.data_base))
                << lines.back();
            EXPECT_FALSE(std::filesystem::exists(dir / "LOC"));
        }
    }
}

TEST(ConversionRun, FeatureCountsThatSelectNothing) {
    for (const double count : {-5.0, 0.0, 0.5}) {
        SCOPED_TRACE(count);
        ScratchDirectory dir;
        // No vertex is added, so the index record names a coordinate record 6 that nobody wrote.
        // The count passed to finish is what must keep the run from processing it.
        DataBaseWriter writer(dir / "DB", CoordinateLayout::plane_x_y);
        writer.add_index_record(6, 6, 5, 0, 0);
        writer.finish(count);
        const RunResult run = run_program(false, answers(dir, "-1\n0\n"));
        EXPECT_EQ(run.error, "");
        // The run succeeds, and its location file holds the closing END and nothing else.
        EXPECT_EQ(dir.read("LOC"), end_line);
    }
}

} // namespace
} // namespace converter::testing
