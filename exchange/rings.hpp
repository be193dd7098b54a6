#pragma once
// The rings of a polygon's vertex list: each ring runs from its first vertex
// to the first later vertex equal to it, and the rest of the list starts the
// next ring; a ring that never comes back runs to the end of the list. Both
// the feature splitter, which has a record's whole list, and the writer of a
// long record, which has it in parts, find the rings here.

#include <cstdint>

namespace converter {

// The first of vertices `from` to `count` - 1 that equals the ring's first
// vertex (start_x, start_y), or `count` when none does.
template <typename Value>
std::int64_t ring_close(const Value *x, const Value *y, std::int64_t from,
                        std::int64_t count, Value start_x, Value start_y) {
    std::int64_t j = from;
    while (j < count && !(x[j] == start_x && y[j] == start_y)) {
        ++j;
    }
    return j;
}

} // namespace converter
