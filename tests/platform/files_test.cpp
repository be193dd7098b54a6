// Record files and text output: exact bytes, record numbering and the errors
// that end a run.

#include "platform/fatal_error.hpp"
#include "platform/record_file.hpp"
#include "platform/text_output.hpp"
#include "support/error_of.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace converter {
namespace {

using testing::error_of;

// The process id in the name keeps test runs going on at the same time apart. Within one process
// each test must pass its own name, and must remove the file itself.
std::string temp_path(const std::string &name) {
    return (std::filesystem::temp_directory_path() /
            ("files_test_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

TEST(RecordFile, ReadsRecordsByNumberFromOne) {
    const std::string path = temp_path("records");
    {
        std::ofstream out(path, std::ios::binary);
        // Writes 29 bytes, each holding its own offset: three whole records of 8 and 5 bytes over.
        // Record r starts at (r - 1) * 8, so the last byte of record 3 is at 2 * 8 + 7 = 23, which
        // is also its value.
        for (int i = 0; i < 3 * 8 + 5; ++i) {
            out.put(static_cast<char>(i));
        }
    }
    const RecordFile file(path, 8);
    EXPECT_EQ(file.record_count(), 3);
    EXPECT_EQ(file.read(1)[0], 0);
    EXPECT_EQ(file.read(3)[7], 23);
    // Zero and negative numbers get a message of their own, apart from those for records past the
    // end.
    EXPECT_EQ(error_of([&] { file.read(0); }),
              "Bad record number 0 in " + path);
    EXPECT_EQ(error_of([&] { file.read(-2); }),
              "Bad record number -2 in " + path);
    // Record 4 would take bytes 24 to 31 and the file stops after byte 28, hence "partly". Record
    // 9 would start at byte 64, wholly past the end.
    EXPECT_EQ(error_of([&] { file.read(4); }),
              path + ": record 4 lies partly beyond the end of the file (3 "
                     "whole records of 8 "
                     "bytes and 5 more bytes)");
    EXPECT_EQ(error_of([&] { file.read(9); }),
              path + ": record 9 lies beyond the end of the file (3 whole "
                     "records of 8 bytes "
                     "and 5 more bytes)");
    std::filesystem::remove(path);
}

TEST(RecordFile, EmptyAndMissingFiles) {
    const std::string path = temp_path("empty");
    { std::ofstream out(path); }
    // An empty file opens without error; only reading from it fails. With no remainder, the
    // message leaves out the "more bytes" part.
    const RecordFile empty(path, 20);
    EXPECT_EQ(empty.record_count(), 0);
    EXPECT_EQ(error_of([&] { empty.read(1); }),
              path + ": record 1 lies beyond the end of the file (0 whole "
                     "records of 20 bytes)");
    std::filesystem::remove(path);
    // The file is gone by now, so the error comes from the constructor, before any read.
    EXPECT_EQ(error_of([&] { RecordFile missing(path, 20); }),
              path + ": cannot open: No such file or directory");
}

TEST(TextOutput, WritesLinesWithCrLfAndReportsAFullDisk) {
    const std::string path = temp_path("text");
    {
        TextOutput out(path);
        out.write_line("END");
        // Three bytes are reserved but two committed: only the committed count reaches the file,
        // and no line end is added.
        char *p = out.reserve(3);
        p[0] = 'a';
        p[1] = 'b';
        out.commit(2);
        out.close();
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "END\r\nab");
    std::filesystem::remove(path);

    // /dev/full can be opened but fails every write, so the error can only come once bytes are
    // sent out. The lambda takes in close() because a short line may stay buffered until then.
    EXPECT_EQ(error_of([] {
                  TextOutput full("/dev/full");
                  full.write_line("END");
                  full.close();
              }),
              "/dev/full: cannot write: No space left on device");
    EXPECT_EQ(
        error_of([] { TextOutput nowhere("/nonexistent-dir/out.txt"); }),
        "/nonexistent-dir/out.txt: cannot create: No such file or directory");
}

// A reader for another thread reads the owner's records through a window of
// its own, with the size the owner last took; a file held whole (a pipe) is
// shared.
TEST(RecordFile, AThreadReaderReadsTheOwnersRecords) {
    const std::string path = temp_path("shared");
    constexpr int records = 40000; // several windows of 8-byte records
    {
        std::ofstream out(path, std::ios::binary);
        for (int r = 1; r <= records; ++r) {
            // Each record holds its number twice, as two 4-byte halves.
            out.write(reinterpret_cast<const char *>(&r), 4);
            out.write(reinterpret_cast<const char *>(&r), 4);
        }
    }
    // Reads the second half of the record, so a record cut short or shifted by 4 bytes would show.
    const auto number = [](const unsigned char *bytes) {
        int n = 0;
        std::memcpy(&n, bytes + 4, 4);
        return n;
    };
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    // Four 4-byte numbers make 16 bytes, which is two records of 8: {1, 2} and {3, 4}.
    const int shown[] = {1, 2, 3, 4};
    ASSERT_EQ(::write(pipe_ends[1], shown, sizeof shown),
              static_cast<ssize_t>(sizeof shown));
    ::close(pipe_ends[1]);
    // The write end had to be closed first, or reading the pipe to its end would never finish.
    const RecordFile piped("/dev/fd/" + std::to_string(pipe_ends[0]), 8);
    ::close(pipe_ends[0]);

    RecordFile owner(path, 8);
    {
        // Adds exactly one 8-byte record after the owner took its size, so the file now holds
        // 40001 while the owner still counts 40000.
        std::ofstream grow(path, std::ios::binary | std::ios::app);
        grow << "12345678";
    }
    const RecordFile reader(owner, RecordFile::ThreadReader{});
    EXPECT_EQ(reader.record_count(), records);
    EXPECT_EQ(reader.path(), path);
    // The numbers jump far forward and back, so a window has to move both ways, and the
    // alternating reads show that neither object disturbs the other's.
    for (const int r : {1, 30000, 2, records, 17}) {
        EXPECT_EQ(number(reader.read(r)), r);
        EXPECT_EQ(number(owner.read(r)), r);
    }
    // Record 40001 is in the file by now, yet both refuse it with the same message, since the size
    // last taken decides.
    EXPECT_EQ(error_of([&] { reader.read(records + 1); }),
              error_of([&] { owner.read(records + 1); }));
    // Takes the size anew; a reader made after this counts the added record.
    owner.refresh();
    EXPECT_EQ(RecordFile(owner, RecordFile::ThreadReader{}).record_count(),
              records + 1);

    const RecordFile piped_reader(piped, RecordFile::ThreadReader{});
    EXPECT_EQ(piped_reader.record_count(), 2);
    // Compares the pointers, not the bytes: both objects must give out the same memory.
    EXPECT_EQ(piped_reader.read(2), piped.read(2));
    std::filesystem::remove(path);
}

// write_lines goes out in the blocks that the same lines give one reserve
// and commit at a time: after every call the two files hold the same bytes,
// so every flush falls at the same byte.
TEST(TextOutput, WriteLinesFlushesWhereLineByLineWritingDoes) {
    const std::string by_lines = temp_path("lines");
    const std::string one_by_one = temp_path("one_by_one");
    TextOutput a(by_lines), b(one_by_one);
    struct Run {
        // room is what each line reserves before it is written. It is never less than length, and
        // often far more.
        std::size_t length, count, room;
    };
    // Runs that end a block exactly, one byte short, one over, lines that
    // leave no room to spare, and runs across several blocks.
    const Run runs[] = {
        {31, 1000, 640},  {31, 33800, 640}, {6, 1, 6},        {29, 5, 29},
        {31, 40000, 640}, {100, 1, 100},    {31, 1, 640},     {1, 4000, 1},
        {33, 70000, 700}, {2, 3, 640},      {31, 120000, 31}, {7, 9, 640},
        {640, 1700, 640}, {31, 2, 640},
    };
    std::string text;
    char letter = 'a';
    for (const Run &run : runs) {
        SCOPED_TRACE(run.length);
        text.assign(run.length * run.count, ' ');
        for (std::size_t line = 0; line < run.count; ++line) {
            // The letter changes with each run, so bytes from the wrong run show in the final
            // comparison. For length 1 both indexes are the same and the line feed overwrites the
            // letter.
            text[line * run.length] = letter;
            text[line * run.length + run.length - 1] = '\n';
        }
        letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
        a.write_lines(text.data(), run.length, run.count, run.room);
        for (std::size_t line = 0; line < run.count; ++line) {
            // The reference: reserve the full room, commit only the line's length.
            char *out = b.reserve(run.room);
            std::memcpy(out, text.data() + line * run.length, run.length);
            b.commit(run.length);
        }
        // Neither file is closed yet, so the sizes count only what has been flushed.
        ASSERT_EQ(std::filesystem::file_size(by_lines),
                  std::filesystem::file_size(one_by_one));
        // Five more bytes on both sides shift where the next run starts within its block, and show
        // that plain writes can follow write_lines.
        a.write("END\r\n");
        b.write("END\r\n");
    }
    // Guards the size checks above: had nothing been flushed, they would have passed by comparing
    // zero with zero.
    EXPECT_GT(std::filesystem::file_size(by_lines), 8 * TextOutput::block_size);
    // Both must be closed before they are read back, or the last, still buffered bytes would be
    // absent.
    a.close();
    b.close();
    std::ifstream in_a(by_lines, std::ios::binary),
        in_b(one_by_one, std::ios::binary);
    // With both end iterators given, a difference in length fails as well as a difference in
    // bytes.
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(in_a),
                           std::istreambuf_iterator<char>(),
                           std::istreambuf_iterator<char>(in_b),
                           std::istreambuf_iterator<char>()));
    std::filesystem::remove(by_lines);
    std::filesystem::remove(one_by_one);
}

} // namespace
} // namespace converter
