// Record files and text output: exact bytes, record numbering and the errors
// that end a run.

#include "platform/fatal_error.hpp"
#include "platform/record_file.hpp"
#include "platform/text_output.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace converter {
namespace {

std::string temp_path(const std::string &name) {
    return (std::filesystem::temp_directory_path() /
            ("files_test_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

std::string error_of(const auto &action) {
    try {
        action();
    } catch (const FatalError &error) {
        return error.what();
    }
    return "no error";
}

TEST(RecordFile, ReadsRecordsByNumberFromOne) {
    const std::string path = temp_path("records");
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 3 * 8 + 5; ++i) {
            out.put(static_cast<char>(i));
        }
    }
    const RecordFile file(path, 8);
    EXPECT_EQ(file.record_count(), 3);
    EXPECT_EQ(file.read(1)[0], 0);
    EXPECT_EQ(file.read(3)[7], 23);
    EXPECT_EQ(error_of([&] { file.read(0); }),
              "Bad record number 0 in " + path);
    EXPECT_EQ(error_of([&] { file.read(-2); }),
              "Bad record number -2 in " + path);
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
    const RecordFile empty(path, 20);
    EXPECT_EQ(empty.record_count(), 0);
    EXPECT_EQ(error_of([&] { empty.read(1); }),
              path + ": record 1 lies beyond the end of the file (0 whole "
                     "records of 20 bytes)");
    std::filesystem::remove(path);
    EXPECT_EQ(error_of([&] { RecordFile missing(path, 20); }),
              path + ": cannot open: No such file or directory");
}

TEST(TextOutput, WritesLinesWithCrLfAndReportsAFullDisk) {
    const std::string path = temp_path("text");
    {
        TextOutput out(path);
        out.write_line("END");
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

} // namespace
} // namespace converter
