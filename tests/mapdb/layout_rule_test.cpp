// The layout rule: which layout a data base's files have, and why; the
// samples and data bases shaped like those of the other tests, the cases the
// rule cannot tell apart from the other layout, and the misfit of a layout
// forced on a data base.

#include "mapdb/data_base_writer.hpp"
#include "mapdb/layout_rule.hpp"
#include "platform/fatal_error.hpp"
#include "support/scratch_directory.hpp"
#include "system_facts.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace converter {
namespace {

using testing::ScratchDirectory;
constexpr auto geographic = CoordinateLayout::latitude_longitude;
constexpr auto plane = CoordinateLayout::plane_x_y;

// Corners and one line of `vertices` vertices, in degrees (VENTOL) or in
// metres (KESTRA), then whatever `more` adds.
void write_data_base(const std::string &name, CoordinateLayout layout,
                     int vertices,
                     const std::function<void(DataBaseWriter &)> &more = {}) {
    DataBaseWriter writer(name, layout);
    const double scale = layout == geographic ? 1.0 : 10000.0;
    for (int k = 1; k <= 4; ++k) {
        writer.set_corner(k, (39 + k % 2) * scale, (-105 + k / 3) * scale);
    }
    writer.begin_feature(5, 0, 0);
    for (int i = 0; i < vertices; ++i) {
        writer.add_vertex((39.5 + 0.01 * i) * scale, -104.5 * scale);
    }
    writer.end_feature();
    if (more) {
        more(writer);
    }
    writer.finish();
}

struct RuleCase {
    const char *what;
    std::function<void(const std::string &)> write;
    CoordinateLayout expected;
    const char *reason; // a part of the rule's reason
};

TEST(LayoutRule, TellsTheLayoutFromTheFilesAndSaysWhy) {
    const RuleCase cases[] = {
        {"a VENTOL data base",
         [](const std::string &name) { write_data_base(name, geographic, 3); },
         geographic, "the index's coordinate records fit"},
        {"a KESTRA data base",
         [](const std::string &name) { write_data_base(name, plane, 3); },
         plane, "the index names coordinate record 8, which"},
        {"a KESTRA data base of one vertex record",
         [](const std::string &name) { write_data_base(name, plane, 1); },
         plane, "the index names coordinate record 6, which"},
        {"a VENTOL data base with a range beyond its file in either layout",
         [](const std::string &name) {
             write_data_base(name, geographic, 3, [](DataBaseWriter &writer) {
                 writer.add_index_record(1000, 1001, 5, 0, 0);
             });
         },
         geographic, "the index's coordinate records fit"},
        {"a VENTOL data base whose ranges start below record 1 or are empty",
         [](const std::string &name) {
             write_data_base(name, geographic, 2, [](DataBaseWriter &writer) {
                 writer.add_index_record(0.25, 40, 5, 0, 0);
                 writer.add_index_record(30, 20, 5, 0, 0);
                 writer.add_index_record(0, 40, 5, 0, 0);
             });
         },
         geographic, "the index's coordinate records fit"},
        {"a VENTOL data base with a damaged corner",
         [](const std::string &name) {
             write_data_base(name, geographic, 3, [](DataBaseWriter &writer) {
                 writer.set_corner(3, 39, -600);
             });
         },
         plane,
         "corner 3 read as latitude and longitude (39, -600) lies outside"},
        {"a VENTOL data base with a corner at latitude 91",
         [](const std::string &name) {
             write_data_base(name, geographic, 3, [](DataBaseWriter &writer) {
                 writer.set_corner(1, 91, -105);
             });
         },
         plane, "corner 1 read as latitude and longitude (91, -105)"},
        {"corners at the limits of the rule",
         [](const std::string &name) {
             write_data_base(name, geographic, 3, [](DataBaseWriter &writer) {
                 writer.set_corner(1, -90, 540);
                 writer.set_corner(2, 90, -540);
             });
         },
         geographic, "the index's coordinate records fit"},
        {"a coordinate file too short for the corners",
         [](const std::string &name) {
             write_data_base(name, plane, 3);
             std::filesystem::resize_file(name + ".LSF", 8 * 4);
         },
         plane, "DB.LSF is too short for the four corners in either layout"},
        // What the rule cannot tell: a KESTRA data base whose records the
        // index uses fill only half its file, with corners that read as
        // degrees, is taken as VENTOL (LAYOUT= or --plane says otherwise).
        {"a KESTRA data base of small numbers and no vertex in use",
         [](const std::string &name) {
             DataBaseWriter writer(name, plane);
             for (int r = 0; r < 5; ++r) {
                 writer.add_vertex(r, r);
             }
             writer.add_index_record(0, 6, 5, 0, 0);
             writer.finish();
         },
         geographic, "the index's coordinate records fit"},
    };
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchDirectory dir;
        c.write(dir / "DB");
        const LayoutEvidence evidence =
            read_layout_evidence(dir / "DB.NDX", dir / "DB.LSF");
        EXPECT_EQ(layout_kind(evidence.layout), layout_kind(c.expected));
        EXPECT_NE(evidence.reason.find(c.reason), std::string::npos)
            << evidence.reason;
    }
}

