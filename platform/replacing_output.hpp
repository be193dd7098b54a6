#pragma once
// An output file that replaces its target only when it is complete. The bytes
// go to a temporary file beside the target (".NAME.XXXXXX" in the same folder,
// so that the final rename cannot cross file systems); commit() closes it and
// renames it over the target. Until then the target keeps its old bytes, and
// an output abandoned without commit() - a failed run, an exception - removes
// its temporary and leaves the target as it was.
//
// A target that is a symlink is replaced where it points (the link stays), and
// the new file takes the old file's permission bits, or 0666 less the umask
// when there was none. A target that exists but is not a regular file (a
// device such as /dev/null, a pipe) cannot be replaced and is written
// directly.

#include <cstddef>
#include <cstdint>
#include <string>

namespace converter {

class ReplacingOutput {
  public:
    // Opens the temporary file; throws FatalError "TARGET: cannot create:
    // REASON" when the folder does not take it or the target may not be
    // written.
    explicit ReplacingOutput(std::string target);
    // Without commit(): closes and removes the temporary file.
    ~ReplacingOutput();
    ReplacingOutput(const ReplacingOutput &) = delete;
    ReplacingOutput &operator=(const ReplacingOutput &) = delete;

    // Appends bytes; throws FatalError "TARGET: cannot write: REASON".
    void write(const void *bytes, std::size_t size);
    // Writes bytes at an offset, for a head that is known only at the end.
    void write_at(std::uint64_t offset, const void *bytes, std::size_t size);

    // Closes the temporary file, throwing on failure (the temporary is then
    // removed with the object). Separate from commit() so that several
    // outputs of one run can all be complete before the first of them
    // replaces its target.
    void close();
    // close(), then the rename over the target; throws FatalError
    // "TARGET: cannot replace: REASON" when it fails.
    void commit();

    // The name as given, for messages.
    const std::string &target() const { return target_; }
    // Where the bytes go until commit(); the target itself when it is written
    // directly.
    const std::string &temporary_path() const { return temporary_; }

  private:
    // Writes at the end (no offset) or at *offset, all of it or throws.
    void write_all(const std::uint64_t *offset, const void *bytes,
                   std::size_t size);
    [[noreturn]] void fail(const char *what, int error);
    void remove_temporary();

    std::string target_;
    std::string replaced_; // the file the rename replaces
    std::string temporary_;
    int fd_ = -1;
    bool direct_ = false; // written in place, nothing to rename
    bool committed_ = false;
};

} // namespace converter
