// The vertex line's own fast path writes exactly what the general picture
// formatter writes, at the field's edges and on random singles, and so does
// every formatter of runs of lines that this processor can run; the value a
// coordinate field shows is what reading the written line gives back.

#include "conversion/feature_output.hpp"
#include "exchange/direct_lines.hpp"
#include "exchange/number_fields.hpp"
#include "exchange/recorded_lines.hpp"
#include "exchange/vertex_lines.hpp"
#include "platform/processors.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <string_view>
#include <vector>

namespace converter {
namespace {

std::string fast_line(float x, float y) {
    std::string line(LineFormat(vertex_picture).max_length(), '\0');
    line.resize(format_vertex_line(line.data(), x, y));
    return line;
}

std::string general_line(float x, float y) {
    const double values[] = {x, y};
    return LineFormat(vertex_picture).to_string(values);
}

TEST(VertexLine, FastPathAgreesAtTheFieldEdges) {
    const std::vector<float> edges = {0.0f,
                                      -0.0f,
                                      0.004f,
                                      -0.004f,
                                      0.005f,
                                      -0.005f,
                                      0.125f,
                                      2.125f,
                                      2.675f,
                                      -2.125f,
                                      0.5f,
                                      -0.5f,
                                      99999999.99f,
                                      99999999.0f,
                                      100000000.0f,
                                      -9999999.0f,
                                      -9999999.5f,
                                      -10000000.0f,
                                      12.5f,
                                      -3.25f,
                                      1e-30f,
                                      -1e-30f,
                                      1e9f,
                                      -1e9f,
                                      3.4e38f,
                                      -3.4e38f,
                                      std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::denorm_min(),
                                      9999999.995f,
                                      -999999.995f};
    for (const float x : edges) {
        for (const float y : {0.0f, -1.0f, x}) {
            SCOPED_TRACE(::testing::Message() << x << " " << y);
            EXPECT_EQ(fast_line(x, y), general_line(x, y));
        }
    }
    EXPECT_EQ(fast_line(12.5f, -3.25f), "           12.50         -3.25");
}

TEST(VertexLine, FastPathAgreesOnRandomSingles) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> any_bits;
    std::uniform_real_distribution<float> coordinates(-2e7f, 2e7f);
    for (int i = 0; i < 300000; ++i) {
        const float x = i % 2 ? std::bit_cast<float>(any_bits(random))
                              : coordinates(random);
        const float y = coordinates(random) / static_cast<float>(1 << (i % 24));
        ASSERT_EQ(fast_line(x, y), general_line(x, y)) << x << " " << y;
    }
}

// The formatters of runs of lines that this processor runs, one per code
// path, with the path's name.
struct LinesPath {
    const char *name;
    VertexLinesFunction lines;
};
std::vector<LinesPath> paths_here() {
    std::vector<LinesPath> paths;
    for (const auto &[name, path] : {std::pair{"plain", VectorPath::plain},
                                     std::pair{"avx2", VectorPath::avx2},
                                     std::pair{"avx512", VectorPath::avx512}}) {
        if (allows(best_vector_path(), path)) {
            paths.push_back({name, vertex_lines_for(path)});
        }
    }
    return paths;
}

// Runs of x[i], y[i] through each path against the general picture
// formatter line by line, in runs of every length up to three groups from
// every start, so that each value stands in every lane.
void expect_general_lines(const std::vector<float> &x,
                          const std::vector<float> &y) {
    const LineFormat general(vertex_picture);
    std::string expected;
    std::vector<std::size_t> starts; // of each line in `expected`
    for (std::size_t i = 0; i < x.size(); ++i) {
        starts.push_back(expected.size());
        const double values[] = {x[i], y[i]};
        expected += general.to_string(values) + "\r\n";
    }
    starts.push_back(expected.size());
    const std::size_t room = line_room(general);
    std::string out(3 * vertex_line_group * room + x.size() * room, '\0');
    for (const LinesPath &path : paths_here()) {
        SCOPED_TRACE(path.name);
        const std::size_t all =
            path.lines(out.data(), x.data(), y.data(), x.size());
        // Compared whole first; the runs below show where they part.
        EXPECT_TRUE(out.substr(0, all) == expected);
        for (std::size_t from = 0; from < x.size(); ++from) {
            for (std::size_t n = 0;
                 n <= 3 * vertex_line_group && from + n <= x.size(); ++n) {
                const std::size_t length =
                    path.lines(out.data(), x.data() + from, y.data() + from, n);
                ASSERT_EQ(out.substr(0, length),
                          expected.substr(starts[from],
                                          starts[from + n] - starts[from]))
                    << "lines " << from << " to " << from + n;
            }
        }
    }
}

// Every value with itself and its negative in both fields, beside values of
// their own size, and each against the others.
void expect_general_lines_for(const std::vector<float> &values) {
    std::vector<float> x, y;
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (const float other : {values[i], -values[i], 1.25f, -3.0f,
                                  values[(i * 7 + 3) % values.size()]}) {
            x.push_back(values[i]);
            y.push_back(other);
            x.push_back(other);
            y.push_back(-values[i]);
        }
    }
    expect_general_lines(x, y);
}

