#include "platform/removal_on_signal.hpp"

#include "platform/temporary_slots.hpp"

#include <cstring>

namespace converter {

namespace temporary_slots {
TemporarySlot table[slot_count];
} // namespace temporary_slots

using namespace temporary_slots;

int keep_temporary(const char *path) {
    const std::size_t length = std::strlen(path);
    if (length > longest_name) {
        return -1;
    }
    for (int slot = 0; slot < static_cast<int>(slot_count); ++slot) {
        TemporarySlot &taken = table[slot];
        int expected = free_slot;
        if (taken.state.compare_exchange_strong(expected, filling)) {
            std::memcpy(taken.path, path, length + 1);
            taken.state.store(kept);
            return slot;
        }
    }
    return -1;
}

void forget_temporary(int slot) {
    if (slot < 0) {
        return;
    }
    int expected = kept;
    // A handler that took the slot is removing the file and ending the
    // program: the slot stays its own.
    table[slot].state.compare_exchange_strong(expected, free_slot);
}

} // namespace converter
