// A whole conversion run over a fuzzed data base, in-process on the screen
// model with scripted answers. Whatever bytes the index file and the
// coordinate file hold, the run either ends normally or throws FatalError with
// a message; after a normal end both exchange files are well formed: every
// location line is a header, a vertex, a point or "END" (fields widened with
// "%" allowed), features are closed, the file ends with "END", the attribute
// file numbers the written features 1, 2, 3, ... exactly as the headers and
// points do, and no field holds NaN or infinity.
//
// Input layout:
//   byte 0      bit 0: 0 VENTEX (latitude/longitude records), 1 KESTEX (plane)
//               bits 1-3: the parameter file (codes 1, 2, 3, 4, 5, 7, 8, and
//                         the invalid code 9)
//               bits 4-5: the answers to the selection question
//               bit 6: a sphere instead of the ellipsoid
//               bit 7: the layout check refuses a data base of the other
//                      layout, as the programs do; clear, it only warns, so
//                      that any bytes reach the conversion
//   bytes 1-2   length of the index file (little-endian), cut to what follows
//   then        the index file's bytes, then the coordinate file's bytes.
// Keep inputs small (-max_len=4096): the run walks only records that exist.

#include "conversion/conversion_run.hpp"
#include "kestex/plane_coordinates.hpp"
#include "platform/fatal_error.hpp"
#include "platform/folders.hpp"
#include "platform/screen_model.hpp"
#include "ventex/projected_coordinates.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace converter;

// ---------------------------------------------------------------------------
// The scratch directory of this process and its files.

struct Scratch {
    std::string dir;
    std::string data_base, index, coordinates, location, attribute;
    std::string parameters[2][8]; // [sphere][parameter file]
};

struct ParameterFile {
    int code;
    const char *items; // everything after the code and the two axes
};

// Codes 1, 2, 3, 4, 5, 7 and 8 with parameters for the western United States,
// and an invalid code that the engine refuses on every call.
constexpr ParameterFile parameter_files[8] = {
    {1, "105,0,0,W\n0.9996\n"},
    {2, "29, 30, 0, N\n45, 30, 0, N\n96, 0, 0, W\n"},
    {3, "33, 0, 0, N\n45, 0, 0, N\n105, 0, 0, W\n"},
    {4, "105, 0, 0, W\n"},
    {5, "105, 0, 0, W\n"},
    {7, "0.9996\n39, 30, 0, N\n105, 0, 0, W\n39, 0, 0, N\n105, 30, 0, W\n40, "
        "0, 0, N\n"
        "103, 30, 0, W\n"},
    {8, "33, 0, 0, N\n45, 0, 0, N\n105, 0, 0, W\n"},
    {9, ""},
};

void write_file(const std::string &name, const void *data, std::size_t size) {
    std::FILE *file = std::fopen(name.c_str(), "wb");
    if (file == nullptr ||
        (size > 0 && std::fwrite(data, 1, size, file) != size) ||
        std::fclose(file) != 0) {
        std::perror(name.c_str());
        std::abort();
    }
}

std::string read_file(const std::string &name) {
    std::string text;
    std::FILE *file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        std::perror(name.c_str());
        std::abort();
    }
    char block[65536];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
        text.append(block, n);
    }
    std::fclose(file);
    return text;
}

