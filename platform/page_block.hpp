#pragma once
// A block of memory taken from the system in whole pages and given back to
// it when the block goes, so that a large buffer used once leaves nothing
// resident behind (an allocator may keep freed memory for later, one pool
// per thread).

#include <cstddef>

namespace converter {

class PageBlock {
  public:
    PageBlock() = default;
    // At least `bytes` bytes, not initialised; throws std::bad_alloc.
    explicit PageBlock(std::size_t bytes);
    ~PageBlock();
    PageBlock(PageBlock &&other) noexcept;
    PageBlock &operator=(PageBlock &&other) noexcept;
    PageBlock(const PageBlock &) = delete;
    PageBlock &operator=(const PageBlock &) = delete;

    char *data() const { return data_; }
    std::size_t size() const { return size_; }

  private:
    // The system's own calls: `bytes` bytes of new pages, or nullptr; and
    // the pages given back.
    static void *take_pages(std::size_t bytes);
    static void give_back(char *data, std::size_t size);

    char *data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace converter
