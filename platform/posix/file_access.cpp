/*
 * Implements OpenFile over a file descriptor. The constructor opens the path, then open_contents
 * sorts by file type: a directory is refused, a regular file keeps its descriptor for pread, and
 * anything else is read to its end into whole_ and its descriptor closed. After construction,
 * either whole_ is set and fd_ is -1, or fd_ is open and whole_ is null; size() and the destructor
 * depend on that.
 */
#include "platform/file_access.hpp"

#include "platform/fatal_error.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace converter {

namespace {

// Reads errno, so call it straight after the failing system call, before anything can change it.
std::string system_error_text(const std::string &path, const char *what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

// A file of the system: read with pread, or held whole where it cannot be
// read at an offset.
class SystemFile final : public OpenFile {
  public:
    explicit SystemFile(const std::string &path) : path_(path) {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            throw FatalError(system_error_text(path_, "cannot open"));
        }
        try {
            // When a constructor throws, the destructor does not run, so the descriptor has to be
            // closed here.
            open_contents();
        } catch (...) {
            ::close(fd_);
            throw;
        }
    }
    ~SystemFile() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor twice.
    SystemFile(const SystemFile &) = delete;
    SystemFile &operator=(const SystemFile &) = delete;

    void read_at(std::uint64_t offset, unsigned char *buffer,
                 std::size_t bytes) const override;
    std::uint64_t size() const override;
    const FileIdentity &identity() const override { return identity_; }
    const unsigned char *held() const override { return whole_.get(); }

  private:
    void open_contents();
    void read_whole();

    std::string path_;
    int fd_ = -1;
    FileIdentity identity_;
    std::unique_ptr<unsigned char[]> whole_; // a file read whole
    std::size_t whole_size_ = 0;
};

void SystemFile::open_contents() {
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
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void SystemFile::read_whole() {
    // Bytes read into `to`, at most `most`; 0 at the end of the file.
    const auto read_some = [this](unsigned char *to, std::size_t most) {
        for (;;) {
            const ssize_t got = ::read(fd_, to, most);
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            // EINTR means a signal came before any byte was read, so the read is repeated.
            if (errno != EINTR) {
                throw FatalError(system_error_text(path_, "cannot read"));
            }
        }
    };
    whole_ = read_whole_stream(path_, read_some, whole_size_);
    ::close(fd_);
    // Keeps the destructor from closing the number again, which another open may have been given
    // by then.
    fd_ = -1;
}

std::uint64_t SystemFile::size() const {
    if (whole_) {
        return whole_size_;
    }
    // Asked anew on each call, so a file that has grown or shrunk since it was opened gives its
    // present size.
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        throw FatalError(system_error_text(path_, "cannot read"));
    }
    return static_cast<std::uint64_t>(info.st_size);
}

void SystemFile::read_at(std::uint64_t offset, unsigned char *buffer,
                         std::size_t bytes) const {
    std::size_t done = 0;
    // pread may give fewer bytes than asked: for 100 bytes at offset 1000, a first 60 leave 40 to
    // read at 1060. For 0 bytes no call is made.
    while (done < bytes) {
        const ssize_t got = ::pread(fd_, buffer + done, bytes - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw FatalError(system_error_text(path_, "cannot read"));
        }
        if (got == 0) {
            throw FatalError(
                path_ +
                ": cannot read: the file became shorter while it was read");
        }
        done += static_cast<std::size_t>(got);
    }
}

} // namespace

std::unique_ptr<OpenFile> open_system_file(const std::string &path) {
    return std::make_unique<SystemFile>(path);
}

} // namespace converter
