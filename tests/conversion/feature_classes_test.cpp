// The feature classes end to end through KESTEX: plane vertices are written as
// stored, so every expected line follows from the fixture alone (a smoothed
// line from the smoother, whose own tests hold it to the last bit).

#include "conversion/line_smoother.hpp"
#include "support/program_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace converter::testing {
namespace {

struct Vertex {
    double x, y;
};
struct Feature {
    double code, attribute1, attribute2;
    std::vector<Vertex> vertices;
};

// Writes a KESTRA data base of the features and converts it with the given
// selection answers.
struct Conversion {
    // Each conversion works in a scratch directory of its own, so every row starts without output
    // from the row before. The directory lives as long as the object.
    ScratchDirectory dir;
    RunResult run;
    std::string location, attribute;
    // The constructor does all the work in a fixed order: it writes the data base, finishes it,
    // runs the program on it and reads both output files into strings. A test only compares
    // afterwards. The default answers convert every feature in one pass with -1 and end the run
    // with 0.
    Conversion(const std::vector<Feature> &features,
               const std::string &selections = "-1\n0\n") {
        DataBaseWriter writer(dir / "DB", CoordinateLayout::plane_x_y);
        for (int k = 1; k <= 4; ++k) {
            writer.set_corner(k, 10.0 * k, -5.0 * k);
        }
        for (const Feature &f : features) {
            writer.begin_feature(f.code, f.attribute1, f.attribute2);
            for (const Vertex &v : f.vertices) {
                writer.add_vertex(v.x, v.y);
            }
            writer.end_feature();
        }
        // The program opens these files by path, so the data base has to be finished before the
        // run starts.
        writer.finish();
        // The program takes its answers as lines of input: an empty one, the data base, the
        // location file, the attribute file, then the selections. The order has to match the order
        // in which the program reads them, since one line more or less would shift all later
        // answers.
        run = run_program(false, "\n" + dir / "DB" + "\n" + dir / "LOC" + "\n" +
                                     dir / "ATT" + "\n" + selections);
        location = dir.read("LOC");
        attribute = dir.read("ATT");
    }
};

// Vertex i is (i, 10 i), so a count of 3 gives (1, 10), (2, 20), (3, 30). No two vertices are
// equal, so rows built on it contain no closed ring and no repeated vertex. A count of 0 gives an
// empty list.
std::vector<Vertex> numbered(int count) {
    std::vector<Vertex> v;
    for (int i = 1; i <= count; ++i) {
        v.push_back({static_cast<double>(i), 10.0 * i});
    }
    return v;
}

// Both bounds count from 1 and are inclusive, as in the row names: 5 to 9 reads elements 4 to 8.
// The lower bound must be at least 1, since 0 would wrap around in the unsigned subtraction, and
// the upper one must not exceed the size. A lower bound above the upper gives an empty text.
std::string vertex_lines(const std::vector<Vertex> &vertices, std::size_t from,
                         std::size_t to) {
    std::string text;
    for (std::size_t i = from; i <= to; ++i) {
        text += vertex_line(vertices[i - 1].x, vertices[i - 1].y);
    }
    return text;
}

// The vertex lines of samples 2 to `samples` of a smoothed line, as the
// smoother samples it; a note that fails the row when it makes another count.
std::string samples_after_the_first(const std::vector<Vertex> &vertices,
                                    std::int64_t samples) {
    // The smoother puts its samples back into x and y, so these need room for the output and not
    // just for the vertices: 6 vertices come out as 30 points. The line itself may hold at most
    // 8000 vertices, or the copy below would run past the end.
    std::vector<float> x(8000), y(8000), chords(8000), resample(8000);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        x[i] = static_cast<float>(vertices[i].x);
        y[i] = static_cast<float>(vertices[i].y);
    }
    LineSmoother smoother;
    const std::int64_t count =
        smoother.smooth_line(x.data(), y.data(), chords.data(), resample.data(),
                             static_cast<std::int64_t>(vertices.size()));
    // The note cannot equal any vertex text, so the comparison in the test fails and shows both
    // counts.
    if (count != samples) {
        return "(the smoother made " + std::to_string(count) +
               " points instead of " + std::to_string(samples) + ")";
    }
    std::string text;
    // Starts at 1 because the row writes the first sample itself as the stored vertex (1, 10). Of
    // 30 samples, 29 lines come from here.
    for (std::size_t j = 1; j < static_cast<std::size_t>(count); ++j) {
        text += vertex_line(x[j], y[j]);
    }
    return text;
}

