/*
 * Tests the writing of a data base, through the writer's own calls and from a text description,
 * and the make_database program. The fixture gives each test a fresh directory and decodes the
 * finished files itself, without the reading class, so that a mistake shared by writer and reader
 * cannot hide. The expected numbers rest on one layout: a header record starts the index file, and
 * an unused record and four corners start the coordinate file, so vertices begin at record 6.
 * Several tests also list the directory, because the files are built under temporary names and
 * appear only at finish().
 */
#include "mapdb/data_base_writer.hpp"

#include "mapdb/mbf.hpp"
#include "platform/fatal_error.hpp"
#include "support/scratch_directory.hpp"
#include "system_facts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace converter {
namespace {

namespace fs = std::filesystem;

// The five values of an index record.
using Record = std::array<float, 5>;

// A fresh directory per test; the data base is DIR/db.
class DataBaseWriterTest : public ::testing::Test {
  protected:
    // Parses the text and writes both files in one go; "desc" stands for the description's name
    // and begins the messages expected below. A FatalError passes through to the test.
    void write(const std::string &description) const {
        std::istringstream in(description);
        write_data_base_from_description(in, "desc", name_);
    }

    // Reads the whole file. One that cannot be opened gives an empty vector and no failure here,
    // which is why sizes are checked before indexing into the result.
    std::vector<unsigned char> bytes_of(const std::string &extension) const {
        std::ifstream file(name_ + extension, std::ios::binary);
        return {std::istreambuf_iterator<char>(file),
                std::istreambuf_iterator<char>()};
    }

    // Value i (0 or 1) of coordinate record r (from 1): MBF doubles in
    // records of 16 bytes, singles (widened) in records of 8.
    double coordinate(std::size_t r, std::size_t i,
                      std::size_t record_length) const {
        // For example, value 1 of record 6 in records of 8 bytes: width 4, offset 5 * 8 + 4 = 44.
        const std::vector<unsigned char> lsf = bytes_of(".LSF");
        const std::size_t width = record_length / 2;
        const std::size_t at = (r - 1) * record_length + i * width;
        // EXPECT_GE records a failure but goes on, and ASSERT_GE cannot be used in a function that
        // returns a value, so a short file needs the explicit return. NaN equals nothing, so the
        // caller's comparison fails too, without a read past the end.
        EXPECT_GE(lsf.size(), at + width);
        if (lsf.size() < at + width) {
            return std::nan("");
        }
        return width == 8 ? decode_mbf_double(lsf.data() + at)
                          : decode_mbf_single(lsf.data() + at);
    }

    // The data base holds small_description: one feature of two vertices in
    // records of 8 bytes; `base` names the files (the data base, or what its
    // names link to).
    void expect_small_data_base(const std::string &base) const {
        // The header and one feature make 2 index records; the unused record, 4 corners and 2
        // vertices make 7 coordinate records. The index record is read through name_, not base, so
        // with links it also shows that the link leads to the new file.
        EXPECT_EQ(fs::file_size(base + ".NDX"), 2u * 20);
        EXPECT_EQ(fs::file_size(base + ".LSF"), 7u * 8) << "kestra records";
        EXPECT_EQ(index_record(2), (Record{6, 7, 5, 0, 0}));
    }

    // The five singles of index record r (from 1).
    Record index_record(std::size_t r) const {
        // The header is record 1 here, so feature n is record n + 1, unlike in
        // DataBase::read_index_record, where feature n is n.
        const std::vector<unsigned char> ndx = bytes_of(".NDX");
        EXPECT_GE(ndx.size(), r * 20);
        Record values{};
        // The test on the size leaves zeros for a record that is not wholly there: record 3 of a
        // 40-byte file would need 60 bytes.
        for (std::size_t i = 0; i < 5 && r * 20 <= ndx.size(); ++i) {
            values[i] = decode_mbf_single(ndx.data() + (r - 1) * 20 + 4 * i);
        }
        return values;
    }