// The samples, made by make_database from their descriptions.
TEST(LayoutRule, RecognisesTheSamples) {
    const ScratchDirectory dir;
    const std::pair<const char *, CoordinateLayout> samples[] = {
        {"sample_ventol", geographic}, {"sample_kestra", plane}};
    for (const auto &[sample, layout] : samples) {
        const std::string command = std::string(BIN_DIR) + "/make_database " +
                                    SAMPLES_DIR + "/" + sample + ".txt " +
                                    dir / sample;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const LayoutEvidence evidence =
            read_layout_evidence(dir / (std::string(sample) + ".NDX"),
                                 dir / (std::string(sample) + ".LSF"));
        EXPECT_EQ(layout_kind(evidence.layout), layout_kind(layout))
            << sample << ": " << evidence.reason;
    }
}

// A layout forced on a data base fits when the index's records lie within
// the file in that layout; the misfit says which record and what the file
// holds.
TEST(LayoutRule, AForcedLayoutThatDoesNotFitSaysWhy) {
    const ScratchDirectory dir;
    write_data_base(dir / "K", plane, 3); // records 6 to 8: 64 bytes
    const LayoutEvidence kestra =
        read_layout_evidence(dir / "K.NDX", dir / "K.LSF");
    EXPECT_EQ(kestra.largest_record, 8);
    EXPECT_EQ(kestra.records_of_8, 8);
    EXPECT_EQ(kestra.records_of_16, 4);
    EXPECT_EQ(layout_misfit(kestra, plane), std::nullopt);
    EXPECT_EQ(layout_misfit(kestra, geographic),
              "the index names coordinate record 8, and " + dir / "K.LSF" +
                  " holds 4 records of 16 bytes");

    write_data_base(dir / "V", geographic, 3);
    const LayoutEvidence ventol =
        read_layout_evidence(dir / "V.NDX", dir / "V.LSF");
    EXPECT_EQ(layout_misfit(ventol, geographic), std::nullopt);
    // Read as 8-byte records a VENTOL file holds twice as many: KESTRA fits
    // by its size, and the rule's reason is what tells it apart.
    EXPECT_EQ(layout_misfit(ventol, plane), std::nullopt);

    std::filesystem::resize_file(dir / "V.LSF", 16 * 7 + 8);
    const LayoutEvidence cut =
        read_layout_evidence(dir / "V.NDX", dir / "V.LSF");
    EXPECT_EQ(cut.layout, plane); // record 8 fits only as 8-byte records
    EXPECT_EQ(layout_misfit(cut, geographic),
              "the index names coordinate record 8, and " + dir / "V.LSF" +
                  " holds 7 records of 16 bytes");
}

