#pragma once
// The table of temporary files that a termination handler removes, inside
// platform/: fixed slots of names, each taken and given back by atomic
// steps, so that a handler on any thread sees a name whole or not at all.
// Each system's removal_on_signal.cpp walks it in its own handler.

#include <atomic>
#include <cstddef>

namespace converter::temporary_slots {

// A slot is free, being filled by its owner, holding a name, or taken by a
// handler (which leaves it so: the program is ending).
enum SlotState : int { free_slot, filling, kept, removing };

// Room for the longest name either system takes: Windows' wide calls take
// 32767 UTF-16 units, at most three UTF-8 bytes each, more than Linux's
// PATH_MAX.
inline constexpr std::size_t longest_name = 32767 * 3;

struct TemporarySlot {
    std::atomic<int> state{free_slot};
    char path[longest_name + 1];
};

static_assert(std::atomic<int>::is_always_lock_free);

// A converter keeps two temporaries, make_database two, exchange-tool one.
inline constexpr std::size_t slot_count = 8;
extern TemporarySlot table[slot_count];

} // namespace converter::temporary_slots