    // The names in the directory, sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(directory_)) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator gives the entries in no set order. Temporary files and folders are
        // listed too, which lets a test see leftovers.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay first: members are initialised in the order of their declaration, and the two
    // below are made from it.
    testing::ScratchDirectory scratch_;
    const fs::path directory_{scratch_ / ""};
    const std::string name_{scratch_ / "db"};
};

TEST_F(DataBaseWriterTest, VentolDescriptionRoundTrips) {
    // Covers what the parser has to accept: comments on their own line and after values, a blank
    // line, indentation, a tab as separator, a plus sign and an exponent.
    write("# a small data base\n"
          "variant ventol\n"
          "header 3 4.5\n"
          "corner 40.0 -105.0\n"
          "corner 40.5 -105.0\n"
          "corner 40.5 -104.5\n"
          "corner 40.0 -104.5   # the last corner\n"
          "\n"
          "feature 101 5 0\n"
          "40.1 -105.2\n"
          "  40.2\t-105.3\n"
          "feature 450 -1.5 7\n"
          "+40.3 -105.4e0\n"
          "range 10.5 12.5 7 0 0\n");

    const std::vector<unsigned char> ndx = bytes_of(".NDX");
    ASSERT_EQ(ndx.size(), 4u * 20);
    EXPECT_EQ(index_record(1), (Record{3, 3, 4.5f, 0, 0}))
        << "count of index records, header values, zero padding";
    // The first feature has two vertices, records 6 and 7; the second has one, record 8. The range
    // line stores its bounds as given and adds no coordinate record.
    EXPECT_EQ(index_record(2), (Record{6, 7, 101, 5, 0}));
    EXPECT_EQ(index_record(3), (Record{8, 8, 450, -1.5f, 7}));
    EXPECT_EQ(index_record(4), (Record{10.5f, 12.5f, 7, 0, 0}));

    const std::vector<unsigned char> lsf = bytes_of(".LSF");
    // 1 unused record, 4 corners and 3 vertices.
    ASSERT_EQ(lsf.size(), 8u * 16);
    EXPECT_EQ(std::vector<unsigned char>(lsf.begin(), lsf.begin() + 16),
              std::vector<unsigned char>(16, 0))
        << "record 1 is unused";
    // The values come back exactly, though 40.1 has no exact binary form, because an MBF double
    // has more mantissa bits than an IEEE one. Element r - 2 belongs to record r, as record 1 is
    // checked above.
    const std::array<double, 2> expected[] = {
        {40.0, -105.0}, {40.5, -105.0}, {40.5, -104.5}, {40.0, -104.5},
        {40.1, -105.2}, {40.2, -105.3}, {40.3, -105.4}};
    for (std::size_t r = 2; r <= 8; ++r) {
        EXPECT_EQ((std::array{coordinate(r, 0, 16), coordinate(r, 1, 16)}),
                  expected[r - 2])
            << "record " << r;
    }
}

TEST_F(DataBaseWriterTest, KestraRecordsHoldXThenYAsSingles) {
    // The unused line fills record 1, which is left as zero bytes when there is no such line.
    write("variant kestra\n"
          "unused 9 9\n"
          "corner 12.5 -20\n"
          "corner 0.1 1e6\n"
          "corner 0 0\n"
          "corner -1 -1\n"
          "feature 600 0 0\n"
          "0.125 3.3\n");
    ASSERT_EQ(bytes_of(".LSF").size(), 6u * 8);
    EXPECT_EQ(coordinate(1, 0, 8), 9.0f) << "record 1 as given";
    EXPECT_EQ(coordinate(2, 0, 8), 12.5f);
    EXPECT_EQ(coordinate(2, 1, 8), -20.0f);
    // The expected values are float literals because the file holds singles: 0.1f widened to
    // double is not 0.1.
    EXPECT_EQ(coordinate(3, 0, 8), 0.1f) << "rounded to single precision";
    EXPECT_EQ(coordinate(3, 1, 8), 1e6f);
    EXPECT_EQ(coordinate(6, 0, 8), 0.125f);
    EXPECT_EQ(coordinate(6, 1, 8), 3.3f);
    EXPECT_EQ(index_record(2), (Record{6, 6, 600, 0, 0}));
}

TEST_F(DataBaseWriterTest, ZeroVertexFeatureCoversNoRecords) {
    DataBaseWriter writer(name_, CoordinateLayout::plane_x_y);
    // No corners are set, yet the first vertex takes record 6: the corner records are reserved all
    // the same.
    writer.begin_feature(1, 0, 0);
    writer.add_vertex(1, 2);
    writer.end_feature();
    // A feature without vertices still gets an index record. The count worked out from it is 6 - 7
    // + 1 = 0, and the next feature can start at 7 without a gap.
    writer.begin_feature(2, 0, 0);
    writer.end_feature();
    writer.begin_feature(3, 0, 0); // ended by finish
    writer.add_vertex(3, 4);
    writer.finish();
    EXPECT_EQ(index_record(1)[0], 3.0f);
    EXPECT_EQ(index_record(2), (Record{6, 6, 1, 0, 0}));
    EXPECT_EQ(index_record(3), (Record{7, 6, 2, 0, 0}))
        << "first = next record, last = first - 1";
    EXPECT_EQ(index_record(4), (Record{7, 7, 3, 0, 0}))
        << "the next feature starts there";
}

TEST_F(DataBaseWriterTest, StoredCountOverridesTheRecordCount) {
    // The count line changes only the number in the header: 12 is stored although a single feature
    // follows.
    write("variant ventol\ncount 12\n"
          "corner 0 0\ncorner 0 0\ncorner 0 0\ncorner 0 0\n"
          "feature 1 0 0\n1 1\n");
    EXPECT_EQ(index_record(1)[0], 12.0f);
    EXPECT_EQ(bytes_of(".NDX").size(), 2u * 20)
        << "only the records that were written";

    // A second writer on the same name replaces the files above. The count is a floating-point
    // value that finish() stores unchanged, even when it is negative and fractional.
    DataBaseWriter writer(name_, CoordinateLayout::latitude_longitude);
    writer.finish(-0.5);
    EXPECT_EQ(index_record(1)[0], -0.5f);
}

TEST_F(DataBaseWriterTest, ExplicitIndexRecordsAndLooseVertices) {
    DataBaseWriter writer(name_, CoordinateLayout::latitude_longitude);
    // Explicit ranges are not checked against the coordinate file, which ends at record 7 here.
    // Zero, negative, fractional, huge and reversed bounds are stored as they are, rounded only to
    // single precision.
    writer.add_index_record(0, 0, 1, 0, 0);
    writer.add_index_record(-3, -1, 2, 0, 0);
    writer.add_index_record(0.4, 0.4, 3, 0, 0);
    writer.add_index_record(1e30, 1e30, 4, 0, 0);
    writer.add_index_record(12, 10, 5, 0, 0);
    // Vertices outside a feature still take records 6, 7, 8.
    writer.add_vertex(1, 1);
    writer.add_vertex(2, 2);
    // The two vertices took records 6 and 7.
    EXPECT_EQ(writer.next_record(), 8);
    writer.finish();
    EXPECT_EQ(index_record(2), (Record{0, 0, 1, 0, 0}));
    EXPECT_EQ(index_record(3), (Record{-3, -1, 2, 0, 0}));
    EXPECT_EQ(index_record(4), (Record{0.4f, 0.4f, 3, 0, 0}));
    EXPECT_EQ(index_record(5), (Record{1e30f, 1e30f, 4, 0, 0}));
    EXPECT_EQ(index_record(6), (Record{12, 10, 5, 0, 0}));
    // 1 + 4 + 2 records: those of the corners are present though no corner was set.
    EXPECT_EQ(bytes_of(".LSF").size(), 7u * 16);
}

TEST_F(DataBaseWriterTest, CoordinatesReachTheFileBeforeFinish) {
    DataBaseWriter writer(name_, CoordinateLayout::latitude_longitude);
    writer.begin_feature(1, 0, 0);
    for (int i = 0; i < 200000; ++i) {
        writer.add_vertex(i * 1e-4, -i * 1e-4);
    }
    // 3.2 MB of records: most of them must already be on disk, in the
    // temporary file beside the data base, which appears only at finish().
    std::uintmax_t written = 0;
    // The temporary file is known here only by how its name starts: a dot, the final name and
    // another dot.
    for (const std::string &file : files()) {
        if (file.starts_with(".db.LSF.")) {
            written = fs::file_size(directory_ / file);
        }
    }
    // The threshold leaves room for about 1.2 MB still held in buffers, so the test does not
    // depend on an exact buffer size.
    EXPECT_GT(written, 2'000'000u);
    EXPECT_FALSE(fs::exists(name_ + ".LSF"));
    writer.finish();
    EXPECT_EQ(fs::file_size(name_ + ".LSF"), (5u + 200000u) * 16);
    // 200000 vertices from record 6 on end at 6 + 200000 - 1 = 200005, which a single holds
    // exactly, being below 2^24.
    EXPECT_EQ(index_record(2), (Record{6, 200005, 1, 0, 0}));
}

TEST_F(DataBaseWriterTest, RejectsValuesTheFormatCannotHold) {
    // MBF has an 8-bit exponent in singles and doubles alike, so both end near 1.7e38, far short
    // of an IEEE double.
    DataBaseWriter ventol(name_, CoordinateLayout::latitude_longitude);
    EXPECT_THROW(ventol.add_vertex(1e300, 0), FatalError)
        << "beyond the MBF exponent range";
    // MBF has no code for NaN, so it has to be refused before it is encoded.
    EXPECT_THROW(ventol.set_corner(1, 0, std::nan("")), FatalError);
    EXPECT_THROW(ventol.set_corner(5, 0, 0), FatalError)
        << "corners are 1 to 4";
    EXPECT_THROW(ventol.begin_feature(1e39, 0, 0), FatalError)
        << "beyond a single";
    // The begin_feature above threw, and must not have left a feature open.
    EXPECT_THROW(ventol.end_feature(), FatalError) << "no feature is open";
    // Close to both ends of the range but inside it. This is the first vertex accepted, so it
    // takes record 6 and the next is 7.
    ventol.add_vertex(1e38, -1e-38);
    EXPECT_EQ(ventol.next_record(), 7) << "a refused vertex takes no record";

    // Under a name of its own, since the first writer is still alive on db.
    DataBaseWriter kestra((directory_ / "k").string(),
                          CoordinateLayout::plane_x_y);
    EXPECT_THROW(kestra.add_vertex(0, 1e39), FatalError);
    // A value too small is refused, not quietly rounded to zero, while 0 itself can be stored.
    EXPECT_THROW(kestra.add_vertex(0, 1e-45), FatalError)
        << "below the smallest MBF single";
}

TEST_F(DataBaseWriterTest, NamesTheFileThatCannotBeCreated) {
    const std::string missing = (directory_ / "no" / "such" / "db").string();
    try {
        // The constructor itself must throw. The message names the index file, although the
        // coordinate file could not be created there either.
        DataBaseWriter writer(missing, CoordinateLayout::latitude_longitude);
        FAIL() << "created files in a missing directory";
    } catch (const FatalError &error) {
        // rfind with position 0 tests for a prefix; what follows is the reason, whose words are
        // left open.
        EXPECT_EQ(std::string(error.what())
                      .rfind(missing + ".NDX: cannot create: ", 0),
                  0u)
            << error.what();
    }
}

TEST_F(DataBaseWriterTest, MalformedDescriptionsNameTheLine) {
    const std::string corners =
        "corner 0 0\ncorner 0 0\ncorner 0 0\ncorner 0 0\n";
    struct Case {
        std::string description;
        std::string message;
    };
    const Case cases[] = {
        {"", "desc: line 1: no 'variant' line"},
        {"# only a comment\n", "desc: line 1: no 'variant' line"},
        {"corner 1 2\n", "desc: line 1: the first line must be 'variant "
                         "ventol' or 'variant kestra'"},
        {"\nvariant vent\n",
         "desc: line 2: variant must be 'ventol' or 'kestra'"},
        {"variant ventol\nvariant kestra\n",
         "desc: line 2: a second 'variant' line"},
        {"variant ventol\ncorner 1\n",
         "desc: line 2: corner needs 2 numbers, found 1"},
        {"variant ventol\ncorner 1 x\n", "desc: line 2: 'x' is not a number"},
        {"variant ventol\ncorner 1 0x10\n",
         "desc: line 2: '0x10' is not a number"},
        {"variant ventol\n\n# c\nfeature 1 2\n",
         "desc: line 4: feature needs 3 numbers, found 2"},
        {"variant ventol\nrange 1 2 3 inf 0\n",
         "desc: line 2: 'inf' is not a number"},
        {"variant ventol\nfoo 1 2\n", "desc: line 2: unknown keyword 'foo'"},
        {"variant ventol\n1 2 3\n",
         "desc: line 2: a vertex needs 2 numbers, found 3"},
        {"variant ventol\ncount 1\ncount 2\n",
         "desc: line 3: a second 'count' line"},
        {"variant kestra\nheader 1 2\nheader 1 2\n",
         "desc: line 3: a second 'header' line"},
        {"variant kestra\nunused 0 0\n\nunused 0 0\n",
         "desc: line 4: a second 'unused' line"},
        {"variant ventol\n" + corners + "corner 0 0\n",
         "desc: line 6: a fifth corner line"},
        {"variant ventol\ncorner 0 0\n\n",
         "desc: line 3: expected 4 corner lines, found 1"},
        {"variant ventol\n1e300 0\n", "desc: line 2: vertex latitude 1e+300 "
                                      "cannot be held as an MBF double"},
        {"variant kestra\nfeature 1e39 0 0\n",
         "desc: line 2: feature code 1e+39 cannot be held as an MBF single"},
        {"variant kestra\ncount 1e39\n",
         "desc: line 2: feature count 1e+39 cannot be held as an MBF single"},
    };
    for (const Case &c : cases) {
        try {
            write(c.description);
            // ADD_FAILURE does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.description;
        } catch (const FatalError &error) {
            EXPECT_EQ(error.what(), c.message) << c.description;
        }
    }
}

// A complete data base of 2 index records and 7 coordinate records. expect_small_data_base holds
// those numbers, so the two must change together. The make_database test also uses this text as
// the contents of files that must stay untouched.
const std::string small_description =
    "variant kestra\n"
    "corner 0 0\ncorner 0 1\ncorner 1 1\ncorner 1 0\n"
    "feature 5 0 0\n0.5 0.5\n0.75 0.25\n";

// A data base is replaced only by a complete one: every way of failing leaves
// the old files byte for byte, and no temporary file behind.
TEST_F(DataBaseWriterTest, AFailureLeavesTheOldDataBaseAsItWas) {
    write("variant ventol\n"
          "corner 1 1\ncorner 1 2\ncorner 2 2\ncorner 2 1\n"
          "feature 150 0 0\n1.5 1.5\n");
    const std::vector<unsigned char> ndx = bytes_of(".NDX");
    const std::vector<unsigned char> lsf = bytes_of(".LSF");
    // Listed after the first, good write, so whatever a failed one leaves behind shows as an extra
    // name.
    const std::vector<std::string> before = files();

    std::string many_vertices;
    // At 16 bytes a vertex this makes 1.6 MB of coordinates.
    for (int i = 0; i < 100000; ++i) {
        many_vertices += "1 2\n";
    }
    const std::string bad_descriptions[] = {
        "variant kestra\nbogus\n",
        // Fails after a megabyte of coordinates was written.
        "variant ventol\nfeature 5 0 0\n" + many_vertices + "1 x\n",
        // Fails only at the end: a corner missing.
        "variant kestra\ncorner 0 0\nfeature 5 0 0\n1 1\n",
        "variant kestra\ncount 1e39\n" + small_description,
    };
    for (const std::string &description : bad_descriptions) {
        EXPECT_THROW(write(description), FatalError) << description;
        EXPECT_EQ(bytes_of(".NDX"), ndx) << description;
        EXPECT_EQ(bytes_of(".LSF"), lsf) << description;
        EXPECT_EQ(files(), before) << description;
    }
    {
        // A writer given up without finish().
        DataBaseWriter writer(name_, CoordinateLayout::plane_x_y);
        // Leaving the block runs the destructor, which has to discard the temporary files, since
        // only finish() may replace the data base.
        writer.add_vertex(1, 2);
    }
    EXPECT_EQ(bytes_of(".NDX"), ndx);
    EXPECT_EQ(bytes_of(".LSF"), lsf);
    EXPECT_EQ(files(), before);
}

// The replacement keeps the old files' permissions; new files get 0666 less
// the umask, not the owner-only mode of a temporary file. A system without
// permission bits replaces the files all the same.
TEST_F(DataBaseWriterTest, AGoodDescriptionReplacesTheDataBase) {
    constexpr bool bits = testing::system_facts::keeps_permission_bits;
    // With this mask new files get 0666 & ~022 = 0644, whatever mask the tests were started under.
    // The mask belongs to the whole process, so the old one is put back after the second write.
    const mode_t old_umask = ::umask(022);
    write("variant ventol\n"
          "corner 1 1\ncorner 1 2\ncorner 2 2\ncorner 2 1\n");
    if (bits) {
        EXPECT_EQ(fs::status(name_ + ".NDX").permissions(), fs::perms(0644));
        // Two modes that differ from each other and from 0644, so that a default mode or a mix-up
        // of the two files would show.
        fs::permissions(name_ + ".NDX", fs::perms(0640));
        fs::permissions(name_ + ".LSF", fs::perms(0604));
    }

    write(small_description);
    ::umask(old_umask);
    expect_small_data_base(name_);
    if (bits) {
        EXPECT_EQ(fs::status(name_ + ".NDX").permissions(), fs::perms(0640));
        EXPECT_EQ(fs::status(name_ + ".LSF").permissions(), fs::perms(0604));
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"db.LSF", "db.NDX"}));
}