TEST(VertexLines, EveryPathWritesTheGeneralLinesAtTheBoundaries) {
    const float max = std::numeric_limits<float>::max();
    const float tiny = std::numeric_limits<float>::denorm_min();
    // Ties of the second decimal and their neighbours, the carry into the
    // whole part, and the sign: -0.0 has none, -0.004 keeps it.
    std::vector<float> fitting = {
        0.0f,     -0.0f,        0.004f,       -0.004f, 0.005f,
        -0.005f,  0.015f,       0.125f,       -0.125f, 0.375f,
        2.675f,   1.005f,       0.995f,       -0.995f, 9.995f,
        -99.995f, 1048575.875f, 1048575.625f, 0.5f,    -0.5f,
        tiny,     -tiny,        1e-30f,       -1e-30f, 1.17549435e-38f,
        12.5f,    -3.25f};
    for (float tie = 0.005f; tie < 1e6f; tie = tie * 10 + 0.005f) {
        for (const float at :
             {tie, std::nextafter(tie, 0.0f), std::nextafter(tie, max)}) {
            fitting.push_back(at);
            fitting.push_back(-at);
        }
    }
    // The widening edges: eight columns before the point (seven and the
    // "-" when negative).
    for (const float edge : {1e7f, 1e8f}) {
        for (const float at :
             {std::nextafter(edge, 0.0f),
              std::nextafter(std::nextafter(edge, 0.0f), 0.0f)}) {
            fitting.push_back(at);
        }
    }
    fitting.push_back(-std::nextafter(1e7f, 0.0f));
    fitting.push_back(99999999.99f);
    expect_general_lines_for(fitting);

    // Widened fields, 1e9 and on (2^37, where hundredths stop being exact
    // in the steps of a kernel), and the marks.
    const std::vector<float> beyond = {
        1e7f,
        -1e7f,
        -std::nextafter(1e7f, max),
        1e8f,
        -1e8f,
        std::nextafter(1e8f, max),
        999999936.0f,
        -999999936.0f,
        1e9f,
        -1e9f,
        std::nextafter(1e9f, max),
        0x1p37f,
        std::nextafter(0x1p37f, 0.0f),
        -0x1p37f,
        1e16f,
        max,
        -max,
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
        -std::numeric_limits<float>::quiet_NaN()};
    expect_general_lines_for(beyond);
    std::vector<float> mixed = fitting;
    mixed.insert(mixed.end(), beyond.begin(), beyond.end());
    expect_general_lines_for(mixed);

    // The paths tested are the kernels this processor has.
    const std::vector<LinesPath> paths = paths_here();
    EXPECT_EQ(paths.front().lines, &format_vertex_lines);
    if (vector_extensions().avx2_fma) {
        ASSERT_GE(paths.size(), 2u);
        EXPECT_EQ(paths[1].lines, &format_vertex_lines_avx2);
    }
    if (vector_extensions().avx512_bytes) {
        ASSERT_EQ(paths.size(), 3u);
        EXPECT_EQ(paths[2].lines, &format_vertex_lines_avx512);
    }
}

TEST(VertexLines, EveryPathWritesTheGeneralLinesOfRandomSingles) {
    std::mt19937 random(23);
    std::uniform_int_distribution<std::uint32_t> any_bits;
    std::uniform_real_distribution<float> coordinates(-2e7f, 2e7f);
    std::vector<float> x, y;
    for (int i = 0; i < 20000; ++i) {
        // Mostly groups that the kernels write whole.
        x.push_back(i % 64 == 5 ? std::bit_cast<float>(any_bits(random))
                                : coordinates(random));
        y.push_back(coordinates(random) / static_cast<float>(1 << (i % 24)));
    }
    const LineFormat general(vertex_picture);
    std::string expected;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double values[] = {x[i], y[i]};
        expected += general.to_string(values) + "\r\n";
    }
    std::string out(x.size() * line_room(general), '\0');
    for (const LinesPath &path : paths_here()) {
        SCOPED_TRACE(path.name);
        out.resize(path.lines(out.data(), x.data(), y.data(), x.size()));
        EXPECT_TRUE(out == expected);
    }
}

