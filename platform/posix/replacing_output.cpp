#include "platform/replacing_output.hpp"

#include "platform/fatal_error.hpp"
#include "platform/file_identity.hpp"
#include "platform/removal_on_signal.hpp"
#include "platform/termination_signals.hpp"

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

// A name for one of the program's open files (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N) is no folder entry to replace, whatever it resolves to:
// /dev/stdout into a file is that file written through the program's own
// standard output.
bool names_an_open_file(const std::string &target) {
    std::error_code error;
    const std::string path =
        std::filesystem::absolute(target, error).lexically_normal().string();
    return !error && (path == "/dev/stdout" || path == "/dev/stderr" ||
                      path == "/dev/stdin" || path.starts_with("/dev/fd/") ||
                      path.starts_with("/proc/"));
}

} // namespace

ReplacingOutput::ReplacingOutput(std::string target, OutputOpening opening,
                                 const std::string &exists_refusal)
    : target_(std::move(target)) {
    const bool converter_rules = opening != OutputOpening::replace;
    if (converter_rules) {
        if (names_an_open_file(target_)) {
            if (!open_direct(O_CREAT | O_TRUNC)) {
                fail("cannot create", errno);
            }
            return;
        }
        // A new name is the run's own from its creation on: a run started
        // beside this one finds it there.
        if (open_direct(O_CREAT | O_EXCL)) {
            return;
        }
        if (errno != EEXIST) {
            fail("cannot create", errno);
        }
        if (opening == OutputOpening::create_only) {
            throw FatalError(exists_refusal);
        }
    }
    struct stat info {};
    earlier_exists_ = ::stat(target_.c_str(), &info) == 0;
    if (earlier_exists_ && !S_ISREG(info.st_mode)) {
        // A device or a pipe has no folder entry to replace; a directory is
        // refused by open() with its own reason.
        if (!open_direct(O_TRUNC)) {
            fail("cannot create", errno);
        }
        return;
    }
    // A file its owner made read-only is not replaced behind their back, as
    // writing it in place would not have been allowed either.
    if (earlier_exists_ && ::access(target_.c_str(), W_OK) != 0) {
        fail("cannot create", errno);
    }
    struct stat link {};
    const bool is_symlink =
        ::lstat(target_.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    replaced_ = is_symlink ? identify_path(target_).resolved_path : target_;
    if (!std::filesystem::path(replaced_).has_filename()) {
        fail("cannot create", EISDIR);
    }
    // mkstemp creates the file for its owner alone; the replacement should
    // be as readable as the file it replaces, or as a newly created one.
    const mode_t mode =
        earlier_exists_ ? (info.st_mode & 07777) : (0666 & ~current_umask());
    if (const int error = open_temporary(mode); error != 0) {
        // A writable file in a folder that takes no new file is written in
        // place, as it always was: no run that could write it fails.
        if (!converter_rules || !open_direct(O_CREAT | O_TRUNC)) {
            fail("cannot create", converter_rules ? errno : error);
        }
    }
}

bool ReplacingOutput::open_direct(int flags) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | flags, 0666);
    if (fd_ < 0) {
        return false;
    }
    direct_ = true;
    temporary_ = target_;
    return true;
}

int ReplacingOutput::open_temporary(unsigned mode) {
    const std::filesystem::path replaced(replaced_);
    std::string pattern = (replaced.parent_path() /
                           ("." + replaced.filename().string() + ".XXXXXX"))
                              .string();
    {
        // No signal between the file's creation and its note for removal.
        const TerminationSignalsBlocked blocked;
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) {
            return errno;
        }
        removal_slot_ = keep_temporary(pattern.c_str());
    }
    temporary_ = std::move(pattern);
    if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) {
        const int error = errno;
        remove_temporary();
        return error;
    }
    return 0;
}

void ReplacingOutput::close_descriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void ReplacingOutput::remove_temporary() {
    close_descriptor();
    if (!direct_ && !temporary_.empty()) {
        ::unlink(temporary_.c_str());
        forget_temporary(removal_slot_);
        removal_slot_ = -1;
        temporary_.clear();
    }
}

void ReplacingOutput::fail(const char *what, int error) {
    throw FatalError(target_ + ": " + what + ": " + std::strerror(error));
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
        if (offset == nullptr) {
            written_ += static_cast<std::uint64_t>(wrote);
        }
    }
}

bool ReplacingOutput::cut_back(std::uint64_t size) {
    const auto offset = static_cast<off_t>(size);
    if (fd_ < 0 || ::ftruncate(fd_, offset) != 0 ||
        ::lseek(fd_, offset, SEEK_SET) != offset) {
        return false;
    }
    written_ = size;
    return true;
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
    forget_temporary(removal_slot_);
    removal_slot_ = -1;
}

// A rename within a folder that took the temporary file does not fail for
// another program's use of the target.
void ReplacingOutput::check_replaceable() const {}

} // namespace converter
