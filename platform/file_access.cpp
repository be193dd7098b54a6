/*
 * Connects the FileAccess interface to the system's files and holds the portable half of reading a
 * pipe or device whole. SystemFiles keeps no state and passes each request on to platform
 * functions. read_whole_stream pulls bytes through a callback into a buffer that grows when full,
 * so it needs no size beforehand.
 */
#include "platform/file_access.hpp"

#include "platform/fatal_error.hpp"
#include "platform/folders.hpp"
#include "platform/text_file.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>

namespace converter {

std::unique_ptr<unsigned char[]> read_buffer(std::size_t bytes,
                                             const std::string &path) {
    try {
        return std::make_unique_for_overwrite<unsigned char[]>(bytes);
    } catch (const std::bad_alloc &) {
        throw FatalError(path + ": cannot read: out of memory");
    }
}

std::unique_ptr<unsigned char[]> read_whole_stream(
    const std::string &path,
    const std::function<std::size_t(unsigned char *, std::size_t)> &read_some,
    std::size_t &size) {
    constexpr std::size_t whole_file_bound = std::size_t{512} << 20;
    std::size_t capacity = 1 << 16;
    std::unique_ptr<unsigned char[]> buffer = read_buffer(capacity, path);
    std::size_t used = 0;
    for (;;) {
        // Both full-buffer cases come before the read, so that read_some is never asked for 0
        // bytes, whose answer of 0 would pass for the end of the input.
        if (used == capacity && capacity == whole_file_bound) {
            // Full at the bound: one more byte tells a file of exactly the
            // bound from a longer one.
            unsigned char beyond = 0;
            if (read_some(&beyond, 1) > 0) {
                throw FatalError(path +
                                 ": cannot read: a pipe or device is read "
                                 "whole, up to 512 MiB, and this one holds "
                                 "more");
            }
            break;
        }
        if (used == capacity) {
            // Doubling from 64 KiB lands exactly on the bound after 13 steps (65536 x 8192 =
            // 536870912), which the test above relies on; min keeps that true for other starting
            // capacities.
            const std::size_t larger = std::min(capacity * 2, whole_file_bound);
            std::unique_ptr<unsigned char[]> grown = read_buffer(larger, path);
            std::memcpy(grown.get(), buffer.get(), used);
            buffer = std::move(grown);
            capacity = larger;
        }
        const std::size_t got = read_some(buffer.get() + used, capacity - used);
        if (got == 0) {
            break;
        }
        used += got;
    }
    size = used;
    return buffer;
}

namespace {

class SystemFiles final : public FileAccess {
  public:
    std::unique_ptr<OpenFile> open(const std::string &path) const override {
        return open_system_file(path);
    }
    StreamOpening open_stream(const std::string &path,
                              StreamKind kind) const override {
        auto file = std::make_unique<std::ifstream>();
        const std::optional<std::string> reason =
            kind == StreamKind::text ? open_text_file(path, *file)
                                     : open_binary_file(path, *file);
        if (reason) {
            return {nullptr, *reason};
        }
        return {std::move(file), {}};
    }
    bool is_there(const std::string &path) const override {
        // Qualified, since the bare name would find this member and call itself without end.
        return converter::is_there(path);
    }
    bool is_plain_file(const std::string &path) const override {
        return converter::is_plain_file(path);
    }
    std::optional<std::vector<std::string>>
    folder_entries(const std::string &folder) const override {
        // Not the free folder_entries, which turns a folder that cannot be opened into an empty
        // list.
        return listed_folder(folder);
    }
};

} // namespace

const FileAccess &system_files() {
    // Built on the first call and kept until the program exits, so callers may hold the reference.
    static const SystemFiles files;
    return files;
}

} // namespace converter
