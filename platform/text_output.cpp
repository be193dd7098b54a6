#include "platform/text_output.hpp"

#include "platform/fatal_error.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace converter {

TextOutput::TextOutput(std::string path)
    : path_(std::move(path)), buffer_(new char[block_size]) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        throw FatalError(path_ + ": cannot create: " + std::strerror(errno));
    }
}

TextOutput::~TextOutput() {
    if (fd_ >= 0) {
        // An error exit: keep what was written so far, without reporting again.
        try {
            flush_block();
        } catch (const FatalError &) {
        }
        ::close(fd_);
    }
}

void TextOutput::flush_block() {
    std::size_t done = 0;
    while (done < used_) {
        const ssize_t wrote = ::write(fd_, buffer_.get() + done, used_ - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            const int error = wrote < 0 ? errno : ENOSPC;
            used_ = 0;
            throw FatalError(path_ + ": cannot write: " + std::strerror(error));
        }
        done += static_cast<std::size_t>(wrote);
        flushed_ += static_cast<std::uint64_t>(wrote);
    }
    used_ = 0;
}

void TextOutput::cut_back(std::uint64_t position) {
    if (position >= flushed_) {
        used_ = static_cast<std::size_t>(position - flushed_);
        return;
    }
    used_ = 0;
    const auto offset = static_cast<off_t>(position);
    if (::ftruncate(fd_, offset) == 0 &&
        ::lseek(fd_, offset, SEEK_SET) == offset) {
        flushed_ = position;
    }
}

void TextOutput::write(std::string_view text) {
    while (!text.empty()) {
        const std::size_t room = block_size - used_;
        if (room == 0) {
            flush_block();
            continue;
        }
        const std::size_t part = text.size() < room ? text.size() : room;
        std::memcpy(buffer_.get() + used_, text.data(), part);
        used_ += part;
        text.remove_prefix(part);
    }
}

void TextOutput::write_lines(const char *lines, std::size_t length,
                             std::size_t count, std::size_t room) {
    while (count > 0) {
        if (block_size - used_ < room) {
            flush_block();
        }
        // Line i from here goes in without a flush while used_ + i * length
        // leaves `room` bytes: i up to (block_size - used_ - room) / length.
        std::size_t fitting = (block_size - used_ - room) / length + 1;
        if (fitting > count) {
            fitting = count;
        }
        const std::size_t bytes = fitting * length;
        std::memcpy(buffer_.get() + used_, lines, bytes);
        used_ += bytes;
        lines += bytes;
        count -= fitting;
    }
}

void TextOutput::write_line(std::string_view text) {
    write(text);
    write("\r\n");
}

void TextOutput::close() {
    if (fd_ < 0) {
        return;
    }
    flush_block();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        throw FatalError(path_ + ": cannot close: " + std::strerror(errno));
    }
}

} // namespace converter
