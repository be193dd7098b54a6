// A run on several threads is the one-thread run: for every row, the dialogue
// is run with one thread and then with several, with the default bytes in
// flight and with bounds small enough that records go to the writer, and the
// two files, every console call (messages and record counter in order), the
// error and the refused-point summary must be the same. The source is watched
// so that a row also shows that workers did load records, and that the
// records the writer must do (a refused first point, one above the bound)
// were done by the writer.

#include "conversion/record_pass.hpp"
#include "support/program_fixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>

namespace converter::testing {
namespace {

// The screen model, with every call that shows something logged in order.
class LoggedScreen final : public ScreenModel {
  public:
    using ScreenModel::ScreenModel;
    std::vector<std::string> log;
    void locate(int row, int column) override {
        log.push_back("at " + std::to_string(row) + "," +
                      std::to_string(column));
        ScreenModel::locate(row, column);
    }
    void write(std::string_view text) override {
        log.push_back("write " + std::string(text));
        ScreenModel::write(text);
    }
    void write_line(std::string_view text) override {
        log.push_back("line " + std::string(text));
        ScreenModel::write_line(text);
    }
};

// Which records were loaded where: by workers (a load whose first point was
// refused does not count), or by the source itself on the writer's thread.
struct Loads {
    std::mutex mutex;
    std::multiset<float> by_workers;
    std::vector<float> by_writer;
    // A coordinate record whose reading fails, wherever it is loaded: the
    // vertices before it load, then the load throws.
    double failing = -1;
    // The vertices of a load from `from` that come before the failing record
    // when the load reaches it; -1 when it does not.
    std::int64_t before_failing(const IndexRecord &record, std::int64_t from,
                                std::int64_t count) const {
        const double first = record.first_record + static_cast<double>(from);
        if (failing >= first && failing < first + static_cast<double>(count)) {
            return static_cast<std::int64_t>(failing - first);
        }
        return -1;
    }
    [[noreturn]] void fail() const {
        throw FatalError("DB.LSF: cannot read record " +
                         std::to_string(static_cast<long>(failing)));
    }
};

class WatchedWorker final : public VertexWorker {
  public:
    WatchedWorker(std::unique_ptr<VertexWorker> inner, Loads &loads)
        : inner_(std::move(inner)), loads_(loads) {}
    bool load_vertices(const DataBase &data_base, const IndexRecord &record,
                       std::int64_t from, std::int64_t count, float *x,
                       float *y, std::vector<std::uint8_t> &messages,
                       CarriedValues &carried) override {
        if (const std::int64_t before =
                loads_.before_failing(record, from, count);
            before >= 0) {
            // As a worker would: a refused first point hands the vertices
            // to the writer before the failing one is read.
            if (before > 0 &&
                !inner_->load_vertices(data_base, record, from, before, x, y,
                                       messages, carried)) {
                return false;
            }
            loads_.fail();
        }
        const bool loaded = inner_->load_vertices(
            data_base, record, from, count, x, y, messages, carried);
        if (loaded) {
            const std::lock_guard lock(loads_.mutex);
            loads_.by_workers.insert(record.first_record);
        }
        return loaded;
    }

