// A projection parameter file of arbitrary bytes, read and then used: the
// reader either succeeds or returns a message naming the file and the line
// (as messages show it, escaped), and so does each warning it hands back; it
// closes the file and stores only the elements of the code it read. Then a
// few fixed points (and a few placed relative to the parameters' own angles)
// are projected with whatever code and parameters the file gave, so that the
// fuzzed values reach every projection's initialisation and forward
// transformation. Each call leaves MapPair finite, and a call that reports a
// failure leaves it exactly as it was.

#include "platform/console.hpp"
#include "platform/shown_text.hpp"
#include "projlib/projection_engine.hpp"
#include "projlib/projection_parameters.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace converter;

// A console that keeps the lines the engine writes for the current call and
// gives no keys (the reader goes on at the end of input).
class MessageConsole final : public Console {
  public:
    std::vector<std::string> lines;
    void key_legend_off() override {}
    void set_colours(int, int) override {}
    void clear() override {}
    void locate(int, int) override {}
    void write(std::string_view) override {}
    void write_line(std::string_view text) override {
        lines.emplace_back(text);
    }
    std::optional<std::string> read_line(std::string_view) override {
        return std::nullopt;
    }
    bool wait_key() override { return false; }
    void finish() override {}
};

[[noreturn]] void violation(const char *what) {
    std::fprintf(stderr, "invariant violated: %s\n", what);
    std::abort();
}

bool is_engine_message(const std::string &line) {
    static constexpr std::string_view known[] = {
        "ILLEGAL PROJECTION",
        " EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE ",
        " SIDES OF EQUATOR",
        " IMPROPER PARAMETER",
        "POINT CANNOT BE PROJECTED",
        "TRANSFORMATION CANNOT BE COMPUTED AT THE POLES",
        "POINT PROJECTS INTO INFINITY",
    };
    for (const std::string_view message : known) {
        if (line == message) {
            return true;
        }
    }
    return false;
}

std::string scratch_file_name() {
    const char *dir = std::getenv("FUZZ_SCRATCH_DIR");
    if (dir == nullptr || *dir == '\0') {
        dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    }
    return std::string(dir) + "/fuzz_parameters_" + std::to_string(::getpid()) +
           ".txt";
}

const std::string &scratch_file() {
    static const std::string name = [] {
        std::string n = scratch_file_name();
        std::atexit([] { std::remove(scratch_file_name().c_str()); });
        return n;
    }();
    return name;
}

void write_file(const std::string &name, const std::uint8_t *data,
                std::size_t size) {
    std::FILE *file = std::fopen(name.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size ||
        std::fclose(file) != 0) {
        std::perror(name.c_str());
        std::abort();
    }
}

// A message that names the file and a line, with text after them.
bool names_file_and_line(const std::string &message,
                         const std::string &shown_name) {
    return message.rfind(shown_name + ": line ", 0) == 0 &&
           message.size() > shown_name.size() + 8;
}

bool same_bits(const MapPair &a, const MapPair &b) {
    return std::bit_cast<std::uint64_t>(a[0]) ==
               std::bit_cast<std::uint64_t>(b[0]) &&
           std::bit_cast<std::uint64_t>(a[1]) ==
               std::bit_cast<std::uint64_t>(b[1]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
    const std::string &name = scratch_file();
    write_file(name, data, size);

    MessageConsole console;
    std::int16_t proj_code = 0;
    ProjectionParameters proj_params{};
    std::ifstream file(name);
    if (!file.is_open()) {
        violation("the scratch parameter file does not open");
    }
    std::vector<std::string> warnings;
    const std::optional<std::string> failure = read_projection_parameters(
        file, name, proj_code, proj_params, console, &warnings);
    if (file.is_open()) {
        violation("the reader left the parameter file open");
    }
    const std::string shown_name = escape_controls(name);
    for (const std::string &warning : warnings) {
        if (!names_file_and_line(warning, shown_name)) {
            std::fprintf(stderr, "warning: \"%s\"\n", warning.c_str());
            violation("a warning does not name the file and the line");
        }
    }
    if (failure) {
        if (!names_file_and_line(*failure, shown_name)) {
            std::fprintf(stderr, "message: \"%s\"\n", failure->c_str());
            violation(
                "a failure's message does not name the file and the line");
        }
    } else {
        if (proj_code != 7 && proj_params(9) != 0) {
            violation("element 9 was written for a code other than 7");
        }
        if (proj_code < 1 || proj_code > 8) {
            for (int i = 3; i <= 8; ++i) {
                if (proj_params(i) != 0) {
                    violation(
                        "an invalid code left elements 3 to 8 other than 0");
                }
            }
        }
    }
    // Whatever was read is projected, even after a failure: the engine must
    // cope with every code and every parameter value.
    console.lines.clear();

    std::vector<GeoPair> points = {
        {0, 0},
        {-105, 40},
        {105.5, -33.25},
        {180, 0},
        {-180, 0},
        {90, 0},
        {-90, 0},
        {0, 90},
        {0, -90},
        {179.9, 89.9},
        {1e-9, 89.99999999},
        {-0.0, -0.0},
        {360, 45},
        {-725, 12},
        {45, 60},
        {12.5, -60.5},
    };
    // Points at the parameters' own angles: on the central meridian, 90
    // degrees from it, at the standard parallels and the defining points.
    for (const int element : {3, 4, 5, 6, 7, 8, 9}) {
        const double angle = proj_params(element);
        if (std::isfinite(angle)) {
            points.push_back({angle, 0});
            points.push_back({angle + 90, 0});
            points.push_back({0, angle});
            points.push_back({angle, angle});
        }
    }

    ProjectionEngine engine(console);
    std::int16_t last_code = 0;
    MapPair map{0.0, 0.0};
    for (const GeoPair &geo : points) {
        const MapPair before = map;
        console.lines.clear();
        engine.project_point(geo, map, last_code, proj_code, proj_params);
        if (!std::isfinite(map[0]) || !std::isfinite(map[1])) {
            std::fprintf(stderr,
                         "code %d, point (%.17g, %.17g) -> (%.17g, %.17g)\n",
                         proj_code, geo[0], geo[1], map[0], map[1]);
            violation("MapPair is not finite");
        }
        if (last_code != proj_code) {
            violation("last_code does not hold the code after the call");
        }
        for (const std::string &line : console.lines) {
            if (!is_engine_message(line)) {
                std::fprintf(stderr, "line: \"%s\"\n", line.c_str());
                violation(
                    "the engine wrote a line that is none of its messages");
            }
        }
        if (!console.lines.empty() && !same_bits(map, before)) {
            std::fprintf(stderr, "code %d, point (%.17g, %.17g): \"%s\"\n",
                         proj_code, geo[0], geo[1],
                         console.lines.front().c_str());
            violation("a refused point changed MapPair");
        }
    }
    return 0;
}
