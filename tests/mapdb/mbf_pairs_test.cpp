// Coordinate records decoded a run at a time: each code path's kernels
// against the one-value decoders on the patterns where the bit operations
// differ (exponent bytes at and around zero, sign and fraction edges, the
// largest exponent, rounding ties and carries of the doubles) and random
// ones, at every length around a register's step; and the data base's runs
// against read_coordinate_record, errors included.

#include "mapdb/data_base.hpp"
#include "mapdb/mbf.hpp"
#include "platform/fatal_error.hpp"
#include "platform/processors.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace converter {
namespace {

struct Path {
    const char *name;
    MbfSinglePairs singles;
    MbfDoublePairs doubles;
};

// The paths this processor and build have.
std::vector<Path> paths() {
    std::vector<Path> found = {
        {"plain", decode_mbf_single_pairs, decode_mbf_double_pairs}};
    const VectorExtensions extensions = vector_extensions();
    if (extensions.avx2_fma && mbf_single_pairs_avx2() != nullptr) {
        found.push_back(
            {"avx2", mbf_single_pairs_avx2(), mbf_double_pairs_avx2()});
    }
    if (extensions.avx512 && mbf_single_pairs_avx512() != nullptr) {
        found.push_back(
            {"avx512", mbf_single_pairs_avx512(), mbf_double_pairs_avx512()});
    }
    return found;
}

std::vector<std::uint32_t> single_patterns() {
    std::vector<std::uint32_t> words;
    // Exponent bytes 0 to 3 and 254, 255 under empty, full, sign-only and
    // lowest-bit fractions.
    for (const std::uint32_t exponent :
         {0u, 1u, 2u, 3u, 4u, 128u, 254u, 255u}) {
        for (const std::uint32_t low : {0x000000u, 0x800000u, 0x7FFFFFu,
                                        0xFFFFFFu, 0x000001u, 0x400000u}) {
            words.push_back(exponent << 24 | low);
        }
    }
    std::mt19937 random(29);
    for (int i = 0; i < 2000; ++i) {
        words.push_back(static_cast<std::uint32_t>(random()));
    }
    return words;
}

std::vector<std::uint64_t> double_patterns() {
    std::vector<std::uint64_t> words;
    constexpr std::uint64_t fraction = (std::uint64_t{1} << 55) - 1;
    for (const std::uint64_t exponent : {0u, 1u, 2u, 3u, 128u, 254u, 255u}) {
        // Sign only, a whole fraction of ones (rounds up with a carry into
        // the exponent), ties with an even and an odd kept bit, just under
        // and over a half, the lowest bit.
        for (const std::uint64_t low :
             {std::uint64_t{0}, std::uint64_t{1} << 55, fraction,
              fraction | std::uint64_t{1} << 55, std::uint64_t{0x4},
              std::uint64_t{0xC}, std::uint64_t{0x3}, std::uint64_t{0x5},
              std::uint64_t{0x1}, std::uint64_t{0xFFFFFFFFFFFFC}}) {
            words.push_back(exponent << 56 | low);
        }
    }
    std::mt19937_64 random(31);
    for (int i = 0; i < 2000; ++i) {
        words.push_back(random());
    }
    return words;
}

TEST(MbfPairs, EveryPathGivesTheOneValueDecodersBitsAtEveryLength) {
    const std::vector<std::uint32_t> singles = single_patterns();
    const std::vector<std::uint64_t> doubles = double_patterns();
    constexpr float single_guard = -12345.0f;
    constexpr double double_guard = -12345.0;
    for (const Path &path : paths()) {
        SCOPED_TRACE(path.name);
        // Lengths around every step (16 and 8 records) and one long run,
        // each starting at every pattern offset in turn.
        for (const std::size_t n :
             {0u, 1u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 33u, 500u}) {
            for (std::size_t start = 0; start + 2 * n <= singles.size();
                 start += 2 * n + 37) {
                std::vector<float> first(n + 1, single_guard);
                std::vector<float> second(n + 1, single_guard);
                path.singles(
                    reinterpret_cast<const unsigned char *>(&singles[start]), n,
                    first.data(), second.data());
                for (std::size_t k = 0; k < n; ++k) {
                    const auto *bytes = reinterpret_cast<const unsigned char *>(
                        &singles[start + 2 * k]);
                    ASSERT_EQ(
                        std::bit_cast<std::uint32_t>(first[k]),
                        std::bit_cast<std::uint32_t>(decode_mbf_single(bytes)))
                        << std::hex << singles[start + 2 * k];
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(second[k]),
                              std::bit_cast<std::uint32_t>(
                                  decode_mbf_single(bytes + 4)))
                        << std::hex << singles[start + 2 * k + 1];
                }
                // Nothing written beyond the run.
                ASSERT_EQ(first[n], single_guard) << n;
                ASSERT_EQ(second[n], single_guard) << n;
                if (n == 0) {
                    break;
                }
            }
            for (std::size_t start = 0; start + 2 * n <= doubles.size();
                 start += 2 * n + 37) {
                std::vector<double> first(n + 1, double_guard);
                std::vector<double> second(n + 1, double_guard);
                path.doubles(
                    reinterpret_cast<const unsigned char *>(&doubles[start]), n,
                    first.data(), second.data());
                for (std::size_t k = 0; k < n; ++k) {
                    const auto *bytes = reinterpret_cast<const unsigned char *>(
                        &doubles[start + 2 * k]);
                    ASSERT_EQ(
                        std::bit_cast<std::uint64_t>(first[k]),
                        std::bit_cast<std::uint64_t>(decode_mbf_double(bytes)))
                        << std::hex << doubles[start + 2 * k];
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(second[k]),
                              std::bit_cast<std::uint64_t>(
                                  decode_mbf_double(bytes + 8)))
                        << std::hex << doubles[start + 2 * k + 1];
                }
                ASSERT_EQ(first[n], double_guard) << n;
                ASSERT_EQ(second[n], double_guard) << n;
                if (n == 0) {
                    break;
                }
            }
        }
    }
}

