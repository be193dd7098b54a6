/*
 * Takes zero-filled pages straight from Windows; null means failure.
 */
#include "platform/page_block.hpp"

#include <windows.h>

namespace converter {

void *PageBlock::take_pages(std::size_t bytes) {
    return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT,
                          PAGE_READWRITE);
}

// MEM_RELEASE needs size 0 and the exact address take_pages returned.
void PageBlock::give_back(char *data, std::size_t) {
    ::VirtualFree(data, 0, MEM_RELEASE);
}

} // namespace converter
