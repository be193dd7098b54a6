#include "platform/input_source.hpp"

#include "platform/buffered_input.hpp"
#include "platform/fatal_error.hpp"
#include "platform/windows/wide_text.hpp"

#include <windows.h>

namespace converter {

namespace {

// Standard input through its handle, in bytes as they come (a pipe, a file,
// the console's cooked lines): no text-mode translation, so CR LF answers
// reach the line rule as they were sent.
class HandleInput final : public BufferedInput {
  public:
    explicit HandleInput(int fd)
        : handle_(static_cast<HANDLE>(handle_of_descriptor(fd))) {}

  private:
    bool arrives_within(int wait_milliseconds) override {
        if (ended_) {
            return false;
        }
        if (::GetFileType(handle_) != FILE_TYPE_PIPE) {
            // A file has its bytes at once; the console's wait is the read's.
            return ::WaitForSingleObject(
                       handle_, static_cast<DWORD>(wait_milliseconds)) ==
                   WAIT_OBJECT_0;
        }
        const ULONGLONG until = ::GetTickCount64() + wait_milliseconds;
        for (;;) {
            DWORD available = 0;
            if (!::PeekNamedPipe(handle_, nullptr, 0, nullptr, &available,
                                 nullptr)) {
                return true; // the read tells the end or what is wrong
            }
            if (available > 0) {
                return true;
            }
            if (::GetTickCount64() >= until) {
                return false;
            }
            ::Sleep(1);
        }
    }

    bool refill() override {
        if (ended_) {
            return false;
        }
        char block[4096];
        DWORD got = 0;
        if (!::ReadFile(handle_, block, sizeof block, &got, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) {
                throw FatalError("standard input: cannot read: " +
                                 system_error_words(error));
            }
            got = 0;
        }
        if (got == 0) {
            ended_ = true;
            return false;
        }
        buffer_.assign(block, got);
        position_ = 0;
        return true;
    }

    HANDLE handle_;
    bool ended_ = false;
};

} // namespace

std::unique_ptr<InputSource> make_descriptor_input(int fd, int wake_fd) {
    // Nothing on Windows hands out a wake descriptor
    // (install_terminal_handlers() gives -1).
    static_cast<void>(wake_fd);
    return std::make_unique<HandleInput>(fd);
}

} // namespace converter
