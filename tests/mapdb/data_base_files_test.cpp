// Finding a data base's two files from a name as people type it: exactly,
// with an extension, or in another case of letters, and never a pair of files
// of two different data bases.

#include "mapdb/data_base.hpp"
#include "platform/fatal_error.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace converter {
namespace {

// Every "DIR/" in `text` as the scratch directory.
std::string in_dir(std::string text, const testing::ScratchDirectory &dir) {
    const std::string path = dir / "";
    for (std::size_t at = text.find("DIR/"); at != std::string::npos;
         at = text.find("DIR/", at + path.size())) {
        text.replace(at, 4, path);
    }
    return text;
}

struct LookupCase {
    const char *what;
    std::vector<std::string> files; // in the scratch directory
    std::string answer;             // the name given, DIR/ before it
    // The two files opened, "INDEX + COORDINATES", or the message of the
    // lookup or of opening them.
    std::string outcome;
};

TEST(DataBaseFiles, FoundByNameExtensionOrCaseAndNeverMixed) {
    const LookupCase cases[] = {
        {"exact",
         {"SAMPLE.NDX", "SAMPLE.LSF"},
         "SAMPLE",
         "DIR/SAMPLE.NDX + DIR/SAMPLE.LSF"},
        {"exact names before their case variants",
         {"SAMPLE.NDX", "SAMPLE.LSF", "sample.ndx", "sample.lsf", "Sample.NDX"},
         "SAMPLE",
         "DIR/SAMPLE.NDX + DIR/SAMPLE.LSF"},
        {"a lower-case data base named exactly",
         {"SAMPLE.NDX", "SAMPLE.LSF", "sample.NDX", "sample.LSF"},
         "sample",
         "DIR/sample.NDX + DIR/sample.LSF"},
        {"answered with .NDX",
         {"SAMPLE.NDX", "SAMPLE.LSF"},
         "SAMPLE.NDX",
         "DIR/SAMPLE.NDX + DIR/SAMPLE.LSF"},
        {"answered with .lsf",
         {"SAMPLE.NDX", "SAMPLE.LSF"},
         "SAMPLE.lsf",
         "DIR/SAMPLE.NDX + DIR/SAMPLE.LSF"},
        {"a name that holds .NDX itself",
         {"X.NDX.NDX", "X.NDX.LSF", "X.NDX", "X.LSF"},
         "X.NDX",
         "DIR/X.NDX.NDX + DIR/X.NDX.LSF"},
        {"lower-case files",
         {"sample.ndx", "sample.lsf"},
         "SAMPLE",
         "DIR/sample.ndx + DIR/sample.lsf"},
        {"lower-case files answered with .NDX",
         {"sample.ndx", "sample.lsf"},
         "SAMPLE.NDX",
         "DIR/sample.ndx + DIR/sample.lsf"},
        {"a lower-case answer",
         {"SAMPLE.NDX", "SAMPLE.LSF"},
         "sample",
         "DIR/SAMPLE.NDX + DIR/SAMPLE.LSF"},
        {"mixed case",
         {"Sample.Ndx", "sAMPLE.lsf", "SAMPLE.TXT"},
         "SaMpLe",
         "DIR/Sample.Ndx + DIR/sAMPLE.lsf"},
        {"an exact index and a lower-case coordinate file",
         {"SAMPLE.NDX", "sample.lsf"},
         "SAMPLE",
         "DIR/SAMPLE.NDX + DIR/sample.lsf"},
        {"names that only begin alike are no match",
         {"sample.ndx.bak", "sample2.ndx", "sample.lsf"},
         "SAMPLE",
         "DIR/SAMPLE.NDX: cannot open: no such file in any case of letters "
         "(the coordinate file would be DIR/sample.lsf)"},
        {"two index files differing in case",
         {"sample.ndx", "Sample.NDX", "sample.lsf"},
         "SAMPLE",
         "DIR/SAMPLE: the index file is ambiguous: DIR/Sample.NDX and "
         "DIR/sample.ndx differ only in case"},
        {"three coordinate files differing in case",
         {"sample.ndx", "sample.lsf", "SAMPLE.lsf", "Sample.Lsf"},
         "sample.NDX",
         "DIR/sample: the coordinate file is ambiguous: DIR/SAMPLE.lsf, "
         "DIR/Sample.Lsf and DIR/sample.lsf differ only in case"},
        {"an exact index and two coordinate files in other cases",
         {"SAMPLE.NDX", "sample.lsf", "Sample.lsf"},
         "SAMPLE",
         "DIR/SAMPLE: the coordinate file is ambiguous: DIR/Sample.lsf and "
         "DIR/sample.lsf differ only in case"},
        {"only the exact index",
         {"SAMPLE.NDX"},
         "SAMPLE",
         "DIR/SAMPLE.LSF: cannot open: No such file or directory"},
        {"only the exact coordinate file",
         {"SAMPLE.LSF"},
         "SAMPLE",
         "DIR/SAMPLE.NDX: cannot open: No such file or directory"},
        {"only the coordinate file, answered with .NDX",
         {"SAMPLE.LSF"},
         "SAMPLE.NDX",
         "DIR/SAMPLE.NDX: cannot open: No such file or directory"},
        {"only a lower-case index",
         {"sample.ndx"},
         "SAMPLE",
         "DIR/SAMPLE.LSF: cannot open: no such file in any case of letters "
         "(the index file would be DIR/sample.ndx)"},
        {"one file under each rule is no data base",
         {"X.NDX.NDX", "X.LSF"},
         "X.NDX",
         "DIR/X.NDX.LSF: cannot open: No such file or directory"},
        {"one exact file and the other under the extension rule",
         {"X.NDX.LSF", "X.NDX"},
         "X.NDX",
         "DIR/X.NDX.NDX: cannot open: No such file or directory"},
        {"nothing",
         {"OTHER.NDX", "OTHER.LSF"},
         "NONE",
         "DIR/NONE.NDX: cannot open: No such file or directory"},
        {"nothing, answered with an extension",
         {},
         "none.ndx",
         "DIR/none.ndx.NDX: cannot open: No such file or directory"},
        {"a folder that does not exist",
         {},
         "nodir/sample",
         "DIR/nodir/sample.NDX: cannot open: No such file or directory"},
        {"files in a folder of the name",
         {"sub/sample.ndx", "sub/sample.lsf"},
         "sub/SAMPLE",
         "DIR/sub/sample.ndx + DIR/sub/sample.lsf"},
        {"the folder's own case is not changed",
         {"sub/sample.ndx", "sub/sample.lsf"},
         "SUB/sample",
         "DIR/SUB/sample.NDX: cannot open: No such file or directory"},
    };
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(c.what);
        const testing::ScratchDirectory dir;
        for (const std::string &file : c.files) {
            std::filesystem::create_directories(
                std::filesystem::path(dir / file).parent_path());
            dir.write(file, "");
        }
        std::string outcome;
        try {
            const DataBaseFiles files = find_data_base_files(dir / c.answer);
            const DataBase data_base(files, CoordinateLayout::plane_x_y);
            outcome = files.index_name + " + " + files.coordinate_name;
            EXPECT_EQ(data_base.index_file().path(), files.index_name);
        } catch (const FatalError &error) {
            outcome = error.what();
        }
        EXPECT_EQ(outcome, in_dir(c.outcome, dir));
    }
}

} // namespace
} // namespace converter
