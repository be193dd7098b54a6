/*
 * Converts text between UTF-8 and UTF-16, puts system error codes into words and finds the handle
 * behind a descriptor. Both conversions ask Windows for the length first, then fill a string of
 * exactly that size. The error words arrive as UTF-16 and go through the same conversion.
 */
#include "platform/windows/wide_text.hpp"

#include <io.h>
#include <windows.h>

namespace converter {

std::wstring wide(std::string_view text) {
    // Windows rejects a source length of 0, so empty text returns before the call.
    if (text.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(text.size());
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), length);
    return result;
}

std::string utf8(std::wstring_view text) {
    if (text.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(text.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size,
                                             nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), length,
                          nullptr, nullptr);
    return result;
}

std::string system_error_words(unsigned long code) {
    // Windows allocates this buffer and stores its address here, hence the cast below; it is freed
    // only after utf8 has copied the words.
    wchar_t *words = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&words), 0, nullptr);
    if (length == 0 || words == nullptr) {
        return "system error " + std::to_string(code);
    }
    std::string text = utf8(std::wstring_view(words, length));
    ::LocalFree(words);
    // The line end goes first because it hides the full stop: "Access is denied.\r\n" becomes
    // "Access is denied".
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

void *handle_of_descriptor(int fd) {
    return reinterpret_cast<void *>(::_get_osfhandle(fd));
}

} // namespace converter
