#pragma once
// The line and keystroke rules of every input source (input_source.hpp),
// inside platform/: the sources of each system and the scripted text differ
// only in how more bytes arrive.

#include "platform/input_source.hpp"

#include <string>

namespace converter {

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

} // namespace converter