  private:
    std::unique_ptr<VertexWorker> inner_;
    Loads &loads_;
};

class WatchedSource final : public VertexSource {
  public:
    WatchedSource(std::unique_ptr<VertexSource> inner, Loads &loads)
        : inner_(std::move(inner)), loads_(loads) {}
    void ask_own_questions(RunFront &front) override {
        inner_->ask_own_questions(front);
    }
    void start() override { inner_->start(); }
    std::string_view corner_picture() const override {
        return inner_->corner_picture();
    }
    std::array<double, 2> corner_values(const CoordinatePair &c) override {
        return inner_->corner_values(c);
    }
    void load_vertices(const DataBase &data_base, const IndexRecord &record,
                       std::int64_t from, std::int64_t count, float *x,
                       float *y) override {
        loads_.by_writer.push_back(record.first_record);
        if (const std::int64_t before =
                loads_.before_failing(record, from, count);
            before >= 0) {
            if (before > 0) {
                inner_->load_vertices(data_base, record, from, before, x, y);
            }
            loads_.fail();
        }
        inner_->load_vertices(data_base, record, from, count, x, y);
    }
    std::unique_ptr<VertexWorker> make_worker() const override {
        std::unique_ptr<VertexWorker> worker = inner_->make_worker();
        if (!worker) {
            return nullptr;
        }
        return std::make_unique<WatchedWorker>(std::move(worker), loads_);
    }
    void take_over(std::span<const std::uint8_t> messages,
                   const CarriedValues &carried) override {
        inner_->take_over(messages, carried);
    }
    std::vector<GuardedFile> guarded_inputs() const override {
        return inner_->guarded_inputs();
    }
    std::vector<std::string> warnings() const override {
        return inner_->warnings();
    }
    std::vector<std::string> refused_points() const override {
        return inner_->refused_points();
    }

