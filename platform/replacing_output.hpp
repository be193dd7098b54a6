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
//
// The converters open their outputs by other rules (OutputOpening): a new
// name is created in place, exclusively, so that two runs never share a
// file; only a name that exists goes through a temporary file. While a
// temporary exists it is kept for removal on a termination signal
// (platform/removal_on_signal.hpp).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace converter {

enum class OutputOpening {
    // Always through a temporary file beside the target.
    replace,
    // A new name created in place with O_EXCL; a regular file that exists
    // (or appears meanwhile) written to a temporary and replaced, or written
    // in place when its folder takes no temporary file; a device, a pipe and
    // a name for an open file of the program (/dev/stdout, /dev/fd/N,
    // /proc/...) written directly.
    create_or_replace,
    // As create_or_replace for a new name; a name that exists (or appears
    // before it is created) is refused.
    create_only,
};

class ReplacingOutput {
  public:
    // Opens the file the bytes go to; throws FatalError "TARGET: cannot
    // create: REASON" when the folder does not take it or the target may not
    // be written, and FatalError(exists_refusal) under create_only when the
    // target exists.
    explicit ReplacingOutput(std::string target,
                             OutputOpening opening = OutputOpening::replace,
                             const std::string &exists_refusal = {});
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
    // Throws FatalError "TARGET: cannot replace: REASON" where the system
    // would refuse commit()'s rename as things are (on Windows: a target
    // that another program holds open), so that a pair of outputs is not
    // half replaced; nothing is changed.
    void check_replaceable() const;
    // Commits both, the first first, as one step for a termination signal:
    // none comes between the renames, nor between them and `when_in_place`
    // (which may tell a handler that the files are in place). Both are
    // closed before either is renamed, so a failing close leaves both
    // targets as they were.
    static void
    commit_together(ReplacingOutput &first, ReplacingOutput &second,
                    const std::function<void()> &when_in_place = {});

    // The bytes appended by write() so far (less what cut_back() took).
    std::uint64_t written() const { return written_; }
    // Cuts the file back to its first `size` bytes and writes on from there;
    // false when the system refuses.
    bool cut_back(std::uint64_t size);

    // Whether an earlier file of the target's name waits for the rename: it
    // keeps its bytes unless commit() is reached.
    bool keeps_earlier_file() const { return !direct_ && earlier_exists_; }
    // Whether commit() has put the new file in an earlier one's place.
    bool replaced_earlier() const { return committed_ && keeps_earlier_file(); }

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
    // Closes the file's descriptor, if open, without a word.
    void close_descriptor();
    // Opens the target itself with `flags`; false when that fails.
    bool open_direct(int flags);
    // The temporary beside `replaced_`, with the permission bits `mode`; on
    // failure returns the error and leaves no file behind. (An unsigned for
    // the system's mode type, which this header does not name.)
    int open_temporary(unsigned mode);

    std::string target_;
    std::string replaced_; // the file the rename replaces
    std::string temporary_;
    int fd_ = -1;
    int removal_slot_ = -1; // where the temporary is kept for a signal
    std::uint64_t written_ = 0;
    bool direct_ = false; // written in place, nothing to rename
    bool earlier_exists_ = false;
    bool committed_ = false;
};

} // namespace converter
