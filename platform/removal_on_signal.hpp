#pragma once
// The temporary files that a termination signal (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT) must not leave behind, kept where a signal handler can reach them
// without allocating or locking: a fixed table of names, each slot taken and
// given back by atomic steps, so that a handler on any thread sees a name
// either whole or not at all.
//
// The replacement of earlier files by their temporaries is held apart from
// the handler: while a ReplacementHold (platform/termination_signals.hpp)
// lives, a handler that runs on another thread neither removes nor ends
// anything; the signal is taken again when the hold ends, and the handler
// then finds the files in place.

namespace converter {

// Keeps `path` for removal by remove_temporaries_on_signal(); returns the
// slot to give to forget_temporary(), or -1 when the table is full or the
// name too long (the file is then simply not removed on a signal). Call it
// with the termination signals blocked from the creation of the file on
// (TerminationSignalsBlocked), so that no signal falls between the two.
int keep_temporary(const char *path);
// The file of `slot` is no temporary any more (renamed or removed).
void forget_temporary(int slot);

// For a signal handler: removes every kept temporary and returns true, or,
// while a ReplacementHold lives, takes note of `signal_number` and returns
// false: the handler then returns at once, and the hold raises the signal
// again when the files are in place.
bool remove_temporaries_on_signal(int signal_number);

// The handlers of a program that has nothing else to put right: the kept
// temporaries are removed, then the program ends by the signal itself.
void install_removal_handlers();

} // namespace converter
