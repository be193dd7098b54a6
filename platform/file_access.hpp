#pragma once
// How the readers of data bases, exchange files and parameter files reach
// their files: open one for reads at offsets, open one as a stream, ask
// whether a name is there, list a folder. The converters read the system's
// files (system_files()); the GDAL driver passes its own access down, so that
// the same readers read what GDAL's virtual file layer gives (zip and tar
// members, files on web servers).

#include "platform/file_identity.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace converter {

// A file open for reads at offsets. A reader calls it once per block of
// many records, never per record.
class OpenFile {
  public:
    virtual ~OpenFile() = default;
    // Exactly `bytes` bytes from `offset` into `buffer`; throws FatalError
    // naming the file when they cannot be read, or when the file ends
    // before them ("the file became shorter while it was read").
    virtual void read_at(std::uint64_t offset, unsigned char *buffer,
                         std::size_t bytes) const = 0;
    // The file's bytes as it is now (a file held whole keeps its own);
    // throws FatalError naming the file when it cannot be told.
    virtual std::uint64_t size() const = 0;
    // Which file it is, for telling whether an output would overwrite it.
    virtual const FileIdentity &identity() const = 0;
    // The bytes of a file that cannot be read at an offset (a pipe), read
    // whole when it was opened; null for a file read at offsets.
    virtual const unsigned char *held() const { return nullptr; }
};

// A stream opened by FileAccess::open_stream: the stream, or why it did not
// open.
struct StreamOpening {
    std::unique_ptr<std::istream> stream;
    std::string reason; // when `stream` is null
};

enum class StreamKind {
    // A short text file (a parameter file): a folder does not open, "it is
    // a directory".
    text,
    // A file read byte for byte (the exchange files).
    bytes,
};

class FileAccess {
  public:
    virtual ~FileAccess() = default;
    // Opens `path` for reads at offsets; throws FatalError naming it when it
    // cannot be opened or is a directory.
    virtual std::unique_ptr<OpenFile> open(const std::string &path) const = 0;
    // Opens `path` to be read from its start; the reason, in the words of
    // the system where it gives some, when it does not open.
    virtual StreamOpening open_stream(const std::string &path,
                                      StreamKind kind) const = 0;
    // As platform's is_there: false only when nothing has the name.
    virtual bool is_there(const std::string &path) const = 0;
    // Whether `path` leads to a plain file (not a folder or a device).
    virtual bool is_plain_file(const std::string &path) const = 0;
    // The names in `folder` ("" for the current one), without "." and "..";
    // none where no listing is to be had (a folder that cannot be read, a
    // web server that lists nothing), which is not the same as an empty
    // folder.
    virtual std::optional<std::vector<std::string>>
    folder_entries(const std::string &folder) const = 0;
};

// The system's own files: pread at offsets, a pipe read whole, streams of
// the standard library.
const FileAccess &system_files();

// A file of the system opened for reading, as system_files() opens it:
// read at offsets, or held whole where it cannot be (a pipe, a device);
// throws FatalError "PATH: cannot open: REASON".
std::unique_ptr<OpenFile> open_system_file(const std::string &path);

// Room for `bytes` bytes to be read from `path`, left uninitialised (every
// byte is read into before it is used); FatalError naming the file when the
// memory is not to be had.
std::unique_ptr<unsigned char[]> read_buffer(std::size_t bytes,
                                             const std::string &path);

// A file that cannot be read at offsets (a pipe, a device) read whole from
// its start by `read_some(to, most)`, which gives the bytes it read into `to`
// (at most `most`), 0 at the end, and throws on a failure. It may hold up to
// 512 MiB: two and a half times the coordinate file of the largest real data
// base (216 MB for 13.5 million vertices), so that any real data base passes,
// while a file that never ends (/dev/zero) ends the run after at most 768 MiB
// held (the last buffer and the one it grew from), with FatalError "PATH:
// cannot read: a pipe or device is read whole, up to 512 MiB, and this one
// holds more". Returns the bytes and sets `size`.
std::unique_ptr<unsigned char[]> read_whole_stream(
    const std::string &path,
    const std::function<std::size_t(unsigned char *, std::size_t)> &read_some,
    std::size_t &size);

} // namespace converter
