// Finding a data base's two files from a name as people type it: exactly,
// with an extension, or in another case of letters, and never a pair of files
// of two different data bases.

#include "mapdb/data_base.hpp"
#include "platform/fatal_error.hpp"
#include "support/scratch_directory.hpp"
#include "system_facts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace converter {
namespace {

// Every `word` in `text` as `meaning`.
std::string replaced(std::string text, const std::string &word,
                     const std::string &meaning) {
    for (std::size_t at = text.find(word); at != std::string::npos;
         at = text.find(word, at + meaning.size())) {
        text.replace(at, word.size(), meaning);
    }
    return text;
}

// Every "DIR/" in `text` as the scratch directory, and NO_FILE and NO_FOLDER
// as the system's words for a missing file and a missing folder.
std::string in_dir(const std::string &text,
                   const testing::ScratchDirectory &dir) {
    return replaced(replaced(replaced(text, "DIR/", dir / ""), "NO_FILE",
                             testing::system_facts::missing_file_words),
                    "NO_FOLDER", testing::system_facts::missing_folder_words);
}

// The case_blind outcome of a case whose files differ only in case: a
// case-blind file system holds them as one file, so the case cannot be set
// up there and is left out.
const std::string one_file_there = "one file there";

struct LookupCase {
    const char *what;
    std::vector<std::string> files; // in the scratch directory
    std::string answer;             // the name given, DIR/ before it
    // The two files opened, "INDEX + COORDINATES", or the message of the
    // lookup or of opening them.
    std::string outcome;
    // What a case-blind file system gives, where it differs: there the name
    // as given opens a file in any case of letters, so the lookup by case
    // has nothing left to do. Empty for the outcome above.
    std::string case_blind = {};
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
         "DIR/SAMPLE.NDX + DIR/SAMPLE.LSF",
         one_file_there},
        {"a lower-case data base named exactly",
         {"SAMPLE.NDX", "SAMPLE.LSF", "sample.NDX", "sample.LSF"},
         "sample",
         "DIR/sample.NDX + DIR/sample.LSF",
         one_file_there},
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
         "DIR/sample.ndx + DIR/sample.lsf",
         "DIR/SAMPLE.NDX + DIR/SAMPLE.LSF"},
        {"lower-case files answered with .NDX",
         {"sample.ndx", "sample.lsf"},
         "SAMPLE.NDX",
         "DIR/sample.ndx + DIR/sample.lsf",
         "DIR/SAMPLE.NDX + DIR/SAMPLE.LSF"},
        {"a lower-case answer",
         {"SAMPLE.NDX", "SAMPLE.LSF"},
         "sample",
         "DIR/SAMPLE.NDX + DIR/SAMPLE.LSF",
         "DIR/sample.NDX + DIR/sample.LSF"},
        {"mixed case",
         {"Sample.Ndx", "sAMPLE.lsf", "SAMPLE.TXT"},
         "SaMpLe",
         "DIR/Sample.Ndx + DIR/sAMPLE.lsf",
         "DIR/SaMpLe.NDX + DIR/SaMpLe.LSF"},
        {"an exact index and a lower-case coordinate file",
         {"SAMPLE.NDX", "sample.lsf"},
         "SAMPLE",
         "DIR/SAMPLE.NDX + DIR/sample.lsf",
         "DIR/SAMPLE.NDX + DIR/SAMPLE.LSF"},
        {"names that only begin alike are no match",
         {"sample.ndx.bak", "sample2.ndx", "sample.lsf"},
         "SAMPLE",
         "DIR/SAMPLE.NDX: cannot open: no such file in any case of letters "
         "(the coordinate file would be DIR/sample.lsf)",
         "DIR/SAMPLE.NDX: cannot open: NO_FILE"},
        {"two index files differing in case",
         {"sample.ndx", "Sample.NDX", "sample.lsf"},
         "SAMPLE",
         "DIR/SAMPLE: the index file is ambiguous: DIR/Sample.NDX and "
         "DIR/sample.ndx differ only in case",
         one_file_there},
        {"three coordinate files differing in case",
         {"sample.ndx", "sample.lsf", "SAMPLE.lsf", "Sample.Lsf"},
         "sample.NDX",
         "DIR/sample: the coordinate file is ambiguous: DIR/SAMPLE.lsf, "
         "DIR/Sample.Lsf and DIR/sample.lsf differ only in case",
         one_file_there},
        {"an exact index and two coordinate files in other cases",
         {"SAMPLE.NDX", "sample.lsf", "Sample.lsf"},
         "SAMPLE",
         "DIR/SAMPLE: the coordinate file is ambiguous: DIR/Sample.lsf and "
         "DIR/sample.lsf differ only in case",
         one_file_there},
        {"only the exact index",
         {"SAMPLE.NDX"},
         "SAMPLE",
         "DIR/SAMPLE.LSF: cannot open: NO_FILE"},
        {"only the exact coordinate file",
         {"SAMPLE.LSF"},
         "SAMPLE",
         "DIR/SAMPLE.NDX: cannot open: NO_FILE"},
        {"only the coordinate file, answered with .NDX",
         {"SAMPLE.LSF"},
         "SAMPLE.NDX",
         "DIR/SAMPLE.NDX: cannot open: NO_FILE"},
        {"only a lower-case index",
         {"sample.ndx"},
         "SAMPLE",
         "DIR/SAMPLE.LSF: cannot open: no such file in any case of letters "
         "(the index file would be DIR/sample.ndx)",
         "DIR/SAMPLE.LSF: cannot open: NO_FILE"},
        {"one file under each rule is no data base",
         {"X.NDX.NDX", "X.LSF"},
         "X.NDX",
         "DIR/X.NDX.LSF: cannot open: NO_FILE"},
        {"one exact file and the other under the extension rule",
         {"X.NDX.LSF", "X.NDX"},
         "X.NDX",
         "DIR/X.NDX.NDX: cannot open: NO_FILE"},
        {"nothing",
         {"OTHER.NDX", "OTHER.LSF"},
         "NONE",
         "DIR/NONE.NDX: cannot open: NO_FILE"},
        {"nothing, answered with an extension",
         {},
         "none.ndx",
         "DIR/none.ndx.NDX: cannot open: NO_FILE"},
        {"a folder that does not exist",
         {},
         "nodir/sample",
         "DIR/nodir/sample.NDX: cannot open: NO_FOLDER"},
        {"files in a folder of the name",
         {"sub/sample.ndx", "sub/sample.lsf"},
         "sub/SAMPLE",
         "DIR/sub/sample.ndx + DIR/sub/sample.lsf",
         "DIR/sub/SAMPLE.NDX + DIR/sub/SAMPLE.LSF"},
        {"the folder's own case is not changed",
         {"sub/sample.ndx", "sub/sample.lsf"},
         "SUB/sample",
         "DIR/SUB/sample.NDX: cannot open: NO_FILE",
         "DIR/SUB/sample.NDX + DIR/SUB/sample.LSF"},
    };
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(c.what);
        const bool case_blind = !testing::system_facts::tells_case_apart;
        if (case_blind && c.case_blind == one_file_there) {
            continue;
        }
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
        EXPECT_EQ(outcome,
                  in_dir(case_blind && !c.case_blind.empty() ? c.case_blind
                                                             : c.outcome,
                         dir));
    }
}

} // namespace
} // namespace converter
