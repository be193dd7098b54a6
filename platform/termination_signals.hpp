#pragma once
// The termination signals inside platform/: which they are, blocking them in
// a thread, holding them off while outputs replace their earlier files, and
// installing their handlers. Above platform/ a program asks only for the
// handlers that remove its temporaries (platform/removal_on_signal.hpp).

#include <csignal>
#include <cstddef>

namespace converter {

// Blocks the termination signals in the calling thread while it lives.
class TerminationSignalsBlocked {
  public:
    TerminationSignalsBlocked();
    ~TerminationSignalsBlocked();
    TerminationSignalsBlocked(const TerminationSignalsBlocked &) = delete;
    TerminationSignalsBlocked &
    operator=(const TerminationSignalsBlocked &) = delete;

  private:
    // The thread's signal mask as it was, in the system's own form (a
    // sigset_t, which this header does not name; a system without one
    // leaves it unused).
    alignas(std::max_align_t) unsigned char previous_[128];
};

// The renames of one run's outputs over their earlier files, done as one
// step: the termination signals are blocked in this thread and kept from the
// handlers of the others, and a signal that came meanwhile is raised again
// when the hold ends.
class ReplacementHold {
  public:
    ReplacementHold();
    ~ReplacementHold();
    ReplacementHold(const ReplacementHold &) = delete;
    ReplacementHold &operator=(const ReplacementHold &) = delete;

  private:
    TerminationSignalsBlocked blocked_;
};

// Installs `handler` for the termination signals; a signal that is ignored on
// entry (a background job, nohup) stays ignored.
void install_termination_handlers(void (*handler)(int));

} // namespace converter
