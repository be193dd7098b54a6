#include "platform/replacing_output.hpp"

#include "platform/fatal_error.hpp"
#include "platform/file_identity.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace converter {

namespace {

// The umask can only be read by setting it; the programs open their outputs
// from one thread, so the moment it is 0 creates no other file.
mode_t current_umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

ReplacingOutput::ReplacingOutput(std::string target)
    : target_(std::move(target)) {
    struct stat info {};
    const bool exists = ::stat(target_.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or a pipe has no folder entry to replace; a directory is
        // refused by open() with its own reason.
        direct_ = true;
        temporary_ = target_;
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0) {
            fail("cannot create", errno);
        }
        return;
    }
    // A file its owner made read-only is not replaced behind their back, as
    // writing it in place would not have been allowed either.
    if (exists && ::access(target_.c_str(), W_OK) != 0) {
        fail("cannot create", errno);
    }
    struct stat link {};
    const bool is_symlink =
        ::lstat(target_.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    replaced_ = is_symlink ? identify_path(target_).resolved_path : target_;

    const std::filesystem::path replaced(replaced_);
    if (!replaced.has_filename()) {
        fail("cannot create", EISDIR);
    }
    std::string pattern = (replaced.parent_path() /
                           ("." + replaced.filename().string() + ".XXXXXX"))
                              .string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        fail("cannot create", errno);
    }
    temporary_ = std::move(pattern);
    // mkstemp creates the file for its owner alone; the replacement should
    // be as readable as the file it replaces, or as a newly created one.
    const mode_t mode =
        exists ? (info.st_mode & 07777) : (0666 & ~current_umask());
    if (::fchmod(fd_, mode) != 0) {
        const int error = errno;
        remove_temporary();
        fail("cannot create", error);
    }
}

ReplacingOutput::~ReplacingOutput() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!committed_) {
        remove_temporary();
    }
}

void ReplacingOutput::remove_temporary() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!direct_ && !temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void ReplacingOutput::fail(const char *what, int error) {
    throw FatalError(target_ + ": " + what + ": " + std::strerror(error));
}

void ReplacingOutput::write(const void *bytes, std::size_t size) {
    write_all(nullptr, bytes, size);
}

void ReplacingOutput::write_at(std::uint64_t offset, const void *bytes,
                               std::size_t size) {
    write_all(&offset, bytes, size);
}

void ReplacingOutput::write_all(const std::uint64_t *offset, const void *bytes,
                                std::size_t size) {
    const auto *data = static_cast<const unsigned char *>(bytes);
    std::size_t done = 0;
    while (done < size) {
        if (fd_ < 0) {
            fail("cannot write", EBADF);
        }
        const ssize_t wrote =
            offset == nullptr ? ::write(fd_, data + done, size - done)
                              : ::pwrite(fd_, data + done, size - done,
                                         static_cast<off_t>(*offset + done));
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            fail("cannot write", wrote < 0 ? errno : ENOSPC);
        }
        done += static_cast<std::size_t>(wrote);
    }
}

void ReplacingOutput::close() {
    if (fd_ < 0) {
        return;
    }
    const int fd = fd_;
    fd_ = -1;
    // Some file systems report a failed write only here.
    if (::close(fd) != 0) {
        fail("cannot write", errno);
    }
}

void ReplacingOutput::commit() {
    if (committed_) {
        return;
    }
    close();
    if (!direct_ && ::rename(temporary_.c_str(), replaced_.c_str()) != 0) {
        fail("cannot replace", errno);
    }
    committed_ = true;
}

} // namespace converter
