// The MapExchange driver in process, through GDAL's own API: the features of
// the samples against the converters' expected files for every projection
// code and for KESTEX, the stored degrees without a parameter file, refused
// points carrying the values VENTEX gives them, the exchange files with their
// degenerate geometries and their faults, the layout rule and its override,
// the coordinate systems, filters and reading by FID.

#include "companion/exchange_fixture.hpp"
#include "companion/proj_definition.hpp"
#include "exchange/exchange_files.hpp"
#include "exchange/number_fields.hpp"
#include "gdal_driver/data_base_files.hpp"
#include "gdal_driver/map_features.hpp"
#include "gdal_driver/ogr_map_exchange.hpp"
#include "mapdb/data_base.hpp"
#include "mapdb/data_base_writer.hpp"
#include "projlib/projection_parameters.hpp"
#include "support/program_fixture.hpp"
#include "support/scratch_directory.hpp"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace converter::testing {
namespace {

// GDAL with its own drivers and this one built in; no plugin is loaded, so
// that an installed copy of the driver cannot stand in for the code here.
class GdalEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        CPLSetConfigOption("GDAL_DRIVER_PATH", "disable");
        GDALAllRegister();
        register_map_exchange_driver();
    }
    void TearDown() override { GDALDestroy(); }
};
const auto *const environment =
    ::testing::AddGlobalTestEnvironment(new GdalEnvironment);

// What GDAL reports while a block runs.
struct Messages {
    std::vector<std::string> warnings, failures;
    static void CPL_STDCALL handler(CPLErr level, CPLErrorNum,
                                    const char *message) {
        auto *self = static_cast<Messages *>(CPLGetErrorHandlerUserData());
        (level == CE_Warning ? self->warnings : self->failures)
            .emplace_back(message);
    }
    std::string all() const {
        std::string text;
        for (const auto &w : warnings) {
            text += "warning: " + w + "\n";
        }
        for (const auto &f : failures) {
            text += "failure: " + f + "\n";
        }
        return text;
    }
};
class Listening {
  public:
    explicit Listening(Messages &messages) {
        CPLPushErrorHandlerEx(Messages::handler, &messages);
    }
    ~Listening() { CPLPopErrorHandler(); }
    Listening(const Listening &) = delete;
    Listening &operator=(const Listening &) = delete;
};

using Options = std::vector<std::string>;

std::unique_ptr<GDALDataset> open(const std::string &path,
                                  const Options &options = {},
                                  unsigned flags = GDAL_OF_VECTOR) {
    std::vector<const char *> list;
    for (const std::string &option : options) {
        list.push_back(option.c_str());
    }
    list.push_back(nullptr);
    const char *const drivers[] = {"MapExchange", nullptr};
    return std::unique_ptr<GDALDataset>(
        GDALDataset::Open(path.c_str(), flags, drivers, list.data(), nullptr));
}

// dir/DB converted by ventex with `params` into dir/L and dir/A, every
// feature, the answers piped.
void convert_with_ventex(const ScratchDirectory &dir,
                         const std::string &params) {
    const RunResult run =
        run_program(true, "\n" + dir / "DB" + "\n" + params + "\n" + dir / "L" +
                              "\n" + dir / "A" + "\n-1\n0\n");
    ASSERT_EQ(run.error, "");
}

struct ReadFeature {
    std::string layer;
    std::int64_t fid;
    std::optional<std::int64_t> number, code, attribute1, attribute2;
    std::string kind; // "POINT", "LINESTRING", "POLYGON" or "" (none)
    std::vector<std::pair<double, double>> positions;
};

ReadFeature read_feature(OGRLayer &layer, OGRFeature &feature) {
    ReadFeature read;
    read.layer = layer.GetName();
    read.fid = feature.GetFID();
    std::optional<std::int64_t> *values[] = {
        &read.number, &read.code, &read.attribute1, &read.attribute2};
    for (int i = 0; i < 4; ++i) {
        if (!feature.IsFieldNull(i)) {
            *values[i] = feature.GetFieldAsInteger64(i);
        }
    }
    const OGRGeometry *geometry = feature.GetGeometryRef();
    if (geometry == nullptr) {
        return read;
    }
    read.kind = geometry->getGeometryName();
    const OGRSimpleCurve *curve = nullptr;
    if (const auto *point = dynamic_cast<const OGRPoint *>(geometry)) {
        read.positions.emplace_back(point->getX(), point->getY());
    } else if (const auto *polygon =
                   dynamic_cast<const OGRPolygon *>(geometry)) {
        EXPECT_EQ(polygon->getNumInteriorRings(), 0);
        curve = polygon->getExteriorRing();
    } else {
        curve = dynamic_cast<const OGRSimpleCurve *>(geometry);
    }
    if (curve != nullptr) {
        for (int i = 0; i < curve->getNumPoints(); ++i) {
            read.positions.emplace_back(curve->getX(i), curve->getY(i));
        }
    }
    return read;
}

