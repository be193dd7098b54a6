#include "gdal_driver/vsi_files.hpp"

#include "platform/fatal_error.hpp"

#include <cpl_string.h>
#include <cpl_vsi.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <streambuf>
#include <string_view>

namespace converter {

namespace {

// As the system's files hold a pipe whole: up to 512 MiB.
constexpr std::size_t whole_file_bound = std::size_t{512} << 20;

struct VsiStat {
    bool found = false;
    VSIStatBufL info{};
};

VsiStat stat_of(const std::string &path, int flags) {
    VsiStat stat;
    stat.found = VSIStatExL(path.c_str(), &stat.info, flags) == 0;
    return stat;
}

// Why `path` did not open: the system's reason where the layer passed one on
// (a plain file), else whether anything has the name.
std::string open_failure(const std::string &path) {
    if (errno != 0) {
        return std::strerror(errno);
    }
    return stat_of(path, VSI_STAT_EXISTS_FLAG).found ? "cannot be read"
                                                     : std::strerror(ENOENT);
}

// Opens `path` with VSIFOpenL; null with errno as the layer left it.
VSILFILE *open_handle(const std::string &path) {
    errno = 0;
    return VSIFOpenL(path.c_str(), "rb");
}

class VsiFile final : public OpenFile {
  public:
    explicit VsiFile(const std::string &path) : path_(path) {
        const VsiStat stat = stat_of(path, VSI_STAT_NATURE_FLAG);
        if (stat.found && VSI_ISDIR(stat.info.st_mode)) {
            throw FatalError(path_ + ": cannot open: it is a directory");
        }
        handle_ = open_handle(path_);
        if (handle_ == nullptr) {
            throw FatalError(path_ + ": cannot open: " + open_failure(path_));
        }
        // A name of no file of its own: nothing is written through the
        // driver, so the name alone tells the file.
        identity_.resolved_path = path_;
        if (stat.found && !VSI_ISREG(stat.info.st_mode)) {
            try {
                read_whole(); // a pipe or a device
            } catch (...) {
                VSIFCloseL(handle_);
                throw;
            }
        }
    }
    ~VsiFile() override { VSIFCloseL(handle_); }
    VsiFile(const VsiFile &) = delete;
    VsiFile &operator=(const VsiFile &) = delete;

    void read_at(std::uint64_t offset, unsigned char *buffer,
                 std::size_t bytes) const override {
        if (VSIFSeekL(handle_, offset, SEEK_SET) != 0) {
            throw FatalError(path_ + ": cannot read: cannot reach byte " +
                             std::to_string(offset));
        }
        const std::size_t got = VSIFReadL(buffer, 1, bytes, handle_);
        if (got < bytes) {
            // Some of the layer's files say that they ended only on the read
            // after a short one: the size tells.
            throw FatalError(
                path_ + (offset + bytes > size()
                             ? ": cannot read: the file became shorter while "
                               "it was read"
                             : ": cannot read"));
        }
    }
    std::uint64_t size() const override {
        if (whole_) {
            return whole_size_;
        }
        if (VSIFSeekL(handle_, 0, SEEK_END) != 0) {
            throw FatalError(path_ + ": cannot read: its size is not told");
        }
        return VSIFTellL(handle_);
    }
    const FileIdentity &identity() const override { return identity_; }
    const unsigned char *held() const override { return whole_.get(); }

  private:
    void read_whole();

    std::string path_;
    VSILFILE *handle_ = nullptr;
    FileIdentity identity_;
    std::unique_ptr<unsigned char[]> whole_;
    std::size_t whole_size_ = 0;
};

void VsiFile::read_whole() {
    std::size_t capacity = 1 << 16;
    std::size_t used = 0;
    std::unique_ptr<unsigned char[]> buffer;
    try {
        buffer = std::make_unique_for_overwrite<unsigned char[]>(capacity);
        for (;;) {
            if (used == capacity) {
                if (capacity == whole_file_bound) {
                    unsigned char beyond = 0;
                    if (VSIFReadL(&beyond, 1, 1, handle_) > 0) {
                        throw FatalError(
                            path_ + ": cannot read: a pipe or device is read "
                                    "whole, up to 512 MiB, and this one holds "
                                    "more");
                    }
                    break;
                }
                const std::size_t larger =
                    std::min(capacity * 2, whole_file_bound);
                auto grown =
                    std::make_unique_for_overwrite<unsigned char[]>(larger);
                std::memcpy(grown.get(), buffer.get(), used);
                buffer = std::move(grown);
                capacity = larger;
            }
            const std::size_t got =
                VSIFReadL(buffer.get() + used, 1, capacity - used, handle_);
            if (got == 0) {
                if (VSIFEofL(handle_) == 0) {
                    throw FatalError(path_ + ": cannot read");
                }
                break;
            }
            used += got;
        }
    } catch (const std::bad_alloc &) {
        throw FatalError(path_ + ": cannot read: out of memory");
    }
    whole_ = std::move(buffer);
    whole_size_ = used;
}

// A VSI file read from its start in blocks. A failed read throws, which the
// stream takes as its bad state.
class VsiStreamBuffer final : public std::streambuf {
  public:
    explicit VsiStreamBuffer(VSILFILE *handle) : handle_(handle) {}
    ~VsiStreamBuffer() override { VSIFCloseL(handle_); }
    VsiStreamBuffer(const VsiStreamBuffer &) = delete;
    VsiStreamBuffer &operator=(const VsiStreamBuffer &) = delete;

  protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        const std::size_t got = read(buffer_, sizeof buffer_);
        setg(buffer_, buffer_, buffer_ + got);
        return got == 0 ? traits_type::eof()
                        : traits_type::to_int_type(*gptr());
    }
    // A large read goes straight into the caller's buffer.
    std::streamsize xsgetn(char *to, std::streamsize count) override {
        std::streamsize done = 0;
        while (done < count) {
            if (gptr() == egptr()) {
                const auto want = static_cast<std::size_t>(count - done);
                if (want >= sizeof buffer_) {
                    const std::size_t got = read(to + done, want);
                    if (got == 0) {
                        break;
                    }
                    done += static_cast<std::streamsize>(got);
                    continue;
                }
                if (traits_type::eq_int_type(underflow(), traits_type::eof())) {
                    break;
                }
            }
            const std::streamsize part =
                std::min<std::streamsize>(egptr() - gptr(), count - done);
            std::memcpy(to + done, gptr(), static_cast<std::size_t>(part));
            gbump(static_cast<int>(part));
            done += part;
        }
        return done;
    }

  private:
    // Bytes read, 0 at the end. A short read is not the end: some of the
    // layer's files say that they ended only on the read after it.
    std::size_t read(char *to, std::size_t most) {
        const std::size_t got = VSIFReadL(to, 1, most, handle_);
        if (got == 0 && VSIFEofL(handle_) == 0) {
            throw FatalError("cannot read");
        }
        return got;
    }

    VSILFILE *handle_;
    char buffer_[1 << 16];
};

class VsiStream final : public std::istream {
  public:
    explicit VsiStream(VSILFILE *handle)
        : std::istream(nullptr), buffer_(handle) {
        rdbuf(&buffer_);
    }

  private:
    VsiStreamBuffer buffer_;
};

class VsiFiles final : public FileAccess {
  public:
    std::unique_ptr<OpenFile> open(const std::string &path) const override {
        return std::make_unique<VsiFile>(path);
    }
    StreamOpening open_stream(const std::string &path,
                              StreamKind kind) const override {
        if (kind == StreamKind::text) {
            const VsiStat stat = stat_of(path, VSI_STAT_NATURE_FLAG);
            if (stat.found && VSI_ISDIR(stat.info.st_mode)) {
                return {nullptr, "it is a directory"};
            }
        }
        VSILFILE *handle = open_handle(path);
        if (handle == nullptr) {
            return {nullptr, open_failure(path)};
        }
        try {
            return {std::make_unique<VsiStream>(handle), {}};
        } catch (...) {
            VSIFCloseL(handle);
            throw;
        }
    }
    bool is_there(const std::string &path) const override {
        errno = 0;
        if (stat_of(path, VSI_STAT_EXISTS_FLAG).found) {
            return true;
        }
        // As for the system's files: a name that cannot be looked at counts
        // as there, and opening it tells what is wrong.
        return errno != 0 && errno != ENOENT && errno != ENOTDIR;
    }
    bool is_plain_file(const std::string &path) const override {
        const VsiStat stat = stat_of(path, VSI_STAT_NATURE_FLAG);
        return stat.found && VSI_ISREG(stat.info.st_mode);
    }
    // The layer gives no list both for a folder that it cannot list (a web
    // server without listings, or one told not to be listed by
    // GDAL_DISABLE_READDIR_ON_OPEN) and for an empty folder in an archive;
    // both are taken as no listing, which the data base lookup takes as
    // finding nothing, as it would in an empty folder.
    std::optional<std::vector<std::string>>
    folder_entries(const std::string &folder) const override {
        const std::unique_ptr<char *, void (*)(char **)> list(
            VSIReadDirEx(folder.empty() ? "." : folder.c_str(), 0), CSLDestroy);
        if (list == nullptr) {
            return std::nullopt;
        }
        std::vector<std::string> names;
        for (char **entry = list.get(); *entry != nullptr; ++entry) {
            const std::string_view name = *entry;
            if (name != "." && name != "..") {
                names.emplace_back(name);
            }
        }
        return names;
    }
};

} // namespace

const FileAccess &vsi_files() {
    static const VsiFiles files;
    return files;
}

} // namespace converter
