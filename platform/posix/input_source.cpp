/*
 * Reads a descriptor block by block into the buffer of BufferedInput, and can run a callback while
 * it waits for input. refill() first waits on the input and the wake descriptor together, then
 * reads one block. Without a wake descriptor the wait is left to read(2). End of input is
 * remembered, so later calls do not touch the descriptor again.
 */
#include "platform/input_source.hpp"

#include "platform/buffered_input.hpp"
#include "platform/fatal_error.hpp"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace converter {

namespace {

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
        // poll is not restarted after a signal handler, even one installed with SA_RESTART, hence
        // the loop here.
        do {
            ready = ::poll(&input, 1, wait_milliseconds);
        } while (ready < 0 && errno == EINTR);
        // A hangup or an error counts as arrival too; the read that follows then tells which it
        // is.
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
                // The wake descriptor must be non-blocking, or this loop would hang once the pipe
                // is empty. Draining comes before the callback, so a wake that arrives while the
                // callback runs is still seen by the next poll.
                while (::read(wake_fd_, drained, sizeof drained) > 0) {
                }
                if (woken_) {
                    woken_();
                }
            }
            // Any event ends the wait, not just POLLIN: a closed pipe may report only POLLHUP, and
            // polling on would spin.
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
                // A terminal can deliver more after an end of input was typed; the flag makes the
                // first end final.
                ended_ = true;
                return false;
            }
            // The new block replaces the buffer, whose old content must have been used up by now.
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

} // namespace

std::unique_ptr<InputSource> make_descriptor_input(int fd, int wake_fd) {
    return std::make_unique<DescriptorInput>(fd, wake_fd);
}

} // namespace converter
