/*
 * Passes both kinds of write to write_all(), a null offset meaning the end of the file, and
 * removes the temporary of an output that was not committed.
 */
#include "platform/replacing_output.hpp"

#include "platform/termination_signals.hpp"

namespace converter {

ReplacingOutput::~ReplacingOutput() {
    close_descriptor();
    if (!committed_) {
        remove_temporary();
    }
}

void ReplacingOutput::write(const void *bytes, std::size_t size) {
    write_all(nullptr, bytes, size);
}

void ReplacingOutput::write_at(std::uint64_t offset, const void *bytes,
                               std::size_t size) {
    write_all(&offset, bytes, size);
}

void ReplacingOutput::commit_together(
    ReplacingOutput &first, ReplacingOutput &second,
    const std::function<void()> &when_in_place) {
    first.close();
    second.close();
    // A rename that would fail fails before either file is in place.
    first.check_replaceable();
    second.check_replaceable();
    // Taken after the closes and checks and held until the function returns, so it covers both
    // renames and the callback.
    const ReplacementHold hold;
    first.commit();
    second.commit();
    if (when_in_place) {
        when_in_place();
    }
}

} // namespace converter
