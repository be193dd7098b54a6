#include "platform/page_block.hpp"

#include <new>
#include <utility>
#include <windows.h>

namespace converter {

PageBlock::PageBlock(std::size_t bytes) {
    if (bytes == 0) {
        return;
    }
    void *pages = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT,
                                 PAGE_READWRITE);
    if (pages == nullptr) {
        throw std::bad_alloc();
    }
    data_ = static_cast<char *>(pages);
    size_ = bytes;
}

PageBlock::~PageBlock() {
    if (data_ != nullptr) {
        ::VirtualFree(data_, 0, MEM_RELEASE);
    }
}

PageBlock::PageBlock(PageBlock &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

PageBlock &PageBlock::operator=(PageBlock &&other) noexcept {
    if (this != &other) {
        if (data_ != nullptr) {
            ::VirtualFree(data_, 0, MEM_RELEASE);
        }
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

} // namespace converter