Scratch make_scratch() {
    Scratch s;
    // FUZZ_SCRATCH_DIR: where scripts/fuzz wants the scratch directories
    // (a crash ends the process before the exit handler can remove them).
    const char *given = std::getenv("FUZZ_SCRATCH_DIR");
    const std::string base = given == nullptr || *given == '\0'
                                 ? converter::scratch_base()
                                 : std::string(given);
    s.dir = converter::make_scratch_folder(base, "fuzz_conversion_");
    if (s.dir.empty()) {
        std::perror((base + ": cannot make a scratch folder").c_str());
        std::abort();
    }
    s.data_base = converter::joined(s.dir, "DB");
    s.index = s.data_base + ".NDX";
    s.coordinates = s.data_base + ".LSF";
    s.location = converter::joined(s.dir, "LOC");
    s.attribute = converter::joined(s.dir, "ATT");
    for (int sphere = 0; sphere < 2; ++sphere) {
        for (int i = 0; i < 8; ++i) {
            const ParameterFile &p = parameter_files[i];
            const std::string axes =
                sphere ? "6370.997, 6370.997\n" : "6378.2064, 6356.5838\n";
            const std::string text =
                std::to_string(p.code) + "\n" + axes + p.items;
            std::string &name = s.parameters[sphere][i];
            name = converter::joined(s.dir, "P" + std::to_string(sphere) +
                                                std::to_string(i));
            write_file(name, text.data(), text.size());
        }
    }
    return s;
}

// Made on first use and never destroyed, so that the exit handler that
// removes the directory can still read its name.
const Scratch &scratch() {
    static const Scratch *const s = [] {
        const Scratch *made = new Scratch(make_scratch());
        std::atexit([] { converter::remove_folder_tree(scratch().dir); });
        return made;
    }();
    return *s;
}

// ---------------------------------------------------------------------------
// The checks of the exchange files.

[[noreturn]] void violation(const std::string &what,
                            const std::string &detail = {}) {
    std::fprintf(stderr, "invariant violated: %s\n", what.c_str());
    if (!detail.empty()) {
        std::fprintf(stderr, "%s\n", detail.c_str());
    }
    std::abort();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number as a field shows it: "-" optional, then digits, or (with decimals)
// digits, a point and exactly `decimals` digits; the digits before the point
// may be missing only when the field had no room for a 0.
bool is_number_text(std::string_view text, int decimals) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        ++i;
    }
    std::size_t integer_digits = 0;
    while (i < text.size() && is_digit(text[i])) {
        ++i;
        ++integer_digits;
    }
    if (decimals == 0) {
        return integer_digits > 0 && i == text.size();
    }
    if (i >= text.size() || text[i] != '.') {
        return false;
    }
    ++i;
    for (int d = 0; d < decimals; ++d, ++i) {
        if (i >= text.size() || !is_digit(text[i])) {
            return false;
        }
    }
    return i == text.size();
}

// Reads one numeric field of `width` columns at `pos` of `line`: either the
// number right-aligned in exactly `width` columns, or "%" and a number wider
// than the field. Returns false when the text there is neither; on success
// `pos` is past the field and `number` holds its text.
bool read_field(std::string_view line, std::size_t &pos, std::size_t width,
                int decimals, std::string_view &number) {
    if (pos < line.size() && line[pos] == '%') {
        std::size_t end = pos + 1;
        while (end < line.size() &&
               (is_digit(line[end]) || line[end] == '-' || line[end] == '.')) {
            ++end;
        }
        number = line.substr(pos + 1, end - pos - 1);
        pos = end;
        return number.size() > width && is_number_text(number, decimals);
    }
    if (line.size() - pos < width) {
        return false;
    }
    std::string_view field = line.substr(pos, width);
    std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return false;
    }
    number = field.substr(first);
    pos += width;
    // A decimal field below 1 keeps its 0 whenever the field has room for it.
    if (decimals > 0 && first > 0 &&
        (number[0] == '.' || number.substr(0, 2) == "-.")) {
        return false;
    }
    return is_number_text(number, decimals);
}

bool read_literal(std::string_view line, std::size_t &pos,
                  std::string_view literal) {
    if (line.substr(pos, literal.size()) != literal) {
        return false;
    }
    pos += literal.size();
    return true;
}

