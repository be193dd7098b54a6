// Hostile input survived: each row runs a built program on a broken data base,
// parameter file or dialogue, with a time bound, and checks the message, the
// exit status, that no output line is malformed and that no input file (nor a
// file the row names) changed.

#include "exchange/number_fields.hpp"
#include "mapdb/data_base_writer.hpp"
#include "mapdb/layout_rule.hpp"
#include "platform/fatal_error.hpp"
#include "platform/text_output.hpp"
#include "support/program_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>

namespace converter::testing {
namespace {

// The programs' folder: the build's, unless CONVERTER_PROGRAMS_DIR names
// another (as for the tests in tests/programs/).
const std::string bin_dir = [] {
    // An empty variable counts as unset. The tests change into a scratch folder before they start
    // a program and paste this string unquoted into a shell command, so the folder must be an
    // absolute path without blanks; a relative one would be looked up from the scratch folder.
    const char *other = std::getenv("CONVERTER_PROGRAMS_DIR");
    return std::string(other != nullptr && *other != '\0' ? other : BIN_DIR);
}();

// The good data base: a line, points and a polygon around 40 N, 105 W (or in
// plane metres).
void write_good(const ScratchDirectory &dir, CoordinateLayout layout) {
    // The eight vertices written below fill coordinate records 6 to 13, and messages in the fault
    // table count on it. Cut to 8 * 6 + 4 bytes, the file has 6 whole records and ends inside the
    // first feature's second vertex. Its 13 records of 8 bytes are 104 bytes, which hold only 6
    // records of 16. Adding or removing a vertex here changes those expected texts.
    DataBaseWriter writer(dir / "DB", layout);
    // In the plane layout every value is taken a thousandfold, so 39.5 becomes 39500, which no
    // latitude can be. That keeps the corners from reading as degrees when the layout is worked
    // out from the files.
    const double scale =
        layout == CoordinateLayout::latitude_longitude ? 1.0 : 1000.0;
    for (int k = 1; k <= 4; ++k) {
        // The integer arithmetic walks the four corners of a one-degree cell: k = 1 to 4 gives 40,
        // 39, 40, 39 for the first value and -105, -105, -104, -104 for the second.
        writer.set_corner(k, (39 + k % 2) * scale, (-105 + k / 3) * scale);
    }
    writer.begin_feature(5, 1, 0);
    writer.add_vertex(39.5 * scale, -104.5 * scale);
    writer.add_vertex(39.6 * scale, -104.4 * scale);
    writer.end_feature();
    writer.begin_feature(150, 2, 0);
    writer.add_vertex(39.7 * scale, -104.3 * scale);
    // In degrees this vertex is the pole, the one point of this data base that the Mercator row
    // expects to be refused, hence its "1 point". In plane metres it is 90000, an ordinary value.
    writer.add_vertex(90 * scale, -104.3 * scale);
    writer.end_feature();
    writer.begin_feature(420, 3, 0);
    // The last pair repeats the first, so the ring is closed.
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

// Input that ventex accepts: rows with `projected` set start from this one unless they test a
// layout mismatch or need their own vertices.
Prepare good_ventol = [](const ScratchDirectory &dir) {
    write_good(dir, CoordinateLayout::latitude_longitude);
};
// Input that kestex accepts. The same object given to ventex is a fault in itself, and one row
// uses it so.
Prepare good_kestra = [](const ScratchDirectory &dir) {
    write_good(dir, CoordinateLayout::plane_x_y);
};

// A good data base changed by `change`.
Prepare good_then(std::function<void(const ScratchDirectory &)> change,
                  CoordinateLayout layout = CoordinateLayout::plane_x_y) {
    // Both values are captured by copy because the returned function runs long after this call has
    // ended, when the test reaches its row.
    return [change, layout](const ScratchDirectory &dir) {
        write_good(dir, layout);
        // The change must come last: it cuts, renames, removes or links files that exist only once
        // the good data base is complete.
        change(dir);
    };
}

// A data base of index records with the given ranges and stored count. Its
// corners are plane metres: corners that read as degrees would let the
// layout rule take these few records for 16-byte ones.
Prepare ranges(std::vector<std::pair<double, double>> first_last,
               std::optional<double> count = {}) {
    // The list is copied into the closure, since a row builds it as a temporary that is gone
    // before the row runs.
    return [first_last, count](const ScratchDirectory &dir) {
        DataBaseWriter writer(dir / "DB", CoordinateLayout::plane_x_y);
        for (int k = 1; k <= 4; ++k) {
            writer.set_corner(k, (39 + k % 2) * 1000.0,
                              (-105 + k / 3) * 1000.0);
        }
        // These vertices are added outside any feature, so the index can name them freely. They
        // fill coordinate records 6 to 10: the range {6, 6} is the first vertex alone, and record
        // 11 is the first beyond the end, as the row with the last record 1e30 expects.
        for (int r = 0; r < 5; ++r) {
            writer.add_vertex(r, r);
        }
        // Ranges go in just as the row gives them, so the index may contradict the vertices: a
        // first record of 0, a negative last one or a fraction such as 0.4. A first record of 1e30
        // shows up in its message as 1000000015047466219876688855040, the nearest single precision
        // value.
        for (const auto &[first, last] : first_last) {
            writer.add_index_record(first, last, 5, 0, 0);
        }
        // The count is stored apart from the number of records added. One range makes an index of
        // 2 whole records of 20 bytes, the first being the header, so feature n stands in record n
        // + 1. A stored count of 2 therefore leads a reader to record 3, which the expected
        // message names.
        writer.finish(count);
    };
}

// Earlier results, L and A, that a failing run must leave as they are.
Prepare with_earlier_results(Prepare prepare) {
    // These texts are not lines of a location file. A row that uses them has to list L in
    // `untouched`, which both compares its bytes and keeps the test from checking L for malformed
    // lines.
    return [prepare](const ScratchDirectory &dir) {
        prepare(dir);
        dir.write("L", "earlier location file\r\n");
        dir.write("A", "earlier attribute file\r\n");
    };
}

// A good data base and a link NAME to one of its files.
Prepare with_link(const char *name, const char *target, bool hard,
                  CoordinateLayout layout = CoordinateLayout::plane_x_y) {
    return good_then(
        [name, target, hard](const ScratchDirectory &dir) {
            if (hard) {
                // A hard link is a second name of the same file, with no path leading from one to
                // the other. Resolving names cannot reveal it; only the identity of the file can.
                std::filesystem::create_hard_link(dir / target, dir / name);
            } else {
                // The target is stored as a relative name, which is resolved from the folder that
                // holds the link, so it points at the data base file in the same scratch
                // directory.
                std::filesystem::create_symlink(target, dir / name);
            }
        },
        layout);
}

// A data base of one line whose vertices carry damaged longitudes near the
// largest that are reduced turn by turn (about 3.6e8 degrees).
Prepare damaged_longitudes = [](const ScratchDirectory &dir) {
    // No corners are set here, so the vertices are the only coordinates this data base is given.
    DataBaseWriter writer(dir / "DB", CoordinateLayout::latitude_longitude);
    writer.begin_feature(5, 0, 0);
    for (int v = 0; v < 2000; ++v) {
        // Even vertices run from 3.59e8 up to 360998000 degrees, odd ones from -349999000 up to
        // -348001000. Each is about a million turns of 360 degrees away from its reduced value, so
        // 2000 of them taken turn by turn come to some two thousand million steps, which must
        // still end within the time bound of the run.
        writer.add_vertex(39.5, (v % 2 ? -3.5e8 : 3.59e8) + v * 1e3);
    }
    writer.end_feature();
    writer.finish();
};

// A data base whose only feature has a code in no class and a vertex at the
// pole: nothing is written of it, but its vertices are projected all the same.
Prepare pole_in_no_class = [](const ScratchDirectory &dir) {
    DataBaseWriter writer(dir / "DB", CoordinateLayout::latitude_longitude);
    writer.begin_feature(750, 0, 0);
    writer.add_vertex(39.5, -104.5);
    // This is the vertex behind the row's "1 point". The one before it is an ordinary position and
    // is not refused.
    writer.add_vertex(90, -104.5);
    writer.end_feature();
    writer.finish();
};

// One case of the table. Rows are initialised by position, so the order of the fields matters, and
// a row that sets a late field must also give those before it: one without a data base answer
// writes {} for `untouched` first. The test turns a row into the files of a scratch folder and the
// text on standard input, then compares what the run leaves behind with the remaining fields.
struct FaultRow {
    // It labels failures, is matched against the rows to leave out and also steers the test: a row
    // with the word "keystroke" in it gets no input before its answers. Renaming a row can thus
    // change what it does.
    const char *what;
    // True runs ventex and false kestex. It also gives the layout expected of the data base when
    // `layout` is empty: VENTOL or KESTRA.
    bool projected;
    // Runs in a fresh scratch folder before PARAMS is written and before the files' bytes are
    // recorded, so damage done here counts as the starting state.
    Prepare prepare;
    std::string parameters; // the parameter file PARAMS (VENTEX only)
    // For ventex the first answer is the name of the parameter file; for kestex it is the name of
    // the location file. Relative names are resolved in the scratch folder, where the program is
    // started. When `data_base` is none, this text has to supply the reply to the data base
    // question as well, or leave the input to end there.
    std::string answers;    // after the keystroke and the data base name
    // The table expects 0 for a run that completed, even if it warned, 1 for one that stopped on
    // an error, and 3 for one that completed although some points could not be projected.
    int status;
    // Standard error, each line after the program name; DIR/ is the scratch
    // dir.
    std::string message;
    std::string console; // a line the console must show, when given
    // Files beside the data base and the parameter file that the run must
    // leave byte for byte as they were.
    std::vector<std::string> untouched = {};
    // The answer to the data base question; none: the input ends before it.
    std::optional<std::string> data_base = "DB";
    // The data base's layout, where it is not the program's.
    std::optional<CoordinateLayout> layout = {};
};

// The usual end of a dialogue: location file, attribute file, a first code of -1, and 0 to end the
// codes.
const std::string all = "L\nA\n-1\n0\n";
// The items are the projection code, the semi-major and semi-minor axes in kilometres, an angle as
// degrees, minutes, seconds and a letter, and the scale factor on the central meridian.
const std::string tm = "1, 6378.2064, 6356.5838, 105, 0, 0, W, 0.9996\n";
// Mercator, which sends the poles to infinity, so the good data base always has one vertex that it
// cannot place. It takes no scale factor.
const std::string merc = "4, 6378.2064, 6356.5838, 105, 0, 0, W\n";
// Follows the count of refused points in the rows where a point takes over the values of the one
// before; rows with an unusable projection end in "(written as 0.00)" instead.
const std::string each_holds = " (each holds the values of the point before)";

// Builds the table when called, from inside a test, so the strings and Prepare objects above are
// initialised by then. A new row needs its exact standard error: the test compares the whole text,
// not a part of it.
std::vector<FaultRow> fault_rows() {
    // Makes a change for good_then that cuts a file to a number of bytes. A size that is no
    // multiple of the record size leaves a partial record, which has its own message: 19 bytes of
    // index are "0 whole records of 20 bytes and 19 more bytes", while 0 bytes lie simply beyond
    // the end.
    auto truncate = [](const char *file, std::uintmax_t bytes) {
        return [file, bytes](const ScratchDirectory &dir) {
            std::filesystem::resize_file(dir / file, bytes);
        };
    };
    // Some expected numbers follow from the inputs. "12 points" is the 4 corners and 8 vertices of
    // the good data base, all refused when the projection itself cannot be used. Two passes over
    // the pole vertex count it twice. The long word in the parameter file is quoted up to 40
    // characters: the escape, the 8 of "]0;title", the bell and 30 of the 60 x. The overlong
    // parameter line holds 1048577 zeros, one more than the limit before its other items are
    // counted.
    return {
        {"missing index file",
         false,
         with_earlier_results([](const ScratchDirectory &) {}),
         "",
         all,
         1,
         "DIR/DB.NDX: cannot open: No such file or directory",
         "",
         {"L", "A"}},
        {"missing index file (VENTEX, before the parameter file)",
         true,
         with_earlier_results([](const ScratchDirectory &) {}),
         tm,
         "PARAMS\n" + all,
         1,
         "DIR/DB.NDX: cannot open: No such file or directory",
         "",
         {"L", "A"}},
        {"a data base name with a bell and an escape",
         false,
         with_earlier_results(good_kestra),
         "",
         all,
         1,
         "DIR/DB\\x07\\x1B[2J.NDX: cannot open: No such file or directory",
         "",
         {"L", "A"},
         "DB\a\x1b[2J"},
        {"location file named as the index file", false, good_kestra, "",
         "DB.NDX\nA\n-1\n0\n", 1,
         "DB.NDX: refused as the location data file: it is the data base's "
         "index file",
         ""},
        {"attribute file a symlink to the coordinate file", false,
         with_link("LINK", "DB.LSF", false), "", "L\nLINK\n-1\n0\n", 1,
         "LINK: refused as the attribute data file: it is the data base's "
         "coordinate file",
         ""},
        {"location file a hard link to the index file (VENTEX)", true,
         with_link("HARD", "DB.NDX", true,
                   CoordinateLayout::latitude_longitude),
         tm, "PARAMS\nHARD\nA\n-1\n0\n", 1,
         "HARD: refused as the location data file: it is the data base's "
         "index file",
         ""},
        {"location file named as the parameter file", true, good_ventol, tm,
         "PARAMS\nPARAMS\nA\n-1\n0\n", 1,
         "PARAMS: refused as the location data file: it is the projection "
         "parameter file",
         ""},
        {"attribute file named as the parameter file by another path", true,
         good_ventol, tm, "PARAMS\nL\n./PARAMS\n-1\n0\n", 1,
         "./PARAMS: refused as the attribute data file: it is the projection "
         "parameter file",
         ""},
        {"both outputs on one new file", false, good_kestra, "",
         "L\n./L\n-1\n0\n", 1,
         "./L: refused as the attribute data file: it is the location data "
         "file",
         ""},
        {"both outputs on one existing file",
         false,
         with_earlier_results(good_kestra),
         "",
         "L\nL\n-1\n0\n",
         1,
         "L: refused as the attribute data file: it is the location data file",
         "",
         {"L", "A"}},
        {"output names that differ only after a NUL byte", false, good_kestra,
         "", std::string("out1\0.loc\nout1\0.att\n-1\n0\n", 24), 1,
         "out1\\x00.loc: refused as the location data file: a file name "
         "cannot hold a NUL byte",
         ""},
        {"a parameter file name with a NUL byte", true, good_ventol, tm,
         std::string("PARAMS\0x\n", 9) + all, 1,
         "PARAMS\\x00x: refused as the projection parameter file: a file name "
         "cannot hold a NUL byte",
         ""},
        {"an empty data base name",
         false,
         with_earlier_results(good_kestra),
         "",
         "\nL\nA\n-1\n0\n",
         1,
         "an empty name: refused as the data base name: it names no file",
         "",
         {"L", "A"},
         std::nullopt},
        {"a data base name of blanks only",
         false,
         good_kestra,
         "",
         "  \t\nL\nA\n-1\n0\n",
         1,
         "an empty name: refused as the data base name: it names no file",
         "",
         {},
         std::nullopt},
        {"an empty parameter file name", true, good_ventol, tm,
         "\nPARAMS\n" + all, 1,
         "an empty name: refused as the projection parameter file: it names "
         "no file",
         ""},
        {"an empty location file name",
         false,
         with_earlier_results(good_kestra),
         "",
         "\nA\n-1\n0\n",
         1,
         "an empty name: refused as the location data file: it names no "
         "file",
         "",
         {"L", "A"}},
        {"an attribute file name of blanks", false, good_kestra, "",
         "L\n   \n-1\n0\n", 1,
         "an empty name: refused as the attribute data file: it names no "
         "file",
         ""},
        {"missing coordinate file", false,
         good_then([](const ScratchDirectory &dir) {
             // The index stays, so the run gets past it and fails on the second file. With one of
             // the pair gone, the test also skips its layout check for this row.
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
        // A failure after the outputs were opened: the earlier files keep
        // their bytes, and standard error says so.
        {"coordinate file ending inside a feature, over earlier results",
         false,
         with_earlier_results(good_then(truncate("DB.LSF", 8 * 6 + 4))),
         "",
         all,
         1,
         "DIR/DB.LSF: record 7 lies partly beyond the end of the file (6 whole "
         "records of 8 bytes and 4 more bytes)\n"
         "the earlier L and A are kept as they were",
         "",
         {"L", "A"}},
        {"attribute file in a missing directory, over an earlier location "
         "file",
         false,
         with_earlier_results(good_kestra),
         "",
         "L\nnodir/A\n",
         1,
         "nodir/A: cannot create: No such file or directory\n"
         "the earlier L is kept as it was",
         "",
         {"L", "A"}},
        {"attribute file on a full disk, over an earlier location file",
         false,
         with_earlier_results(good_kestra),
         "",
         "L\n/dev/full\n-1\n0\n",
         1,
         "/dev/full: cannot write: No space left on device\n"
         "the earlier L is kept as it was",
         "",
         {"L", "A"}},
        // Outputs under the names by which the data base is found again.
        {"outputs named as the data base's files in another case",
         false,
         good_then([](const ScratchDirectory &dir) {
             // After the renaming no file is called DB.NDX, so an output of that name would be a
             // new file and a test for the same file finds nothing. The refusal has to come from
             // the name: the data base is found under either case, and a new DB.NDX would be read
             // in place of db.ndx. The row lists the lower-case names itself because the test only
             // adds the upper-case ones.
             std::filesystem::rename(dir / "DB.NDX", dir / "db.ndx");
             std::filesystem::rename(dir / "DB.LSF", dir / "db.lsf");
         }),
         "",
         "DB.NDX\nDB.LSF\n-1\n0\n",
         1,
         "DB.NDX: refused as the location data file: it would be read as the "
         "data base's index file",
         "",
         {"db.ndx", "db.lsf"}},
        {"attribute file named as the data base's coordinate file in "
         "lower case",
         false, good_kestra, "", "L\n./db.lsf\n-1\n0\n", 1,
         "./db.lsf: refused as the attribute data file: it would be read as "
         "the data base's coordinate file",
         ""},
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
        // A data base of the other program's layout, refused before any
        // output exists.
        {"kestex on a VENTOL data base",
         false,
         with_earlier_results(good_ventol),
         "",
         all,
         1,
         "DIR/DB.NDX: a VENTOL data base, not a KESTRA one: the index's "
         "coordinate records fit DIR/DB.LSF as 16-byte records and its corners "
         "read as latitudes and longitudes; ventex converts it (--layout-check "
         "warn or KESTEX_LAYOUT_CHECK=warn converts it as KESTRA)",
         "",
         {"L", "A"},
         "DB",
         CoordinateLayout::latitude_longitude},
        {"ventex on a KESTRA data base",
         true,
         with_earlier_results(good_kestra),
         tm,
         "PARAMS\n" + all,
         1,
         "DIR/DB.NDX: a KESTRA data base, not a VENTOL one: the index names "
         "coordinate record 13, which DIR/DB.LSF holds only as 8-byte records "
         "(6 records of 16 bytes); kestex converts it (--layout-check warn or "
         "VENTEX_LAYOUT_CHECK=warn converts it as VENTOL)",
         "",
         {"L", "A"},
         "DB",
         CoordinateLayout::plane_x_y},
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
        {"a parameter line past 1 MiB", true, good_ventol,
         "4, 6378.2064, 6356.5838,\n" + std::string((1 << 20) + 1, '0') +
             ", 0, 0, W\n",
         "PARAMS\n" + all, 1,
         "PARAMS: line 2: a line longer than 1048576 bytes, the most a line of "
         "a parameter file may hold",
         ""},
        {"projection code 9", true, good_ventol, "9, 6378.2064, 6356.5838\n",
         "PARAMS\nxL\nA\n-1\n0\n", 3,
         "invalid projection code 9: 12 points: ILLEGAL PROJECTION (written as "
         "0.00)",
         "ILLEGAL PROJECTION"},
        {"projection code 9 with axes of 0", true, good_ventol, "9, 0, 0\n",
         "PARAMS\nxL\nA\n-1\n0\n", 1,
         "PARAMS: line 1: the semi-major axis must be greater than 0, found "
         "\"0\"",
         ""},
        {"axes of 0", true, good_ventol, "1, 0, 0, 105, 0, 0, W, 0.9996\n",
         "PARAMS\n" + all, 1,
         "PARAMS: line 1: the semi-major axis must be greater than 0, found "
         "\"0\"",
         ""},
        {"negative axes", true, good_ventol,
         "5, -6378.2064, -6356.5838, 105, 0, 0, W\n", "PARAMS\n" + all, 1,
         "PARAMS: line 1: the semi-major axis must be greater than 0, found "
         "\"-6378.2064\"",
         ""},
        {"a semi-minor axis of 0 (Mercator)", true, good_ventol,
         "4, 6378.2064,\n0, 105, 0, 0, W\n", "PARAMS\n" + all, 1,
         "PARAMS: line 2: the semi-minor axis must be greater than 0, found "
         "\"0\"",
         ""},
        {"semi-minor axis above the semi-major", true, good_ventol,
         "4, 6356.5838, 6378.2064, 105, 0, 0, W\n", "PARAMS\n" + all, 1,
         "PARAMS: line 1: the semi-minor axis (6378.2064) must not be greater "
         "than the semi-major axis (6356.5838)",
         ""},
        {"a scale factor of 0 (Transverse Mercator)", true, good_ventol,
         "6, 6378.2064, 6356.5838, 105, 0, 0, W, 0\n", "PARAMS\n" + all, 1,
         "PARAMS: line 1: the scale factor on the central meridian must be "
         "greater than 0, found \"0\"",
         ""},
        {"a scale factor of 0 (oblique Mercator)", true, good_ventol,
         "7, 6378.2064, 6356.5838, 0, 39, 30, 0, N, 105, 0, 0, W, 39, 0, 0, N, "
         "105, 30, 0, W, 40, 0, 0, N, 103, 30, 0, W\n",
         "PARAMS\n" + all, 1,
         "PARAMS: line 1: the scale factor at the centre must be greater than "
         "0, found \"0\"",
         ""},
        {"axes given in metres", true, good_ventol,
         "1, 6378206.4, 6356583.8, 105, 0, 0, W, 0.9996\n", "PARAMS\n" + all, 0,
         "PARAMS: line 1: the semi-major axis 6378206.4 is above 100000: the "
         "axes are read in kilometres",
         ""},
        {"an escape sequence and a long word in the parameter file", true,
         good_ventol,
         "1, 6378.2064, \x1b]0;title\x07" + std::string(60, 'x') + "\n",
         "PARAMS\n" + all, 1,
         "PARAMS: line 1: expected the semi-minor axis, found "
         "\"\\x1B]0;title\\x07" +
             std::string(30, 'x') + "\u2026\"",
         ""},
        {"a byte order mark before the first item", true, good_ventol,
         "\xef\xbb\xbf" + tm, "PARAMS\n" + all, 0, "", ""},
        {"a vertex at the pole (Mercator)", true, good_ventol, merc,
         "PARAMS\n" + all, 3,
         "1 point: TRANSFORMATION CANNOT BE COMPUTED AT THE POLES" + each_holds,
         "TRANSFORMATION CANNOT BE COMPUTED AT THE POLES"},
        {"a vertex at the pole in a feature of no class", true,
         pole_in_no_class, merc, "PARAMS\n" + all, 3,
         "1 point: TRANSFORMATION CANNOT BE COMPUTED AT THE POLES" + each_holds,
         "TRANSFORMATION CANNOT BE COMPUTED AT THE POLES"},
        {"the same refused vertex in two passes", true, good_ventol, merc,
         "PARAMS\nL\nA\n-1\n150\n0\n", 3,
         "2 points: TRANSFORMATION CANNOT BE COMPUTED AT THE POLES" +
             each_holds,
         ""},
        {"damaged longitudes near 3.6e8 degrees", true, damaged_longitudes, tm,
         "PARAMS\n" + all, 0, "", ""},
        {"standard parallels at the poles (Albers)", true, good_ventol,
         "2, 6378.2064, 6356.5838, 90, 0, 0, N, 90, 0, 0, N, 105, 0, 0, W\n",
         "PARAMS\n" + all, 0, "", ""},
        {"standard parallels at opposite poles (Lambert)", true, good_ventol,
         "3, 6378.2064, 6356.5838, 90, 0, 0, N, 90, 0, 0, S, 105, 0, 0, W\n",
         "PARAMS\n" + all, 3,
         "12 points: EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE SIDES OF "
         "EQUATOR (written as 0.00)",
         " EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE "},
        {"standard parallels at the poles (equidistant)", true, good_ventol,
         "8, 6378.2064, 6356.5838, 90, 0, 0, N, 90, 0, 0, N, 105, 0, 0, W\n",
         "PARAMS\n" + all, 0, "", ""},
        {"oblique Mercator points at the poles", true, good_ventol,
         "7, 6378.2064, 6356.5838, 1, 40, 0, 0, N, 0, 0, 0, E, 90, 0, 0, N, "
         "10, 0, 0, E, 90, 0, 0, "
         "S, 20, 0, 0, E\n",
         "PARAMS\n" + all, 3, "12 points: IMPROPER PARAMETER (written as 0.00)",
         " IMPROPER PARAMETER"},
        {"axes of 1e36 km: metres beyond single precision", true, good_ventol,
         "5, 1e36, 1e36, 105, 0, 0, W\n", "PARAMS\n" + all, 3,
         "PARAMS: line 1: the semi-major axis 1e36 is above 100000: the axes "
         "are read in kilometres\n8 points: POINT CANNOT BE PROJECTED" +
             each_holds,
         "POINT CANNOT BE PROJECTED"},
        {"a latitude of -1.25e35 degrees (Polyconic)", true,
         [](const ScratchDirectory &dir) {
             // A data base of its own, because the good one has a vertex at the pole and this row
             // wants exactly one refused point, of another kind.
             DataBaseWriter writer(dir / "DB",
                                   CoordinateLayout::latitude_longitude);
             writer.begin_feature(5, 0, 0);
             // An ordinary vertex comes first, so the refused one after it has a point before it
             // whose values it can take.
             writer.add_vertex(39.5, -104.5);
             writer.add_vertex(-1.25e35, -104.5);
             writer.end_feature();
             writer.finish();
         },
         "5, 6378.2064, 6356.5838, 105, 0, 0, W\n", "PARAMS\n" + all, 3,
         "1 point: POINT CANNOT BE PROJECTED" + each_holds,
         "POINT CANNOT BE PROJECTED"},
        {"end of input at the keystroke", false, good_kestra, "", "", 1,
         "no more input", ""},
        {"end of input at the data base question",
         false,
         good_kestra,
         "",
         "",
         1,
         "no more input",
         "",
         {},
         std::nullopt},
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
    // A number with two decimals, either padded on the left with any number of blanks or led by
    // "%" and unpadded. The pattern does not fix the width; the line lengths below do that.
    static const std::string field = R"((?: *-?\d+\.\d\d|%-?\d+\.\d\d))";
    static const std::regex header(R"(^(?: *\d+|%\d+)$)");
    // The blanks between the columns are literal: 5, a field of 11, 3 and another field of 11 make
    // the 30 characters required below.
    static const std::regex vertex("^     " + field + "   " + field + "$");
    static const std::regex point(R"(^(?: *\d+|%\d+)  )" + field + "  " +
                                  field + "$");
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // A last line that ends in a bare LF, or in nothing, is returned with a remark, so that
        // the failure tells a wrong line end from a wrong number.
        if (end == std::string::npos) {
            return text.substr(start) + " (no CR LF)";
        }
        const std::string line = text.substr(start, end - start);
        // A number too wide for its column makes its line longer, so a line with "%" is held to
        // its form but not to its length.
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
        // Steps over the CR and the LF.
        start = end + 2;
    }
    // Text of no bytes comes here too, without entering the loop.
    return "";
}

// The rows that CONVERTER_FAULT_ROWS_LEFT_OUT names, one a line: those that
// mean nothing for the programs run (scripts/check-windows names the rows of
// /dev/full and of strerror's words when the programs are Windows').
bool left_out(const std::string &what) {
    // An unset variable reads as an empty list, so no row is left out. A name must equal the row's
    // `what` in full, blanks and case included; a name that matches no row has no effect.
    const char *names = std::getenv("CONVERTER_FAULT_ROWS_LEFT_OUT");
    std::istringstream lines(names != nullptr ? names : "");
    for (std::string line; std::getline(lines, line);) {
        if (line == what) {
            return true;
        }
    }
    return false;
}

// For each row this prepares a scratch folder, records the bytes of the inputs, runs the program
// through the shell and then checks status, standard error, unchanged files, console, layout and
// location file, in that order. The EXPECT checks let later rows run; an ASSERT that fails, as for
// a run that timed out, ends the whole table.
TEST(FaultTable, EveryRowEndsWithItsMessageAndWellFormedOutput) {
    for (const FaultRow &row : fault_rows()) {
        SCOPED_TRACE(row.what);
        if (left_out(row.what)) {
            continue;
        }
        ScratchDirectory dir;
        row.prepare(dir);
        // Written for kestex rows too, where it is empty, and so also watched for changes there.
        dir.write("PARAMS", row.parameters);
        std::vector<std::string> untouched = row.untouched;
        // Only inputs that exist are added, as some rows remove or rename them. The row's own list
        // may also name files, such as L and A, that are no input at all.
        for (const char *input : {"DB.NDX", "DB.LSF", "PARAMS"}) {
            if (std::filesystem::exists(dir / input)) {
                untouched.push_back(input);
            }
        }
        std::vector<std::string> before;
        // Has to follow the preparation and precede the run; the comparison after the run goes by
        // the same positions in both lists.
        for (const std::string &name : untouched) {
            before.push_back(dir.read(name));
        }
        // The newline stands for the keystroke the programs wait for first. Without it INPUT stays
        // empty, provided the row's answers are empty too.
        const std::string key =
            std::string(row.what).find("keystroke") != std::string::npos ? ""
                                                                         : "\n";
        // The name is given with its full path, which is why messages about the data base show
        // DIR/ while those about L, A and PARAMS show the bare name.
        const std::string db_answer =
            key.empty() || !row.data_base ? "" : dir / *row.data_base + "\n";
        dir.write("INPUT", key + db_answer + row.answers);
        const std::string program = row.projected ? "ventex" : "kestex";
        // The time bound of the harness: a run that hangs is killed and fails
        // here.
        const std::string command =
            "cd '" + dir / "" + "' && timeout 120 " + bin_dir + "/" + program +
            " < INPUT > STDOUT 2> STDERR; echo $? > STATUS";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const int status = std::stoi(dir.read("STATUS"));
        ASSERT_NE(status, 124) << "the run did not end";
        EXPECT_EQ(status, row.status);
        std::string expected_error;
        std::istringstream lines(row.message);
        // An empty message yields no lines and thus an empty expected text, so such a row demands
        // that standard error stay empty.
        for (std::string line; std::getline(lines, line);) {
            const std::string dir_path = dir / "";
            // The search goes on behind the inserted path. Starting again from the front would
            // loop for ever if the scratch path itself contained "DIR/".
            for (auto at = line.find("DIR/"); at != std::string::npos;
                 at = line.find("DIR/", at + dir_path.size())) {
                line.replace(at, 4, dir_path);
            }
            expected_error += program + ": " + line + "\n";
        }
        EXPECT_EQ(dir.read("STDERR"), expected_error);
        for (std::size_t i = 0; i < untouched.size(); ++i) {
            EXPECT_EQ(dir.read(untouched[i]), before[i])
                << untouched[i] << " changed";
        }
        if (!row.console.empty()) {
            // The newline ties the text to the end of a line, so trailing blanks in a row's
            // `console` count.
            EXPECT_NE(dir.read("STDOUT").find(row.console + "\n"),
                      std::string::npos)
                << dir.read("STDOUT");
        }
        // The layout rule tells the data base's layout from its files alone.
        if (std::filesystem::exists(dir / "DB.NDX") &&
            std::filesystem::exists(dir / "DB.LSF")) {
            try {
                // Reading the files after the run is as good as before it, since the check above
                // has shown them unchanged.
                const LayoutEvidence evidence =
                    read_layout_evidence(dir / "DB.NDX", dir / "DB.LSF");
                // An explicit `layout` wins; otherwise the data base should be of the kind that
                // the row's program converts. This holds for damaged data bases as well, as long
                // as their header can be read.
                EXPECT_EQ(layout_kind(evidence.layout),
                          row.layout      ? layout_kind(*row.layout)
                          : row.projected ? "VENTOL"
                                          : "KESTRA")
                    << evidence.reason;
            } catch (const FatalError &) {
                // No header to read: the row's run fails on it as well.
                EXPECT_NE(status, 0);
            }
        }
        const bool earlier_l =
            std::find(row.untouched.begin(), row.untouched.end(), "L") !=
            row.untouched.end();
        // Rows that send their output to another name, such as xL or a link, are not covered here.
        // A failed run that did leave an L must still have written whole, well-formed lines.
        if (!earlier_l && std::filesystem::exists(dir / "L")) {
            EXPECT_EQ(malformed_location_line(dir.read("L")), "");
            // Only a completed run, with or without refused points, owes the closing END; a run
            // that stopped may break off after any line.
            if (status == 0 || status == 3) {
                const std::string loc = dir.read("L");
                EXPECT_EQ(loc.substr(loc.size() - 5), "END\r\n");
            }
        }
    }
}

// A write that fails inside a feature's vertex lines. A file size limit
// makes the location file's first block fail as it is flushed, and the
// attribute file (a new file) keeps the lines written before that flush:
// those of the features that ended before the vertex line whose own
// reservation found the block short. So it shows that line, which stays
// where writing the lines one at a time puts it whichever code path
// formats them several at a time, on one thread or several.
struct FlushRow {
    // One data base shape and the place where its first block must run out. The two flushing
    // fields are worked out beforehand and checked against first_flush, so a change of a picture,
    // a line's room or the block size fails there and not as a puzzling difference in the files.
    const char *what;
    std::int64_t lead;     // vertices of a first feature, to shift the rest
    std::int64_t vertices; // of each feature after it
    std::int64_t features;
    std::int64_t flushing_feature; // counted from 0, the lead one included
    std::int64_t flushing_line;    // its vertex line that flushes, from 0
};

// The flush of the location file's first block by the reservations of its
// lines: (feature, vertex line) of the first line that finds less than its
// room left.
std::pair<std::int64_t, std::int64_t> first_flush(const FlushRow &row) {
    // The room is what a line reserves before it is formatted, while the picture's length plus CR
    // LF is what it then uses. The room is the larger by far, so a block is flushed while it still
    // has hundreds of bytes free.
    const std::size_t header_room = line_room(LineFormat(header_picture));
    const std::size_t vertex_room = line_room(LineFormat(vertex_picture));
    const std::size_t header = header_picture.size() + 2;
    const std::size_t vertex = vertex_picture.size() + 2;
    const std::size_t end = 5; // END and its CR LF
    std::size_t used = 0;
    for (std::int64_t f = 0; f < row.features; ++f) {
        if (TextOutput::block_size - used < header_room) {
            // -1 in place of a vertex line means that the feature's header line flushes.
            return {f, -1};
        }
        used += header;
        // The same rule for the lead feature stands in the loop that writes the data base below;
        // the two have to agree.
        const std::int64_t n = f == 0 && row.lead > 0 ? row.lead : row.vertices;
        for (std::int64_t j = 0; j < n; ++j) {
            // For 8 vertices a feature takes 8 + 8 * 32 + 5 = 269 bytes. After 3895 features
            // 1047755 bytes of the 1048576 are used and 821 are left. The header and six vertex
            // lines take 200 more, so the line with index 6 finds 621 bytes, less than its room,
            // whereas the line before it still had enough with 653.
            if (TextOutput::block_size - used < vertex_room) {
                return {f, j};
            }
            used += vertex;
        }
        used += end;
    }
    // All features fit into one block, so nothing is flushed on the way.
    return {-1, -1};
}

// For each row the test first makes full reference files without a limit, then repeats the run
// under a file size limit with one thread and with three. Both must fail with the same message and
// leave the same leading parts of the reference files.
TEST(FaultTable,
     AWriteThatFailsInsideAGroupOfLinesFlushesWhereLinesOneByOneDo) {
    // Each flushing line stands inside a group of eight lines from its
    // feature's first: at the sixth of the only group, the seventh of the
    // second, in the five lines after a group, in the third group.
    const FlushRow rows[] = {
        {"features of 8 vertices", 0, 8, 4500, 3895, 6},
        {"features of 16 vertices after one of 3", 3, 16, 2300, 1996, 14},
        {"features of 13 vertices", 0, 13, 2800, 2442, 10},
        {"features of 24 vertices", 0, 24, 1500, 1341, 20},
    };
    // In blocks of 512 bytes: short of the first block of 1 MiB.
    const std::string limit = "trap '' XFSZ; ulimit -f 2000; ";
    for (const FlushRow &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(first_flush(row),
                  std::pair(row.flushing_feature, row.flushing_line));
        // A line at a multiple of 8 would start a group of eight, and the flush would fall between
        // groups, where formatting them together makes no difference.
        ASSERT_NE(row.flushing_line % 8, 0);
        ScratchDirectory dir;
        DataBaseWriter writer(dir / "DB", CoordinateLayout::plane_x_y);
        for (int k = 1; k <= 4; ++k) {
            writer.set_corner(k, (39 + k % 2) * 1000.0,
                              (-105 + k / 3) * 1000.0);
        }
        for (std::int64_t f = 0; f < row.features; ++f) {
            writer.begin_feature(5, 1, 0);
            const std::int64_t n =
                f == 0 && row.lead > 0 ? row.lead : row.vertices;
            for (std::int64_t j = 0; j < n; ++j) {
                // The first value tells the line within the feature and the second the feature, so
                // a vertex line that is lost, doubled or misplaced changes the bytes. The
                // fractions .5 and .25 are exact in binary and need no rounding at two decimals.
                writer.add_vertex(1234.5 + static_cast<double>(j),
                                  -987.25 - static_cast<double>(f));
            }
            writer.end_feature();
        }
        writer.finish();
        const auto run = [&dir](const std::string &command) {
            // The parentheses open a subshell, so the limit and the ignored signal end with the
            // command and do not touch the writing of STATUS. With /dev/null as input the program
            // cannot wait for a dialogue; its names come from the command line.
            const std::string line = "cd '" + dir / "" + "' && (" + command +
                                     ") > STDOUT 2> STDERR < /dev/null; echo "
                                     "$? > STATUS";
            EXPECT_EQ(std::system(line.c_str()), 0);
            return std::stoi(dir.read("STATUS"));
        };
        ASSERT_EQ(run(bin_dir + "/kestex DB FULL.L FULL.A"), 0);
        const std::string full_location = dir.read("FULL.L");
        const std::string full_attribute = dir.read("FULL.A");
        // The attribute lines of the features before the flushing one.
        std::size_t kept = 0;
        // Each feature has one attribute line, so skipping as many line ends as there are features
        // before the flushing one gives the length that A must have: 3895 lines in the first row.
        for (std::int64_t f = 0; f < row.flushing_feature; ++f) {
            kept = full_attribute.find("\r\n", kept) + 2;
        }
        ASSERT_GT(kept, 0u);
        for (const char *threads : {"1", "3"}) {
            SCOPED_TRACE(threads);
            // The files of the previous thread count have to go: a failing run keeps an earlier
            // output as it was, and A would then show the old contents. Removing a file that does
            // not exist is no error.
            std::filesystem::remove(dir / "L");
            std::filesystem::remove(dir / "A");
            EXPECT_EQ(
                run(limit + bin_dir + "/kestex DB L A --threads " + threads),
                1);
            // The line about earlier files being kept must be missing here, since L and A are new.
            EXPECT_EQ(dir.read("STDERR"),
                      "kestex: L: cannot write: File too large\n");
            // Compared as a truth value, so a failure prints the two lengths rather than many
            // thousand lines.
            EXPECT_TRUE(dir.read("A") == full_attribute.substr(0, kept))
                << dir.read("A").size() << " bytes of " << kept;
            // The failed write still stores what fits under the limit, so L holds exactly the
            // first 1024000 bytes of the full file, cut without regard to line ends.
            EXPECT_TRUE(dir.read("L") == full_location.substr(0, 2000 * 512));
        }
    }
}

// Guards the checker used by the table: a pattern that accepted too much would let every row pass.
// The accepted cases come from the programs' own line functions, plus one number widened with "%".
TEST(FaultTable, TheLineCheckFindsMalformedLines) {
    EXPECT_EQ(
        malformed_location_line(header_line(1) + vertex_line(1, 2) + end_line),
        "");
    EXPECT_EQ(malformed_location_line(point_line(1, -1, 2)), "");
    EXPECT_EQ(malformed_location_line("     %123456789.00          2.00\r\n"),
              "");
    // The offending line comes back without its CR LF.
    EXPECT_EQ(malformed_location_line("            nan          2.00\r\n"),
              "            nan          2.00");
    // The LF alone does not end a line, so it stays in the returned text in front of the remark.
    EXPECT_EQ(malformed_location_line("     1\n"), "     1\n (no CR LF)");
    // One decimal instead of two is enough to be refused.
    EXPECT_EQ(malformed_location_line("           1.0           2.00\r\n"),
              "           1.0           2.00");
}

} // namespace
} // namespace converter::testing
