#include "platform/windows/reserved_names.hpp"

#include <array>
#include <string_view>

namespace converter {

std::string device_name_of(const std::string &path) {
    // "NUL:" and "COM1:" are the devices too, as MS-DOS wrote them.
    const std::string named =
        path.ends_with(':') ? path.substr(0, path.size() - 1) : path;
    const std::size_t last = named.find_last_of("\\/:");
    std::string name =
        last == std::string::npos ? named : named.substr(last + 1);
    // The device is the part before the first dot, blanks and dots after it
    // dropped as Windows drops them.
    name = name.substr(0, name.find('.'));
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) {
        name.pop_back();
    }
    for (char &c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return name;
}

bool names_a_device(const std::string &path) {
    static constexpr std::array<std::string_view, 6> plain = {
        "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    const std::string name = device_name_of(path);
    for (const std::string_view device : plain) {
        if (name == device) {
            return true;
        }
    }
    return name.size() == 4 &&
           (name.starts_with("COM") || name.starts_with("LPT")) &&
           name[3] >= '1' && name[3] <= '9';
}

} // namespace converter