// Through a symlink the file it points to is replaced, in its own folder; the
// link stays a link.
TEST_F(DataBaseWriterTest, ASymlinkedTargetIsReplacedThroughTheLink) {
    if (!testing::system_facts::makes_symbolic_links) {
        GTEST_SKIP() << "the tests cannot make a symbolic link on this system";
    }
    fs::create_directory(directory_ / "real");
    const std::string real = (directory_ / "real" / "db").string();
    for (const char *extension : {".NDX", ".LSF"}) {
        // The unnamed stream closes the file at the end of the statement. The link's text is
        // relative, such as real/db.NDX, and is resolved from the folder that holds the link, not
        // from the current one.
        std::ofstream(real + extension) << "old";
        fs::create_symlink(fs::path("real") / ("db" + std::string(extension)),
                           name_ + extension);
    }
    write(small_description);
    // is_symlink looks at the link itself; renaming a new file onto the link's name would have
    // left a plain file here.
    EXPECT_TRUE(fs::is_symlink(name_ + ".NDX"));
    EXPECT_TRUE(fs::is_symlink(name_ + ".LSF"));
    expect_small_data_base(real);
    EXPECT_EQ(files(), (std::vector<std::string>{"db.LSF", "db.NDX", "real"}));
    // files() does not go down into folders, so the targets' folder is counted separately.
    std::size_t in_real = 0;
    for ([[maybe_unused]] const auto &entry :
         fs::directory_iterator(directory_ / "real")) {
        ++in_real;
    }
    EXPECT_EQ(in_real, 2u) << "no temporary file left beside the targets";
}

