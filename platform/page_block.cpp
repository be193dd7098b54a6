/*
 * Ties system pages to an object's lifetime: taken in the constructor, given back once by
 * whichever block holds them last. A null data_ marks an empty block, which a request for 0 bytes
 * also gives.
 */
#include "platform/page_block.hpp"

#include <new>
#include <utility>

namespace converter {

PageBlock::PageBlock(std::size_t bytes) {
    if (bytes == 0) {
        return;
    }
    void *pages = take_pages(bytes);
    if (pages == nullptr) {
        throw std::bad_alloc();
    }
    data_ = static_cast<char *>(pages);
    size_ = bytes;
}

PageBlock::~PageBlock() {
    if (data_ != nullptr) {
        give_back(data_, size_);
    }
}

PageBlock::PageBlock(PageBlock &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

PageBlock &PageBlock::operator=(PageBlock &&other) noexcept {
    if (this != &other) {
        // The old pages go first, since their pointer is overwritten next.
        if (data_ != nullptr) {
            give_back(data_, size_);
        }
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

} // namespace converter
