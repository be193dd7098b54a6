#pragma once
// A file of fixed-length records, read by record number from 1. Records are
// served from a window of many records that is refilled with one pread when a
// record outside it is asked for, so a read is a bounds check and a pointer,
// with no system call per record, and memory stays the window's size however
// large the file is. A file that cannot be read at an offset (a pipe) is read
// whole instead, up to 512 MiB. The file is reached through a FileAccess: the
// system's files unless the reader is given another (the GDAL driver's).

#include "platform/file_access.hpp"
#include "platform/file_identity.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace converter {

class RecordFile {
  public:
    // Opens the file; throws FatalError naming the file when it cannot be
    // opened or read, or when it is read whole and holds more than 512 MiB.
    RecordFile(std::string path, std::size_t record_length,
               const FileAccess &files = system_files());
    ~RecordFile();
    // A second reader of the file that `file` has open, for another thread:
    // the same open file (the system's pread keeps no file offset; another
    // FileAccess is read on one thread only), a smaller window of
    // its own and the size that `file` last took, so that both read the same
    // records. It must not outlive `file`, and follows it after
    // file.refresh() by follow(file). A file held whole is shared, not
    // copied.
    struct ThreadReader {};
    RecordFile(const RecordFile &file, ThreadReader);
    // A ThreadReader of `file` takes the size that `file` took last and
    // forgets its window.
    void follow(const RecordFile &file);
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;

    // The bytes of record `number` exactly as they stand in the file, valid
    // until the next read.
    // A number below 1 throws FatalError("Bad record number"); a record that
    // lies wholly or partly beyond the end of the file throws FatalError naming
    // the file and the record number.
    const unsigned char *read(std::int64_t number) const;
    // The bytes of records `number` onwards, as many as the window holds
    // from it but at most `wanted` (>= 1), how many in `held`: read(number)
    // with the records after it that need no refill, for decoding a run in
    // one call. Throws as read(number) does, and refills when it does.
    const unsigned char *read_run(std::int64_t number, std::int64_t wanted,
                                  std::int64_t &held) const {
        const unsigned char *bytes = read(number);
        const std::int64_t in_window = window_first_ + window_count_ - number;
        held = wanted < in_window ? wanted : in_window;
        return bytes;
    }

    // Forgets the window and takes the file's size afresh, so that what is
    // read next comes from the file as it is now. A file read whole (a pipe)
    // cannot be read again and keeps what it held.
    void refresh();
    // The file's identity (device and inode) as opened, for telling whether
    // an output would overwrite it.
    const FileIdentity &identity() const { return file_->identity(); }

    // Whole records in the file, and its bytes, as last taken.
    std::int64_t record_count() const { return record_count_; }
    std::size_t size() const { return size_; }
    std::size_t record_length() const { return record_length_; }
    const std::string &path() const { return path_; }

    // The error for record `number`; `shown` replaces the number in the
    // message where the record number was too large to hold.
    [[noreturn]] void throw_beyond_end(std::int64_t number,
                                       const std::string &shown = {}) const;

  private:
    std::string path_;
    std::size_t record_length_;
    std::size_t size_ = 0;
    std::int64_t record_count_ = 0;
    // The open file: owned_, or the one of the RecordFile a ThreadReader
    // reads.
    std::unique_ptr<OpenFile> owned_;
    const OpenFile *file_ = nullptr;
    bool whole_ = false; // the file is held whole by file_
    std::unique_ptr<unsigned char[]> window_;
    // The bytes that read() serves: window_'s, or those of the file held
    // whole.
    const unsigned char *records_ = nullptr;
    std::size_t window_records_ = 0;
    mutable std::int64_t window_first_ =
        0; // record number of the window's first record
    mutable std::int64_t window_count_ = 0; // records the window holds

    void fill_window(std::int64_t number) const;
};

inline const unsigned char *RecordFile::read(std::int64_t number) const {
    if (number < 1 || number > record_count_) {
        throw_beyond_end(number);
    }
    if (number < window_first_ || number >= window_first_ + window_count_) {
        fill_window(number);
    }
    return records_ +
           static_cast<std::size_t>(number - window_first_) * record_length_;
}

} // namespace converter