// make_database refuses a NAME whose files would be the description or would
// be one file, before anything is read or written; messages show control
// characters escaped.
TEST_F(DataBaseWriterTest,
       MakeDatabaseRefusesOverlappingFilesAndEscapesMessages) {
    using Preparation = void (*)(const fs::path &directory);
    // prepare is a plain function pointer, to which the lambdas below convert because they capture
    // nothing; they are handed the directory instead. arguments is passed through a shell, so it
    // can hold a redirection.
    struct Case {
        std::string title;
        std::string arguments; // in the test's directory
        Preparation prepare;   // run first, or none
        std::string message;
        bool needs_symbolic_links = false;
    };
    // The program runs in the test's directory, so messages show the short names from the
    // arguments. Files are compared by identity, not by name: links and standard input redirected
    // from NAME.LSF are caught too. The last case has no such overlap and fails in the parser.
    const Case cases[] = {
        {"the description is NAME.NDX", "db.NDX db", nullptr,
         "db.NDX: refused as the data base's index file: it is the "
         "description file\n"},
        {"NAME.LSF links to the description", "desc db",
         [](const fs::path &directory) {
             // db.LSF already exists as a copy of the description, and create_symlink fails on a
             // name that is taken.
             fs::remove(directory / "db.LSF");
             fs::create_symlink("desc", directory / "db.LSF");
         },
         "db.LSF: refused as the data base's coordinate "
         "file: it is the description file\n",
         true},
        {"standard input is NAME.LSF", "- db < db.LSF", nullptr,
         "db.LSF: refused as the data base's coordinate file: it is the "
         "description file\n"},
        {"NAME.NDX and NAME.LSF are one file", "desc x",
         [](const fs::path &directory) {
             // Both new names lead to the file of db.NDX, which is a separate copy of the
             // description, so the clash between the two is all there is to report.
             fs::create_hard_link(directory / "db.NDX", directory / "x.NDX");
             fs::create_hard_link(directory / "db.NDX", directory / "x.LSF");
         },
         "x.LSF: refused as the data base's coordinate file: it is the data "
         "base's index file\n"},
        {"a control character in the description", "esc db", nullptr,
         "esc: line 2: unknown keyword '\\x1B[2J\\x07'\n"},
    };
    // From the drive that / is on, where the system has drives.
    const std::string program =
        fs::absolute(fs::path(BIN_DIR) / "make_database").string();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        if (c.needs_symbolic_links &&
            !testing::system_facts::makes_symbolic_links) {
            continue; // the tests cannot make one on this system
        }
        // Each case starts from an empty directory; otherwise links made for one case would still
        // be there in the next.
        fs::remove_all(directory_);
        fs::create_directories(directory_);
        // Binary, so that a system of CR LF lines writes the same bytes.
        std::ofstream(directory_ / "desc", std::ios::binary)
            << small_description;
        std::ofstream(directory_ / "esc", std::ios::binary)
            << "variant ventol\n\x1b[2J\a\n";
        // The data base files hold the description's own text, so one comparison at the end serves
        // every case, also where db.NDX is the description or db.LSF a link to it.
        fs::copy_file(directory_ / "desc", directory_ / "db.NDX");
        fs::copy_file(directory_ / "desc", directory_ / "db.LSF");
        if (c.prepare != nullptr) {
            c.prepare(directory_);
        }
        // The program's path is absolute because the shell starts in the test's directory, and
        // quoted because it may hold spaces. The messages go to a file there, to be compared in
        // full.
        const int status = testing::system_facts::run_shell_in(
            directory_.string(),
            "\"" + program + "\" " + c.arguments + " 2> STDERR");
        auto read = [this](const char *file) {
            std::ifstream in(directory_ / file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        // The exit status is checked besides the message, so printing the refusal and then
        // reporting success would not pass.
        EXPECT_EQ(status, 1);
        EXPECT_EQ(read("STDERR"), c.message);
        EXPECT_EQ(read("db.NDX"), small_description) << "left as it was";
        EXPECT_EQ(read("db.LSF"), small_description) << "left as it was";
    }
}

} // namespace
} // namespace converter
