#include "platform/record_file.hpp"

#include "platform/fatal_error.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace converter {

namespace {

std::string system_error_text(const std::string &path, const char *what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

// Bytes of one window: large enough that refills are rare, small enough that
// memory does not grow with the data base.
constexpr std::size_t window_bytes = 1 << 18;
// A reader for another thread: one of several, each reading a share.
constexpr std::size_t thread_window_bytes = 1 << 16;
// The most that a file read whole (a pipe, a device) may hold: two and a half
// times the coordinate file of the largest real data base (216 MB for 13.5
// million vertices), so that any real data base passes, while a file that
// never ends (/dev/zero) ends the run after at most 768 MiB held (the last
// buffer and the one it grew from).
constexpr std::size_t whole_file_bound = std::size_t{512} << 20;

// A buffer whose bytes are all read into before they are used, so it is left
// uninitialised.
std::unique_ptr<unsigned char[]> read_buffer(std::size_t bytes,
                                             const std::string &path) {
    try {
        return std::make_unique_for_overwrite<unsigned char[]>(bytes);
    } catch (const std::bad_alloc &) {
        throw FatalError(path + ": cannot read: out of memory");
    }
}

} // namespace

RecordFile::RecordFile(std::string path, std::size_t record_length)
    : path_(std::move(path)), record_length_(record_length) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        throw FatalError(system_error_text(path_, "cannot open"));
    }
    try {
        open_contents();
    } catch (...) {
        ::close(fd_);
        throw;
    }
    record_count_ = static_cast<std::int64_t>(size_ / record_length_);
    records_ = window_.get();
    if (whole_) {
        window_first_ = 1;
        window_count_ = record_count_;
    }
}

RecordFile::RecordFile(const RecordFile &file, ThreadReader)
    : path_(file.path_), identity_(file.identity_),
      record_length_(file.record_length_), size_(file.size_),
      record_count_(file.record_count_), fd_(file.fd_), owns_fd_(false),
      whole_(file.whole_), window_records_(std::max<std::size_t>(
                               1, thread_window_bytes / file.record_length_)) {
    if (whole_) {
        records_ = file.records_;
        window_first_ = 1;
        window_count_ = record_count_;
        return;
    }
    window_ = read_buffer(window_records_ * record_length_, path_);
    records_ = window_.get();
}

void RecordFile::open_contents() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        throw FatalError(system_error_text(path_, "cannot read"));
    }
    identity_ = identify_descriptor(fd_);
    if (S_ISDIR(info.st_mode)) {
        throw FatalError(path_ + ": cannot open: it is a directory");
    }
    if (!S_ISREG(info.st_mode)) {
        // Not readable at an offset (a pipe or a special file): read it whole.
        read_whole();
        return;
    }
    size_ = static_cast<std::size_t>(info.st_size);
    window_records_ = window_bytes / record_length_;
    window_ = read_buffer(window_records_ * record_length_, path_);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void RecordFile::read_whole() {
    // Bytes read into `to`, at most `most`; 0 at the end of the file.
    const auto read_some = [this](unsigned char *to, std::size_t most) {
        for (;;) {
            const ssize_t got = ::read(fd_, to, most);
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                throw FatalError(system_error_text(path_, "cannot read"));
            }
        }
    };
    std::size_t capacity = 1 << 16;
    std::unique_ptr<unsigned char[]> buffer = read_buffer(capacity, path_);
    std::size_t used = 0;
    for (;;) {
        if (used == capacity && capacity == whole_file_bound) {
            // Full at the bound: one more byte tells a file of exactly the
            // bound from a longer one.
            unsigned char beyond = 0;
            if (read_some(&beyond, 1) > 0) {
                throw FatalError(path_ +
                                 ": cannot read: a pipe or device is read "
                                 "whole, up to 512 MiB, and this one holds "
                                 "more");
            }
            break;
        }
        if (used == capacity) {
            const std::size_t larger = std::min(capacity * 2, whole_file_bound);
            std::unique_ptr<unsigned char[]> grown = read_buffer(larger, path_);
            std::memcpy(grown.get(), buffer.get(), used);
            buffer = std::move(grown);
            capacity = larger;
        }
        const std::size_t got = read_some(buffer.get() + used, capacity - used);
        if (got == 0) {
            break;
        }
        used += got;
    }
    size_ = used;
    window_ = std::move(buffer);
    whole_ = true;
    ::close(fd_);
    fd_ = -1;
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
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        throw FatalError(system_error_text(path_, "cannot read"));
    }
    size_ = static_cast<std::size_t>(info.st_size);
    record_count_ = static_cast<std::int64_t>(size_ / record_length_);
}

RecordFile::~RecordFile() {
    if (fd_ >= 0 && owns_fd_) {
        ::close(fd_);
    }
}

void RecordFile::fill_window(std::int64_t number) const {
    // Records are mostly read forwards; a window that starts a little before
    // the record also serves a short step back.
    const std::int64_t back = static_cast<std::int64_t>(window_records_ / 16);
    std::int64_t first = number > back ? number - back : 1;
    std::int64_t count = static_cast<std::int64_t>(window_records_);
    if (first + count - 1 > record_count_) {
        count = record_count_ - first + 1;
    }
    const std::size_t bytes = static_cast<std::size_t>(count) * record_length_;
    const auto offset = static_cast<off_t>(static_cast<std::size_t>(first - 1) *
                                           record_length_);
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(fd_, window_.get() + done, bytes - done,
                                    offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            window_count_ = 0;
            throw FatalError(system_error_text(path_, "cannot read"));
        }
        if (got == 0) {
            window_count_ = 0;
            throw FatalError(
                path_ +
                ": cannot read: the file became shorter while it was read");
        }
        done += static_cast<std::size_t>(got);
    }
    window_first_ = first;
    window_count_ = count;
}

void RecordFile::throw_beyond_end(std::int64_t number,
                                  const std::string &shown) const {
    if (number < 1) {
        throw FatalError("Bad record number " + std::to_string(number) +
                         " in " + path_);
    }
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
