#include "platform/file_identity.hpp"

#include "platform/windows/reserved_names.hpp"
#include "platform/windows/wide_text.hpp"

#include <windows.h>

namespace converter {

namespace {

FileIdentity of_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        return {};
    }
    FileIdentity identity;
    identity.exists = true;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode =
        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return identity;
}

// The path a name creates, as the system reads it: made absolute, with the
// trailing dots and blanks that Windows drops dropped, the folder's short
// (8.3) names made long, and case-folded, since the file system tells no
// case apart.
std::string resolved_path_of(const std::string &name) {
    const std::wstring given = wide(name);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()),
                               full.data(), nullptr);
        if (length == 0) {
            full = given;
            break;
        }
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    const std::size_t last = full.find_last_of(L"\\/");
    if (last != std::wstring::npos && last > 0) {
        const std::wstring folder = full.substr(0, last);
        std::wstring long_folder(MAX_PATH, L'\0');
        const DWORD length =
            ::GetLongPathNameW(folder.c_str(), long_folder.data(),
                               static_cast<DWORD>(long_folder.size()));
        if (length > 0 && length < long_folder.size()) {
            long_folder.resize(length);
            full = long_folder + full.substr(last);
        }
    }
    if (!full.empty()) {
        ::CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    }
    return utf8(full);
}

HANDLE open_to_look(const std::string &name) {
    // No access asked: enough to learn the file's identity, and a folder
    // opens too.
    return ::CreateFileW(wide(name).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr);
}

} // namespace

FileIdentity identify_path(const std::string &name) {
    if (names_a_device(name)) {
        // A device has no file index; every spelling of it is the one device.
        FileIdentity identity;
        identity.resolved_path = "\\\\.\\" + device_name_of(name);
        return identity;
    }
    FileIdentity identity;
    const HANDLE handle = open_to_look(name);
    if (handle != INVALID_HANDLE_VALUE) {
        identity = of_handle(handle);
        ::CloseHandle(handle);
    }
    identity.resolved_path = resolved_path_of(name);
    return identity;
}

FileIdentity identify_descriptor(int fd) {
    const HANDLE handle = handle_of_descriptor(fd);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        return {};
    }
    return of_handle(handle);
}

FileIdentity identify_standard_input() { return identify_descriptor(0); }

bool is_there(const std::string &path) {
    if (names_a_device(path)) {
        return true;
    }
    if (::GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
           error != ERROR_INVALID_NAME && error != ERROR_BAD_NETPATH;
}

bool is_there_itself(const std::string &path) {
    // The attributes are the entry's own, a link's included.
    return names_a_device(path) ||
           ::GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_plain_file(const std::string &path) {
    if (names_a_device(path)) {
        return false;
    }
    const HANDLE handle = open_to_look(path);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool plain = ::GetFileType(handle) == FILE_TYPE_DISK &&
                       ::GetFileInformationByHandle(handle, &info) &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    ::CloseHandle(handle);
    return plain;
}

} // namespace converter
