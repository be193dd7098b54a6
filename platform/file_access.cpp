#include "platform/file_access.hpp"

#include "platform/fatal_error.hpp"

#include <new>

namespace converter {

std::unique_ptr<unsigned char[]> read_buffer(std::size_t bytes,
                                             const std::string &path) {
    try {
        return std::make_unique_for_overwrite<unsigned char[]>(bytes);
    } catch (const std::bad_alloc &) {
        throw FatalError(path + ": cannot read: out of memory");
    }
}

} // namespace converter
