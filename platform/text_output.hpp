#pragma once
// A sequential text output file, written in large blocks. The file is opened
// by the rules of OutputOpening (platform/replacing_output.hpp): a new name is
// created in place, an earlier file of the name is replaced only by close().
// Every failure (create, write, flush, close) throws FatalError naming the
// file, so no failed write can pass for success.

#include "platform/replacing_output.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace converter {

class TextOutput {
  public:
    explicit TextOutput(
        std::string path,
        OutputOpening opening = OutputOpening::create_or_replace,
        const std::string &exists_refusal = {});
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
    // The bytes that reserve() gives without flushing the block first.
    std::size_t unflushed_room() const { return block_size - used_; }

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

    // Writes out everything and closes the file, throwing on any failure;
    // then the file replaces an earlier one of its name.
    void close();
    // close() for both, with every byte of both out before the first
    // replaces its earlier file, and the renames and `when_in_place` as one
    // step for a termination signal.
    static void close_together(TextOutput &first, TextOutput &second,
                               const std::function<void()> &when_in_place);
    // Whether an earlier file of the name keeps its bytes until close().
    bool keeps_earlier_file() const { return file_.keeps_earlier_file(); }
    bool replaced_earlier() const { return file_.replaced_earlier(); }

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
    ReplacingOutput file_;
    bool closed_ = false;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::uint64_t flushed_ = 0; // bytes handed to the file
};

} // namespace converter
