/*
 * Opens a file for reading and serves its bytes in one of two ways. A disk file stays open and
 * read_at() fetches any range of it, while a pipe or device is read to its end during construction
 * and kept in memory, where held() gives access to it. The constructor settles which way applies,
 * and size() answers for both. Failures are thrown as FatalError with the path in front.
 */
#include "platform/file_access.hpp"

#include "platform/fatal_error.hpp"
#include "platform/windows/wide_text.hpp"

#include <algorithm>
#include <cstring>
#include <windows.h>

namespace converter {

namespace {

std::string system_error_text(const std::string &path, const char *what,
                              DWORD error) {
    return path + ": " + what + ": " + system_error_words(error);
}

// ReadFile counts in a DWORD: a larger read goes in parts.
constexpr std::size_t largest_read = std::size_t{1} << 30;

// A file of the system: read at offsets (ReadFile with an OVERLAPPED
// offset), or held whole where it cannot be read at an offset.
class SystemFile final : public OpenFile {
  public:
    explicit SystemFile(const std::string &path) : path_(path) {
        const std::wstring name = wide(path_);
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        // Checked first so that a directory gets a message of its own. If the attributes cannot be
        // had, CreateFileW below fails or succeeds by itself and supplies the reason.
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            throw FatalError(path_ + ": cannot open: it is a directory");
        }
        // Sharing everything lets other programs write, replace or delete the file while it is
        // open, so its size may change between calls; read_at() checks for that.
        handle_ = ::CreateFileW(
            name.c_str(), GENERIC_READ,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) {
            throw FatalError(
                system_error_text(path_, "cannot open", ::GetLastError()));
        }
        try {
            open_contents();
        } catch (...) {
            // A constructor that throws never gets its destructor run, so the handle has to be
            // closed here.
            close();
            throw;
        }
    }
    ~SystemFile() override { close(); }
    SystemFile(const SystemFile &) = delete;
    SystemFile &operator=(const SystemFile &) = delete;

    void read_at(std::uint64_t offset, unsigned char *buffer,
                 std::size_t bytes) const override;
    std::uint64_t size() const override;
    const FileIdentity &identity() const override { return identity_; }
    const unsigned char *held() const override { return whole_.get(); }

  private:
    void open_contents();
    void read_whole();
    // May be called more than once: read_whole() closes early and the destructor calls it again,
    // and the reset value keeps the handle from being closed twice.
    void close() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }

    std::string path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    FileIdentity identity_;
    std::unique_ptr<unsigned char[]> whole_;
    std::size_t whole_size_ = 0;
};

void SystemFile::open_contents() {
    // Only a disk file gets an identity; for a pipe or device identity_ stays as it was
    // default-constructed.
    if (::GetFileType(handle_) == FILE_TYPE_DISK) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(handle_, &info)) {
            throw FatalError(
                system_error_text(path_, "cannot read", ::GetLastError()));
        }
        identity_.exists = true;
        identity_.device = info.dwVolumeSerialNumber;
        // The two halves form one 64-bit index: high 1 and low 2 give 0x100000002.
        identity_.inode =
            (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        return;
    }
    // A pipe or a device (NUL, CON): read whole.
    read_whole();
}

// Hands read_whole_stream() a reader that returns the bytes got, with 0 for the end, and closes
// the handle afterwards. From then on read_at() has no handle to read from, so the contents must
// be taken from held().
void SystemFile::read_whole() {
    const auto read_some = [this](unsigned char *to, std::size_t most) {
        DWORD got = 0;
        if (!::ReadFile(handle_, to,
                        static_cast<DWORD>(std::min(most, largest_read)), &got,
                        nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
                return std::size_t{0}; // the writer has closed its end
            }
            throw FatalError(system_error_text(path_, "cannot read", error));
        }
        return static_cast<std::size_t>(got);
    };
    whole_ = read_whole_stream(path_, read_some, whole_size_);
    close();
}

std::uint64_t SystemFile::size() const {
    if (whole_) {
        return whole_size_;
    }
    // Asked of the system at every call, so a file that has grown reports its present size.
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_, &size)) {
        throw FatalError(
            system_error_text(path_, "cannot read", ::GetLastError()));
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

// Fills the buffer completely or throws; a request for 0 bytes does not touch the file. Each part
// carries its own offset, so the result does not depend on where an earlier read ended.
void SystemFile::read_at(std::uint64_t offset, unsigned char *buffer,
                         std::size_t bytes) const {
    std::size_t done = 0;
    while (done < bytes) {
        const std::uint64_t at = offset + done;
        OVERLAPPED position{};
        // The offset is passed as two 32-bit halves: 5 GiB, 0x140000000, becomes Offset 0x40000000
        // and OffsetHigh 1.
        position.Offset = static_cast<DWORD>(at);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        if (!::ReadFile(
                handle_, buffer + done,
                static_cast<DWORD>(std::min(bytes - done, largest_read)), &got,
                &position)) {
            const DWORD error = ::GetLastError();
            // Reading at or past the end with an offset fails with this error instead of returning
            // 0 bytes; both cases are brought together as got = 0 and end in the same message.
            if (error != ERROR_HANDLE_EOF) {
                throw FatalError(
                    system_error_text(path_, "cannot read", error));
            }
            got = 0;
        }
        if (got == 0) {
            throw FatalError(
                path_ +
                ": cannot read: the file became shorter while it was read");
        }
        done += got;
    }
}

} // namespace

// Never returns null: a file that cannot be opened ends in the constructor's FatalError.
std::unique_ptr<OpenFile> open_system_file(const std::string &path) {
    return std::make_unique<SystemFile>(path);
}

} // namespace converter