struct ClassCase {
    const char *what;
    Feature feature;
    std::string location; // without the final END
    // One line for each numbered piece in the location text, not for each feature: a polygon of
    // two rings has two, with the same code and attributes.
    std::string attribute;
};

std::vector<ClassCase> class_cases() {
    const auto six = numbered(6);
    const auto hundred = numbered(100);
    // Vertex 5 equals vertex 1, so the ring ends with the list and no second piece follows.
    const std::vector<Vertex> closing = {
        {0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
    // Vertex 4 returns to (0, 0) and closes the first ring. The second starts afresh at vertex 5
    // and closes at its own start, (5, 5), at vertex 9.
    const std::vector<Vertex> two_rings = {
        {0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 5}, {6, 6}, {5, 6}, {5, 5}};
    // The ring closes at vertex 5, which leaves (9, 9) as a piece of its own with header and end,
    // although it is a single vertex.
    const std::vector<Vertex> tail_of_one = {{0, 0}, {1, 0}, {1, 1},
                                             {0, 1}, {0, 0}, {9, 9}};
    // Vertex 2 already equals vertex 1 and closes a ring. Vertices 3 and 4 never close, yet they
    // are expected as a second piece.
    const std::vector<Vertex> second_repeats = {{2, 2}, {2, 2}, {3, 3}, {4, 4}};
    // Vertex 5 repeats vertex 3. Only vertices 3 and 7 are expected: the repeat takes no number,
    // so vertex 7 becomes point 2. Vertex 1 is not written here, unlike in the row with a single
    // vertex.
    const std::vector<Vertex> alternate = {{1, 1}, {2, 2}, {3, 3}, {4, 4},
                                           {3, 3}, {6, 6}, {7, 7}};
    // Numbers start at 1 in each row because each row is a separate run. The rows with 5 and 6
    // vertices at code 600 fix where smoothing begins, and the attributes 2.5 and -2.5 tell
    // rounding away from zero (3, -3) from rounding to even (2, -2).
    return {
        {"code 99 is a line",
         {99, 1, 2, numbered(3)},
         header_line(1) + vertex_lines(numbered(3), 1, 3) + end_line,
         attribute_line(1, 99, 1, 2)},
        {"code 100 is one point per vertex, numbered on",
         {100, 5, 0, numbered(3)},
         point_line(1, 1, 10) + point_line(2, 2, 20) + point_line(3, 3, 30),
         attribute_line(1, 100, 5, 0) + attribute_line(2, 100, 5, 0) +
             attribute_line(3, 100, 5, 0)},
        {"code 99.5 falls between two bands",
         {99.5, 0, 0, numbered(3)},
         "",
         ""},
        {"code 699.5 falls beyond the smoothed band",
         {699.5, 0, 0, numbered(3)},
         "",
         ""},
        {"code 0 is not written", {0, 0, 0, numbered(3)}, "", ""},
        {"code 700 is not written", {700, 0, 0, numbered(3)}, "", ""},
        {"code 600 with 5 vertices is not smoothed",
         {600, 0, 0, numbered(5)},
         header_line(1) + vertex_lines(numbered(5), 1, 5) + end_line,
         attribute_line(1, 600, 0, 0)},
        {"code 99 with 100 vertices is never smoothed",
         {99, 0, 0, hundred},
         header_line(1) + vertex_lines(hundred, 1, 100) + end_line,
         attribute_line(1, 99, 0, 0)},
        {"a polygon whose fifth vertex closes it",
         {400, 3, 4, closing},
         header_line(1) + vertex_lines(closing, 1, 5) + end_line,
         attribute_line(1, 400, 3, 4)},
        {"a polygon of two rings, 1-4 and 5-9",
         {499, 3, 4, two_rings},
         header_line(1) + vertex_lines(two_rings, 1, 4) + end_line +
             header_line(2) + vertex_lines(two_rings, 5, 9) + end_line,
         attribute_line(1, 499, 3, 4) + attribute_line(2, 499, 3, 4)},
        {"a ring and a tail of one vertex",
         {450, 0, 0, tail_of_one},
         header_line(1) + vertex_lines(tail_of_one, 1, 5) + end_line +
             header_line(2) + vertex_lines(tail_of_one, 6, 6) + end_line,
         attribute_line(1, 450, 0, 0) + attribute_line(2, 450, 0, 0)},
        {"a second vertex equal to the first closes a ring of two",
         {410, 0, 0, second_repeats},
         header_line(1) + vertex_lines(second_repeats, 1, 2) + end_line +
             header_line(2) + vertex_lines(second_repeats, 3, 4) + end_line,
         attribute_line(1, 410, 0, 0) + attribute_line(2, 410, 0, 0)},
        {"alternate points skip a repeated odd vertex",
         {500, 8, 9, alternate},
         point_line(1, 3, 3) + point_line(2, 7, 7),
         attribute_line(1, 500, 8, 9) + attribute_line(2, 500, 8, 9)},
        {"alternate points of two vertices write nothing",
         {599, 0, 0, numbered(2)},
         "",
         ""},
        {"alternate points of one vertex write it",
         {550, 0, 0, numbered(1)},
         point_line(1, 1, 10),
         attribute_line(1, 550, 0, 0)},
        {"attributes are rounded half away from zero",
         {1, 2.5, -2.5, numbered(1)},
         header_line(1) + vertex_lines(numbered(1), 1, 1) + end_line,
         attribute_line(1, 1, 3, -3)},
        {"a line of six vertices in the smoothed band is resampled to 30 "
         "points, the first of them its first vertex",
         {600, 0, 0, six},
         header_line(1) + vertex_line(1, 10) +
             samples_after_the_first(six, 30) + end_line,
         attribute_line(1, 600, 0, 0)},
    };
}

TEST(FeatureClasses, EachClassWritesItsLines) {
    for (const ClassCase &c : class_cases()) {
        SCOPED_TRACE(c.what);
        Conversion conversion({c.feature});
        // A run that reports an error ends the whole test here, while a wrong text below is
        // recorded and the next row still runs.
        ASSERT_EQ(conversion.run.error, "");
        // The closing END belongs to the file, not to a feature, so a row that writes nothing
        // still expects that one line.
        EXPECT_EQ(conversion.location, c.location + end_line);
        EXPECT_EQ(conversion.attribute, c.attribute);
    }
}

TEST(FeatureClasses, TwoPassesNumberOnAndUnknownCodesWriteNothing) {
    // The answer 7 matches neither code, so that pass writes nothing and uses up no number. The
    // first pass takes numbers 1 and 2, the last one 3 and 4.
    Conversion conversion({{5, 1, 0, numbered(2)}, {120, 2, 0, numbered(1)}},
                          "-1\n7\n-1\n0\n");
    ASSERT_EQ(conversion.run.error, "");
    // Holds what follows the header of the code 5 feature. The header is left out because its
    // number differs between the passes.
    const std::string one_pass_features =
        vertex_lines(numbered(2), 1, 2) + end_line;
    EXPECT_EQ(conversion.location, header_line(1) + one_pass_features +
                                       point_line(2, 1, 10) + header_line(3) +
                                       one_pass_features +
                                       point_line(4, 1, 10) + end_line);
    EXPECT_EQ(conversion.attribute,
              attribute_line(1, 5, 1, 0) + attribute_line(2, 120, 2, 0) +
                  attribute_line(3, 5, 1, 0) + attribute_line(4, 120, 2, 0));
}

TEST(FeatureClasses, SelectionByCodeAndTheFirstAnswerZero) {
    // The selected feature is second in the data base but gets number 1, since numbers count what
    // is written and not what is stored.
    Conversion selected({{5, 1, 0, numbered(2)}, {120, 2, 0, numbered(1)}},
                        "120\n0\n");
    EXPECT_EQ(selected.location, point_line(1, 1, 10) + end_line);
    EXPECT_EQ(selected.attribute, attribute_line(1, 120, 2, 0));

    Conversion none({{5, 1, 0, numbered(2)}}, "0\n");
    EXPECT_EQ(none.location, end_line);
    EXPECT_EQ(none.attribute, "");
    // An empty answer and the end of input end the run like 0.
    Conversion empty({{5, 1, 0, numbered(2)}}, "\n");
    EXPECT_EQ(empty.location, end_line);
    // The input stops right after the attribute file's line, so the program meets its end where it
    // expects a selection. This must not count as an error.
    Conversion ended({{5, 1, 0, numbered(2)}}, "");
    EXPECT_EQ(ended.run.error, "");
    EXPECT_EQ(ended.location, end_line);
}

} // namespace
} // namespace converter::testing
