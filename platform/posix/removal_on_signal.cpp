#include "platform/removal_on_signal.hpp"
#include "platform/temporary_slots.hpp"
#include "platform/termination_signals.hpp"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <new>
#include <pthread.h>
#include <unistd.h>

namespace converter {

namespace {

// Whether the outputs are being put in place (a ReplacementHold lives), a
// handler is removing the temporaries, or neither.
enum HoldState : int { open_to_handlers, holding, handler_removing };
std::atomic<int> hold_state{open_to_handlers};
std::atomic<int> deferred_signal{0};

constexpr int termination_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The saved mask lives in the header's bytes.
static_assert(sizeof(sigset_t) <= 128 &&
              alignof(sigset_t) <= alignof(std::max_align_t));
sigset_t &saved_mask(unsigned char *bytes) {
    return *reinterpret_cast<sigset_t *>(bytes);
}

sigset_t termination_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : termination_signals) {
        sigaddset(&set, signal_number);
    }
    return set;
}

extern "C" void remove_then_end(int signal_number) {
    if (!remove_temporaries_on_signal(signal_number)) {
        return;
    }
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

} // namespace

bool remove_temporaries_on_signal(int signal_number) {
    int expected = open_to_handlers;
    if (!hold_state.compare_exchange_strong(expected, handler_removing)) {
        if (expected == holding) {
            deferred_signal.store(signal_number);
            return false;
        }
        // Another thread's handler is at it and ends the program.
        return true;
    }
    for (temporary_slots::TemporarySlot &slot : temporary_slots::table) {
        int kept_state = temporary_slots::kept;
        if (slot.state.compare_exchange_strong(kept_state,
                                               temporary_slots::removing)) {
            ::unlink(slot.path);
        }
    }
    return true;
}

TerminationSignalsBlocked::TerminationSignalsBlocked() {
    const sigset_t set = termination_set();
    ::pthread_sigmask(SIG_BLOCK, &set, new (previous_) sigset_t);
}

TerminationSignalsBlocked::~TerminationSignalsBlocked() {
    ::pthread_sigmask(SIG_SETMASK, &saved_mask(previous_), nullptr);
}

ReplacementHold::ReplacementHold() {
    int expected = open_to_handlers;
    while (!hold_state.compare_exchange_strong(expected, holding)) {
        // A handler on another thread is removing the temporaries and ends
        // the program; nothing may be renamed meanwhile.
        ::pause();
        expected = open_to_handlers;
    }
}

ReplacementHold::~ReplacementHold() {
    hold_state.store(open_to_handlers);
    // Raised for this thread, where it stays pending until blocked_ lets it
    // through, just after this body.
    if (const int signal_number = deferred_signal.exchange(0)) {
        ::raise(signal_number);
    }
}

void install_termination_handlers(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : termination_signals) {
        struct sigaction previous {};
        if (::sigaction(signal_number, nullptr, &previous) == 0 &&
            previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal_number, &action, nullptr);
    }
}

void install_removal_handlers() {
    install_termination_handlers(remove_then_end);
}

} // namespace converter