  private:
    std::unique_ptr<VertexSource> inner_;
    Loads &loads_;
};

struct Observed {
    std::string location, attribute, error;
    std::vector<std::string> console, refused;
};

// The dialogue with `answers` (after the keystroke) in `dir`.
Observed run_dialogue(const ScratchDirectory &dir, bool projected,
                      const std::string &answers, const RunSettings &settings,
                      Loads &loads) {
    std::filesystem::remove(dir / "LOC");
    std::filesystem::remove(dir / "ATT");
    LoggedScreen screen("\n" + answers);
    DialogueFront front(screen);
    std::unique_ptr<VertexSource> inner;
    if (projected) {
        inner = std::make_unique<ProjectedCoordinates>(front);
    } else {
        inner = std::make_unique<PlaneCoordinates>();
    }
    WatchedSource source(std::move(inner), loads);
    Observed observed;
    try {
        run_conversion(projected ? ventex_program() : kestex_program(), source,
                       front, settings);
    } catch (const FatalError &error) {
        observed.error = error.what();
    }
    observed.location = dir.read("LOC");
    observed.attribute = dir.read("ATT");
    observed.console = std::move(screen.log);
    observed.refused = source.refused_points();
    return observed;
}

using Prepare = std::function<void(const ScratchDirectory &)>;

struct Row {
    const char *what;
    bool projected;
    Prepare prepare;
    std::string parameters; // PARAMS, for VENTEX
    std::string key;        // the key after an invalid projection code
    std::string selections; // the code answers
    // What the row must show on several threads: the error's start, that
    // workers loaded records, and records (by first record) that the writer
    // must load and write itself when the bound is below the default.
    std::string error;
    bool workers_load;
    std::vector<float> writer_only;
};

constexpr const char *mercator = "4, 6378.2064, 6356.5838, 105,0,0,W\n";
// Axes so large that only points on the central meridian and the equator
// have metres that a single can hold.
constexpr const char *oversized = "4, 1e38, 1e38, 105,0,0,W\n";

Prepare sample(const char *description) {
    return [description](const ScratchDirectory &dir) {
        std::ifstream in(std::string(SAMPLES_DIR) + "/" + description);
        write_data_base_from_description(in, description, dir / "DB");
    };
}

// Many features of every class around 40 N 105 W; with `poles`, some start
// at a pole, some hold one inside, some are poles only. The first feature
// (first record 6) always starts at a pole, so that it takes the corners'
// values.
Prepare mixed(CoordinateLayout layout, bool poles, int features,
              std::uint32_t seed) {
    return [=](const ScratchDirectory &dir) {
        DataBaseWriter writer(dir / "DB", layout);
        const bool plane = layout == CoordinateLayout::plane_x_y;
        const double scale = plane ? 1000.0 : 1.0;
        for (int k = 1; k <= 4; ++k) {
            writer.set_corner(k, poles && k % 2 ? 90.0 : 39.0 + k % 2,
                              -105.0 + k / 3);
        }
        std::mt19937 random(seed);
        const double codes[] = {5, 5, 420, 420, 150, 520, 610, 750, 0};
        for (int f = 0; f < features; ++f) {
            const double code = codes[random() % std::size(codes)];
            writer.begin_feature(code, f, -f);
            const int vertices = static_cast<int>(random() % 40);
            const int shape = poles ? static_cast<int>(random() % 6) : 5;
            for (int v = 0; v < vertices; ++v) {
                // Repeats close rings and make alternate points repeat.
                const int step = static_cast<int>(random() % 4) == 0 ? 0 : v;
                double latitude = 39.0 + step * 0.01;
                const double longitude = -105.0 + (f % 50) * 0.01 + step * 0.02;
                if ((f == 0 && v == 0) || (shape == 0 && v == 0) ||
                    (shape == 1 && v == vertices / 2) || shape == 2) {
                    latitude = 90.0;
                }
                writer.add_vertex(latitude * scale, longitude * scale);
            }
            writer.end_feature();
        }
        writer.finish();
    };
}

// Lines and polygons whose vertices lie at the origin (0 N 105 W), whose
// metres fit, or a degree away, whose metres are too large with the
// oversized axes; corners and the first point of all are beyond.
Prepare origin_and_beyond = [](const ScratchDirectory &dir) {
    DataBaseWriter writer(dir / "DB", CoordinateLayout::latitude_longitude);
    for (int k = 1; k <= 4; ++k) {
        writer.set_corner(k, 40, -104);
    }
    std::mt19937 random(7);
    for (int f = 0; f < 800; ++f) {
        writer.begin_feature(f % 2 ? 5 : 420, f, 0);
        const int vertices = 1 + static_cast<int>(random() % 30);
        for (int v = 0; v < vertices; ++v) {
            const bool beyond = (f == 0 && v == 0) || random() % 3 == 0;
            writer.add_vertex(beyond ? 1.0 : 0.0, beyond ? -104.0 : -105.0);
        }
        writer.end_feature();
    }
    writer.finish();
};

// `good` line features, then one whose range reaches beyond the coordinate
// file, then more that are never reached.
Prepare beyond_the_file_after(int good) {
    return [good](const ScratchDirectory &dir) {
        DataBaseWriter writer(dir / "DB", CoordinateLayout::plane_x_y);
        for (int f = 0; f < good; ++f) {
            writer.begin_feature(5, f, 0);
            for (int v = 0; v < 30; ++v) {
                writer.add_vertex(v * 10.5, f * 2.25);
            }
            writer.end_feature();
        }
        const auto last = static_cast<double>(writer.next_record());
        writer.add_index_record(last - 5, last + 100, 5, 1, 2);
        writer.begin_feature(5, 7, 7);
        writer.add_vertex(1, 1);
        writer.end_feature();
        writer.finish();
    };
}

// Features whose count in the header is beyond the index file.
Prepare count_beyond_the_index(int features) {
    return [features](const ScratchDirectory &dir) {
        DataBaseWriter writer(dir / "DB", CoordinateLayout::plane_x_y);
        for (int f = 0; f < features; ++f) {
            writer.begin_feature(420, f, 1);
            for (int v = 0; v < 12; ++v) {
                writer.add_vertex(v % 6, f);
            }
            writer.end_feature();
        }
        writer.finish(features + 5000);
    };
}

// `lines` short lines of code 5 (attributes f and 0), of `vertices` vertices
// each, vertex v of line f at at(v, f): what stands around the long features
// of the data bases below.
template <class At>
void add_short_lines(DataBaseWriter &writer, int lines, int vertices, At at) {
    for (int f = 0; f < lines; ++f) {
        writer.begin_feature(5, f, 0);
        for (int v = 0; v < vertices; ++v) {
            const auto [x, y] = at(v, f);
            writer.add_vertex(x, y);
        }
        writer.end_feature();
    }
}

// Short lines of three vertices near 39 N 105 W.
std::pair<double, double> near_denver(int v, int f) {
    return {39 + v * 0.1, -105 + f * 0.001};
}

// Small features around features far above a 64 KiB bound: a polygon of
// 20000 vertices (first record 6 + 100 * 3), a smoothed line resampled to
// 8000 points, 3000 point features and a smoothed line of 9000 vertices; at
// the end a code in no class of 9000 vertices, loaded but not written, whose
// buffers alone are above the bound.
Prepare large_features = [](const ScratchDirectory &dir) {
    DataBaseWriter writer(dir / "DB", CoordinateLayout::latitude_longitude);
    add_short_lines(writer, 100, 3, near_denver);
    writer.begin_feature(420, 1, 1);
    for (int v = 0; v < 20000; ++v) {
        writer.add_vertex(39 + (v % 97) * 0.001, -105 + v * 1e-5);
    }
    writer.end_feature();
    add_short_lines(writer, 100, 3, near_denver);
    writer.begin_feature(610, 2, 2);
    for (int v = 0; v < 5000; ++v) {
        writer.add_vertex(39 + (v % 13) * 0.01, -105 + v * 1e-4);
    }
    writer.end_feature();
    writer.begin_feature(150, 3, 3);
    for (int v = 0; v < 3000; ++v) {
        writer.add_vertex(39 + v * 1e-4, -105 - v * 1e-4);
    }
    writer.end_feature();
    // A smoothed line longer than the run's buffers.
    writer.begin_feature(620, 4, 4);
    for (int v = 0; v < 9000; ++v) {
        writer.add_vertex(39 + (v % 7) * 0.01, -104 + v * 1e-4);
    }
    writer.end_feature();
    add_short_lines(writer, 100, 3, near_denver);
    writer.begin_feature(750, 5, 5);
    for (int v = 0; v < 9000; ++v) {
        writer.add_vertex(39 + v * 1e-4, -105 + (v % 11) * 0.01);
    }
    writer.end_feature();
    writer.finish();
};

// Short plane lines around a line of 10000 vertices (first record 6 + 50 *
// 4) whose values are far wider than their columns: with a small bound its
// parts take more than they are given, so the writer does them.
Prepare long_and_wide = [](const ScratchDirectory &dir) {
    DataBaseWriter writer(dir / "DB", CoordinateLayout::plane_x_y);
    const auto short_lines = [&writer] {
        add_short_lines(writer, 50, 4, [](int v, int f) {
            return std::pair{v * 10.25, f * -3.5};
        });
    };
    short_lines();
    writer.begin_feature(5, 1, 1);
    for (int v = 0; v < 10000; ++v) {
        writer.add_vertex(3e30 + v * 1e24, -7e32 - v * 4e26);
    }
    writer.end_feature();
    short_lines();
    writer.finish();
};

// Short lines around long polygons and a long line, in the plane. The first
// polygon (first record 6 + 20 * 3) closes rings at the last and at the
// first vertex of parts of 85 and of 8000 vertices, with rings that began in
// an earlier part, and ends in a ring left open; the second ends in a ring of
// one vertex; the line (code 5) repeats its first vertex, which closes nothing.
Prepare long_rings = [](const ScratchDirectory &dir) {
    DataBaseWriter writer(dir / "DB", CoordinateLayout::plane_x_y);
    const auto short_lines = [&writer] {
        add_short_lines(writer, 20, 3, [](int v, int f) {
            return std::pair{v * 2.5, f * -1.25};
        });
    };
    // A polygon whose rings close at the vertices `closes`: the vertices of
    // a ring differ from its first, and the closing one repeats it.
    const auto polygon = [&writer](int total, const std::set<int> &closes) {
        writer.begin_feature(420, 1, 2);
        int start = 0;
        for (int j = 0; j < total; ++j) {
            if (closes.count(j) > 0) {
                writer.add_vertex(start * 0.5, 1000.0 - start * 0.25);
                start = j + 1;
            } else {
                writer.add_vertex(j * 0.5, 1000.0 - j * 0.25);
            }
        }
        writer.end_feature();
    };
    short_lines();
    polygon(20000, {84, 170, 254, 7999, 8075, 16000, 16003});
    short_lines();
    polygon(9000, {100, 8998});
    writer.begin_feature(5, 3, 4);
    for (int j = 0; j < 12000; ++j) {
        writer.add_vertex(j % 8000 == 0 ? 0.0 : j * 0.75,
                          j % 8000 == 0 ? 0.0 : -j);
    }
    writer.end_feature();
    short_lines();
    writer.finish();
};

// A long polygon and a long line (first records 6 + 10 * 3 and that +
// 17000) with refused points at the first vertex of parts of 64, 85 and
// 8000 vertices and elsewhere, and repeated vertices that close rings,
// around short lines.
Prepare long_refused = [](const ScratchDirectory &dir) {
    DataBaseWriter writer(dir / "DB", CoordinateLayout::latitude_longitude);
    for (int k = 1; k <= 4; ++k) {
        writer.set_corner(k, 39.0 + k % 2, -105.0 + k / 3);
    }
    const auto short_lines = [&writer] {
        add_short_lines(writer, 10, 3, near_denver);
    };
    const std::set<int> refused = {64,   85,   128,  170,  171,  1000,
                                   8000, 8001, 8063, 9999, 16000};
    short_lines();
    for (const auto &[code, total] : {std::pair{420, 17000}, {5, 16500}}) {
        writer.begin_feature(code, 7, 7);
        for (int j = 0; j < total; ++j) {
            const bool repeat = j % 5000 == 4999;
            const double latitude =
                refused.count(j) > 0 ? 90.0 : 39 + (j % 89) * 1e-3;
            writer.add_vertex(repeat ? 39.0 : latitude,
                              repeat ? -105.0 : -105 + j * 1e-5);
        }
        writer.end_feature();
    }
    short_lines();
    writer.finish();
};

// Short lines around records that are passed over (a first or last record
// not above 0) whose ranges claim billions of vertices, of every class: the
// plan loads none of them, so nothing may be sized from their counts (8 TB of
// buffers for the widest).
Prepare passed_over_huge_ranges = [](const ScratchDirectory &dir) {
    DataBaseWriter writer(dir / "DB", CoordinateLayout::latitude_longitude);
    const auto short_lines = [&writer] {
        add_short_lines(writer, 30, 3, near_denver);
    };
    short_lines();
    writer.add_index_record(-1, 3e9, 5, 1, 1);  // a line
    writer.add_index_record(0, 2e9, 420, 2, 2); // a polygon
    short_lines();
    writer.add_index_record(-5, 1e30, 610, 3, 3); // a smoothed line
    writer.add_index_record(-2e9, 0, 150, 4, 4);  // point features
    writer.add_index_record(0, 5e9, 520, 5, 5);   // alternate points
    writer.add_index_record(-1, 1e12, 750, 6, 6); // a code in no class
    short_lines();
    writer.finish();
};

const std::vector<Row> &rows() {
    static const std::vector<Row> table = {
        {.what = "the VENTOL sample, Transverse Mercator",
         .projected = true,
         .prepare = sample("sample_ventol.txt"),
         .parameters = "1, 6378.2064, 6356.5838, 105,0,0,W, 0.9996\n",
         .key = "",
         .selections = "-1\n0\n",
         .error = "",
         .workers_load = true,
         .writer_only = {}},
        {.what = "the VENTOL sample, Oblique Mercator, every code in turn",
         .projected = true,
         .prepare = sample("sample_ventol.txt"),
         .parameters = "7, 6378.2064, 6356.5838, 0.9996, 39,30,0,N, 105,0,0,W, "
                       "39,0,0,N, 105,30,0,W, 40,0,0,N, 103,30,0,W\n",
         .key = "",
         .selections = "5\n150\n420\n520\n610\n750\n-1\n0\n",
         .error = "",
         .workers_load = true,
         .writer_only = {}},
        {.what = "the KESTRA sample",
         .projected = false,
         .prepare = sample("sample_kestra.txt"),
         .parameters = "",
         .key = "",
         .selections = "-1\n0\n",
         .error = "",
         .workers_load = true,
         .writer_only = {}},
        {.what =
             "refused corners, refused first points and points refused inside",
         .projected = true,
         .prepare = mixed(CoordinateLayout::latitude_longitude, true, 3000, 1),
         .parameters = mercator,
         .key = "",
         .selections = "-1\n0\n",
         .error = "",
         .workers_load = true,
         .writer_only = {6}},
        {.what = "metres that no single holds: the corners and most points",
         .projected = true,
         .prepare = origin_and_beyond,
         .parameters = oversized,
         .key = "",
         .selections = "-1\n0\n",
         .error = "",
         .workers_load = true,
         .writer_only = {6}},
        {.what = "an invalid projection code: every point refused",
         .projected = true,
         .prepare = mixed(CoordinateLayout::latitude_longitude, false, 300, 3),
         .parameters = "9, 6378.2064, 6356.5838\n",
         .key = "\n",
         .selections = "-1\n0\n",
         .error = "",
         .workers_load = false,
         .writer_only = {}},
        {.what = "unwritten codes, empty features, several passes",
         .projected = true,
         .prepare = mixed(CoordinateLayout::latitude_longitude, true, 2000, 4),
         .parameters = mercator,
         .key = "",
         .selections = "750\n0.5\n5\n-1\n150\n0\n",
         .error = "",
         .workers_load = true,
         .writer_only = {}},
        {.what = "plane features of every class, several passes",
         .projected = false,
         .prepare = mixed(CoordinateLayout::plane_x_y, false, 4000, 5),
         .parameters = "",
         .key = "",
         .selections = "-1\n420\n-1\n0\n",
         .error = "",
         .workers_load = true,
         .writer_only = {}},
        {.what = "a range beyond the coordinate file after 3000 features",
         .projected = false,
         .prepare = beyond_the_file_after(3000),
         .parameters = "",
         .key = "",
         .selections = "-1\n0\n",
         .error = "DB.LSF: record 90007 lies beyond the end of the file",
         .workers_load = true,
         .writer_only = {}},
        {.what = "a feature count beyond the index file",
         .projected = false,
         .prepare = count_beyond_the_index(2500),
         .parameters = "",
         .key = "",
         .selections = "-1\n0\n",
         .error = "DB.NDX: record 2502 lies beyond the end of the file",
         .workers_load = true,
         .writer_only = {}},
        {.what = "a long line whose values are wider than their columns",
         .projected = false,
         .prepare = long_and_wide,
         .parameters = "",
         .key = "",
         .selections = "-1\n0\n",
         .error = "",
         .workers_load = true,
         .writer_only = {6 + 50 * 4}},
        {.what = "long polygons whose rings close on either side of the parts",
         .projected = false,
         .prepare = long_rings,
         .parameters = "",
         .key = "",
         .selections = "-1\n420\n0\n",
         .error = "",
         .workers_load = true,
         .writer_only = {}},
        {.what = "long features whose parts start at refused points",
         .projected = true,
         .prepare = long_refused,
         .parameters = mercator,
         .key = "",
         .selections = "-1\n0\n",
         .error = "",
         .workers_load = true,
         .writer_only = {6 + 10 * 3, 6 + 10 * 3 + 17000}},
        {.what = "features far larger than a small bound",
         .projected = true,
         .prepare = large_features,
         .parameters = mercator,
         .key = "",
         .selections = "-1\n420\n0\n",
         .error = "",
         .workers_load = true,
         .writer_only = {}},
        {.what = "records passed over whose ranges claim billions of vertices",
         .projected = true,
         .prepare = passed_over_huge_ranges,
         .parameters = mercator,
         .key = "",
         .selections = "-1\n610\n0\n",
         .error = "",
         .workers_load = true,
         .writer_only = {}},
    };
    return table;
}

TEST(ThreadedRun, SeveralThreadsWriteAndShowWhatOneThreadDoes) {
    struct Variant {
        unsigned threads;
        std::size_t bytes_in_flight;
    };
    const Variant variants[] = {
        {.threads = 1, .bytes_in_flight = RunSettings{}.bytes_in_flight},
        {.threads = 2, .bytes_in_flight = RunSettings{}.bytes_in_flight},
        {.threads = 4, .bytes_in_flight = std::size_t{64} << 10},
        {.threads = 8, .bytes_in_flight = std::size_t{4} << 10},
    };
    // Every code path this processor has, against the plain path on one
    // thread: the kernels' points and the threads' hand-overs together.
    std::vector<VectorPath> paths;
    for (const VectorPath path :
         {VectorPath::plain, VectorPath::avx2, VectorPath::avx512}) {
        if (allows(best_vector_path(), path)) {
            paths.push_back(path);
        }
    }
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.what);
        ScratchDirectory dir;
        row.prepare(dir);
        std::string answers = dir / "DB\n";
        if (row.projected) {
            dir.write("PARAMS", row.parameters);
            answers += dir / "PARAMS\n" + row.key;
        }
        answers += dir / "LOC\n" + dir / "ATT\n" + row.selections;
        Loads one_loads;
        const Observed one =
            run_dialogue(dir, row.projected, answers, {}, one_loads);
        if (row.error.empty()) {
            ASSERT_EQ(one.error, "");
        } else {
            ASSERT_EQ(one.error.rfind(dir / row.error, 0), 0u) << one.error;
        }
        ASSERT_FALSE(one.location.empty());
        for (const VectorPath path : paths) {
            for (const Variant &variant : variants) {
                // One thread on the plain path is the run compared with.
                if (path == VectorPath::plain && variant.threads == 1) {
                    continue;
                }
                SCOPED_TRACE(std::to_string(variant.threads) + " threads, " +
                             std::to_string(variant.bytes_in_flight) +
                             " bytes, path " +
                             std::to_string(static_cast<int>(path)));
                Loads loads;
                const RunSettings settings{.threads = variant.threads,
                                           .bytes_in_flight =
                                               variant.bytes_in_flight,
                                           .vector_path = path};
                const Observed several =
                    run_dialogue(dir, row.projected, answers, settings, loads);
                EXPECT_EQ(several.error, one.error);
                EXPECT_TRUE(several.location == one.location);
                EXPECT_TRUE(several.attribute == one.attribute);
                EXPECT_EQ(several.refused, one.refused);
                ASSERT_EQ(several.console.size(), one.console.size());
                for (std::size_t c = 0; c < one.console.size(); ++c) {
                    ASSERT_EQ(several.console[c], one.console[c])
                        << "call " << c;
                }
                EXPECT_EQ(!loads.by_workers.empty(),
                          row.workers_load && variant.threads > 1);
                // With the default bound a chunk's storage has room to spare,
                // so a line that outgrows its estimate may still fit there.
                const bool small_bound =
                    variant.bytes_in_flight < RunSettings{}.bytes_in_flight;
                for (const float first : row.writer_only) {
                    if (!small_bound) {
                        break;
                    }
                    EXPECT_NE(std::find(loads.by_writer.begin(),
                                        loads.by_writer.end(), first),
                              loads.by_writer.end())
                        << first;
                }
            }
        }
    }
}