// Every feature of every layer, by FID, read in order.
std::map<std::int64_t, ReadFeature> read_all(GDALDataset &dataset) {
    std::map<std::int64_t, ReadFeature> features;
    EXPECT_EQ(dataset.GetLayerCount(), 3);
    for (int l = 0; l < dataset.GetLayerCount(); ++l) {
        OGRLayer &layer = *dataset.GetLayer(l);
        layer.ResetReading();
        while (OGRFeature *feature = layer.GetNextFeature()) {
            const ReadFeature read = read_feature(layer, *feature);
            EXPECT_TRUE(features.emplace(read.fid, read).second) << read.fid;
            OGRFeature::DestroyFeature(feature);
        }
    }
    return features;
}

// Bit for bit: -0.0 and 0.0 differ.
bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The features of a pair of exchange files must be the driver's: the same
// numbers, codes and attributes, every coordinate bit for bit the value that
// the exchange reader reads from the file's digits (a data base's vertices
// included: the driver gives them as the files show them), each feature in
// the layer of its geometry.
void expect_features_of_files(const std::map<std::int64_t, ReadFeature> &read,
                              const std::string &location,
                              const std::string &attribute) {
    ExchangeReader files(location, attribute);
    ExchangeFeature feature{};
    std::size_t count = 0;
    while (files.next(feature)) {
        ++count;
        SCOPED_TRACE("feature " + std::string(feature.number_text));
        const auto found = read.find(feature.number);
        ASSERT_NE(found, read.end());
        const ReadFeature &r = found->second;
        EXPECT_EQ(r.number, feature.number);
        EXPECT_EQ(std::to_string(r.code.value_or(-999999)), feature.code_text);
        EXPECT_EQ(std::to_string(r.attribute1.value_or(-999999)),
                  feature.attribute1_text);
        EXPECT_EQ(std::to_string(r.attribute2.value_or(-999999)),
                  feature.attribute2_text);
        const auto &v = feature.vertices;
        std::size_t expected_positions = v.size();
        const std::string layer =
            r.kind == "POINT"        ? "points"
            : r.kind == "LINESTRING" ? "lines"
            : r.kind == "POLYGON" ||
                    feature.feature_class == FeatureClass::polygon
                ? "polygons"
                : "lines"; // a line without vertices
        EXPECT_EQ(r.layer, layer);
        if (r.kind == "POINT") {
            expected_positions = 1;
        } else if (r.kind == "POLYGON" && !v.empty() &&
                   (v.front().x != v.back().x || v.front().y != v.back().y)) {
            expected_positions = v.size() + 1; // closed by the driver
        }
        ASSERT_EQ(r.positions.size(), expected_positions);
        for (std::size_t i = 0; i < r.positions.size(); ++i) {
            const ExchangeVertex &file = v[i < v.size() ? i : 0];
            const auto [x, y] = r.positions[i];
            EXPECT_TRUE(same_bits(x, file.x))
                << i << ": " << x << " for " << file.x_text;
            EXPECT_TRUE(same_bits(y, file.y))
                << i << ": " << y << " for " << file.y_text;
        }
    }
    EXPECT_EQ(read.size(), count);
}

// Whether a sanitizer or valgrind holds this process's address space, so
// that a limit on it measures their memory as well as the code's.
bool address_space_is_not_ours() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||     \
    __has_feature(memory_sanitizer)
    return true;
#endif
#endif
#ifdef RUNNING_ON_VALGRIND
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
#endif
}

// The exit status of `work` run in a child process whose address space may
// grow by `growth` bytes beyond this process's: 1 when the child ran out of
// memory, -1 when it ended by a signal. The child leaves by _exit, so nothing
// of this process (the scratch directories) is undone twice.
int status_in_bounded_child(std::size_t growth,
                            const std::function<int()> &work) {
    std::size_t pages = 0;
    {
        std::ifstream statm("/proc/self/statm");
        statm >> pages;
        if (!statm) {
            ADD_FAILURE() << "/proc/self/statm: cannot be read";
            return -1;
        }
    }
    const auto held = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return -1;
    }
    if (child == 0) {
        const rlimit limit{held + growth, held + growth};
        int status = 1;
        if (::setrlimit(RLIMIT_AS, &limit) == 0) {
            try {
                status = work();
            } catch (const std::bad_alloc &) {
                status = 1;
            } catch (...) {
                status = 2;
            }
        } else {
            status = 3;
        }
        ::_exit(status);
    }
    int wait_status = 0;
    while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

std::string make_sample(const ScratchDirectory &dir, const char *sample,
                        const char *name) {
    const std::string command = std::string(BIN_DIR) + "/make_database " +
                                SAMPLES_DIR + "/" + sample + ".txt " +
                                dir / name;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return dir / name;
}

const std::string expected_dir = std::string(TEST_DATA_DIR) + "/expected/";

std::string params_of_code(int code) {
    static const char *files[] = {"code1_transverse_mercator.txt",
                                  "code2_albers_equal_area.txt",
                                  "code3_lambert_conformal_conic.txt",
                                  "code4_mercator.txt",
                                  "code5_polyconic.txt",
                                  "code6_transverse_mercator.txt",
                                  "code7_oblique_mercator.txt",
                                  "code8_equidistant_conic.txt"};
    return std::string(SAMPLES_DIR) + "/params/" + files[code - 1];
}

