// Lines recorded on a worker and written by the writer are the lines that
// FeatureOutput writes: the same bytes and feature numbers for every class,
// numbers and values wider than their columns included, and the same flushes
// (after every record both files have put out the same bytes).

#include "conversion/feature_output.hpp"
#include "conversion/feature_splitter.hpp"
#include "exchange/recorded_lines.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

namespace converter::testing {
namespace {

// The number and the tail are formatted apart and joined, and must equal the line made in one
// piece even when the number outgrows its field: 100000 gives %100000, and the tail still starts
// with its own comma.
TEST(RecordedLines, ANumberAndTheRestOfItsLineAreTheWholeLine) {
    struct Case {
        std::string_view picture;
        std::vector<double> values;
    };
    const double big = 3.4e38;
    const Case cases[] = {
        {point_picture, {1, 12.5, -0.004}},
        {point_picture, {99999, -99999999.995, 123456789.0}},
        {point_picture, {100000, big, -big}},
        {point_picture, {12345678901.0, 0, 1e-30}},
        {attribute_picture, {7, 150, 12, 3}},
        {attribute_picture, {100000, 99999, -1e7, 1e12}},
        {header_picture, {999999}},
        {header_picture, {1000000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.values.front());
        const SplitPicture split = split_after_number(c.picture);
        static constexpr std::string_view commas[] = {",", ",", ","};
        const std::string whole =
            LineFormat(c.picture).to_string(c.values, commas);
        const std::string number =
            LineFormat(split.number).to_string({c.values.data(), 1});
        // header_picture ends with its number, so its tail is empty and adds nothing.
        const std::string rest =
            split.tail.empty()
                ? std::string()
                : LineFormat(split.tail)
                      .to_string({c.values.data() + 1, c.values.size() - 1},
                                 commas);
        EXPECT_EQ(number + rest, whole);
    }
}

TEST(RecordedLines, FeatureNumbersAsTheirFieldsWriteThem) {
    // Values on both sides of each limit: 99999 and 100000 for five columns, 999999 and 1000000
    // for six, then 15 and 16 digits. 9007199254740993 is 2^53 + 1, which a double rounds to
    // 9007199254740992, and format_feature_number must give that same text.
    const std::int64_t numbers[] = {0,
                                    1,
                                    9,
                                    10,
                                    99999,
                                    100000,
                                    999999,
                                    1000000,
                                    16777215,
                                    16777217,
                                    123456789,
                                    9007199254740993,
                                    999999999999999,
                                    1000000000000000,
                                    -1,
                                    -100000};
    for (const std::size_t width : {5u, 6u}) {
        const LineFormat field(std::string(width, '#'));
        for (const std::int64_t number : numbers) {
            SCOPED_TRACE(number);
            const double value[] = {static_cast<double>(number)};
            // max_length leaves room for the widest text; the returned length then cuts off the
            // unused end.
            std::string fast(field.max_length(), '\0');
            fast.resize(
                format_feature_number(fast.data(), number, field, width));
            EXPECT_EQ(fast, field.to_string(value));
        }
    }
}

// Records of every class with `n` vertices; values of `scale` and beyond.
std::vector<IndexRecord> records_of_every_class(std::int64_t n) {
    std::vector<IndexRecord> records;
    for (const float code : {5.0f, 610.0f, 150.0f, 420.0f, 520.0f, 750.0f}) {
        records.push_back({1.0f, static_cast<float>(n), code, 12.0f, -3.0f, n});
    }
    // Attributes that widen their fields, and a feature without vertices.
    records.push_back({1.0f, static_cast<float>(n), 5.0f, 1e12f, -1e9f, n});
    // The buffers are still filled with n vertices for this one, so its own count of zero has to
    // be what stops them from being written.
    records.push_back({1.0f, 0.0f, 5.0f, 1.0f, 1.0f, 0});
    return records;
}

void fill(VertexBuffers &buffers, std::int64_t n, float scale,
          std::int64_t seed) {
    buffers.ensure_capacity(static_cast<std::size_t>(n));
    for (std::int64_t j = 0; j < n; ++j) {
        // Rings close every 7 vertices; alternate points repeat now and then.
        const std::int64_t k = (j % 7 == 6 ? j - 6 : j) + seed;
        // The factor is at most 10, so a scale of 3e37f gives 3e38, under the largest finite
        // single of about 3.4e38. Where the factor is 0, x is 0.125, an exact tie written 0.13,
        // and y is the single just above -0.005, written -0.00.
        buffers.x[static_cast<std::size_t>(j)] =
            scale * static_cast<float>(k % 11) + 0.125f;
        buffers.y[static_cast<std::size_t>(j)] =
            -scale * static_cast<float>(k % 5) - 0.005f;
    }
}

TEST(RecordedLines, WrittenByTheWriterAreTheFeatureOutputsLines) {
    ScratchDirectory dir;
    struct Case {
        std::int64_t first_number;
        float scale; // vertex values: up to 10 * scale
    };
    const Case cases[] = {
        {1, 1000.0f},
        {99990, 1e7f},   // numbers that widen their five columns
        {999950, 3e37f}, // and the header's six; values of every width
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first_number);
        const std::string direct_names[] = {dir / "direct.loc",
                                            dir / "direct.att"};
        const std::string recorded_names[] = {dir / "recorded.loc",
                                              dir / "recorded.att"};
        TextOutput direct_location(direct_names[0]);
        TextOutput direct_attribute(direct_names[1]);
        TextOutput recorded_location(recorded_names[0]);
        TextOutput recorded_attribute(recorded_names[1]);
        FeatureOutput direct(direct_location, direct_attribute,
                             best_vector_path());
        direct.set_feature_number(c.first_number);
        RecordedLinesWriter writer(recorded_location, recorded_attribute);
        // The recorded path keeps its running number here: the writer takes it and returns the
        // next one, while `direct` counts for itself.
        std::int64_t number = c.first_number;
        VertexBuffers direct_buffers, recorded_buffers;
        LineSmoother smoother;
        // Enough rounds that both files go out in several blocks.
        for (int round = 0; round < 200; ++round) {
            RecordedLines lines;
            // Set before recording, so that the vertices are formatted for the same vector path
            // that `direct` was given.
            lines.use_vertex_lines(vertex_lines_for(best_vector_path()));
            // Runs from 40 to 48: 42 closes the last ring of seven, the others stop inside one.
            const std::int64_t n = 40 + round % 9;
            for (const IndexRecord &record : records_of_every_class(n)) {
                const FeaturePlan plan = plan_feature(record, n);
                // Each path gets its own freshly filled buffers with equal values, so nothing that
                // one does to its vertices can reach the other or the next record.
                fill(direct_buffers, n, c.scale, round);
                fill(recorded_buffers, n, c.scale, round);
                direct.write_feature(plan, record, direct_buffers);
                // `lines` gathers all records of the round, so the position taken before
                // start_record marks where this one begins, and the writer gets just that range.
                const std::size_t begin = lines.position();
                lines.start_record();
                FeatureSplitter<float, RecordedLines>(lines, &smoother)
                    .split(plan, record, recorded_buffers);
                number = writer.write(lines, begin, lines.position(), number);
                ASSERT_EQ(number, direct.feature_number());
                for (int f = 0; f < 2; ++f) {
                    // The outputs are still open, so sizes on disk show only bytes already put
                    // out. Checking after each record pins a difference to the record that caused
                    // it.
                    ASSERT_EQ(std::filesystem::file_size(direct_names[f]),
                              std::filesystem::file_size(recorded_names[f]));
                }
            }
        }
        direct.write_end();
        // The writer is handed records only, so the end line is added here, line ending included.
        recorded_location.write("END\r\n");
        for (TextOutput *out : {&direct_location, &direct_attribute,
                                &recorded_location, &recorded_attribute}) {
            out->close();
        }
        // Without this, a short run could pass the size checks by comparing empty files.
        EXPECT_GT(std::filesystem::file_size(direct_names[0]),
                  2 * TextOutput::block_size);
        // Compared with == so that a failure does not print whole files.
        EXPECT_TRUE(dir.read("direct.loc") == dir.read("recorded.loc"));
        EXPECT_TRUE(dir.read("direct.att") == dir.read("recorded.att"));
    }
}

// Held lines within a fixed reservation: a line beyond it throws and going
// back forgets what the record had added.
TEST(RecordedLines, AFixedReservationStopsALineThatDoesNotFit) {
    RecordedLines lines;
    lines.reserve(31 * 10, 4, true);
    const RecordedLines::Mark mark = lines.mark();
    lines.write_header(0);
    for (int j = 0; j < 10; ++j) {
        lines.write_vertex(1.0f, 2.0f);
    }
    lines.write_end();
    // Twelve calls but a position of 3: the ten vertices in a row share one.
    EXPECT_EQ(lines.position(), 3u);
    // The limit must be met within 200 more vertices; the test does not fix at which one.
    EXPECT_THROW(
        {
            for (int j = 0; j < 200; ++j) {
                lines.write_vertex(1.0f, 2.0f);
            }
        },
        RecordedLines::LimitReached);
    // The mark was taken while `lines` was empty, so everything added before the throw goes as
    // well, and the reservation can be used again.
    lines.go_back(mark);
    EXPECT_EQ(lines.position(), 0u);
    lines.write_header(0);
    lines.write_end();
    lines.next_feature();
    lines.next_feature();
    // Header, end and two features use up the four entries reserved above, so a fifth is refused.
    EXPECT_THROW(lines.next_feature(), RecordedLines::LimitReached);
}

} // namespace
} // namespace converter::testing
