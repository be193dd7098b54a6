// Hostile input survived: each row runs a built program on a broken data base,
// parameter file or dialogue, with a time bound, and checks the message, the
// exit status and that no output line is malformed.

#include "support/program_fixture.hpp"
#include "tools/database_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace converter::testing {
namespace {

// Runs the built kestex and ventex on damaged or extreme input and holds each run to an expected
// status, error text and output form. A table row supplies a preparation step that builds the data
// base in a fresh scratch directory, the text of PARAMS and the dialogue answers. The test joins
// these into INPUT, runs the program through the shell and reads back STATUS, STDERR, STDOUT and
// L. The location file is then checked line by line against the permitted forms, and that checker
// has its own test on hand-made lines.
const std::string bin_dir = BIN_DIR;

// The good data base: a line, points and a polygon around 40 N, 105 W (or in
// plane metres).
void write_good(const ScratchDirectory &dir, DatabaseVariant variant) {
    // The error rows show the layout this produces: DB.NDX has 20-byte records, with the first
    // feature in record 2, and DB.LSF has 8-byte records, with the corners in 2 to 5 and vertices
    // from 6 on. The truncation rows depend on it.
    DatabaseWriter writer(dir / "DB", variant);
    // The ventol coordinates stay in degrees, ready to be projected; the other variant gets plane
    // values, so 39.5 becomes 39500.
    const double scale = variant == DatabaseVariant::ventol ? 1.0 : 1000.0;
    for (int k = 1; k <= 4; ++k) {
        // The integer division k / 3 is intended to step once: k = 1 to 4 gives the unscaled
        // corners (40, -105), (39, -105), (40, -104) and (39, -104).
        writer.set_corner(k, (39 + k % 2) * scale, (-105 + k / 3) * scale);
    }
    writer.begin_feature(5, 1, 0);
    writer.add_vertex(39.5 * scale, -104.5 * scale);
    writer.add_vertex(39.6 * scale, -104.4 * scale);
    writer.end_feature();
    writer.begin_feature(150, 2, 0);
    writer.add_vertex(39.7 * scale, -104.3 * scale);
    // Unscaled, this is latitude 90, the pole, so the ventex rows also meet a point at the edge of
    // the valid range.
    writer.add_vertex(90 * scale, -104.3 * scale);
    writer.end_feature();
    writer.begin_feature(420, 3, 0);
    // The last pair repeats the first, which closes the ring.
    for (const auto &[a, b] : {std::pair{39.1, -104.9},
                               {39.2, -104.8},
                               {39.0, -104.7},
                               {39.1, -104.9}}) {
        writer.add_vertex(a * scale, b * scale);
    }
    writer.end_feature();
    writer.finish();
}

using Prepare = std::function<void(const ScratchDirectory &)>;

// Rows that run ventex use this variant or build their own ventol data base, because the
// projection needs degrees.
Prepare good_ventol = [](const ScratchDirectory &dir) {
    write_good(dir, DatabaseVariant::ventol);
};
Prepare good_kestra = [](const ScratchDirectory &dir) {
    write_good(dir, DatabaseVariant::kestra);
};

// A good data base changed by `change`.
Prepare good_then(std::function<void(const ScratchDirectory &)> change,
                  DatabaseVariant variant = DatabaseVariant::kestra) {
    // The captures are copies because the returned function runs later, when the test reaches its
    // row, and the parameters of this call are gone by then.
    return [change, variant](const ScratchDirectory &dir) {
        // The whole data base must be written before the change, which truncates or removes files
        // that have to exist already.
        write_good(dir, variant);
        change(dir);
    };
}

// A data base of index records with the given ranges and stored count.
Prepare ranges(std::vector<std::pair<double, double>> first_last,
               std::optional<double> count = {}) {
    // The ranges and the count go to the writer as given, so a row can contradict the files. With
    // the single range {6, 6} and a count of 2, the index has two records and the program is
    // expected to fail looking for record 3.
    return [first_last, count](const ScratchDirectory &dir) {
        DatabaseWriter writer(dir / "DB", DatabaseVariant::kestra);
        // Five vertices fill coordinate records 6 to 10. The range 6 to 1e30 therefore reads real
        // data first and is expected to fail at record 11.
        for (int r = 0; r < 5; ++r) {
            writer.add_vertex(r, r);
        }
        for (const auto &[first, last] : first_last) {
            // The bounds are doubles so that rows can pass fractions, negatives and values far
            // beyond any record number.
            writer.add_index_record(first, last, 5, 0, 0);
        }
        writer.finish(count);
    };
}

// One run of one program. A new row needs its fields to agree: a projected row has to answer the
// parameter file question before the output names.
struct FaultRow {
    // Besides labelling failures, this text steers the run: a row whose label contains "keystroke"
    // gets no key and no data base name.
    const char *what;
    // True runs ventex, false runs kestex, which has no parameter file question.
    bool projected;
    Prepare prepare;
    std::string parameters; // the parameter file PARAMS (VENTEX only)
    std::string answers;    // after the keystroke and the data base name
    // The value 124 cannot be expected here, since the test takes it as a timeout.
    int status;
    std::string message; // standard error, after the program name; DIR/ is the
                         // scratch dir
    std::string console; // a line the console must show, when given
};

// The answers after the data base name, or after PARAMS in ventex rows. The first two name the
// outputs L and A; the test looks for L by that name.
const std::string all = "L\nA\n-1\n0\n";
// A complete parameter file, so that the row using it runs out of answers and not out of
// parameters.
const std::string tm = "1, 6378.2064, 6356.5838, 105, 0, 0, W, 0.9996\n";

std::vector<FaultRow> fault_rows() {
    // Cuts a file to a byte count. For DB.LSF, 8 * 6 + 4 keeps six whole records and half of the
    // seventh, which is the second vertex of the line feature, so the file ends inside a feature.
    auto truncate = [](const char *file, std::uintmax_t bytes) {
        return [file, bytes](const ScratchDirectory &dir) {
            std::filesystem::resize_file(dir / file, bytes);
        };
    };
    // Messages are compared exactly, so a changed wording in the programs must be changed here
    // too. The long record number in the 1e30 row is the single-precision value nearest to 1e30,
    // written out in full. Writing to /dev/full opens normally and then fails as a full disk
    // would, which separates those rows from the missing directory.
    return {
        {"missing index file", false, [](const ScratchDirectory &) {}, "", all,
         1, "DIR/DB.NDX: cannot open: No such file or directory", ""},
        {"missing coordinate file", false,
         good_then([](const ScratchDirectory &dir) {
             std::filesystem::remove(dir / "DB.LSF");
         }),
         "", all, 1, "DIR/DB.LSF: cannot open: No such file or directory", ""},
        {"output in a missing directory", false, good_kestra, "",
         "nodir/L\nA\n", 1, "nodir/L: cannot create: No such file or directory",
         ""},
        {"location file on a full disk", false, good_kestra, "",
         "/dev/full\nA\n-1\n0\n", 1,
         "/dev/full: cannot write: No space left on device", ""},
        {"attribute file on a full disk", false, good_kestra, "",
         "L\n/dev/full\n-1\n0\n", 1,
         "/dev/full: cannot write: No space left on device", ""},
        {"index file of 0 bytes", false, good_then(truncate("DB.NDX", 0)), "",
         all, 1,
         "DIR/DB.NDX: record 1 lies beyond the end of the file (0 whole "
         "records of 20 bytes)",
         ""},
        {"index file of 19 bytes", false, good_then(truncate("DB.NDX", 19)), "",
         all, 1,
         "DIR/DB.NDX: record 1 lies partly beyond the end of the file (0 whole "
         "records of 20 "
         "bytes and 19 more bytes)",
         ""},
        {"feature count beyond the index records", false, ranges({{6, 6}}, 2),
         "", all, 1,
         "DIR/DB.NDX: record 3 lies beyond the end of the file (2 whole "
         "records of 20 bytes)",
         ""},
        {"coordinate file ending inside a feature", false,
         good_then(truncate("DB.LSF", 8 * 6 + 4)), "", all, 1,
         "DIR/DB.LSF: record 7 lies partly beyond the end of the file (6 whole "
         "records of 8 bytes "
         "and 4 more bytes)",
         ""},
        {"coordinate file ending before the corners", false,
         good_then(truncate("DB.LSF", 8 * 2)), "", all, 1,
         "DIR/DB.LSF: record 3 lies beyond the end of the file (2 whole "
         "records of 8 bytes)",
         ""},
        {"feature count -5", false, ranges({{6, 6}}, -5), "", all, 0, "", ""},
        {"feature count 0", false, ranges({{6, 6}}, 0), "", all, 0, "", ""},
        {"feature count 0.5", false, ranges({{6, 6}}, 0.5), "", all, 0, "", ""},
        {"feature count 1e30", false, ranges({{6, 6}}, 1e30), "", all, 1,
         "DIR/DB.NDX: record 3 lies beyond the end of the file (2 whole "
         "records of 20 bytes)",
         ""},
        {"first record 0", false, ranges({{0, 6}}), "", all, 0, "", ""},
        {"last record negative", false, ranges({{6, -3}}), "", all, 0, "", ""},
        {"first record 0.4", false, ranges({{0.4, 6}}), "", all, 1,
         "Bad record number 0 in DIR/DB.LSF", ""},
        {"last record 0.4", false, ranges({{6, 0.4}}), "", all, 0, "", ""},
        {"first record 1e30", false, ranges({{1e30, 1e30}}), "", all, 1,
         "DIR/DB.LSF: record 1000000015047466219876688855040 lies beyond the "
         "end of the file (10 "
         "whole records of 8 bytes)",
         ""},
        {"last record 1e30", false, ranges({{6, 1e30}}), "", all, 1,
         "DIR/DB.LSF: record 11 lies beyond the end of the file (10 whole "
         "records of 8 bytes)",
         ""},
        {"empty parameter file", true, good_ventol, "", "PARAMS\n" + all, 1,
         "PARAMS: line 1: the file ends before the projection code", ""},
        {"parameter file ending inside an angle group", true, good_ventol,
         "2, 6378.2064, 6356.5838, 29, 30\n", "PARAMS\n" + all, 1,
         "PARAMS: line 1: the file ends before the seconds of the first "
         "standard parallel",
         ""},
        {"a word where a number belongs", true, good_ventol,
         "1, 6378.2064, six\n", "PARAMS\n" + all, 1,
         "PARAMS: line 1: expected the semi-minor axis, found \"six\"", ""},
        {"projection code 9", true, good_ventol, "9, 6378.2064, 6356.5838\n",
         "PARAMS\nxL\nA\n-1\n0\n", 0, "", "ILLEGAL PROJECTION"},
        {"axes of 0", true, good_ventol, "1, 0, 0, 105, 0, 0, W, 0.9996\n",
         "PARAMS\n" + all, 0, "", "POINT CANNOT BE PROJECTED"},
        {"semi-minor axis above the semi-major", true, good_ventol,
         "4, 6356.5838, 6378.2064, 105, 0, 0, W\n", "PARAMS\n" + all, 0, "",
         "POINT CANNOT BE PROJECTED"},
        {"standard parallels at the poles (Albers)", true, good_ventol,
         "2, 6378.2064, 6356.5838, 90, 0, 0, N, 90, 0, 0, N, 105, 0, 0, W\n",
         "PARAMS\n" + all, 0, "", ""},
        {"standard parallels at opposite poles (Lambert)", true, good_ventol,
         "3, 6378.2064, 6356.5838, 90, 0, 0, N, 90, 0, 0, S, 105, 0, 0, W\n",
         "PARAMS\n" + all, 0, "",
         " EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE "},
        {"standard parallels at the poles (equidistant)", true, good_ventol,
         "8, 6378.2064, 6356.5838, 90, 0, 0, N, 90, 0, 0, N, 105, 0, 0, W\n",
         "PARAMS\n" + all, 0, "", ""},
        {"oblique Mercator points at the poles", true, good_ventol,
         "7, 6378.2064, 6356.5838, 1, 40, 0, 0, N, 0, 0, 0, E, 90, 0, 0, N, "
         "10, 0, 0, E, 90, 0, 0, "
         "S, 20, 0, 0, E\n",
         "PARAMS\n" + all, 0, "", " IMPROPER PARAMETER"},
        {"axes of 1e36 km: metres beyond single precision", true, good_ventol,
         "5, 1e36, 1e36, 105, 0, 0, W\n", "PARAMS\n" + all, 0, "",
         "POINT CANNOT BE PROJECTED"},
        {"a latitude of -1.25e35 degrees (Polyconic)", true,
         [](const ScratchDirectory &dir) {
             DatabaseWriter writer(dir / "DB", DatabaseVariant::ventol);
             writer.begin_feature(5, 0, 0);
             writer.add_vertex(39.5, -104.5);
             // The value is huge but still finite in single precision, whose limit is about
             // 3.4e38, so it tests the projection and not the storing of an infinity. The ordinary
             // vertex before it gives the feature a valid start.
             writer.add_vertex(-1.25e35, -104.5);
             writer.end_feature();
             writer.finish();
         },
         "5, 6378.2064, 6356.5838, 105, 0, 0, W\n", "PARAMS\n" + all, 0, "",
         "POINT CANNOT BE PROJECTED"},
        {"end of input at the keystroke", false, good_kestra, "", "", 1,
         "no more input", ""},
        {"end of input at the parameter file question", true, good_ventol, "",
         "", 1, "no more input", ""},
        {"end of input at the location question", true, good_ventol, tm,
         "PARAMS\n", 1, "no more input", ""},
        {"end of input at the attribute question", false, good_kestra, "",
         "L\n", 1, "no more input", ""},
        {"end of input at the code question", false, good_kestra, "", "L\nA\n",
         0, "", ""},
    };
}

// Every line of a location data file has one of four forms; numbers that do
// not fit their columns carry "%". Returns the first malformed line.
std::string malformed_location_line(const std::string &text) {
    // Either space padding and a number with two decimals, or "%" directly before the number.
    // Words such as nan cannot match, since digits are required.
    static const std::string field = R"((?: *-?\d+\.\d\d|%-?\d+\.\d\d))";
    static const std::regex header(R"(^(?: *\d+|%\d+)$)");
    // Five blanks, a field, three blanks and a field. At the full width of 30 that leaves 22
    // columns for the two numbers.
    static const std::regex vertex("^     " + field + "   " + field + "$");
    static const std::regex point(R"(^(?: *\d+|%\d+)  )" + field + "  " +
                                  field + "$");
    std::size_t start = 0;
    while (start < text.size()) {
        // Only CR LF ends a line. Text that ends in a bare LF, or is cut off in mid-line, is
        // returned with a note, so a truncated file is reported even if its last characters look
        // right.
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            return text.substr(start) + " (no CR LF)";
        }
        const std::string line = text.substr(start, end - start);
        // A number too wide for its columns pushes the rest of the line to the right, so the exact
        // length is required only of lines without "%". The pattern must match in both cases.
        const bool widened = line.find('%') != std::string::npos;
        const bool ok =
            line == "END" ||
            (std::regex_match(line, header) && (widened || line.size() == 6)) ||
            (std::regex_match(line, vertex) &&
             (widened || line.size() == 30)) ||
            (std::regex_match(line, point) && (widened || line.size() == 31));
        if (!ok || line.find("nan") != std::string::npos ||
            line.find("inf") != std::string::npos) {
            return line;
        }
        start = end + 2;
    }
    return "";
}