// Values of a run of lines: mostly groups that the kernels write whole, now
// and then one whose field widens (a longer line) or that is 1e9 or more.
void fill_run(std::vector<float> &x, std::vector<float> &y, std::size_t n,
              std::mt19937 &random) {
    std::uniform_real_distribution<float> coordinates(-2e7f, 2e7f);
    x.resize(n);
    y.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = coordinates(random);
        y[i] = random() % 97 == 0   ? -2e8f
               : random() % 89 == 0 ? 3e9f
                                    : coordinates(random) / 1000;
    }
}

// Runs of lines end and start anywhere in a block: just short of it, inside
// the last reservations before a flush, across it, and over whole blocks.
const std::size_t run_lengths[] = {1,     7,     8,  9,  16,    23, 100, 5000,
                                   31000, 32700, 17, 15, 40000, 8,  64,  3};

TEST(VertexLines, ARunOfLinesFlushesWhereLineByLineWritingDoes) {
    testing::ScratchDirectory dir;
    for (const LinesPath &path : paths_here()) {
        SCOPED_TRACE(path.name);
        const std::string runs = dir / (std::string(path.name) + ".runs");
        const std::string one_by_one =
            dir / (std::string(path.name) + ".one_by_one");
        TextOutput run_output(runs), line_output(one_by_one);
        TextOutput attribute(dir / (std::string(path.name) + ".A"));
        DirectLines run_lines(run_output, attribute);
        DirectLines line_lines(line_output, attribute);
        run_lines.use_vertex_lines(path.lines);
        std::mt19937 random(5);
        std::vector<float> x, y;
        for (int round = 0; round < 3; ++round) {
            for (const std::size_t n : run_lengths) {
                SCOPED_TRACE(n);
                fill_run(x, y, n, random);
                run_lines.write_vertices(x.data(), y.data(), n);
                for (std::size_t i = 0; i < n; ++i) {
                    line_lines.write_vertex(x[i], y[i]);
                }
                // What is out in the file: the flushes so far.
                ASSERT_EQ(std::filesystem::file_size(runs),
                          std::filesystem::file_size(one_by_one));
                run_lines.write_end();
                line_lines.write_end();
            }
        }
        EXPECT_GT(std::filesystem::file_size(runs), 8 * TextOutput::block_size);
        run_output.close();
        line_output.close();
        EXPECT_TRUE(dir.read(runs) == dir.read(one_by_one));
    }
}

// The recorded lines of a run are held as those of its lines one by one are:
// the same steps, the same storage grown, and with a fixed reservation the
// same run stopped.
TEST(VertexLines, ARunOfRecordedLinesIsHeldAsItsLinesOneByOne) {
    testing::ScratchDirectory dir;
    std::mt19937 random(9);
    std::vector<float> x, y;
    for (const LinesPath &path : paths_here()) {
        SCOPED_TRACE(path.name);
        for (const bool fixed : {false, true}) {
            RecordedLines runs, one_by_one;
            runs.use_vertex_lines(path.lines);
            // Room for some 700 lines: a fixed reservation stops inside
            // the runs of 5000 and more.
            runs.reserve(700 * 32, 200, fixed);
            one_by_one.reserve(700 * 32, 200, fixed);
            std::size_t stopped = 0;
            for (const std::size_t n : run_lengths) {
                SCOPED_TRACE(n);
                fill_run(x, y, n, random);
                const RecordedLines::Mark mark = runs.mark();
                const RecordedLines::Mark line_mark = one_by_one.mark();
                bool run_stopped = false, line_stopped = false;
                try {
                    runs.write_vertices(x.data(), y.data(), n);
                } catch (const RecordedLines::LimitReached &) {
                    run_stopped = true;
                    runs.go_back(mark);
                }
                try {
                    for (std::size_t i = 0; i < n; ++i) {
                        one_by_one.write_vertex(x[i], y[i]);
                    }
                } catch (const RecordedLines::LimitReached &) {
                    line_stopped = true;
                    one_by_one.go_back(line_mark);
                }
                ASSERT_EQ(run_stopped, line_stopped);
                stopped += run_stopped ? 1 : 0;
                ASSERT_EQ(runs.position(), one_by_one.position());
                ASSERT_EQ(runs.bytes(), one_by_one.bytes());
                runs.write_end();
                one_by_one.write_end();
            }
            EXPECT_EQ(stopped > 0, fixed);
            // Written out, the held lines are the same bytes.
            std::string written[2];
            for (int k = 0; k < 2; ++k) {
                TextOutput location(dir / "L"), attribute(dir / "A");
                RecordedLinesWriter writer(location, attribute);
                writer.write(k == 0 ? runs : one_by_one, 0, runs.position(), 1);
                location.close();
                attribute.close();
                written[k] = dir.read("L");
            }
            EXPECT_GT(written[0].size(), 1000u);
            EXPECT_TRUE(written[0] == written[1]);
        }
    }
}

