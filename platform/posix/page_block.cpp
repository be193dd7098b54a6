/*
 * Takes zero-filled private pages straight from the kernel and returns them with munmap, which
 * needs the block's full size.
 */
#include "platform/page_block.hpp"

#include <sys/mman.h>

namespace converter {

void *PageBlock::take_pages(std::size_t bytes) {
    void *pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // MAP_FAILED is not a null pointer, so it is turned into one.
    return pages == MAP_FAILED ? nullptr : pages;
}

void PageBlock::give_back(char *data, std::size_t size) {
    ::munmap(data, size);
}

} // namespace converter
