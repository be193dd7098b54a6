// vertex_lines_check: the long check of the formatters of runs of vertex
// lines against the general picture formatter, line by line and byte for
// byte, on about 10^8 lines: singles of random bit patterns, random bit
// patterns below 1e9 (those the kernels write in their lanes), every tie of
// the second decimal with its two neighbours and both signs, and every
// single around the widening edges (10^7, 10^8, 1e9, 2^37). Prints the
// mismatches of each path this processor runs (they must be 0) and how many
// lines stood in groups that a kernel writes whole. Not part of the tests:
// it takes a minute or so. The lines go in runs of 1 to 40, so that each
// value stands in every lane of full groups and of last lines.
//
// Usage: vertex_lines_check [random lines]   (default 40000000 of each kind)

#include "conversion/feature_output.hpp"
#include "exchange/number_fields.hpp"
#include "exchange/vertex_lines.hpp"
#include "platform/processors.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace converter {
namespace {

struct Path {
    const char *name;
    VertexLinesFunction lines;
    std::uint64_t mismatches = 0;
};

class Check {
  public:
    Check() {
        paths_.push_back({"plain", vertex_lines_for(VectorPath::plain)});
        if (allows(best_vector_path(), VectorPath::avx2) &&
            vector_extensions().avx2_fma) {
            paths_.push_back({"avx2", format_vertex_lines_avx2});
        }
        if (allows(best_vector_path(), VectorPath::avx512) &&
            vector_extensions().avx512_bytes) {
            paths_.push_back({"avx512", format_vertex_lines_avx512});
        }
        const std::size_t room = line_room(general_);
        expected_.resize(batch * room);
        written_.resize(batch * room);
        starts_.resize(batch + 1);
    }

    void add(float x, float y) {
        x_.push_back(x);
        y_.push_back(y);
        if (x_.size() == batch) {
            run();
        }
    }

    void finish() {
        if (!x_.empty()) {
            run();
        }
        std::printf("%llu lines, %llu of them in groups of %zu that the "
                    "lanes write\n",
                    static_cast<unsigned long long>(lines_),
                    static_cast<unsigned long long>(in_lanes_),
                    vertex_line_group);
        for (const Path &path : paths_) {
            std::printf("%-7s %llu mismatches\n", path.name,
                        static_cast<unsigned long long>(path.mismatches));
        }
    }

    bool all_agree() const {
        for (const Path &path : paths_) {
            if (path.mismatches != 0) {
                return false;
            }
        }
        return true;
    }

  private:
    static constexpr std::size_t batch = 4096;

    void run() {
        const std::size_t n = x_.size();
        char *out = expected_.data();
        for (std::size_t i = 0; i < n; ++i) {
            starts_[i] = static_cast<std::size_t>(out - expected_.data());
            const double values[] = {x_[i], y_[i]};
            out += general_.format(out, values);
            *out++ = '\r';
            *out++ = '\n';
        }
        starts_[n] = static_cast<std::size_t>(out - expected_.data());
        // A group goes through the lanes when its values are finite and
        // below 1e9 (widened fields included); counted in groups of eight
        // from the batch's start.
        for (std::size_t g = 0; g + vertex_line_group <= n;
             g += vertex_line_group) {
            bool in_lanes = true;
            for (std::size_t i = g; i < g + vertex_line_group; ++i) {
                in_lanes = in_lanes && std::fabs(x_[i]) < 1e9f &&
                           std::fabs(y_[i]) < 1e9f;
            }
            in_lanes_ += in_lanes ? vertex_line_group : 0;
        }
        for (Path &path : paths_) {
            // In runs of 1 to 40 lines, as the sinks give a feature's:
            // full groups, and last lines in lanes of their own.
            std::size_t length = 0;
            for (std::size_t i = 0, run = 1; i < n;
                 i += run, run = run % 40 + 1) {
                const std::size_t lines = std::min(run, n - i);
                length += path.lines(written_.data() + length, x_.data() + i,
                                     y_.data() + i, lines);
            }
            if (length == starts_[n] &&
                std::memcmp(written_.data(), expected_.data(), length) == 0) {
                continue;
            }
            // The lines of the run one by one, naming the values.
            const char *line = written_.data();
            const char *const end = written_.data() + length;
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t want = starts_[i + 1] - starts_[i];
                const char *line_end =
                    line < end
                        ? static_cast<const char *>(std::memchr(
                              line, '\n', static_cast<std::size_t>(end - line)))
                        : nullptr;
                const std::size_t got =
                    line_end == nullptr
                        ? 0
                        : static_cast<std::size_t>(line_end + 1 - line);
                if (got != want ||
                    std::memcmp(line, expected_.data() + starts_[i], got) !=
                        0) {
                    report(path, x_[i], y_[i]);
                }
                line = line_end == nullptr ? end : line_end + 1;
            }
        }
        lines_ += n;
        x_.clear();
        y_.clear();
    }