// The coordinates of a written line read back as a reader reads them: each
// blank-separated field without its "%", by std::from_chars (which rounds as
// strtod does).
std::vector<double> read_back(std::string_view line) {
    std::vector<double> values;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '%')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') {
            ++i;
        }
        if (i > start) {
            double value = 0;
            const auto read =
                std::from_chars(line.data() + start, line.data() + i, value);
            EXPECT_EQ(read.ptr, line.data() + i) << line;
            values.push_back(value);
        }
    }
    return values;
}

// Bit for bit: -0.0 and 0.0 differ.
bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// x and y written on a vertex line and on a point line, then read back,
// against coordinate_as_written.
bool reads_back(float x, float y) {
    static const LineFormat point(point_picture);
    const double xy[] = {1, x, y};
    const std::vector<double> from_vertex = read_back(fast_line(x, y));
    const std::vector<double> from_point = read_back(point.to_string(xy));
    const double shown_x = coordinate_as_written(x);
    const double shown_y = coordinate_as_written(y);
    const bool same = from_vertex.size() == 2 && from_point.size() == 3 &&
                      same_bits(from_vertex[0], shown_x) &&
                      same_bits(from_vertex[1], shown_y) &&
                      same_bits(from_point[1], shown_x) &&
                      same_bits(from_point[2], shown_y);
    if (!same) {
        ADD_FAILURE() << std::hexfloat << x << " " << y << ": written \""
                      << fast_line(x, y) << "\", given " << shown_x << " "
                      << shown_y;
    }
    return same;
}

TEST(CoordinateAsWritten, IsWhatReadingTheWrittenFieldGives) {
    const float edges[] = {0.0f,
                           -0.0f, // written "0.00": no sign comes back
                           0.004f,
                           -0.004f, // written "-0.00": -0.0 comes back
                           -1e-30f,
                           -std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::denorm_min(),
                           0.005f,
                           -0.005f,
                           0.125f,
                           -0.375f,
                           2.675f,
                           158437.453125f,
                           9999999.995f,
                           16777215.5f,
                           16777216.0f,
                           99999999.99f,
                           100000000.0f, // widened from here on
                           -100000000.0f,
                           1e9f,
                           9.999999e15f,
                           1e16f, // the 16-digit expansion from here on
                           -3.0e17f,
                           std::numeric_limits<float>::max(),
                           -std::numeric_limits<float>::max()};
    for (const float x : edges) {
        ASSERT_TRUE(reads_back(x, -x));
    }
    EXPECT_EQ(coordinate_as_written(158437.453125f), 158437.45);
    EXPECT_TRUE(std::signbit(coordinate_as_written(-0.004f)));
    EXPECT_FALSE(std::signbit(coordinate_as_written(-0.0f)));

    // Every exponent, uniform over the bit patterns; the sizes coordinates
    // have; and the singles next to the ties of the second decimal.
    std::mt19937 random(11);
    std::uniform_int_distribution<std::uint32_t> any_bits;
    std::uniform_real_distribution<float> metres(-2e7f, 2e7f);
    std::uniform_int_distribution<int> cents(-2000000000, 2000000000);
    for (int i = 0; i < 400000; ++i) {
        const float any = std::bit_cast<float>(any_bits(random));
        if (std::isfinite(any)) {
            ASSERT_TRUE(reads_back(any, metres(random)));
        }
        const float tie = static_cast<float>((cents(random) + 0.5) /
                                             (i % 2 ? 100.0 : 100000.0));
        ASSERT_TRUE(reads_back(std::nextafter(tie, -1e30f), tie));
        ASSERT_TRUE(reads_back(std::nextafter(tie, 1e30f), -tie));
    }

    // Not finite: written as a mark that no reader takes, given as it is.
    EXPECT_EQ(coordinate_as_written(std::numeric_limits<float>::infinity()),
              std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(
        coordinate_as_written(std::numeric_limits<float>::quiet_NaN())));
}

} // namespace
} // namespace converter