// With PARAMS the features are VENTEX's: for every projection code, against
// the expected files of the sample conversions; the layers take the
// projection's coordinate system.
TEST(MapExchangeDriver, AVentolDataBaseWithParamsIsWhatVentexWrites) {
    const ScratchDirectory dir;
    const std::string db = make_sample(dir, "sample_ventol", "SAMPLE");
    for (int code = 1; code <= 8; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        const std::string params = params_of_code(code);
        Messages messages;
        std::unique_ptr<GDALDataset> dataset;
        std::map<std::int64_t, ReadFeature> read;
        {
            Listening listening(messages);
            dataset = open(db + ".NDX", {"PARAMS=" + params});
            ASSERT_TRUE(dataset) << messages.all();
            read = read_all(*dataset);
        }
        EXPECT_TRUE(messages.failures.empty()) << messages.all();
        const std::string stem =
            expected_dir + "sample_code" + std::to_string(code);
        expect_features_of_files(read, stem + ".loc", stem + ".att");

        std::ostringstream ignored;
        OGRSpatialReference expected;
        ASSERT_EQ(expected.importFromProj4(
                      proj_definition_of_file(params, ignored).c_str()),
                  OGRERR_NONE);
        for (int l = 0; l < 3; ++l) {
            const OGRSpatialReference *srs =
                dataset->GetLayer(l)->GetSpatialRef();
            ASSERT_NE(srs, nullptr);
            EXPECT_TRUE(srs->IsSame(&expected));
        }
    }
}

TEST(MapExchangeDriver, AKestraDataBaseIsWhatKestexWritesWithoutACrs) {
    const ScratchDirectory dir;
    const std::string db = make_sample(dir, "sample_kestra", "PLANE");
    const std::unique_ptr<GDALDataset> dataset = open(db + ".NDX");
    ASSERT_TRUE(dataset);
    EXPECT_STREQ(dataset->GetMetadataItem("LAYOUT"), "KESTRA");
    expect_features_of_files(read_all(*dataset), expected_dir + "plane.loc",
                             expected_dir + "plane.att");
    EXPECT_EQ(dataset->GetLayer(0)->GetSpatialRef(), nullptr);

    const std::unique_ptr<GDALDataset> given =
        open(db + ".NDX", {"SRS=EPSG:32613"});
    ASSERT_TRUE(given);
    const OGRSpatialReference *srs = given->GetLayer(2)->GetSpatialRef();
    ASSERT_NE(srs, nullptr);
    EXPECT_STREQ(srs->GetAuthorityCode(nullptr), "32613");
}

// The values at the edges of the written fields, through the data base and
// through the files that KESTEX writes from it: "-0.00" as -0.0 (and a
// stored -0.0, written "0.00", as 0.0), a widened field, the 16-digit
// expansion of a huge value; vertices that differ as stored but are written
// alike are one, so a ring that the files show closed is not closed again
// and a line of two such vertices is a Point, as from the files.
TEST(MapExchangeDriver, ADataBaseGivesTheValuesItsExchangeFilesShow) {
    const ScratchDirectory dir;
    {
        DataBaseWriter writer(dir / "DB", CoordinateLayout::plane_x_y);
        for (int k = 1; k <= 4; ++k) {
            writer.set_corner(k, k, -k);
        }
        writer.begin_feature(5, 0, 0);
        for (const auto &[x, y] : {std::pair{-0.004, 0.004},
                                   {-0.0, 2.675},
                                   {-12345678.0, -3e17},
                                   {0.001, -1e-30}}) {
            writer.add_vertex(x, y);
        }
        writer.begin_feature(420, 0, 0);
        for (const auto &[x, y] : {std::pair{1.001, 1.001},
                                   {3.0, 1.0},
                                   {3.0, 3.0},
                                   {1.002, 1.003}}) {
            writer.add_vertex(x, y);
        }
        writer.begin_feature(5, 0, 0);
        writer.add_vertex(7.001, 7.001);
        writer.add_vertex(7.002, 7.004);
        writer.begin_feature(150, 0, 0);
        writer.add_vertex(-0.001, 99999999.995);
        writer.finish();
    }
    const RunResult run =
        run_program(false, "\n" + dir / "DB" + "\n" + dir / "L" + "\n" +
                               dir / "A" + "\n-1\n0\n");
    ASSERT_EQ(run.error, "");
    const std::unique_ptr<GDALDataset> dataset = open(dir / "DB.NDX");
    ASSERT_TRUE(dataset);
    const std::map<std::int64_t, ReadFeature> read = read_all(*dataset);
    expect_features_of_files(read, dir / "L", dir / "A");
    ASSERT_EQ(read.size(), 4u);
    EXPECT_TRUE(std::signbit(read.at(1).positions[0].first));
    EXPECT_FALSE(std::signbit(read.at(1).positions[1].first));
    // The fixture reaches the fields it means to.
    const std::string location = dir.read("L");
    for (const char *field : {"-0.00", "%-12345678.00",
                              "%-299999995292024800.00", "%100000000.00"}) {
        EXPECT_NE(location.find(field), std::string::npos) << field;
    }
    EXPECT_EQ(read.at(2).positions.size(), 4u);
    EXPECT_EQ(read.at(3).kind, "POINT");
}