    void report(Path &path, float x, float y) {
        ++path.mismatches;
        if (path.mismatches <= 20) {
            std::printf("%s: x = %a, y = %a\n", path.name,
                        static_cast<double>(x), static_cast<double>(y));
        }
    }

    const LineFormat general_{vertex_picture};
    std::vector<Path> paths_;
    std::vector<float> x_, y_;
    std::vector<char> expected_, written_;
    std::vector<std::size_t> starts_;
    std::uint64_t lines_ = 0, in_lanes_ = 0;
};

float next_up(float v) {
    return std::nextafter(v, std::numeric_limits<float>::infinity());
}
float next_down(float v) {
    return std::nextafter(v, -std::numeric_limits<float>::infinity());
}

} // namespace
} // namespace converter

int main(int argc, char **argv) {
    using namespace converter;
    const std::uint64_t random_lines =
        argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 40000000;
    Check check;
    std::mt19937_64 random(20260101);
    const auto bits = [&random] {
        return std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    };
    // Any bit pattern: NaNs, infinities, denormals, every exponent.
    for (std::uint64_t i = 0; i < random_lines; ++i) {
        check.add(bits(), bits());
    }
    // Bit patterns below 1e9: nearly every group fits the lanes.
    const auto below = [&bits] {
        for (;;) {
            const float v = bits();
            if (std::fabs(v) < 1e9f) {
                return v;
            }
        }
    };
    for (std::uint64_t i = 0; i < random_lines; ++i) {
        check.add(below(), below());
    }
    // Every tie of the second decimal: the odd multiples of 1/8 below 2^21
    // (a single holds no other), each with its neighbours and both signs.
    for (std::uint32_t j = 1; j < (1u << 24); j += 2) {
        const float tie = static_cast<float>(j) / 8;
        check.add(tie, -tie);
        check.add(next_up(tie), next_down(tie));
        check.add(-next_up(tie), -next_down(tie));
    }
    // Every single within 2^16 steps of each widening edge, both signs.
    for (const float edge : {1e7f, 1e8f, 1e9f, 0x1p37f}) {
        float up = edge, down = edge;
        for (int k = 0; k < (1 << 16); ++k) {
            check.add(up, -down);
            check.add(-up, down);
            up = next_up(up);
            down = next_down(down);
        }
    }
    // Zeros, the smallest singles and the marks, in every lane.
    const float specials[] = {0.0f,
                              -0.0f,
                              std::numeric_limits<float>::denorm_min(),
                              -std::numeric_limits<float>::denorm_min(),
                              -0.004f,
                              -0.005f,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max()};
    for (const float a : specials) {
        for (const float b : specials) {
            for (int lane = 0; lane < 8; ++lane) {
                check.add(lane == 0 ? a : 1.5f, lane == 7 ? b : -2.5f);
            }
        }
    }
    check.finish();
    return check.all_agree() ? 0 : 1;
}
