/*
 * Gathers output in one memory block and hands it to the replacing file when the block is full or
 * the output closes. The position is what the file has taken plus what is buffered, so a flush or
 * a cut has to keep both counts in step. A normal end goes through close(), which flushes before
 * it commits; without it the destructor flushes only a file that replaces nothing.
 */
#include "platform/text_output.hpp"

#include "platform/fatal_error.hpp"

#include <cstring>

namespace converter {

TextOutput::TextOutput(std::string path, OutputOpening opening,
                       const std::string &exists_refusal)
    : path_(std::move(path)), file_(path_, opening, exists_refusal),
      buffer_(new char[block_size]) {}

TextOutput::~TextOutput() {
    if (!closed_ && !file_.keeps_earlier_file()) {
        // An error exit: a new file keeps what was written so far, without
        // reporting again; a temporary goes with file_.
        try {
            flush_block();
        } catch (const FatalError &) {
        }
    }
}

void TextOutput::flush_block() {
    const std::size_t bytes = used_;
    // Emptied before the write, so that after a failure the destructor does not send the same
    // bytes again; the count then comes from what the file did take.
    used_ = 0;
    try {
        file_.write(buffer_.get(), bytes);
    } catch (const FatalError &) {
        flushed_ = file_.written();
        throw;
    }
    flushed_ = file_.written();
}

void TextOutput::cut_back(std::uint64_t position) {
    // Still buffered: with 1048576 bytes out and a position of 1048600, used_ becomes 24 and the
    // file is not touched.
    if (position >= flushed_) {
        used_ = static_cast<std::size_t>(position - flushed_);
        return;
    }
    used_ = 0;
    if (file_.cut_back(position)) {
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
        // With 576 bytes free, room 100 and length 80, 476 / 80 + 1 gives 6 lines; the 96 bytes
        // then left force a flush before a seventh.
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
    if (closed_) {
        return;
    }
    // Set first, so that a flush that fails here is not tried again by the destructor.
    closed_ = true;
    flush_block();
    file_.commit();
}

void TextOutput::close_together(TextOutput &first, TextOutput &second,
                                const std::function<void()> &when_in_place) {
    first.closed_ = second.closed_ = true;
    first.flush_block();
    second.flush_block();
    ReplacingOutput::commit_together(first.file_, second.file_, when_in_place);
}

} // namespace converter