// Whole-number field text to a feature number; -1 when it is not a plain
// positive number that fits.
long long feature_number_of(std::string_view text) {
    if (text.empty() || text.size() > 15) {
        return -1;
    }
    long long value = 0;
    for (const char c : text) {
        if (!is_digit(c)) {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

enum class LineKind { header, vertex, point, end, other };

LineKind classify_location_line(std::string_view line, long long &number) {
    if (line == "END") {
        return LineKind::end;
    }
    std::string_view a, b, n;
    std::size_t pos = 0;
    if (read_field(line, pos, 6, 0, n) && pos == line.size()) {
        number = feature_number_of(n);
        return LineKind::header;
    }
    pos = 0;
    if (read_literal(line, pos, "     ") && read_field(line, pos, 11, 2, a) &&
        read_literal(line, pos, "   ") && read_field(line, pos, 11, 2, b) &&
        pos == line.size()) {
        return LineKind::vertex;
    }
    pos = 0;
    if (read_field(line, pos, 5, 0, n) && read_literal(line, pos, "  ") &&
        read_field(line, pos, 11, 2, a) && read_literal(line, pos, "  ") &&
        read_field(line, pos, 11, 2, b) && pos == line.size()) {
        number = feature_number_of(n);
        return LineKind::point;
    }
    return LineKind::other;
}

bool parse_attribute_line(std::string_view line, long long &number) {
    std::string_view n, code, a1, a2;
    std::size_t pos = 0;
    if (read_field(line, pos, 5, 0, n) && read_literal(line, pos, ", ") &&
        read_field(line, pos, 4, 0, code) && read_literal(line, pos, ", ") &&
        read_field(line, pos, 7, 0, a1) && read_literal(line, pos, ", ") &&
        read_field(line, pos, 7, 0, a2) && pos == line.size()) {
        number = feature_number_of(n);
        return true;
    }
    return false;
}

// The file's lines, each of which must end with CR LF.
std::vector<std::string_view> lines_of(const std::string &text,
                                       const char *file) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            violation(std::string(file) +
                      ": the last line does not end with CR LF");
        }
        const std::string_view line(text.data() + start, end - start);
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            violation(std::string(file) + ": a stray CR or LF inside a line");
        }
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

void check_no_nan_or_inf(const std::string &text, const char *file) {
    std::string lower(text);
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    for (const char *word : {"nan", "inf"}) {
        const std::size_t at = lower.find(word);
        if (at != std::string::npos) {
            const std::size_t start = text.rfind('\n', at);
            const std::size_t begin =
                start == std::string::npos ? 0 : start + 1;
            const std::string line =
                text.substr(begin, text.find('\r', at) - begin);
            violation(std::string(file) + ": a field holds NaN or infinity",
                      "\"" + line + "\"");
        }
    }
}

// Returns the number of written features.
std::size_t check_exchange_files() {
    const std::string location = read_file(scratch().location);
    const std::string attribute = read_file(scratch().attribute);
    check_no_nan_or_inf(location, "location data file");
    check_no_nan_or_inf(attribute, "attribute data file");

    const std::vector<std::string_view> location_lines =
        lines_of(location, "location data file");
    if (location_lines.empty() || location_lines.back() != "END") {
        violation("location data file: does not end with \"END\"");
    }
    // Outside a feature: a header opens one, a point stands alone, the final
    // "END" closes the file. Inside: vertices, then "END".
    std::vector<long long> numbers;
    bool inside = false;
    for (std::size_t i = 0; i < location_lines.size(); ++i) {
        long long number = -1;
        const std::string line(location_lines[i]);
        switch (classify_location_line(location_lines[i], number)) {
        case LineKind::header:
            if (inside) {
                violation("location data file: a header inside a feature",
                          line);
            }
            inside = true;
            numbers.push_back(number);
            break;
        case LineKind::point:
            if (inside) {
                violation("location data file: a point inside a feature", line);
            }
            numbers.push_back(number);
            break;
        case LineKind::vertex:
            if (!inside) {
                violation("location data file: a vertex outside a feature",
                          line);
            }
            break;
        case LineKind::end:
            if (inside) {
                inside = false;
            } else if (i + 1 != location_lines.size()) {
                violation("location data file: an \"END\" outside a feature "
                          "before the last line");
            }
            break;
        case LineKind::other:
            violation("location data file: a line of no known form",
                      "\"" + line + "\"");
        }
    }
    if (inside) {
        violation("location data file: the last feature is not closed");
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] != static_cast<long long>(i + 1)) {
            violation("location data file: feature " + std::to_string(i + 1) +
                      " is numbered " + std::to_string(numbers[i]));
        }
    }

    const std::vector<std::string_view> attribute_lines =
        lines_of(attribute, "attribute data file");
    if (attribute_lines.size() != numbers.size()) {
        violation("attribute data file: " +
                  std::to_string(attribute_lines.size()) + " lines for " +
                  std::to_string(numbers.size()) + " written features");
    }
    for (std::size_t i = 0; i < attribute_lines.size(); ++i) {
        long long number = -1;
        if (!parse_attribute_line(attribute_lines[i], number)) {
            violation("attribute data file: a line of no known form",
                      "\"" + std::string(attribute_lines[i]) + "\"");
        }
        if (number != static_cast<long long>(i + 1)) {
            violation("attribute data file: line " + std::to_string(i + 1) +
                      " carries feature number " + std::to_string(number));
        }
    }
    return numbers.size();
}

