#pragma once
// A file of fixed-length records, read by record number from 1. The file is
// mapped read-only (or read whole where it cannot be mapped), so a read is a
// bounds check and a pointer: no system call per record.

#include <cstddef>
#include <cstdint>
#include <string>

namespace converter {

class RecordFile {
  public:
    // Opens the file; throws FatalError naming the file when it cannot be
    // opened or read.
    RecordFile(std::string path, std::size_t record_length);
    ~RecordFile();
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;

    // The bytes of record `number` exactly as they stand in the file.
    // A number below 1 throws FatalError("Bad record number"); a record that lies
    // wholly or partly beyond the end of the file throws FatalError naming the
    // file and the record number.
    const unsigned char *read(std::int64_t number) const;

    // Whole records in the file.
    std::int64_t record_count() const { return record_count_; }
    std::size_t record_length() const { return record_length_; }
    const std::string &path() const { return path_; }

    [[noreturn]] void throw_beyond_end(std::int64_t number) const;

  private:
    std::string path_;
    std::size_t record_length_;
    std::size_t size_ = 0;
    std::int64_t record_count_ = 0;
    const unsigned char *data_ = nullptr;
    bool mapped_ = false;
};

inline const unsigned char *RecordFile::read(std::int64_t number) const {
    if (number < 1 || number > record_count_) {
        throw_beyond_end(number);
    }
    return data_ + static_cast<std::size_t>(number - 1) * record_length_;
}

} // namespace converter