// Records above the bytes in flight are done by the writer, and records
// below it by the workers, but a long polygon or line is done by the workers
// in parts whatever the bound; a smoothed line longer than the run's buffers
// is always smoothed by the writer; the vertex buffers of a record loaded and
// not written count as those of a written one.
TEST(ThreadedRun, ARecordAboveTheBoundIsDoneByTheWriter) {
    ScratchDirectory dir;
    large_features(dir);
    dir.write("PARAMS", mercator);
    const std::string answers = dir / "DB\n" + dir / "PARAMS\n" +
                                dir / "LOC\n" + dir / "ATT\n" + "-1\n0\n";
    const float polygon = 6 + 100 * 3;
    const float smoothed = polygon + 20000 + 100 * 3;
    const float points = smoothed + 5000;
    const float long_smoothed = points + 3000;
    const float unwritten = long_smoothed + 9000 + 100 * 3;
    struct Case {
        std::size_t bytes_in_flight;
        std::set<float> by_writer;
    };
    const Case cases[] = {
        {.bytes_in_flight = std::size_t{64} << 10,
         .by_writer = {smoothed, points, long_smoothed, unwritten}},
        {.bytes_in_flight = std::size_t{400} << 10,
         .by_writer = {long_smoothed}},
        {.bytes_in_flight = std::size_t{16} << 20,
         .by_writer = {long_smoothed}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes_in_flight);
        Loads loads;
        run_dialogue(dir, true, answers,
                     {.threads = 4, .bytes_in_flight = c.bytes_in_flight},
                     loads);
        const std::set<float> by_writer(loads.by_writer.begin(),
                                        loads.by_writer.end());
        EXPECT_EQ(by_writer, c.by_writer);
        for (const float first :
             {polygon, smoothed, points, long_smoothed, unwritten}) {
            EXPECT_EQ(loads.by_workers.count(first) > 0,
                      c.by_writer.count(first) == 0)
                << first;
        }
        EXPECT_GE(loads.by_workers.size(), 300u);
    }
}