// What each converter makes of the evidence. Strong evidence of the other
// layout needs a named vertex range within the file, the size and the
// corners; a data base that lacks any of them is doubtful at worst, so no
// data base of a converter's own layout is refused, damaged or not. The
// evidence is the same read from a data base opened in either layout (the
// converters' own) as read by name.
TEST(LayoutRule, StrongEvidenceNeedsARangeTheSizeAndTheCorners) {
    using enum LayoutVerdict;
    struct Case {
        const char *what;
        std::function<void(const std::string &)> write;
        LayoutVerdict kestex, ventex;
    };
    // A KESTRA data base of small values whose one feature uses records 6
    // and 7 of 20: read as 16-byte records they fit, and the y values
    // (which the MBF doubles' exponents come from) read as degrees.
    const auto small_plane = [](const std::string &name, double first,
                                double last) {
        DataBaseWriter writer(name, plane);
        for (int r = 0; r < 19; ++r) {
            writer.add_vertex(r, r % 7);
        }
        writer.add_index_record(first, last, 5, 0, 0);
        writer.finish();
    };
    const Case cases[] = {
        {"a VENTOL data base",
         [](const std::string &name) { write_data_base(name, geographic, 3); },
         other, own},
        {"a KESTRA data base",
         [](const std::string &name) { write_data_base(name, plane, 3); }, own,
         other},
        {"a VENTOL data base without a vertex range",
         [](const std::string &name) { write_data_base(name, geographic, 0); },
         doubtful, own},
        {"a KESTRA data base of small values, its one range left out",
         [&small_plane](const std::string &name) { small_plane(name, 0, 7); },
         doubtful, own},
        {"a KESTRA data base of small values, its range beyond the file",
         [&small_plane](const std::string &name) {
             small_plane(name, 6, 1e30);
         },
         doubtful, own},
        {"a KESTRA data base of small values using half its file",
         [&small_plane](const std::string &name) { small_plane(name, 6, 7); },
         other, own},
        {"a VENTOL data base cut inside its feature",
         [](const std::string &name) {
             write_data_base(name, geographic, 3);
             std::filesystem::resize_file(name + ".LSF", 16 * 7 + 8);
         },
         own, doubtful},
        {"a VENTOL data base with a damaged corner",
         [](const std::string &name) {
             write_data_base(name, geographic, 3, [](DataBaseWriter &writer) {
                 writer.set_corner(3, 39, -600);
             });
         },
         own, doubtful},
        {"a KESTRA data base without a vertex range",
         [](const std::string &name) { write_data_base(name, plane, 0); }, own,
         doubtful},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchDirectory dir;
        c.write(dir / "DB");
        const LayoutEvidence by_name =
            read_layout_evidence(dir / "DB.NDX", dir / "DB.LSF");
        EXPECT_EQ(judge_layout(by_name, plane), c.kestex) << by_name.reason;
        EXPECT_EQ(judge_layout(by_name, geographic), c.ventex)
            << by_name.reason;
        for (const CoordinateLayout opened : {plane, geographic}) {
            const LayoutEvidence open = read_layout_evidence(
                DataBase(dir / "DB.NDX", dir / "DB.LSF", opened));
            EXPECT_EQ(open.layout, by_name.layout);
            EXPECT_EQ(open.reason, by_name.reason);
            EXPECT_EQ(open.largest_record, by_name.largest_record);
            EXPECT_EQ(open.ranges_named, by_name.ranges_named);
            EXPECT_EQ(open.records_of_8, by_name.records_of_8);
            EXPECT_EQ(open.corners_read_as_degrees,
                      by_name.corners_read_as_degrees);
        }
    }
}

TEST(LayoutRule, AMissingFileIsNamed) {
    const ScratchDirectory dir;
    write_data_base(dir / "DB", plane, 2);
    std::filesystem::remove(dir / "DB.LSF");
    try {
        read_layout_evidence(dir / "DB.NDX", dir / "DB.LSF");
        ADD_FAILURE() << "no error";
    } catch (const FatalError &error) {
        EXPECT_EQ(std::string(error.what()),
                  dir / "DB.LSF" + ": cannot open: " +
                      testing::system_facts::missing_file_words);
    }
}

} // namespace
} // namespace converter
