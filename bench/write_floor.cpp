// write_floor LOCATION ATTRIBUTE FOLDER REPEATS
//
// The floor of a conversion's wall time: what writing its two output files
// costs when there is nothing to compute. Both files of a run are read into
// memory first; each repeat then writes the same bytes to two new files in
// FOLDER through the converters' own output (TextOutput, the same 1 MiB
// blocks, new names created in place, both closed together), the location
// file's blocks and the attribute file's taking turns in proportion to their
// sizes as a conversion's do. The files of a repeat are removed before the
// next one, outside the timing; the best and the median repeat are reported.
//
// Output, one line: bytes=N best_s=B median_s=M blocks=K (the bytes of both
// files; K blocks of 1 MiB or less went out).
#include "platform/fatal_error.hpp"
#include "platform/text_output.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using converter::TextOutput;

bool read_whole(const std::string &path, std::string &bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file),
                 std::istreambuf_iterator<char>());
    return !file.bad();
}

// One repeat: both files written from memory and closed; returns seconds.
double write_both(const std::string &location, const std::string &attribute,
                  const std::string &location_path,
                  const std::string &attribute_path) {
    const auto start = std::chrono::steady_clock::now();
    TextOutput location_out(location_path);
    TextOutput attribute_out(attribute_path);
    // The attribute file keeps pace with the location file: after each
    // block of locations, the attribute bytes that the same share of the run
    // has written (all of them once the locations are out).
    const std::size_t block = TextOutput::block_size;
    std::size_t location_done = 0;
    std::size_t attribute_done = 0;
    while (location_done < location.size() ||
           attribute_done < attribute.size()) {
        const std::size_t part =
            std::min(block, location.size() - location_done);
        location_out.write(
            std::string_view(location).substr(location_done, part));
        location_done += part;
        const std::size_t due =
            location.empty() ? attribute.size()
                             : static_cast<std::size_t>(
                                   static_cast<double>(attribute.size()) *
                                   (static_cast<double>(location_done) /
                                    static_cast<double>(location.size())));
        const std::size_t until = std::min(attribute.size(), due);
        if (until > attribute_done) {
            attribute_out.write(std::string_view(attribute).substr(
                attribute_done, until - attribute_done));
            attribute_done = until;
        }
    }
    TextOutput::close_together(location_out, attribute_out, [] {});
    return std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                         start)
        .count();
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        std::cerr << "usage: write_floor LOCATION ATTRIBUTE FOLDER REPEATS\n";
        return 2;
    }
    const int repeats = std::atoi(argv[4]);
    if (repeats < 1) {
        std::cerr << "write_floor: REPEATS must be at least 1\n";
        return 2;
    }
    std::string location;
    std::string attribute;
    for (const auto &[path, bytes] :
         {std::pair<const char *, std::string *>{argv[1], &location},
          {argv[2], &attribute}}) {
        if (!read_whole(path, *bytes)) {
            std::cerr << path << ": cannot be read\n";
            return 1;
        }
    }
    const std::filesystem::path folder(argv[3]);
    const std::string location_path = (folder / "floor.loc").string();
    const std::string attribute_path = (folder / "floor.att").string();
    std::vector<double> times;
    try {
        for (int r = 0; r < repeats; ++r) {
            std::error_code ignored;
            std::filesystem::remove(location_path, ignored);
            std::filesystem::remove(attribute_path, ignored);
            times.push_back(
                write_both(location, attribute, location_path, attribute_path));
        }
    } catch (const converter::FatalError &error) {
        std::cerr << "write_floor: " << error.what() << '\n';
        return 1;
    }
    std::error_code ignored;
    std::filesystem::remove(location_path, ignored);
    std::filesystem::remove(attribute_path, ignored);

    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    const double median =
        n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    const std::size_t block = TextOutput::block_size;
    const std::uint64_t blocks = (location.size() + block - 1) / block +
                                 (attribute.size() + block - 1) / block;
    std::printf("bytes=%zu best_s=%.6f median_s=%.6f blocks=%llu\n",
                location.size() + attribute.size(), times.front(), median,
                static_cast<unsigned long long>(blocks));
    return 0;
}
