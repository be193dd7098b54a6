#include "platform/record_file.hpp"

#include "platform/fatal_error.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace converter {

namespace {

std::string system_error_text(const std::string &path, const char *what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

} // namespace

RecordFile::RecordFile(std::string path, std::size_t record_length)
    : path_(std::move(path)), record_length_(record_length) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw FatalError(system_error_text(path_, "cannot open"));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const std::string message = system_error_text(path_, "cannot read");
        ::close(fd);
        throw FatalError(message);
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw FatalError(path_ + ": cannot open: it is a directory");
    }
    if (S_ISREG(info.st_mode)) {
        size_ = static_cast<std::size_t>(info.st_size);
        if (size_ > 0) {
            void *map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
            if (map != MAP_FAILED) {
                data_ = static_cast<const unsigned char *>(map);
                mapped_ = true;
                ::madvise(map, size_, MADV_SEQUENTIAL);
            }
        }
    }
    if (!mapped_ && (size_ > 0 || !S_ISREG(info.st_mode))) {
        // Not mappable (a pipe or a special file): read it whole instead.
        std::size_t capacity = size_ > 0 ? size_ : 1 << 16;
        auto *buffer = static_cast<unsigned char *>(std::malloc(capacity));
        std::size_t used = 0;
        for (;;) {
            if (used == capacity) {
                capacity *= 2;
                auto *grown = static_cast<unsigned char *>(std::realloc(buffer, capacity));
                if (grown == nullptr) {
                    std::free(buffer);
                    ::close(fd);
                    throw FatalError(path_ + ": cannot read: out of memory");
                }
                buffer = grown;
            }
            const ssize_t got = ::read(fd, buffer + used, capacity - used);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                const std::string message = system_error_text(path_, "cannot read");
                std::free(buffer);
                ::close(fd);
                throw FatalError(message);
            }
            if (got == 0) {
                break;
            }
            used += static_cast<std::size_t>(got);
        }
        size_ = used;
        data_ = buffer;
    }
    ::close(fd);
    record_count_ = static_cast<std::int64_t>(size_ / record_length_);
}

RecordFile::~RecordFile() {
    if (mapped_) {
        ::munmap(const_cast<unsigned char *>(data_), size_);
    } else {
        std::free(const_cast<unsigned char *>(data_));
    }
}

void RecordFile::throw_beyond_end(std::int64_t number) const {
    if (number < 1) {
        throw FatalError("Bad record number " + std::to_string(number) + " in " + path_);
    }
    const std::size_t rest = size_ % record_length_;
    std::string message = path_ + ": record " + std::to_string(number) + " lies " +
                          (number == record_count_ + 1 && rest > 0 ? "partly " : "") +
                          "beyond the end of the file (" + std::to_string(record_count_) +
                          " whole records of " + std::to_string(record_length_) + " bytes";
    if (rest > 0) {
        message += " and " + std::to_string(rest) + " more bytes";
    }
    throw FatalError(message + ")");
}

} // namespace converter
