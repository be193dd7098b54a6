#pragma once
// A sequential text output file, created or emptied on opening, written in
// large blocks. Every failure (create, write, flush, close) throws FatalError
// naming the file, so no failed write can pass for success.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace converter {

class TextOutput {
  public:
    explicit TextOutput(std::string path);
    ~TextOutput();
    TextOutput(const TextOutput &) = delete;
    TextOutput &operator=(const TextOutput &) = delete;

    // Room for at least `bytes` more bytes in the buffer; returns where to
    // write them. Call commit() with the number actually written. `bytes` must
    // not exceed block_size.
    char *reserve(std::size_t bytes) {
        if (block_size - used_ < bytes) {
            flush_block();
        }
        return buffer_.get() + used_;
    }
    void commit(std::size_t bytes) { used_ += bytes; }

    // `count` lines of `length` bytes each, laid out one after the other at
    // `lines`, written exactly as `count` rounds of reserve(room), copying
    // one line and commit(length) write them: the blocks go out at the same
    // bytes, so a failing write leaves the file as those rounds would. `room`
    // must not be below `length` nor above block_size.
    void write_lines(const char *lines, std::size_t length, std::size_t count,
                     std::size_t room);
    void write(std::string_view text);
    // Writes text followed by CR LF.
    void write_line(std::string_view text);

    // Writes out everything and closes the file, throwing on any failure.
    void close();

    // The bytes written so far, the buffered ones included.
    std::uint64_t position() const { return flushed_ + used_; }
    // On the way to an error exit: forgets every byte from `position` (not
    // beyond position()) on, as though it had never been written. Bytes
    // already out are cut off the file; a failure to cut is not reported,
    // since the error that ends the run is.
    void cut_back(std::uint64_t position);
    const std::string &path() const { return path_; }

    static constexpr std::size_t block_size = 1 << 20;

  private:
    void flush_block();
    std::string path_;
    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::uint64_t flushed_ = 0; // bytes handed to the file
};

} // namespace converter
