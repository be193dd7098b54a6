#include "platform/replacing_output.hpp"

#include "platform/fatal_error.hpp"
#include "platform/file_identity.hpp"
#include "platform/folders.hpp"
#include "platform/removal_on_signal.hpp"
#include "platform/termination_signals.hpp"
#include "platform/windows/reserved_names.hpp"
#include "platform/windows/wide_text.hpp"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// As elsewhere, with Windows' own calls: a new name is created with
// CREATE_NEW, an earlier file is replaced by MoveFileExW with
// MOVEFILE_REPLACE_EXISTING (which fails, keeping the earlier file's bytes,
// while another program holds it open), and the reserved device names (NUL,
// CON ...) are written directly. The descriptor kept in fd_ is the C
// runtime's over the file's handle; the errors passed to fail() are the
// system's (GetLastError()). Windows has no permission bits to carry over: a
// new file takes its folder's access rules.

namespace converter {

namespace {

HANDLE handle_of(int fd) {
    return static_cast<HANDLE>(handle_of_descriptor(fd));
}

// Windows refuses to replace a file that another program holds open (an
// editor, a GIS with the layer loaded).
bool held_elsewhere(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_LOCK_VIOLATION;
}

// Says so, since the system's words name no cause.
[[noreturn]] void refuse_held(const std::string &target, DWORD error) {
    throw FatalError(target + ": cannot replace: " + system_error_words(error) +
                     " (another program may hold it open)");
}

// The C runtime's descriptor over `handle`, which it then closes; -1 when
// it has no room.
int descriptor_of(HANDLE handle) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                     _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        ::CloseHandle(handle);
    }
    return fd;
}

constexpr DWORD all_share =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

ReplacingOutput::ReplacingOutput(std::string target, OutputOpening opening,
                                 const std::string &exists_refusal)
    : target_(std::move(target)) {
    const bool converter_rules = opening != OutputOpening::replace;
    if (names_a_device(target_)) {
        // A device has no folder entry to replace.
        if (!open_direct(O_TRUNC)) {
            fail("cannot create", static_cast<int>(::GetLastError()));
        }
        return;
    }
    if (converter_rules) {
        if (open_direct(O_CREAT | O_EXCL)) {
            return;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            fail("cannot create", static_cast<int>(error));
        }
        if (opening == OutputOpening::create_only) {
            throw FatalError(exists_refusal);
        }
    }
    const std::wstring name = wide(target_);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    earlier_exists_ = attributes != INVALID_FILE_ATTRIBUTES;
    if (earlier_exists_ && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        fail("cannot create", ERROR_DIRECTORY);
    }
    if (earlier_exists_ && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        // A read-only file is not replaced behind its owner's back.
        fail("cannot create", ERROR_ACCESS_DENIED);
    }
    replaced_ = target_;
    if (earlier_exists_ && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // A link is replaced where it leads; the link stays.
        const HANDLE handle = ::CreateFileW(name.c_str(), 0, all_share, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            wchar_t final_path[32768];
            const DWORD length = ::GetFinalPathNameByHandleW(
                handle, final_path, 32768, FILE_NAME_NORMALIZED);
            ::CloseHandle(handle);
            if (length > 0 && length < 32768) {
                replaced_ = utf8(std::wstring_view(final_path, length));
            }
        }
    }
    if (const int error = open_temporary(0); error != 0) {
        if (!converter_rules || !open_direct(O_CREAT | O_TRUNC)) {
            fail("cannot create",
                 converter_rules ? static_cast<int>(::GetLastError()) : error);
        }
    }
}

bool ReplacingOutput::open_direct(int flags) {
    DWORD disposition = OPEN_EXISTING;
    if ((flags & O_CREAT) != 0) {
        disposition = (flags & O_EXCL) != 0 ? CREATE_NEW : OPEN_ALWAYS;
    }
    const HANDLE handle =
        ::CreateFileW(wide(target_).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    if ((flags & O_TRUNC) != 0 && ::GetFileType(handle) == FILE_TYPE_DISK &&
        !::SetEndOfFile(handle)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        ::SetLastError(error);
        return false;
    }
    fd_ = descriptor_of(handle);
    if (fd_ < 0) {
        ::SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return false;
    }
    direct_ = true;
    temporary_ = target_;
    return true;
}

int ReplacingOutput::open_temporary(unsigned mode) {
    static_cast<void>(mode);
    static std::atomic<unsigned> made{0};
    const FolderSplit split = split_folder(replaced_);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        static constexpr char letters[] =
            "abcdefghijklmnopqrstuvwxyz0123456789";
        unsigned long long value =
            (::GetTickCount64() ^
             (std::uint64_t{::GetCurrentProcessId()} << 24)) +
            104729ULL * (made++ + attempt);
        std::string pattern = split.folder + "." + split.name + ".";
        for (int i = 0; i < 6; ++i) {
            pattern += letters[value % 36];
            value /= 36;
        }
        // No interrupt between the file's creation and its note for removal.
        // The control handler removes the file while this handle is open,
        // which Windows allows only to a handle that shares deletion.
        const TerminationSignalsBlocked blocked;
        const HANDLE handle =
            ::CreateFileW(wide(pattern).c_str(), GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS) {
                continue;
            }
            return static_cast<int>(error);
        }
        fd_ = descriptor_of(handle);
        if (fd_ < 0) {
            ::DeleteFileW(wide(pattern).c_str());
            return ERROR_TOO_MANY_OPEN_FILES;
        }
        removal_slot_ = keep_temporary(pattern.c_str());
        temporary_ = std::move(pattern);
        return 0;
    }
    return ERROR_FILE_EXISTS;
}

