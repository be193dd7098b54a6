#include "platform/input_source.hpp"

#include "platform/fatal_error.hpp"

#include <cerrno>
#include <cstring>
#include <poll.h>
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
            if (!next_byte(-1)) {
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
        if (!next_byte(-1)) {
            return std::nullopt;
        }
        return buffer_[position_++];
    }

    std::optional<char> read_keystroke() override {
        const std::optional<char> key = read_char();
        // The line feed is looked for when the next read comes, so that the
        // keystroke itself waits for nothing more.
        line_feed_joins_ = key == '\r';
        return key;
    }

    std::optional<char> peek_char(int wait_milliseconds) override {
        if (!next_byte(wait_milliseconds)) {
            return std::nullopt;
        }
        return buffer_[position_];
    }

  protected:
    // Replaces the consumed buffer by new bytes; false at the end of input.
    virtual bool refill() = 0;
    // True when more bytes can be read without waiting beyond the time.
    virtual bool arrives_within(int wait_milliseconds) = 0;
    std::string buffer_;
    std::size_t position_ = 0;

  private:
    // True when a byte stands at position_, waiting at most the time for
    // it to arrive (a negative time: as long as it takes). A line feed after
    // a carriage return taken as a keystroke is passed over.
    bool next_byte(int wait_milliseconds) {
        for (;;) {
            if (position_ == buffer_.size() &&
                ((wait_milliseconds >= 0 &&
                  !arrives_within(wait_milliseconds)) ||
                 !refill())) {
                return false;
            }
            if (line_feed_joins_) {
                line_feed_joins_ = false;
                if (buffer_[position_] == '\n') {
                    ++position_;
                    continue;
                }
            }
            return true;
        }
    }
    bool line_feed_joins_ = false; // the last keystroke was a carriage return
};

class DescriptorInput final : public BufferedInput {
  public:
    DescriptorInput(int fd, int wake_fd) : fd_(fd), wake_fd_(wake_fd) {}

    void set_woken(std::function<void()> woken) override {
        woken_ = std::move(woken);
    }

  private:
    bool arrives_within(int wait_milliseconds) override {
        if (ended_) {
            return false;
        }
        pollfd input{fd_, POLLIN, 0};
        int ready;
        do {
            ready = ::poll(&input, 1, wait_milliseconds);
        } while (ready < 0 && errno == EINTR);
        return ready > 0;
    }

    // Waits until the descriptor has input, running `woken_` for each wake.
    void wait_for_input() {
        if (wake_fd_ < 0) {
            return; // read(2) itself waits
        }
        for (;;) {
            pollfd watched[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
            if (::poll(watched, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return; // read(2) tells what is wrong
            }
            if ((watched[1].revents & POLLIN) != 0) {
                char drained[64];
                while (::read(wake_fd_, drained, sizeof drained) > 0) {
                }
                if (woken_) {
                    woken_();
                }
            }
            if (watched[0].revents != 0) {
                return;
            }
        }
    }

    bool refill() override {
        if (ended_) {
            return false;
        }
        wait_for_input();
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
    int wake_fd_;
    std::function<void()> woken_;
    bool ended_ = false;
};

class TextInput final : public BufferedInput {
  public:
    explicit TextInput(std::string text) { buffer_ = std::move(text); }

  private:
    bool refill() override { return false; }
    bool arrives_within(int) override { return false; }
};

} // namespace

std::unique_ptr<InputSource> make_descriptor_input(int fd, int wake_fd) {
    return std::make_unique<DescriptorInput>(fd, wake_fd);
}

std::unique_ptr<InputSource> make_text_input(std::string text) {
    return std::make_unique<TextInput>(std::move(text));
}

} // namespace converter