// Without PARAMS: longitude and latitude as stored, not smoothed, in
// degrees on the WGS 84 ellipsoid with no datum named.
TEST(MapExchangeDriver, AVentolDataBaseWithoutParamsGivesTheStoredDegrees) {
    const ScratchDirectory dir;
    const std::string db = make_sample(dir, "sample_ventol", "SAMPLE");
    const std::unique_ptr<GDALDataset> dataset = open(db + ".NDX");
    ASSERT_TRUE(dataset);
    const std::map<std::int64_t, ReadFeature> read = read_all(*dataset);
    // The sample's features, numbered as VENTEX numbers them.
    std::vector<std::int64_t> numbers;
    for (const auto &[fid, feature] : read) {
        numbers.push_back(fid);
    }
    EXPECT_EQ(numbers,
              (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    const ReadFeature &road = read.at(1);
    EXPECT_EQ(road.layer, "lines");
    EXPECT_EQ(road.positions,
              (std::vector<std::pair<double, double>>{{-104.90, 39.10},
                                                      {-104.80, 39.20},
                                                      {-104.60, 39.25},
                                                      {-104.50, 39.40}}));
    EXPECT_EQ(read.at(2).positions.size(), 8u); // the river, not resampled
    EXPECT_EQ(read.at(2).positions.back(),
              (std::pair<double, double>{-104.25, 39.78}));
    EXPECT_EQ(read.at(7).kind, "POLYGON");
    EXPECT_EQ(read.at(8).positions.front(),
              (std::pair<double, double>{-104.93, 39.07}));
    EXPECT_EQ(read.at(8).attribute1, 1650);

    const OGRSpatialReference *srs = dataset->GetLayer(0)->GetSpatialRef();
    ASSERT_NE(srs, nullptr);
    EXPECT_TRUE(srs->IsGeographic());
    EXPECT_EQ(srs->GetSemiMajor(), 6378137.0);
    EXPECT_EQ(srs->GetInvFlattening(), 298.257223563);
    EXPECT_EQ(srs->GetAuthorityCode(nullptr), nullptr);
    EXPECT_EQ(srs->GetDataAxisToSRSAxisMapping(), (std::vector<int>{2, 1}));
}

// A refused point takes the values of the point projected before it in
// record order, whatever layer that point's feature lies in (or none), as
// VENTEX writes it; the refusal is told as a warning naming the feature, once
// for the data set. A feature read by its FID is the one read in order.
TEST(MapExchangeDriver, RefusedPointsCarryTheValuesOfThePointBefore) {
    const ScratchDirectory dir;
    {
        DataBaseWriter writer(dir / "DB", CoordinateLayout::latitude_longitude);
        for (int k = 1; k <= 4; ++k) {
            writer.set_corner(k, 39 + k % 2, -105 + k / 3);
        }
        writer.begin_feature(5, 1, 0); // 1: a line with a pole in it
        writer.add_vertex(39.5, -104.5);
        writer.add_vertex(90, -104.4);
        writer.add_vertex(39.6, -104.3);
        writer.end_feature();
        writer.begin_feature(750, 0, 0); // no class, never written
        writer.add_vertex(39.7, -104.2);
        writer.end_feature();
        writer.begin_feature(150, 2, 0); // 2, 3: points, the first a pole
        writer.add_vertex(-90, -104.1);
        writer.add_vertex(39.8, -104.0);
        writer.end_feature();
        // 4: a ring with a pole, which takes the vertex before it: a ring
        // still, since that is not its first vertex.
        writer.begin_feature(420, 3, 0);
        for (const auto &[a, b] : {std::pair{39.1, -104.9},
                                   {39.2, -104.8},
                                   {90.0, -104.8},
                                   {39.0, -104.7},
                                   {39.1, -104.9}}) {
            writer.add_vertex(a, b);
        }
        writer.end_feature();
        writer.finish();
    }
    const std::string params = params_of_code(4); // Mercator
    ASSERT_NO_FATAL_FAILURE(convert_with_ventex(dir, params));

    Messages messages;
    Listening listening(messages);
    const std::unique_ptr<GDALDataset> dataset =
        open(dir / "DB.NDX", {"PARAMS=" + params});
    ASSERT_TRUE(dataset);
    const std::map<std::int64_t, ReadFeature> read = read_all(*dataset);
    expect_features_of_files(read, dir / "L", dir / "A");
    const std::string each = " (each holds the values of the point before)";
    const std::string pole =
        "1 point: TRANSFORMATION CANNOT BE COMPUTED AT THE POLES" + each;
    EXPECT_EQ(
        messages.warnings,
        (std::vector<std::string>{"feature 1 (index record 1): " + pole,
                                  "features 2 to 3 (index record 3): " + pole,
                                  "feature 4 (index record 4): " + pole}))
        << messages.all();
    EXPECT_TRUE(messages.failures.empty()) << messages.all();

    // Read by FID, each layer after reading others: the same features.
    for (int l = 2; l >= 0; --l) {
        OGRLayer &layer = *dataset->GetLayer(l);
        for (const auto &[fid, feature] : read) {
            if (feature.layer != layer.GetName()) {
                continue;
            }
            OGRFeature *by_fid = layer.GetFeature(fid);
            ASSERT_NE(by_fid, nullptr) << fid;
            const ReadFeature again = read_feature(layer, *by_fid);
            OGRFeature::DestroyFeature(by_fid);
            EXPECT_EQ(again.positions, feature.positions) << fid;
            EXPECT_EQ(again.code, feature.code) << fid;
        }
        EXPECT_EQ(layer.TestCapability(OLCRandomRead), FALSE);
    }
    EXPECT_EQ(messages.warnings.size(), 3u) << "told once";
}

// Each record's refused points are told as one count per message, the
// messages in the order they first came in that record; the corners are told
// before the first record, and a record that writes no feature by its number.
TEST(MapExchangeDriver, RefusedPointsAreCountedPerMessageInTheOrderTheyCame) {
    const ScratchDirectory dir;
    {
        DataBaseWriter writer(dir / "DB", CoordinateLayout::latitude_longitude);
        writer.set_corner(1, 39, -105);
        writer.set_corner(2, 90, -105); // a pole
        writer.set_corner(3, 40, -104);
        writer.set_corner(4, 39, -104);
        // Beyond 90 degrees Mercator has no value, at 90 it meets the pole.
        writer.begin_feature(5, 1, 0); // 1: a line
        for (const double latitude : {39.5, 95.0, 90.0, 39.6, 95.0}) {
            writer.add_vertex(latitude, -104.5);
        }
        writer.end_feature();
        writer.begin_feature(750, 0, 0); // no class, never written
        writer.add_vertex(90, -104.2);
        writer.add_vertex(-95, -104.2);
        writer.add_vertex(-90, -104.2);
        writer.end_feature();
        writer.begin_feature(150, 2, 0); // 2 to 4: points
        writer.add_vertex(-90, -104.1);
        writer.add_vertex(39.8, -104.0);
        writer.add_vertex(90, -104.0);
        writer.end_feature();
        writer.finish();
    }
    const std::string params = params_of_code(4); // Mercator
    ASSERT_NO_FATAL_FAILURE(convert_with_ventex(dir, params));

    Messages messages;
    Listening listening(messages);
    const std::unique_ptr<GDALDataset> dataset =
        open(dir / "DB.NDX", {"PARAMS=" + params});
    ASSERT_TRUE(dataset);
    expect_features_of_files(read_all(*dataset), dir / "L", dir / "A");
    const std::string each = " (each holds the values of the point before)";
    const std::string pole = "TRANSFORMATION CANNOT BE COMPUTED AT THE POLES";
    const std::string beyond = "POINT CANNOT BE PROJECTED";
    EXPECT_EQ(
        messages.warnings,
        (std::vector<std::string>{
            "the map corners: 1 point: " + pole + each,
            "feature 1 (index record 1): 2 points: " + beyond +
                "; 1 point: " + pole + each,
            "index record 2 (no feature written): 2 points: " + pole +
                "; 1 point: " + beyond + each,
            "features 2 to 4 (index record 3): 2 points: " + pole + each}))
        << messages.all();
    EXPECT_TRUE(messages.failures.empty()) << messages.all();
}

// A long line of points at a pole: every point refused, yet reading it
// takes no memory per refused point beyond the line's own vertices. The
// layer is read in a child whose address space may grow by a bound that the
// line's vertices fit with room (under 64 MiB in all here), and that a text
// kept per refused point passes (over 200 MiB). Under the sanitizers and
// valgrind the address space is theirs to take, so the test is skipped there.
TEST(MapExchangeDriver, RefusedPointsTakeNoMemoryEach) {
    if (address_space_is_not_ours()) {
        GTEST_SKIP() << "under a sanitizer or valgrind the address-space "
                        "limit measures their memory, not the driver's";
    }
    constexpr std::int64_t refused = 2'000'000;
    const ScratchDirectory dir;
    {
        DataBaseWriter writer(dir / "DB", CoordinateLayout::latitude_longitude);
        for (int k = 1; k <= 4; ++k) {
            writer.set_corner(k, 39 + k % 2, -105 + k / 3);
        }
        writer.begin_feature(5, 1, 0);
        writer.add_vertex(39.5, -104.5);
        for (std::int64_t i = 0; i < refused; ++i) {
            writer.add_vertex(90, -104.4);
        }
        writer.add_vertex(39.6, -104.3);
        writer.end_feature();
        writer.finish();
    }
    DataBaseSource source;
    source.index_path = dir / "DB.NDX";
    source.coordinate_path = dir / "DB.LSF";
    source.layout = CoordinateLayout::latitude_longitude;
    source.projected = true;
    {
        std::ifstream file(params_of_code(4)); // Mercator
        ASSERT_FALSE(read_projection_parameters(file, "P",
                                                source.projection_code,
                                                source.projection_parameters)
                         .error);
    }
    // The line's vertices: 8 bytes each as loaded, 16 in the feature, 48 MiB.
    constexpr std::size_t growth = std::size_t{160} << 20;
    const int status = status_in_bounded_child(growth, [&source] {
        std::vector<std::string> warnings;
        const std::unique_ptr<FeatureStream> lines = open_data_base_layer(
            source, MapLayer::lines,
            [&warnings](const std::string &text) { warnings.push_back(text); },
            [](std::int64_t) { return true; });
        MapFeature feature{};
        if (!lines->next(feature) || feature.x.size() != refused + 2 ||
            lines->next(feature)) {
            return 10;
        }
        const std::vector<std::string> expected{
            "feature 1 (index record 1): " + std::to_string(refused) +
            " points: TRANSFORMATION CANNOT BE COMPUTED AT THE POLES (each "
            "holds the values of the point before)"};
        return warnings == expected ? 0 : 11;
    });
    EXPECT_EQ(status, 0) << "1: out of memory, 2: another failure, 3: no "
                            "limit set, 10: not the line, 11: not the "
                            "warning, -1: ended by a signal";
}

TEST(MapExchangeDriver, ExchangeFilesGiveTheirFeaturesInTheLayerOfTheirShape) {
    const ScratchDirectory dir;
    const ExchangeFixture fixture = every_class_fixture();
    dir.write("out.loc", fixture.location);
    dir.write("out.att", fixture.attribute);
    Messages messages;
    Listening listening(messages);
    const std::unique_ptr<GDALDataset> dataset = open(dir / "out.loc");
    ASSERT_TRUE(dataset) << messages.all();
    const std::map<std::int64_t, ReadFeature> read = read_all(*dataset);
    expect_features_of_files(read, dir / "out.loc", dir / "out.att");
    const std::map<std::int64_t, std::string> layers = {
        {1, "lines"},    {2, "lines"},    {3, "points"}, {4, "points"},
        {5, "polygons"}, {6, "polygons"}, {7, "lines"},  {8, "points"},
        {9, "points"},   {10, "lines"},   {11, "lines"}, {123456, "points"}};
    for (const auto &[number, layer] : layers) {
        EXPECT_EQ(read.at(number).layer, layer) << number;
    }
    // The open ring is closed; the clockwise one kept as written.
    EXPECT_EQ(read.at(6).positions,
              (std::vector<std::pair<double, double>>{
                  {200, 0}, {300, 0}, {250, 80}, {200, 0}}));
    EXPECT_EQ(read.at(5).positions[1], (std::pair<double, double>{0, 100}));
    EXPECT_EQ(read.at(10).kind, "");
    EXPECT_EQ(read.at(11).attribute1, 12345678);
    const std::string loc = dir / "out.loc";
    EXPECT_EQ(messages.warnings,
              (std::vector<std::string>{
                  loc + ":24: feature 7 (code 401): a ring of 2 distinct "
                        "vertices: written as a LineString",
                  loc + ":32: feature 10 (code 7): no vertices: written with "
                        "a null geometry",
                  loc + ":28: feature 8 (code 499): a ring of 1 distinct "
                        "vertex: written as a Point"}))
        << messages.all();
    // Told once: counting the features reads them again, silently.
    EXPECT_EQ(dataset->GetLayer(0)->GetFeatureCount(), 5);
    EXPECT_EQ(messages.warnings.size(), 3u) << messages.all();
    EXPECT_EQ(dataset->GetLayer(0)->GetSpatialRef(), nullptr);

    // ATTRIBUTES names an attribute file that is not beside it.
    std::filesystem::rename(dir / "out.att", dir / "other.txt");
    EXPECT_FALSE(open(dir / "out.loc"));
    EXPECT_NE(messages.failures.back().find("no attribute data file beside " +
                                            loc + " (" + dir / "out.att" + ")"),
              std::string::npos)
        << messages.all();
    const std::unique_ptr<GDALDataset> named =
        open(dir / "out.loc", {"ATTRIBUTES=" + dir / "other.txt",
                               "PARAMS=" + params_of_code(1)});
    ASSERT_TRUE(named) << messages.all();
    EXPECT_EQ(read_all(*named).size(), 12u);
    ASSERT_NE(named->GetLayer(1)->GetSpatialRef(), nullptr);
    EXPECT_TRUE(named->GetLayer(1)->GetSpatialRef()->IsProjected());
}

// A malformed pair: the features before the fault are read, then reading
// stops with FILE:LINE as a failure, and stays stopped until a reset.
TEST(MapExchangeDriver, AMalformedPairStopsReadingAtItsLine) {
    const ScratchDirectory dir;
    dir.write("bad.loc", header(1) + vertex("1.00", "2.00") +
                             vertex("3.00", "4.00") + end +
                             point(2, "1.00", "1.00") +
                             point(2, "3.00", "3.00") + end);
    dir.write("bad.att", attribute(1, 5, 0, 0) + attribute(2, 150, 0, 0));
    Messages messages;
    Listening listening(messages);
    const std::unique_ptr<GDALDataset> dataset = open(dir / "bad.loc");
    ASSERT_TRUE(dataset) << messages.all();
    OGRLayer &points = *dataset->GetLayer(2);
    OGRFeature *first = points.GetNextFeature();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetFID(), 2);
    OGRFeature::DestroyFeature(first);
    EXPECT_EQ(points.GetNextFeature(), nullptr);
    ASSERT_EQ(messages.failures.size(), 1u);
    EXPECT_EQ(messages.failures[0],
              dir / "bad.loc" +
                  ":6: feature number 2 appears twice (also on line 5)");
    EXPECT_EQ(points.GetNextFeature(), nullptr);
    EXPECT_EQ(messages.failures.size(), 1u);
    points.ResetReading();
    OGRFeature *again = points.GetNextFeature();
    EXPECT_NE(again, nullptr);
    OGRFeature::DestroyFeature(again);
}

// A coordinate beyond the range of a double fails the reading at its line
// instead of giving a vertex at 0.
TEST(MapExchangeDriver, ACoordinateBeyondADoubleStopsReadingAtItsLine) {
    const ScratchDirectory dir;
    dir.write("big.loc", header(1) + vertex("1.00", "2.00") +
                             vertex("3.00", "4.00") + end + "    2  %" +
                             std::string(309, '9') + ".00         6.00\r\n" +
                             end);
    dir.write("big.att", attribute(1, 5, 0, 0) + attribute(2, 150, 0, 0));
    Messages messages;
    Listening listening(messages);
    const std::unique_ptr<GDALDataset> dataset = open(dir / "big.loc");
    ASSERT_TRUE(dataset) << messages.all();
    EXPECT_EQ(dataset->GetLayer(2)->GetNextFeature(), nullptr);
    ASSERT_EQ(messages.failures.size(), 1u) << messages.all();
    EXPECT_EQ(messages.failures[0],
              dir / "big.loc" +
                  ":5: x coordinate of 309 digits is beyond the range of a "
                  "double");
}

// Recognised by content: a text whose first lines are not the location
// file's is left to other drivers, whatever its name.
TEST(MapExchangeDriver, RecognisesALocationFileByItsLines) {
    const ScratchDirectory dir;
    dir.write("a.att", attribute(1, 5, 0, 0));
    dir.write("notes.loc", "some text\r\nEND\r\n");
    dir.write("notes.att", "");
    dir.write("empty.loc", "");
    dir.write("only_end.txt", "END\r\n");
    dir.write("only_end.att", "");
    std::string long_file = header(1);
    for (int i = 0; i < 100; ++i) {
        long_file += vertex_line(i, i);
    }
    dir.write("long.data", long_file + end + end);
    dir.write("long.att", attribute(1, 5, 0, 0));
    for (const char *name : {"a.att", "notes.loc", "empty.loc"}) {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        EXPECT_FALSE(open(dir / name)) << name;
        CPLPopErrorHandler();
    }
    for (const char *name : {"only_end.txt", "long.data"}) {
        EXPECT_TRUE(open(dir / name)) << name;
    }
}

TEST(MapExchangeDriver, TheLayoutRuleAndItsOverride) {
    const ScratchDirectory dir;
    const std::string ventol = make_sample(dir, "sample_ventol", "SAMPLE");
    const std::string kestra = make_sample(dir, "sample_kestra", "PLANE");
    Messages messages;
    Listening listening(messages);
    // The rule, for the samples and the name without its extension.
    for (const auto &[db, kind] :
         {std::pair{ventol, "VENTOL"}, std::pair{kestra, "KESTRA"}}) {
        for (const std::string &name : {db + ".NDX", db}) {
            const std::unique_ptr<GDALDataset> dataset = open(name);
            ASSERT_TRUE(dataset) << name << messages.all();
            EXPECT_STREQ(dataset->GetMetadataItem("LAYOUT"), kind);
        }
    }
    EXPECT_TRUE(messages.warnings.empty()) << messages.all();
    // Forced where it does not fit: the open fails with why.
    EXPECT_FALSE(open(kestra + ".NDX", {"LAYOUT=VENTOL"}));
    ASSERT_FALSE(messages.failures.empty());
    EXPECT_EQ(messages.failures.back(),
              "LAYOUT=VENTOL does not fit the data base: the index names "
              "coordinate record 21, and " +
                  kestra + ".LSF holds 10 records of 16 bytes");
    // Forced where it fits against the rule: read so, with the rule's word.
    const std::unique_ptr<GDALDataset> forced =
        open(ventol + ".NDX", {"LAYOUT=KESTRA"});
    ASSERT_TRUE(forced);
    EXPECT_STREQ(forced->GetMetadataItem("LAYOUT"), "KESTRA");
    ASSERT_EQ(messages.warnings.size(), 1u);
    EXPECT_EQ(messages.warnings[0].rfind(
                  "LAYOUT=KESTRA: read so, although by the layout rule the "
                  "data base is VENTOL: ",
                  0),
              0u);
    // A KESTRA data base takes no projection; a layout is one of two.
    EXPECT_FALSE(open(kestra + ".NDX", {"PARAMS=" + params_of_code(1)}));
    EXPECT_NE(messages.failures.back().find(
                  "a KESTRA data base holds plane coordinates"),
              std::string::npos);
    EXPECT_FALSE(open(kestra + ".NDX", {"LAYOUT=PLANE"}));
    EXPECT_EQ(messages.failures.back(),
              "LAYOUT=PLANE: the layout is VENTOL or KESTRA");
}

// The parameter file's failures fail the open in VENTEX's words; a code
// without an exact PROJ form gives the features without a coordinate system.
TEST(MapExchangeDriver, ParameterFilesThatGiveNoMapFailTheOpen) {
    const ScratchDirectory dir;
    const std::string db = make_sample(dir, "sample_ventol", "SAMPLE") + ".NDX";
    struct Case {
        const char *what, *text, *message;
    };
    const Case cases[] = {
        {"an invalid code", "9, 6378.2064, 6356.5838\n",
         "P: projection code 9 is not one of 1 to 8"},
        {"a word for a number", "1, 6378.2064, six\n",
         "P: line 1: expected the semi-minor axis, found \"six\""},
        {"a failed set-up",
         "3, 6378.2064, 6356.5838, 33, 0, 0, N, 33, 0, 0, S, 105, 0, 0, W\n",
         "P: the projection refuses these parameters: EQUAL LATITUDES FOR ST. "
         "PARALLELS ON OPPOSITE SIDES OF EQUATOR"},
    };
    Messages messages;
    Listening listening(messages);
    const std::string here = std::filesystem::current_path();
    std::filesystem::current_path(dir / "");
    for (const Case &c : cases) {
        dir.write("P", c.text);
        EXPECT_FALSE(open(db, {"PARAMS=P"})) << c.what;
        ASSERT_FALSE(messages.failures.empty()) << c.what;
        EXPECT_EQ(messages.failures.back(), c.message) << c.what;
    }
    EXPECT_FALSE(open(db, {"PARAMS=MISSING"}));
    EXPECT_EQ(messages.failures.back(),
              "PARAMS=MISSING: cannot open: No such file or directory");
    std::filesystem::create_directory(dir / "FOLDER");
    EXPECT_FALSE(open(db, {"PARAMS=FOLDER"}));
    EXPECT_EQ(messages.failures.back(),
              "PARAMS=FOLDER: cannot open: it is a directory");
    dir.write("P", "7, 6378.2064, 6356.5838, 1, 60, 0, 0, N, 0, 0, 0, E, 10, "
                   "0, 0, N, 0, 0, 0, E, 11, 0, 0, N, 20, 0, 0, E\n");
    const std::unique_ptr<GDALDataset> no_form = open(db, {"PARAMS=P"});
    std::filesystem::current_path(here);
    ASSERT_TRUE(no_form) << messages.all();
    EXPECT_EQ(no_form->GetLayer(0)->GetSpatialRef(), nullptr);
    EXPECT_NE(messages.warnings.back().find(
                  "no PROJ form gives this Oblique Mercator exactly"),
              std::string::npos)
        << messages.all();
    EXPECT_EQ(read_all(*no_form).size(), 10u);
    EXPECT_FALSE(open(db, {}, GDAL_OF_VECTOR | GDAL_OF_UPDATE));
}

TEST(MapExchangeDriver, AttributeAndSpatialFiltersSelectFeatures) {
    const ScratchDirectory dir;
    const std::string db = make_sample(dir, "sample_ventol", "SAMPLE");
    const std::unique_ptr<GDALDataset> dataset =
        open(db + ".NDX", {"PARAMS=" + params_of_code(1)});
    ASSERT_TRUE(dataset);
    OGRLayer &points = *dataset->GetLayer(2);
    EXPECT_EQ(points.GetFeatureCount(), 5); // 3 wells, 2 spot heights
    ASSERT_EQ(points.SetAttributeFilter("code = 150 AND attribute2 = 3"),
              OGRERR_NONE);
    EXPECT_EQ(points.GetFeatureCount(), 3);
    points.SetAttributeFilter(nullptr);
    // Around the first well (feature 3, as sample_code1.loc writes it).
    points.SetSpatialFilterRect(60000, 4350000, 60500, 4350200);
    points.ResetReading();
    OGRFeature *feature = points.GetNextFeature();
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(feature->GetFID(), 3);
    OGRFeature::DestroyFeature(feature);
    EXPECT_EQ(points.GetNextFeature(), nullptr);
}

// A name is a data base by the converters' own lookup; a lone index file is
// one too, so that opening it names the coordinate file it lacks.
TEST(MapExchangeDriver, DataBaseNamesResolveAsTheConvertersResolveThem) {
    const ScratchDirectory dir;
    dir.write("DB.NDX", "");
    dir.write("DB.LSF", "");
    dir.write("lower.ndx", "");
    dir.write("lower.lsf", "");
    dir.write("alone.NDX", "");
    struct Case {
        std::string name;
        std::optional<std::pair<std::string, std::string>> files;
    };
    const Case cases[] = {
        {dir / "DB", std::pair{dir / "DB.NDX", dir / "DB.LSF"}},
        {dir / "DB.NDX", std::pair{dir / "DB.NDX", dir / "DB.LSF"}},
        {dir / "DB.LSF", std::pair{dir / "DB.NDX", dir / "DB.LSF"}},
        {dir / "lower.ndx", std::pair{dir / "lower.ndx", dir / "lower.lsf"}},
        {dir / "lower", std::pair{dir / "lower.ndx", dir / "lower.lsf"}},
        {dir / "alone.NDX", std::pair{dir / "alone.NDX", dir / "alone.LSF"}},
        {dir / "none.NDX", std::nullopt},
        {dir / "none", std::nullopt},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(names_data_base(c.name), c.files.has_value()) << c.name;
        if (c.files) {
            const DataBaseFiles files = find_data_base_files(c.name);
            EXPECT_EQ(files.index_name, c.files->first) << c.name;
            EXPECT_EQ(files.coordinate_name, c.files->second) << c.name;
        }
    }
}

TEST(MapExchangeDriver, AttributesAreTheWholeNumbersTheFileWrites) {
    const std::pair<double, std::optional<std::int64_t>> cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {0.49999997, 0},
        {12345678, 12345678},
        // 16 significant digits, as the formatter writes them.
        {1152921504606846976.0, INT64_C(1152921504606847000)},
        {1e19, std::nullopt}, // beyond 64 bits
        {-1e30, std::nullopt},
    };
    for (const auto &[value, expected] : cases) {
        EXPECT_EQ(whole_number_as_written(value), expected) << value;
    }
}

} // namespace
} // namespace converter::testing