// A data base of random coordinate bytes: `records` whole records and three
// bytes more.
std::string write_random_base(const testing::ScratchDirectory &dir,
                              std::size_t record_length, std::size_t records) {
    const std::string name = dir / "runs";
    std::ofstream(name + ".NDX", std::ios::binary) << std::string(40, '\0');
    std::mt19937 random(37);
    std::string bytes(records * record_length + 3, '\0');
    for (char &c : bytes) {
        c = static_cast<char>(random() & 0xFF);
    }
    std::ofstream(name + ".LSF", std::ios::binary) << bytes;
    return name;
}

// What a load of `count` vertices from `from` gives, through the runs or one
// record at a time: the values up to the first failure and its message.
struct Loaded {
    std::vector<std::uint64_t> values;
    std::string error;
};

// Each vertex's two values as their bits, one after the other.
template <class Value> void append_bits(Loaded &loaded, Value a, Value b) {
    for (const Value v : {a, b}) {
        if constexpr (sizeof(Value) == 4) {
            loaded.values.push_back(std::bit_cast<std::uint32_t>(v));
        } else {
            loaded.values.push_back(std::bit_cast<std::uint64_t>(v));
        }
    }
}

Loaded by_runs(const DataBase &db, double first, std::int64_t from,
               std::int64_t count, const Path &path) {
    Loaded loaded;
    const auto size = static_cast<std::size_t>(count);
    std::vector<float> x(size), y(size);
    std::vector<double> latitude(size), longitude(size);
    const bool plane = db.layout() == CoordinateLayout::plane_x_y;
    std::int64_t j = 0;
    try {
        while (j < count) {
            const auto at = static_cast<std::size_t>(j);
            const std::int64_t n =
                plane
                    ? db.read_plane_vertices(first, from + j, count - j, &x[at],
                                             &y[at], path.singles)
                    : db.read_geographic_vertices(first, from + j, count - j,
                                                  &latitude[at], &longitude[at],
                                                  path.doubles);
            EXPECT_GE(n, 1);
            EXPECT_LE(n, count - j);
            j += n;
        }
    } catch (const FatalError &error) {
        loaded.error = error.what();
    }
    for (std::size_t k = 0; k < static_cast<std::size_t>(j); ++k) {
        if (plane) {
            append_bits(loaded, x[k], y[k]);
        } else {
            append_bits(loaded, latitude[k], longitude[k]);
        }
    }
    return loaded;
}

Loaded one_at_a_time(const DataBase &db, double first, std::int64_t from,
                     std::int64_t count) {
    Loaded loaded;
    try {
        for (std::int64_t j = 0; j < count; ++j) {
            const CoordinatePair stored = db.read_coordinate_record(
                first + static_cast<double>(from + j));
            if (db.layout() == CoordinateLayout::plane_x_y) {
                // As the plane loader narrows them.
                append_bits(loaded, static_cast<float>(stored.first),
                            static_cast<float>(stored.second));
            } else {
                append_bits(loaded, stored.first, stored.second);
            }
        }
    } catch (const FatalError &error) {
        loaded.error = error.what();
    }
    return loaded;
}

TEST(MbfPairs, RunsReadWhatRecordsReadOneAtATimeErrorsIncluded) {
    // More records than one window holds (2^18 bytes), so that runs end at
    // refills.
    constexpr std::int64_t held = 70000;
    struct Range {
        double first;
        std::int64_t from;
        std::int64_t count;
    };
    const Range ranges[] = {
        {1, 0, held},         // the whole file, across refills
        {6, 100, 40000},      // from inside the range
        {held - 5, 0, 5},     // to the last record
        {held - 5, 0, 10},    // past it: the partly held record fails
        {held + 3, 0, 4},     // wholly beyond
        {0, 0, 3},            // record 0: bad record number
        {-2, 5, 10},          // a negative first record reaching 3
        {1.5, 0, 50},         // halves: 2, 2, 4, 4, ...
        {2.25, 0, 50},        // a fraction that rounds down
        {1e30, 0, 3},         // clamped: beyond the end
        {held - 20.5, 0, 40}, // halves running past the end
    };
    for (const CoordinateLayout layout :
         {CoordinateLayout::plane_x_y, CoordinateLayout::latitude_longitude}) {
        const testing::ScratchDirectory dir;
        const std::string name =
            write_random_base(dir, coordinate_record_length(layout),
                              static_cast<std::size_t>(held));
        DataBase db(name + ".NDX", name + ".LSF", layout);
        for (const Path &path : paths()) {
            SCOPED_TRACE(path.name);
            for (const Range &range : ranges) {
                SCOPED_TRACE(range.first);
                db.start_pass(); // an empty window, as a pass starts
                const Loaded want =
                    one_at_a_time(db, range.first, range.from, range.count);
                db.start_pass();
                const Loaded got =
                    by_runs(db, range.first, range.from, range.count, path);
                EXPECT_EQ(got.error, want.error);
                ASSERT_EQ(got.values.size(), want.values.size());
                EXPECT_TRUE(got.values == want.values);
            }
        }
    }
}

} // namespace
} // namespace converter
