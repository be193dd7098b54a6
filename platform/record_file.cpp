/*
 * Serves fixed-length records out of an open file, either from bytes already held in memory or
 * through a window that moves over the file. The constructors choose between the two once, in
 * whole_; read() in the header checks the range, calls fill_window() on a miss and returns a
 * pointer into records_. Setting window_count_ to 0 is how a window is discarded, as no record
 * number then falls inside it.
 */
#include "platform/record_file.hpp"

#include "platform/fatal_error.hpp"

#include <algorithm>
#include <new>

namespace converter {

namespace {

// Bytes of one window: large enough that refills are rare, small enough that
// memory does not grow with the data base.
constexpr std::size_t window_bytes = 1 << 18;
// A reader for another thread: one of several, each reading a share.
constexpr std::size_t thread_window_bytes = 1 << 16;

} // namespace

// path_ is declared before owned_, and owned_ before file_, so each is ready when the next one is
// initialised from it.
RecordFile::RecordFile(std::string path, std::size_t record_length,
                       const FileAccess &files)
    : path_(std::move(path)), record_length_(record_length),
      owned_(files.open(path_)), file_(owned_.get()) {
    // A held file is treated as one window over all its whole records, so read() finds every valid
    // number inside it and never needs fill_window().
    if (const unsigned char *held = file_->held()) {
        whole_ = true;
        records_ = held;
        size_ = static_cast<std::size_t>(file_->size());
        record_count_ = static_cast<std::int64_t>(size_ / record_length_);
        window_first_ = 1;
        window_count_ = record_count_;
        return;
    }
    size_ = static_cast<std::size_t>(file_->size());
    record_count_ = static_cast<std::int64_t>(size_ / record_length_);
    window_records_ = window_bytes / record_length_;
    window_ = read_buffer(window_records_ * record_length_, path_);
    records_ = window_.get();
}

// owned_ stays null here, so closing the file is left to the first reader. The max keeps room for
// one record where a record is longer than thread_window_bytes.
RecordFile::RecordFile(const RecordFile &file, ThreadReader)
    : path_(file.path_), record_length_(file.record_length_), size_(file.size_),
      record_count_(file.record_count_), file_(file.file_), whole_(file.whole_),
      window_records_(
          std::max<std::size_t>(1, thread_window_bytes / file.record_length_)) {
    if (whole_) {
        records_ = file.records_;
        window_first_ = 1;
        window_count_ = record_count_;
        return;
    }
    window_ = read_buffer(window_records_ * record_length_, path_);
    records_ = window_.get();
}

void RecordFile::follow(const RecordFile &file) {
    if (whole_) {
        return;
    }
    size_ = file.size_;
    record_count_ = file.record_count_;
    window_first_ = 0;
    window_count_ = 0;
}

void RecordFile::refresh() {
    if (whole_) {
        return;
    }
    window_first_ = 0;
    window_count_ = 0;
    size_ = static_cast<std::size_t>(file_->size());
    record_count_ = static_cast<std::int64_t>(size_ / record_length_);
}

RecordFile::~RecordFile() = default;

void RecordFile::fill_window(std::int64_t number) const {
    // Records are mostly read forwards; a window that starts a little before
    // the record also serves a short step back.
    const std::int64_t back = static_cast<std::int64_t>(window_records_ / 16);
    // With 128-byte records the window holds 2048 and back is 128: asking for record 1000 loads
    // 872 to 2919, or 872 to 2000 (1129 records) in a file of 2000.
    std::int64_t first = number > back ? number - back : 1;
    std::int64_t count = static_cast<std::int64_t>(window_records_);
    if (first + count - 1 > record_count_) {
        count = record_count_ - first + 1;
    }
    const std::size_t bytes = static_cast<std::size_t>(count) * record_length_;
    const auto offset = static_cast<std::uint64_t>(first - 1) * record_length_;
    // Emptied first: a read that fails leaves the window half overwritten.
    window_count_ = 0;
    file_->read_at(offset, window_.get(), bytes);
    window_first_ = first;
    window_count_ = count;
}

void RecordFile::throw_beyond_end(std::int64_t number,
                                  const std::string &shown) const {
    if (number < 1) {
        throw FatalError("Bad record number " + std::to_string(number) +
                         " in " + path_);
    }
    // A file of 1000 bytes with 128-byte records has 7 whole records and 104 bytes more, so record
    // 8 lies partly beyond the end and record 9 wholly.
    const std::size_t rest = size_ % record_length_;
    std::string message =
        path_ + ": record " + (shown.empty() ? std::to_string(number) : shown) +
        " lies " + (number == record_count_ + 1 && rest > 0 ? "partly " : "") +
        "beyond the end of the file (" + std::to_string(record_count_) +
        " whole records of " + std::to_string(record_length_) + " bytes";
    if (rest > 0) {
        message += " and " + std::to_string(rest) + " more bytes";
    }
    throw FatalError(message + ")");
}

} // namespace converter