// A coordinate record that cannot be read inside a long record: whichever
// part meets it, the run ends with the error, the messages of the points
// before it, and files that hold nothing of the record, as on one thread.
TEST(ThreadedRun, AReadThatFailsInALongRecordEndsAsOnOneThread) {
    ScratchDirectory dir;
    long_refused(dir);
    dir.write("PARAMS", mercator);
    const std::string answers = dir / "DB\n" + dir / "PARAMS\n" +
                                dir / "LOC\n" + dir / "ATT\n" + "-1\n0\n";
    const double polygon = 6 + 10 * 3;
    const double line = polygon + 17000;
    for (const double failing :
         {polygon + 10, polygon + 8000, polygon + 12345, line + 16499}) {
        SCOPED_TRACE(failing);
        Loads one_loads;
        one_loads.failing = failing;
        const Observed one = run_dialogue(
            dir, true, answers,
            {.threads = 1, .bytes_in_flight = RunSettings{}.bytes_in_flight},
            one_loads);
        ASSERT_NE(one.error, "");
        for (RunSettings settings :
             {RunSettings{.threads = 1,
             .bytes_in_flight = RunSettings{}.bytes_in_flight},
              RunSettings{.threads = 2,
              .bytes_in_flight = RunSettings{}.bytes_in_flight},
              RunSettings{.threads = 4,
              .bytes_in_flight = std::size_t{64} << 10},
              RunSettings{.threads = 8,
              .bytes_in_flight = std::size_t{4} << 10}}) {
            // On one thread only the kernels differ from the run compared
            // with: the widest path this processor has.
            settings.vector_path = best_vector_path();
            if (settings.threads == 1 &&
                settings.vector_path == VectorPath::plain) {
                continue;
            }
            SCOPED_TRACE(settings.threads);
            Loads loads;
            loads.failing = failing;
            const Observed several =
                run_dialogue(dir, true, answers, settings, loads);
            EXPECT_EQ(several.error, one.error);
            EXPECT_TRUE(several.location == one.location);
            EXPECT_TRUE(several.attribute == one.attribute);
            EXPECT_EQ(several.console, one.console);
            EXPECT_EQ(several.refused, one.refused);
        }
    }
}

} // namespace
} // namespace converter::testing