TEST(FaultTable, EveryRowEndsWithItsMessageAndWellFormedOutput) {
    for (const FaultRow &row : fault_rows()) {
        SCOPED_TRACE(row.what);
        // A new directory for each row keeps an L from an earlier run from being checked as this
        // row's output.
        ScratchDirectory dir;
        row.prepare(dir);
        // Written for kestex rows too, where it is empty and no answer names it.
        dir.write("PARAMS", row.parameters);
        // For the keystroke row the input is completely empty. The other rows begin with an empty
        // line and the path of DB, so a typical kestex input is a newline, the path, L, A, -1 and
        // 0.
        const std::string key =
            std::string(row.what).find("keystroke") != std::string::npos ? ""
                                                                         : "\n";
        const std::string db_answer = key.empty() ? "" : dir / "DB" + "\n";
        dir.write("INPUT", key + db_answer + row.answers);
        const std::string program = row.projected ? "ventex" : "kestex";
        // The time bound of the harness: a run that hangs is killed and fails
        // here.
        const std::string command =
            "cd '" + dir / "" + "' && timeout 120 " + bin_dir + "/" + program +
            " < INPUT > STDOUT 2> STDERR; echo $? > STATUS";
        // The command ends with echo, so a failing program does not make the shell fail; its own
        // status is read from the STATUS file.
        ASSERT_EQ(std::system(command.c_str()), 0);
        const int status = std::stoi(dir.read("STATUS"));
        // timeout exits with 124 when it had to stop the program. The assertion leaves the test at
        // once, so the rows after a hanging one are not run.
        ASSERT_NE(status, 124) << "the run did not end";
        EXPECT_EQ(status, row.status);
        std::string message = row.message;
        // The scratch path is known only at run time, so the table writes DIR/ for it. The four
        // characters give way to the path with its closing slash, wherever they stand in the
        // message.
        if (const auto at = message.find("DIR/"); at != std::string::npos) {
            message.replace(at, 4, dir / "");
        }
        // The comparison is exact in both directions: a row without a message requires an empty
        // standard error.
        EXPECT_EQ(dir.read("STDERR"),
                  message.empty() ? "" : program + ": " + message + "\n");
        if (!row.console.empty()) {
            // The added newline ties the text to the end of a console line; anything may stand
            // before it.
            EXPECT_NE(dir.read("STDOUT").find(row.console + "\n"),
                      std::string::npos)
                << dir.read("STDOUT");
        }
        // L is absent when a run ends before creating it or when the row names another location
        // file, so its absence is no failure here.
        if (std::filesystem::exists(dir / "L")) {
            EXPECT_EQ(malformed_location_line(dir.read("L")), "");
            // A failed run may leave L without its END line, but the lines it did write must still
            // be well formed.
            if (status == 0) {
                const std::string loc = dir.read("L");
                // "END" with CR LF is five characters. A shorter file makes the subtraction wrap
                // round, and substr then throws, which fails the test as well.
                EXPECT_EQ(loc.substr(loc.size() - 5), "END\r\n");
            }
        }
    }
}

// Guards the table test: a checker that accepted everything would let each row's output pass
// unseen.
TEST(FaultTable, TheLineCheckFindsMalformedLines) {
    EXPECT_EQ(
        malformed_location_line(header_line(1) + vertex_line(1, 2) + end_line),
        "");
    EXPECT_EQ(malformed_location_line(point_line(1, -1, 2)), "");
    // The first number needs more than its 11 columns, so the line is longer than 30 and is
    // accepted only because of the "%".
    EXPECT_EQ(malformed_location_line("     %123456789.00          2.00\r\n"),
              "");
    EXPECT_EQ(malformed_location_line("            nan          2.00\r\n"),
              "            nan          2.00");
    EXPECT_EQ(malformed_location_line("     1\n"), "     1\n (no CR LF)");
    // One decimal in the first field where the pattern requires two.
    EXPECT_EQ(malformed_location_line("           1.0           2.00\r\n"),
              "           1.0           2.00");
}

} // namespace
} // namespace converter::testing