// FUZZ_VERBOSE set: each run says how it ended (for reading reproducers).
bool verbose() {
    static const bool on = std::getenv("FUZZ_VERBOSE") != nullptr;
    return on;
}

// The answers to the selection question, chosen by bits 4-5 of byte 0.
constexpr std::string_view selection_scripts[4] = {
    "-1\n0\n",           // every feature once
    "-1\n-1\n0\n",       // twice: the numbers go on across passes
    "650\n5\n420\n\n",   // single codes, then an empty answer ends the run
    "ALL\n150\n-1\n0\n", // "Redo from start", then codes
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const Scratch &s = scratch();
    const std::uint8_t mode = data[0];
    const bool plane = (mode & 1) != 0;
    const int parameter_file = (mode >> 1) & 7;
    const std::string_view selections = selection_scripts[(mode >> 4) & 3];
    const bool sphere = (mode & 0x40) != 0;

    std::size_t index_size = static_cast<std::size_t>(data[1]) |
                             (static_cast<std::size_t>(data[2]) << 8);
    const std::uint8_t *rest = data + 3;
    const std::size_t rest_size = size - 3;
    if (index_size > rest_size) {
        index_size = rest_size;
    }
    write_file(s.index, rest, index_size);
    write_file(s.coordinates, rest + index_size, rest_size - index_size);
    std::remove(s.location.c_str());
    std::remove(s.attribute.c_str());

    std::string input = "\n" + s.data_base + "\n";
    if (!plane) {
        input += s.parameters[sphere ? 1 : 0][parameter_file] + "\n";
        if (parameter_files[parameter_file].code == 9) {
            input += "\n"; // the key that the invalid-code message waits for
        }
    }
    input += s.location + "\n" + s.attribute + "\n";
    input += selections;

    ScreenModel screen(input);
    DialogueFront front(screen);
    RunSettings settings;
    settings.layout_check =
        (mode & 0x80) != 0 ? LayoutCheck::refuse : LayoutCheck::warn;
    try {
        if (plane) {
            PlaneCoordinates source;
            run_conversion(kestex_program(), source, front, settings);
        } else {
            ProjectedCoordinates source(screen);
            run_conversion(ventex_program(), source, front, settings);
        }
    } catch (const FatalError &error) {
        if (std::string_view(error.what()).empty()) {
            violation("a FatalError without a message");
        }
        if (verbose()) {
            std::fprintf(stderr, "run ended with: %s\n", error.what());
        }
        return 0;
    } catch (const std::exception &error) {
        violation("the run ended with an exception that is not FatalError",
                  error.what());
    }
    const std::size_t written = check_exchange_files();
    if (verbose()) {
        std::fprintf(stderr, "run ended normally: %zu features written\n",
                     written);
    }
    return 0;
}
