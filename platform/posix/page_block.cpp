#include "platform/page_block.hpp"

#include <new>
#include <sys/mman.h>
#include <utility>

namespace converter {

PageBlock::PageBlock(std::size_t bytes) {
    if (bytes == 0) {
        return;
    }
    void *pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        throw std::bad_alloc();
    }
    data_ = static_cast<char *>(pages);
    size_ = bytes;
}

PageBlock::~PageBlock() {
    if (data_ != nullptr) {
        ::munmap(data_, size_);
    }
}

PageBlock::PageBlock(PageBlock &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

PageBlock &PageBlock::operator=(PageBlock &&other) noexcept {
    if (this != &other) {
        if (data_ != nullptr) {
            ::munmap(data_, size_);
        }
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

} // namespace converter
