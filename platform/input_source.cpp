#include "platform/input_source.hpp"

#include "platform/fatal_error.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace converter {

namespace {

// Both sources share the line rule; they differ in how more bytes arrive.
class BufferedInput : public InputSource {
  public:
    std::optional<std::string> read_line() override {
        std::string line;
        bool any = false;
        for (;;) {
            if (position_ == buffer_.size() && !refill()) {
                break;
            }
            any = true;
            const std::size_t end = buffer_.find('\n', position_);
            if (end == std::string::npos) {
                line.append(buffer_, position_, std::string::npos);
                position_ = buffer_.size();
                continue;
            }
            line.append(buffer_, position_, end - position_);
            position_ = end + 1;
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
        if (!any) {
            return std::nullopt;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return line;
    }

    std::optional<char> read_char() override {
        if (position_ == buffer_.size() && !refill()) {
            return std::nullopt;
        }
        return buffer_[position_++];
    }

  protected:
    // Replaces the consumed buffer by new bytes; false at the end of input.
    virtual bool refill() = 0;
    std::string buffer_;
    std::size_t position_ = 0;
};

class DescriptorInput final : public BufferedInput {
  public:
    explicit DescriptorInput(int fd) : fd_(fd) {}

  private:
    bool refill() override {
        if (ended_) {
            return false;
        }
        char block[4096];
        for (;;) {
            const ssize_t got = ::read(fd_, block, sizeof block);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                throw FatalError(std::string("standard input: cannot read: ") +
                                 std::strerror(errno));
            }
            if (got == 0) {
                ended_ = true;
                return false;
            }
            buffer_.assign(block, static_cast<std::size_t>(got));
            position_ = 0;
            return true;
        }
    }
    int fd_;
    bool ended_ = false;
};

class TextInput final : public BufferedInput {
  public:
    explicit TextInput(std::string text) { buffer_ = std::move(text); }

  private:
    bool refill() override { return false; }
};

} // namespace

std::unique_ptr<InputSource> make_descriptor_input(int fd) {
    return std::make_unique<DescriptorInput>(fd);
}

std::unique_ptr<InputSource> make_text_input(std::string text) {
    return std::make_unique<TextInput>(std::move(text));
}

} // namespace converter