void ReplacingOutput::close_descriptor() {
    if (fd_ >= 0) {
        ::_close(fd_);
        fd_ = -1;
    }
}

void ReplacingOutput::remove_temporary() {
    close_descriptor();
    if (!direct_ && !temporary_.empty()) {
        ::DeleteFileW(wide(temporary_).c_str());
        forget_temporary(removal_slot_);
        removal_slot_ = -1;
        temporary_.clear();
    }
}

void ReplacingOutput::fail(const char *what, int error) {
    throw FatalError(target_ + ": " + what + ": " +
                     system_error_words(static_cast<unsigned long>(error)));
}

void ReplacingOutput::write_all(const std::uint64_t *offset, const void *bytes,
                                std::size_t size) {
    const auto *data = static_cast<const unsigned char *>(bytes);
    if (fd_ < 0) {
        fail("cannot write", ERROR_INVALID_HANDLE);
    }
    const HANDLE handle = handle_of(fd_);
    // A write at an offset moves the file's position on Windows; the appends
    // go on where they were.
    LARGE_INTEGER append_at{};
    const bool positioned =
        offset != nullptr &&
        ::SetFilePointerEx(handle, LARGE_INTEGER{}, &append_at, FILE_CURRENT);
    std::size_t done = 0;
    while (done < size) {
        const DWORD part = static_cast<DWORD>(
            std::min<std::size_t>(size - done, std::size_t{1} << 30));
        DWORD wrote = 0;
        BOOL ok;
        if (offset == nullptr) {
            ok = ::WriteFile(handle, data + done, part, &wrote, nullptr);
        } else {
            OVERLAPPED position{};
            const std::uint64_t at = *offset + done;
            position.Offset = static_cast<DWORD>(at);
            position.OffsetHigh = static_cast<DWORD>(at >> 32);
            ok = ::WriteFile(handle, data + done, part, &wrote, &position);
        }
        if (!ok || wrote == 0) {
            fail("cannot write",
                 ok ? ERROR_DISK_FULL : static_cast<int>(::GetLastError()));
        }
        done += wrote;
        if (offset == nullptr) {
            written_ += wrote;
        }
    }
    if (positioned) {
        ::SetFilePointerEx(handle, append_at, nullptr, FILE_BEGIN);
    }
}

bool ReplacingOutput::cut_back(std::uint64_t size) {
    if (fd_ < 0) {
        return false;
    }
    const HANDLE handle = handle_of(fd_);
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(handle)) {
        return false;
    }
    written_ = size;
    return true;
}

void ReplacingOutput::close() {
    if (fd_ < 0) {
        return;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::_close(fd) != 0) {
        fail("cannot write", static_cast<int>(::GetLastError()));
    }
}

void ReplacingOutput::commit() {
    if (committed_) {
        return;
    }
    close();
    if (!direct_ &&
        !::MoveFileExW(wide(temporary_).c_str(), wide(replaced_).c_str(),
                       MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = ::GetLastError();
        if (held_elsewhere(error)) {
            refuse_held(target_, error);
        }
        fail("cannot replace", static_cast<int>(error));
    }
    committed_ = true;
    forget_temporary(removal_slot_);
    removal_slot_ = -1;
}

void ReplacingOutput::check_replaceable() const {
    if (direct_ || !earlier_exists_ || committed_) {
        return;
    }
    // The access a rename over the target needs, shared with every other
    // opener: refused while another program holds it without sharing its
    // deletion.
    const HANDLE handle =
        ::CreateFileW(wide(replaced_).c_str(), DELETE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (held_elsewhere(error)) {
            refuse_held(target_, error);
        }
        return; // gone meanwhile: the rename puts the new file there
    }
    ::CloseHandle(handle);
}

} // namespace converter
