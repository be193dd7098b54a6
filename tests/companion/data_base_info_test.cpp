// info on a data base with every class and every kind of feature that a
// conversion passes over or stops at: the table's numbers and the reasons.

#include "companion/data_base_info.hpp"
#include "companion_support.hpp"
#include "json_value.hpp"
#include "mapdb/data_base_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace converter::testing {
namespace {

// Features 1 to 13. The vertices are records 6 on; 7 is a code in no class,
// 8 lies between two bands, 9 to 13 carry index ranges of their own.
void write_every_case(const std::string &name,
                      std::optional<double> feature_count = {}) {
    DataBaseWriter writer(name, CoordinateLayout::latitude_longitude);
    writer.set_corner(1, 40, -105);
    writer.set_corner(2, 40, -104.5);
    writer.set_corner(3, 39.25, -104.5);
    writer.set_corner(4, 39.25, -105);
    auto feature = [&writer](double code, int vertices) {
        writer.begin_feature(code, 1, 2);
        for (int i = 0; i < vertices; ++i) {
            writer.add_vertex(39.5 + 0.01 * i, -104.75 + 0.01 * i);
        }
        writer.end_feature();
    };
    feature(5, 3);    // 1: line
    feature(5, 2);    // 2: line, the same code
    feature(650, 6);  // 3: smoothed line
    feature(150, 2);  // 4: point
    feature(420, 4);  // 5: polygon
    feature(550, 3);  // 6: alternate point
    feature(750, 2);  // 7: no class
    feature(99.5, 1); // 8: between the line and the point band
    writer.add_index_record(0, 3, 5, 0, 0);    // 9: first record not above 0
    writer.add_index_record(10, 9, 420, 0, 0); // 10: vertex count 0
    writer.add_index_record(10, 8, 150, 0, 0); // 11: vertex count -1
    writer.add_index_record(1000, 1001, 5, 0,
                            0); // 12: beyond the coordinate file
    writer.add_index_record(0.25, 2.25, 5, 0,
                            0); // 13: first record rounds to 0
    writer.finish(feature_count);
}

TEST(DataBaseInfo, CountsEveryCodeAndListsWhatAConversionPassesOver) {
    Scratch dir;
    write_every_case(dir / "DB");
    const ToolResult result = run_tool({"info", dir / "DB", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const JsonValue info = JsonReader::parse(result.out);
    EXPECT_EQ(info["feature_count"].text, "13");
    EXPECT_EQ(info["feature_records"].text, "13");
    EXPECT_EQ(info["coordinate_records"].text, "28"); // 5 + 23 vertices
    EXPECT_TRUE(info["complete"].boolean);
    EXPECT_EQ(info["corners"][1]["latitude"].text, "40");
    EXPECT_EQ(info["corners"][1]["longitude"].text, "-104.5");
    EXPECT_EQ(info["corners"][2]["latitude"].text, "39.25");

    struct Row {
        const char *code, *feature_class, *features, *vertices, *skipped;
    };
    const Row rows[] = {
        {"5", "line", "5", "5", "3"},
        {"99.5", "none", "1", "0", "1"},
        {"150", "point", "2", "2", "1"},
        {"420", "polygon", "2", "4", "1"},
        {"550", "alternate_point", "1", "3", "0"},
        {"650", "smoothed_line", "1", "6", "0"},
        {"750", "none", "1", "0", "1"},
    };
    const JsonValue &codes = info["codes"];
    ASSERT_EQ(codes.items.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].code);
        EXPECT_EQ(codes[i]["code"].text, rows[i].code);
        EXPECT_EQ(codes[i]["class"].text, rows[i].feature_class);
        EXPECT_EQ(codes[i]["features"].text, rows[i].features);
        EXPECT_EQ(codes[i]["vertices"].text, rows[i].vertices);
        EXPECT_EQ(codes[i]["skipped"].text, rows[i].skipped);
    }
    EXPECT_EQ(info["converted_features"].text, "6");
    EXPECT_EQ(info["converted_vertices"].text, "20");

    struct Skipped {
        const char *feature, *vertex_count, *reason;
    };
    const Skipped skipped[] = {
        {"7", "2", "code_in_no_class"},
        {"8", "1", "code_in_no_class"},
        {"9", "4", "record_not_positive"},
        {"10", "0", "no_vertices_written_empty"},
        {"11", "-1", "no_vertices_nothing_written"},
        {"12", "2", "beyond_coordinate_file"},
        {"13", "3", "bad_record_number"},
    };
    const JsonValue &list = info["skipped"];
    ASSERT_EQ(list.items.size(), std::size(skipped));
    for (std::size_t i = 0; i < std::size(skipped); ++i) {
        SCOPED_TRACE(skipped[i].feature);
        EXPECT_EQ(list[i]["feature"].text, skipped[i].feature);
        EXPECT_EQ(list[i]["vertex_count"].text, skipped[i].vertex_count);
        EXPECT_EQ(list[i]["reason"].text, skipped[i].reason);
    }
    EXPECT_EQ(list[5]["first_record"].text, "1000");
    EXPECT_EQ(list[6]["first_record"].text, "0.25");
}

// The terminal form carries the same numbers in aligned columns.
TEST(DataBaseInfo, TheTextTableShowsTheSameNumbers) {
    Scratch dir;
    write_every_case(dir / "DB");
    const ToolResult result = run_tool({"info", dir / "DB"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string &text = result.out;
    for (
        const char *row :
        {R"(\n +5 +line +5 +5 +3\n)", R"(\n +99\.5 +none +1 +0 +1\n)",
         R"(\n +650 +smoothed line +1 +6 +0\n)",
         R"(\n +550 +alternate point +1 +3 +0\n)", R"(\n +all +13 +20 +7\n)",
         R"(\n +12 +5 +1000 +1001 +2 +stops conversion: records beyond .LSF\n)",
         R"(\n +11 +150 +10 +8 +-1 +not written: no vertices\n)",
         R"(\nA conversion that selects feature 12 ends there)"}) {
        EXPECT_TRUE(std::regex_search(text, std::regex(row))) << row << "\n"
                                                              << text;
    }
    // Every column of the code table starts where its heading does.
    const std::size_t heading = text.find("Code  Class");
    ASSERT_NE(heading, std::string::npos);
    const std::size_t line_start = text.rfind('\n', heading) + 1;
    const std::size_t features_column =
        text.find("Features", heading) - line_start;
    const std::size_t row = text.find("  polygon ");
    const std::size_t row_start = text.rfind('\n', row) + 1;
    // "Features" is right-aligned over its numbers: the row's count ends under
    // the heading's last letter.
    EXPECT_EQ(text[row_start + features_column + 7], '2');
    EXPECT_EQ(text[row_start + features_column + 8], ' ');
}

// The whole text, to the byte: the layout of the tables and the listing is
// what users and their scripts read.
TEST(DataBaseInfo, TheWholeTextByteForByte) {
    Scratch dir;
    const std::string name = dir / "DB";
    write_every_case(name);
    const ToolResult result = run_tool({"info", name});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string head = "Data base    " + name + "\nIndex        " + name +
                             ".NDX, 13 feature records\nCoordinates  " + name +
                             ".LSF, 28 records of 16 bytes (latitude and "
                             "longitude, degrees)\n"
                             "             VENTOL by the layout rule: the "
                             "index's coordinate records fit " +
                             name +
                             ".LSF as 16-byte records and its corners read "
                             "as latitudes and longitudes\n";
    EXPECT_EQ(result.out,
              head +
                  "Features     13\n"
                  "\n"
                  "  Corner  latitude  longitude\n"
                  "  1             40       -105\n"
                  "  2             40     -104.5\n"
                  "  3          39.25     -104.5\n"
                  "  4          39.25       -105\n"
                  "\n"
                  "  Code  Class            Features  Vertices  Skipped\n"
                  "     5  line                    5         5        3\n"
                  "  99.5  none                    1         0        1\n"
                  "   150  point                   2         2        1\n"
                  "   420  polygon                 2         4        1\n"
                  "   550  alternate point         1         3        0\n"
                  "   650  smoothed line           1         6        0\n"
                  "   750  none                    1         0        1\n"
                  "   all                         13        20        7\n"
                  "  (vertices of the features converted; skipped ones are "
                  "not counted)\n"
                  "\n"
                  "Skipped, empty or stopping features:\n"
                  "  Feature  Code  First  Last  Vertices  Reason\n"
                  "        7   750     26    27         2  skipped: code in "
                  "no class\n"
                  "        8  99.5     28    28         1  skipped: code in "
                  "no class\n"
                  "        9     5      0     3         4  skipped: a record "
                  "number not above 0\n"
                  "       10   420     10     9         0  written empty: no "
                  "vertices\n"
                  "       11   150     10     8        -1  not written: no "
                  "vertices\n"
                  "       12     5   1000  1001         2  stops conversion: "
                  "records beyond .LSF\n"
                  "       13     5   0.25  2.25         3  stops conversion: "
                  "Bad record number\n"
                  "A conversion that selects feature 12 ends there with an "
                  "error.\n");
}

// The skipped features held stop at a bound, whatever the size of the data
// base: the rest are counted, in the text and in JSON, and the feature at
// which a conversion stops is still named when it lies beyond the bound.
TEST(DataBaseInfo, TheListOfSkippedFeaturesIsBounded) {
    Scratch dir;
    write_every_case(dir / "DB");
    const DataBaseInfo info =
        inspect_data_base(dir / "DB", CoordinateLayout::latitude_longitude, 3);
    ASSERT_EQ(info.skipped.size(), 3u);
    EXPECT_EQ(info.skipped[2].feature, 9);
    EXPECT_EQ(info.skipped_count, 7);

    std::ostringstream text;
    write_info_text(info, text, 2);
    EXPECT_NE(text.str().find("\n        8  99.5     28    28         1  "
                              "skipped: code in no class\n"
                              "  ... and 5 more (--json lists the first 3)\n"
                              "A conversion that selects feature 12 ends "
                              "there with an error.\n"),
              std::string::npos)
        << text.str();

    std::ostringstream json;
    write_info_json(info, json);
    const JsonValue parsed = JsonReader::parse(json.str());
    ASSERT_EQ(parsed["skipped"].items.size(), 3u);
    EXPECT_EQ(parsed["skipped"][2]["feature"].text, "9");
    EXPECT_EQ(parsed["skipped_not_listed"].text, "4");

    // Within the bound the JSON keeps its members as they were.
    const ToolResult whole = run_tool({"info", dir / "DB", "--json"});
    std::vector<std::string> keys;
    for (const auto &member : JsonReader::parse(whole.out).members) {
        keys.push_back(member.first);
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{
                  "data_base", "index_file", "coordinate_file", "coordinates",
                  "feature_count", "feature_records", "coordinate_records",
                  "complete", "corners", "codes", "converted_features",
                  "converted_vertices", "skipped"}));
}

// More distinct codes than the table holds, in a scrambled order and each
// seen again once the table is full: the lowest ones are listed with their
// own numbers, the others are summed in one line (JSON: codes_not_listed),
// and the listed and the summed numbers together are the whole data base.
TEST(DataBaseInfo, ListsTheLowestCodesAndSumsTheOthers) {
    constexpr int code_count = 10037; // prime: the stride below visits all
    const auto code_of = [](int k) { return 1 + k / 128.0; }; // lines, exact
    struct Counts {
        std::int64_t features = 0, vertices = 0, skipped = 0;
    };
    Counts listed, rest;
    Scratch dir;
    DataBaseWriter writer(dir / "DB", CoordinateLayout::latitude_longitude);
    for (int i = 0; i < code_count; ++i) {
        const int k = static_cast<int>((i * 7919L) % code_count) + 1;
        writer.begin_feature(code_of(k), 0, 0);
        for (int v = 0; v <= k % 4; ++v) {
            writer.add_vertex(39.5, -104.75);
        }
        writer.end_feature();
        Counts &counts = k <= static_cast<int>(codes_held) ? listed : rest;
        ++counts.features;
        counts.vertices += k % 4 + 1;
    }
    // Every seventh code again, skipped (its first record is 0).
    for (int k = code_count; k >= 1; --k) {
        if (k % 7 == 0) {
            writer.add_index_record(0, 3, code_of(k), 0, 0);
            Counts &counts = k <= static_cast<int>(codes_held) ? listed : rest;
            ++counts.features;
            ++counts.skipped;
        }
    }
    writer.finish();
    ASSERT_GT(rest.skipped, 0);

    const ToolResult json = run_tool({"info", dir / "DB", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const JsonValue info = JsonReader::parse(json.out);
    const JsonValue &codes = info["codes"];
    ASSERT_EQ(codes.items.size(), codes_held);
    Counts summed;
    for (std::size_t i = 0; i < codes.items.size(); ++i) {
        const int k = static_cast<int>(i) + 1;
        ASSERT_EQ(std::stof(codes[i]["code"].text),
                  static_cast<float>(code_of(k)))
            << i;
        ASSERT_EQ(codes[i]["features"].text, k % 7 == 0 ? "2" : "1") << i;
        summed.features += std::stoll(codes[i]["features"].text);
        summed.vertices += std::stoll(codes[i]["vertices"].text);
        summed.skipped += std::stoll(codes[i]["skipped"].text);
    }
    EXPECT_EQ(summed.features, listed.features);
    EXPECT_EQ(summed.vertices, listed.vertices);
    EXPECT_EQ(summed.skipped, listed.skipped);
    const JsonValue &not_listed = info["codes_not_listed"];
    EXPECT_EQ(not_listed["features"].text, std::to_string(rest.features));
    EXPECT_EQ(not_listed["vertices"].text, std::to_string(rest.vertices));
    EXPECT_EQ(not_listed["skipped"].text, std::to_string(rest.skipped));
    EXPECT_EQ(info["feature_records"].text,
              std::to_string(listed.features + rest.features));
    EXPECT_EQ(info["converted_vertices"].text,
              std::to_string(listed.vertices + rest.vertices));

    const ToolResult text = run_tool({"info", dir / "DB"});
    ASSERT_EQ(text.status, 0) << text.err;
    std::vector<std::string> lines;
    std::istringstream out(text.out);
    for (std::string line; std::getline(out, line);) {
        lines.push_back(line);
    }
    const auto heading = std::find_if(lines.begin(), lines.end(), [](auto &l) {
        return l.find("Code  Class") != std::string::npos;
    });
    const std::regex all_row(
        "^ +all +" + std::to_string(listed.features + rest.features) + " +" +
        std::to_string(listed.vertices + rest.vertices) + " +" +
        std::to_string(listed.skipped + rest.skipped));
    const auto all = std::find_if(heading, lines.end(), [&](auto &l) {
        return std::regex_search(l, all_row);
    });
    ASSERT_NE(all, lines.end()) << text.out;
    EXPECT_EQ(all - heading - 1, static_cast<std::ptrdiff_t>(codes_held));
    EXPECT_TRUE(std::regex_search(*(all - 1), std::regex("^ +79.125  line ")))
        << *(all - 1);
    EXPECT_EQ(*(all + 1), "  ... and the codes above 79.125, not listed: " +
                              std::to_string(rest.features) + " features, " +
                              std::to_string(rest.vertices) + " vertices, " +
                              std::to_string(rest.skipped) + " skipped");
}

// A million distinct codes, each lower than all before it (so that every
// record displaces the highest code kept), read under an address-space limit
// of 64 MiB above what the process holds (info on this data base reached
// 230 MB when it kept every code, 6 MB with the bound). In a child process, so
// that the limit stays there; skipped under the sanitizers, whose shadow memory
// takes address space of its own.
TEST(DataBaseInfo, TheCodeTableStaysWithinAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer build reserves address space of its own";
#else
    constexpr int code_count = 1000000;
    Scratch dir;
    {
        DataBaseWriter writer(dir / "DB", CoordinateLayout::plane_x_y);
        writer.add_vertex(1, 2); // record 6, the one vertex of every feature
        for (int k = code_count; k >= 1; --k) {
            writer.add_index_record(6, 6, k, 0, 0);
        }
        writer.finish();
    }
    const std::string name = dir / "DB";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit = static_cast<rlim_t>(pages) *
                                 static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                             (rlim_t{64} << 20);
        const rlimit address_space{limit, limit};
        if (pages <= 0 || ::setrlimit(RLIMIT_AS, &address_space) != 0) {
            ::_exit(3);
        }
        try {
            const DataBaseInfo info =
                inspect_data_base(name, CoordinateLayout::plane_x_y);
            const bool right =
                info.codes.size() == codes_held &&
                info.codes.front().code == 1 &&
                info.codes.back().code == static_cast<float>(codes_held) &&
                info.codes_not_listed.features ==
                    code_count - static_cast<std::int64_t>(codes_held);
            ::_exit(right ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: wrong codes kept, 2: failed under the limit, 3: no limit set";
#endif
}

TEST(DataBaseInfo, AnIndexShorterThanItsCountIsReported) {
    Scratch dir;
    write_every_case(dir / "DB", 20);
    const ToolResult json = run_tool({"info", dir / "DB", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const JsonValue info = JsonReader::parse(json.out);
    EXPECT_EQ(info["feature_count"].text, "20");
    EXPECT_FALSE(info["complete"].boolean);
    const ToolResult text = run_tool({"info", dir / "DB"});
    EXPECT_NE(text.out.find("the index holds only 13 of them: the converters "
                            "stop at feature 14"),
              std::string::npos)
        << text.out;
}

// Without --plane the layout rule tells a KESTRA data base by its files;
// --plane reads any data base as one.
TEST(DataBaseInfo, ReadsPlaneCoordinatesByTheLayoutRuleOrWithPlane) {
    Scratch dir;
    DataBaseWriter writer(dir / "K", CoordinateLayout::plane_x_y);
    for (int k = 1; k <= 4; ++k) {
        writer.set_corner(k, 500000 + 1000 * k, 4300000.5);
    }
    writer.begin_feature(401, 0, 0);
    for (int i = 0; i < 4; ++i) {
        writer.add_vertex(500000 + i, 4300000);
    }
    writer.finish();
    for (const bool plane : {false, true}) {
        std::vector<std::string> arguments = {"info", dir / "K", "--json"};
        if (plane) {
            arguments.push_back("--plane");
        }
        const ToolResult result = run_tool(arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        const JsonValue info = JsonReader::parse(result.out);
        EXPECT_EQ(info["coordinates"].text, "plane_x_y");
        EXPECT_EQ(info["corners"][0]["x"].text, "501000");
        EXPECT_EQ(info["corners"][0]["y"].text, "4300000.5");
        EXPECT_EQ(info["codes"][0]["vertices"].text, "4");
    }
    const ToolResult text = run_tool({"info", dir / "K"});
    EXPECT_NE(text.out.find("KESTRA by the layout rule: the index names "
                            "coordinate record 9, which " +
                            dir / "K.LSF" +
                            " holds only as 8-byte records (4 records of 16 "
                            "bytes)\n"),
              std::string::npos)
        << text.out;

    write_every_case(dir / "V");
    const ToolResult forced = run_tool({"info", dir / "V", "--plane"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(forced.out.find("56 records of 8 bytes (plane x and y)\n"
                              "Features"),
              std::string::npos)
        << forced.out;
}

// info finds a data base as the converters do: here one copied from DOS
// media in lower case, named in upper case with its extension; the files
// found are the ones shown. A second index file in another case is an error
// that names both.
TEST(DataBaseInfo, FindsALowerCaseDataBaseAndNamesTheFilesFound) {
    Scratch dir;
    DataBaseWriter writer(dir / "K", CoordinateLayout::plane_x_y);
    writer.begin_feature(5, 0, 0);
    writer.add_vertex(1, 2);
    writer.add_vertex(3, 4);
    writer.end_feature();
    writer.finish();
    std::filesystem::rename(dir / "K.NDX", dir / "k.ndx");
    std::filesystem::rename(dir / "K.LSF", dir / "k.lsf");
    const ToolResult json =
        run_tool({"info", dir / "K.NDX", "--plane", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const JsonValue info = JsonReader::parse(json.out);
    EXPECT_EQ(info["data_base"].text, dir / "K.NDX");
    EXPECT_EQ(info["index_file"].text, dir / "k.ndx");
    EXPECT_EQ(info["coordinate_file"].text, dir / "k.lsf");
    EXPECT_EQ(info["codes"][0]["vertices"].text, "2");
    const ToolResult text = run_tool({"info", dir / "K", "--plane"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Index        " + dir / "k.ndx" + ", "),
              std::string::npos)
        << text.out;

    std::filesystem::copy_file(dir / "k.ndx", dir / "K.ndx");
    const ToolResult ambiguous = run_tool({"info", dir / "K", "--plane"});
    EXPECT_EQ(ambiguous.status, 1);
    EXPECT_EQ(ambiguous.err,
              "exchange-tool: " + dir / "K" +
                  ": the index file is ambiguous: " + dir / "K.ndx and " +
                  dir / "k.ndx differ only in case\n");
    EXPECT_EQ(ambiguous.out, "");
}

TEST(DataBaseInfo, AMissingDataBaseNamesTheFile) {
    Scratch dir;
    const ToolResult result = run_tool({"info", dir / "NONE"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(dir / "NONE.NDX"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
}

} // namespace
} // namespace converter::testing
