/*
 * Takes the command line apart, picks one of four commands from a table and runs it, turning every
 * outcome into an exit status. The arguments are first parsed against the shape in the command's
 * table row, so the run functions can index their positional arguments without checking. Commands
 * with an output file refuse one that is also an input, then open the inputs, and only then start
 * writing through a buffer that is committed at the end. Faults travel as exceptions to the entry
 * function, which prints them through a stream buffer that escapes control characters.
 */
#include "companion/exchange_tool.hpp"

#include "companion/data_base_info.hpp"
#include "companion/geojson_output.hpp"
#include "companion/proj_definition.hpp"
#include "companion/svg_preview.hpp"
#include "conversion/coordinate_system_file.hpp"
#include "exchange/exchange_files.hpp"
#include "platform/fatal_error.hpp"
#include "platform/file_identity.hpp"
#include "platform/replacing_output.hpp"
#include "platform/shown_text.hpp"
#include "platform/text_file.hpp"

#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

namespace {

constexpr std::string_view program = "exchange-tool";

// Goes to standard output when help is asked for, but to standard error with the usage exit status
// when the command is absent or unknown.
constexpr std::string_view program_help =
    R"help(Usage: exchange-tool COMMAND [ARGUMENTS]

The companion of ventex and kestex. It looks into a map data base without
converting it, turns the two exchange files that a conversion writes into
GeoJSON or a preview picture, and names the projection of a projection
parameter file in PROJ's terms.

Commands:
  info NAME [--plane] [--json]         the codes of data base NAME (NAME.NDX,
                                       NAME.LSF, VENTOL or KESTRA by the layout
                                       rule), their classes and counts, and the
                                       features a conversion would skip
  geojson LOCATION ATTRIBUTE [-o OUT] [--params FILE]
                                       the exchange files as a GeoJSON
                                       FeatureCollection
  svg LOCATION ATTRIBUTE [-o OUT]      a preview picture of the exchange files
  proj PARAMETER_FILE                  the PROJ definition string of the
                                       projection, in metres

  exchange-tool COMMAND --help         more about one command
  exchange-tool --version

Exit status: 0 on success, 1 when a file cannot be read or is malformed (the
message names the file and the line) or an output would replace a file the
command reads, 2 on a usage error.
)help";

// The usage line has to follow the opening parenthesis directly, here and in the other command
// helps: usage_line cuts at the first line end, so a leading line break would leave it with an
// empty line.
constexpr std::string_view info_help =
    R"help(Usage: exchange-tool info NAME [--plane] [--json]

Reads the data base NAME.NDX and NAME.LSF without converting it and shows the
feature count, the four map corners, and for every feature code present its
class, the number of features and the number of vertices of those that a
conversion writes: the 10,000 lowest codes, then one line that sums the
features and vertices of the codes above them. Features that a conversion
skips (a code in no class, a first or last coordinate record not above 0, no
vertices) or stops at (vertex records beyond the end of the coordinate file)
are listed with the reason: the first 100 of them, then a line counting the
rest. The index is read one record at a time, so a data base of any size
takes little memory.

NAME is found as ventex and kestex find it: NAME.NDX and NAME.LSF; NAME given
with either extension; or the two files in NAME's folder in any case of
letters (name.ndx and name.lsf from DOS media). Two files that differ only in
case are an error that names both.

  --plane   read it as a KESTRA data base (8-byte coordinate records of
            plane x and y) whatever the layout rule says; without it the rule
            decides: KESTRA when the index's coordinate records fit the file
            only as 8-byte records, VENTOL (16-byte records of latitude and
            longitude) when they fit as 16-byte records and the corners read
            as latitudes and longitudes, KESTRA otherwise
  --json    the same facts as JSON, for scripts; the first 1000 skipped
            features are listed, and "skipped_not_listed" counts the others
            when there are more; "codes_not_listed" sums the codes above the
            10,000 listed, when there are more
)help";

constexpr std::string_view geojson_help =
    R"help(Usage: exchange-tool geojson LOCATION ATTRIBUTE [-o OUT] [--params FILE]

Joins the location data file and the attribute data file on the feature number
and writes a GeoJSON FeatureCollection (to OUT, or to standard output). Lines
(codes 1 to 99 and 600 to 699) become LineStrings, polygons (400 to 499)
Polygons, points (100 to 399 and 500 to 599) Points; every feature has the
properties "feature", "code", "attribute1" and "attribute2". Coordinates are
the projected metres with the digits the location file gives them.

A ring written open is closed with its first vertex, and rings are given
counter-clockwise. A ring of fewer than 3 distinct vertices becomes a
LineString (2) or a Point (1), a line of one position a Point, and a feature
without vertices has a null geometry; each such case is named on standard
error.

Both files are read strictly: a malformed line, a feature number missing from
either file, appearing twice or out of ascending order is an error naming the
file and the line.

OUT is replaced only once the whole collection has been written: a failure
leaves an existing OUT as it was. OUT may not be LOCATION or ATTRIBUTE, by any
name or link; that is refused before anything is read.

The file is written as it is read, one feature at a time, so memory stays
small whatever the size of the files.

  --params FILE  the projection parameter file of the conversion: the
                 collection gets a "crs" member naming the PROJ definition
                 (as "exchange-tool proj FILE" prints it), which GDAL and
                 QGIS read; a file that gives no PROJ definition is an error.
                 Without it the coordinate system file beside LOCATION (its
                 name with .prj for its extension, as ventex writes it) is
                 copied into the "crs" member's name: GDAL reads its ESRI
                 WKT there. Without either the GeoJSON has no coordinate
                 system, and readers take its metres for longitude and
                 latitude: a warning on standard error says so.
)help";

constexpr std::string_view svg_help =
    R"help(Usage: exchange-tool svg LOCATION ATTRIBUTE [-o OUT]

Draws the joined exchange files as an SVG picture (to OUT, or to standard
output): polygons filled lightly, lines stroked, points as dots, one colour
per code, scaled to fit with the map's aspect kept and north up, with a scale
bar and a legend of the codes drawn. The files are read as strictly as by
"geojson". Features without vertices are named on standard error. OUT is
written as by "geojson": replaced only when complete, and never one of the
files read.
)help";

constexpr std::string_view proj_help =
    R"help(Usage: exchange-tool proj PARAMETER_FILE

Reads a projection parameter file as ventex does and prints the PROJ
definition string of the same projection: the axes in metres (the file gives
kilometres), no false easting or northing, the origin on the equator.

  codes 1 and 6  +proj=tmerc     code 5  +proj=poly
  code 2         +proj=aea       code 7  +proj=omerc (azimuth form, +no_uoff)
  code 3         +proj=lcc       code 8  +proj=eqdc
  code 4         +proj=merc

The Oblique Mercator's two-point definition is given in PROJ's azimuth form,
with its azimuth, rotation and centre longitude derived from the two points.
Where no PROJ form gives the projection exactly, or the projection refuses its
parameters, the reason is printed on standard error and the exit status is 1.
)help";

// Thrown by parse_arguments and caught only in run_exchange_tool, which adds the command's name
// and usage line and returns exit_usage. Keeping it apart from FatalError is what separates that
// status from exit_failure.
struct UsageError {
    std::string message;
};

// The arguments of one command: positional ones in order, and the options.
struct ParsedArguments {
    std::vector<std::string> positional;
    // Unset and "-" both mean standard output; an empty name is refused while parsing.
    std::optional<std::string> output;
    std::optional<std::string> params;
    bool plane = false;
    bool json = false;
    // Lifts the check on the number of positional arguments, and makes run_exchange_tool print the
    // help instead of running the command.
    bool help = false;
};

// What parse_arguments accepts for one command. An option whose flag is false here is reported as
// unknown, so "svg a b --json" is a usage error rather than being ignored.
struct CommandShape {
    std::size_t positional_count;
    bool takes_output;
    bool takes_info_flags;
    bool takes_params = false;
};

// Walks the arguments once, sorting them into positional ones and options, which may be mixed in
// any order. For example "a -o out b" with the geojson shape gives the positional arguments a and
// b and the output "out". A repeated option that takes a value keeps the last one. Throws
// UsageError on the first argument that does not fit.
ParsedArguments parse_arguments(std::span<const std::string_view> arguments,
                                const CommandShape &shape) {
    ParsedArguments parsed;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // A lone "-" and an empty argument count as positional, and the empty test must come
        // before front(), which needs at least one character. After "--" everything is positional,
        // so a file whose name starts with a dash can still be given.
        if (options_ended || argument == "-" || argument.empty() ||
            argument.front() != '-') {
            parsed.positional.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help" || argument == "-h") {
            parsed.help = true;
        } else if (shape.takes_output &&
                   (argument == "-o" || argument == "--output")) {
            if (i + 1 >= arguments.size()) {
                throw UsageError{"option " + std::string(argument) +
                                 " needs a file name"};
            }
            // The next argument is taken as the name whatever it looks like, even if it starts
            // with a dash; the increment keeps the loop from reading it a second time.
            parsed.output = std::string(arguments[++i]);
        } else if (shape.takes_output && argument.starts_with("--output=")) {
            // 9 is the length of "--output=". Nothing after the equals sign gives an empty name,
            // which the check at the end refuses.
            parsed.output = std::string(argument.substr(9));
        } else if (shape.takes_params && argument == "--params") {
            if (i + 1 >= arguments.size()) {
                throw UsageError{"option --params needs a file name"};
            }
            parsed.params = std::string(arguments[++i]);
        } else if (shape.takes_info_flags && argument == "--plane") {
            parsed.plane = true;
        } else if (shape.takes_info_flags && argument == "--json") {
            parsed.json = true;
        } else {
            throw UsageError{"unknown option '" + std::string(argument) + "'"};
        }
    }
    // The run functions rely on this count when they read positional[0] and positional[1]. With
    // --help they are not run, so the count does not matter; an unknown option is still an error
    // then.
    if (!parsed.help && parsed.positional.size() != shape.positional_count) {
        throw UsageError{parsed.positional.size() < shape.positional_count
                             ? "missing argument"
                             : "too many arguments"};
    }
    if (parsed.output && parsed.output->empty()) {
        throw UsageError{"the output file name is empty"};
    }
    return parsed;
}

// Standard error as a terminal should receive it: file names and text from
// the files can reach any message, so every control character but the line
// end is shown escaped.
class ShownTextBuffer : public std::streambuf {
  public:
    // No put area is set, so single characters reach overflow and longer runs reach xsputn at
    // once; nothing is held back in this buffer.
    explicit ShownTextBuffer(std::streambuf *target) : target_(target) {}

  protected:
    int_type overflow(int_type c) override {
        // An end-of-file value carries no character to write, and any value other than eof tells
        // the caller that the call succeeded.
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char character = traits_type::to_char_type(c);
        return xsputn(&character, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char *text, std::streamsize size) override {
        // Works line by line so that line ends bypass the escaping: "a\tb\nc" is passed on as the
        // escaped "a\tb" with a plain line end added, then as "c".
        std::string_view rest(text, static_cast<std::size_t>(size));
        while (!rest.empty()) {
            const std::size_t line_end = rest.find('\n');
            // Without a further line end, line_end is npos and substr takes all that is left.
            std::string shown = escape_controls(rest.substr(0, line_end));
            if (line_end != std::string_view::npos) {
                shown += '\n';
                rest.remove_prefix(line_end + 1);
            } else {
                rest = {};
            }
            const auto length = static_cast<std::streamsize>(shown.size());
            // A short write to the target reports 0 characters, even if earlier lines went out, so
            // that the stream above sees the failure.
            if (target_->sputn(shown.data(), length) != length) {
                return 0;
            }
        }
        // The count is that of the caller's characters, not of the escaped ones, which may be
        // more: a stream compares it with what it handed in and takes a difference for an error.
        return size;
    }
    int sync() override { return target_->pubsync(); }

  private:
    // Not owned; it must outlive this buffer.
    std::streambuf *target_;
};

// Collects what a command writes to OUT in blocks for the replacing output.
class OutputBuffer : public std::streambuf {
  public:
    // The put area lies inside the object itself, so the characters gather in block_ and reach the
    // file when it is full or flushed.
    explicit OutputBuffer(ReplacingOutput &file) : file_(file) {
        setp(block_, block_ + sizeof block_);
    }
    // Writes out what is left in the block.
    void flush_block() {
        // Only the part between pbase and pptr has been filled. Resetting the put area afterwards
        // keeps the same characters from being written twice.
        file_.write(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(block_, block_ + sizeof block_);
    }

  protected:
    // Called when the block is full: it is written out first, which leaves room for c at its
    // start. An end-of-file value only flushes.
    int_type overflow(int_type c) override {
        flush_block();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    // Flushing the stream hands the block to the file but does not commit it, so OUT is not
    // replaced by a flush.
    int sync() override {
        flush_block();
        return 0;
    }

  private:
    ReplacingOutput &file_;
    // 65,536 bytes. Nothing writes out the remainder on destruction, so flush_block must be called
    // before the file is committed.
    char block_[1 << 16];
};

// OUT may not be any file the command reads: it would be replaced by what was
// made from it. Tested before anything is read or written.
void refuse_output_over_inputs(const std::optional<std::string> &path,
                               std::string_view role,
                               const std::vector<GuardedFile> &inputs) {
    // Standard output replaces no file, so there is nothing to compare.
    if (!path || *path == "-") {
        return;
    }
    if (const auto problem = output_name_problem(*path, role, inputs)) {
        throw FatalError(*problem);
    }
}

// Writes to OUT, or to `out` when there is no OUT (or it is "-"); a failed
// write is a failure naming the file. OUT is written as a temporary file that
// replaces it only when everything was written, so a command that fails leaves
// an earlier OUT as it was.
void write_output(const std::optional<std::string> &path, std::ostream &out,
                  const std::function<void(std::ostream &)> &write) {
    if (!path || *path == "-") {
        write(out);
        // Flushing before the test brings out a write error that buffering would otherwise hide
        // until after success was reported.
        out.flush();
        if (!out) {
            throw FatalError("cannot write to standard output");
        }
        return;
    }
    // The file, the buffer and the stream each refer to the one before, so they must be declared
    // in this order and are destroyed in reverse.
    ReplacingOutput file(*path);
    OutputBuffer buffer(file);
    std::ostream stream(&buffer);
    // The write error thrown inside the buffer reaches the caller as it is.
    stream.exceptions(std::ios::badbit);
    // An exception from here skips the commit below.
    write(stream);
    // The last block is usually only partly full: of 70,000 characters, 65,536 go out when the
    // block fills and the other 4,464 here. It has to happen before commit, or the end of the
    // output would be lost.
    buffer.flush_block();
    file.commit();
}

// The files that both geojson and svg read, each identified by its path and labelled with its
// role. Needs two positional arguments, which the shapes of both commands demand.
std::vector<GuardedFile> exchange_inputs(const ParsedArguments &parsed) {
    return {{"the location data file", identify_path(parsed.positional[0])},
            {"the attribute data file", identify_path(parsed.positional[1])}};
}

// Called before write_output, so that an exception thrown while the reader is constructed comes
// before any output file is begun.
std::unique_ptr<ExchangeReader>
open_exchange_files(const ParsedArguments &parsed) {
    return std::make_unique<ExchangeReader>(parsed.positional[0],
                                            parsed.positional[1]);
}

// Without --plane no layout is passed, which leaves the choice to inspect_data_base. The command
// takes no output option, so it writes straight to the given stream and takes its exit status from
// that stream's state.
int run_info(const ParsedArguments &parsed, std::ostream &out) {
    const DataBaseInfo info = inspect_data_base(
        parsed.positional[0], parsed.plane
                                  ? std::optional(CoordinateLayout::plane_x_y)
                                  : std::nullopt);
    if (parsed.json) {
        write_info_json(info, out);
    } else {
        write_info_text(info, out);
    }
    return out ? exit_success : exit_failure;
}

namespace {

// The text of the coordinate system file beside the location file, without
// the blanks and line ends at its end; empty when there is none to read.
std::string coordinate_system_beside(const std::string &prj) {
    if (!is_plain_file(prj)) {
        return {};
    }
    std::ifstream file;
    // A true result means the file could not be opened; that counts as having no coordinate
    // system, not as an error.
    if (open_binary_file(prj, file)) {
        return {};
    }
    // A coordinate system is a few hundred bytes: a larger file is no .prj.
    std::string text(std::size_t{1} << 20, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    // The end is only met when the file holds less than the 1,048,576 bytes asked for. A file of
    // that size or more leaves eof unset and is ignored whole, so a truncated text is never used.
    if (!file.eof()) {
        return {};
    }
    // For "ABC\r\n" the last other character is at 2 and the text is cut from 3. If there is none,
    // npos + 1 wraps to 0 and everything is erased, so a blank file counts as no coordinate
    // system.
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    return text;
}

} // namespace

// The order matters: list the inputs, refuse an output that is one of them, read the coordinate
// system, open the exchange files, then write. Everything that can fail before writing does so
// before the output is begun.
int run_geojson(const ParsedArguments &parsed, std::ostream &out,
                std::ostream &err) {
    std::vector<GuardedFile> inputs = exchange_inputs(parsed);
    const std::string prj = coordinate_system_file_name(parsed.positional[0]);
    if (parsed.params) {
        inputs.push_back(
            {"the projection parameter file", identify_path(*parsed.params)});
    } else if (is_there(prj)) {
        // The file beside the location file is guarded only when it will be read, that is, without
        // --params.
        inputs.push_back({"the coordinate system file", identify_path(prj)});
    }
    refuse_output_over_inputs(parsed.output, "the GeoJSON output file", inputs);
    std::string crs;
    if (parsed.params) {
        crs = proj_definition_of_file(*parsed.params, err);
    } else {
        // Gives an empty string when there is no usable file, which leads to the warning at the
        // end.
        crs = coordinate_system_beside(prj);
    }
    const std::unique_ptr<ExchangeReader> files = open_exchange_files(parsed);
    // The lambda captures by reference, which is sound because write_output calls it before
    // returning.
    write_output(parsed.output, out, [&](std::ostream &stream) {
        write_geojson(*files, stream, err, crs);
    });
    // Only a warning, given after the output is complete; the exit status remains success.
    if (crs.empty()) {
        err << program
            << ": warning: the GeoJSON has no coordinate system, and its "
               "coordinates are metres, not longitude and latitude (give "
               "--params FILE, or read the exchange files with GDAL's "
               "MapExchange driver)\n";
    }
    return exit_success;
}

// The same sequence as run_geojson without a coordinate system: the exchange files are the only
// inputs to guard.
int run_svg(const ParsedArguments &parsed, std::ostream &out,
            std::ostream &err) {
    refuse_output_over_inputs(parsed.output, "the SVG output file",
                              exchange_inputs(parsed));
    const std::unique_ptr<ExchangeReader> files = open_exchange_files(parsed);
    write_output(parsed.output, out, [&](std::ostream &stream) {
        write_svg_preview(*files, stream, err);
    });
    return exit_success;
}

int run_proj(const ParsedArguments &parsed, std::ostream &out,
             std::ostream &err) {
    // The definition is complete before any of it is written, so an exception leaves standard
    // output empty.
    out << proj_definition_of_file(parsed.positional[0], err) << '\n';
    return exit_success;
}

// One row of the command table: the name typed by the user, the help text, the shape its arguments
// are parsed by, and the function to run.
struct Command {
    std::string_view name;
    std::string_view help;
    CommandShape shape;
    // One signature serves all commands; run_info needs no error stream, so the table wraps it in
    // a lambda without captures, which converts to this pointer.
    int (*run)(const ParsedArguments &, std::ostream &, std::ostream &);
};

// A new command needs a row here and a line in program_help, which is not built from the table.
// The shape values are the positional count, then whether it takes an output, the info flags and
// --params; geojson's {2, true, false, true} means two files, -o and --params. A shape with the
// last value left out takes no --params.
const Command commands[] = {
    {"info",
     info_help,
     {1, false, true},
     [](const ParsedArguments &p, std::ostream &out, std::ostream &) {
         return run_info(p, out);
     }},
    {"geojson", geojson_help, {2, true, false, true}, run_geojson},
    {"svg", svg_help, {2, true, false}, run_svg},
    {"proj", proj_help, {1, false, false}, run_proj},
};

// The first line of a help text: the command's usage.
std::string_view usage_line(std::string_view help) {
    // The result points into the help text, which lives as long as the program.
    return help.substr(0, help.find('\n'));
}

} // namespace

// Handles the general options itself, then looks the command up and runs it inside the try block.
// The exceptions caught there become a message and an exit status; others pass through to the
// caller.
int run_exchange_tool(std::span<const std::string_view> arguments,
                      std::ostream &out, std::ostream &raw_err) {
    // Must be declared before the stream that uses it. Messages, including those the commands
    // write, go through it, so a control character in a mistyped command name is escaped too.
    ShownTextBuffer shown_err(raw_err.rdbuf());
    std::ostream err(&shown_err);
    if (arguments.empty()) {
        err << program << ": no command given\n\n" << program_help;
        return exit_usage;
    }
    const std::string_view first = arguments[0];
    if (first == "--help" || first == "-h" || first == "help") {
        out << program_help;
        return exit_success;
    }
    if (first == "--version") {
        out << program << " 1.00\n";
        return exit_success;
    }
    // Stays null when no row matches, which is how an unknown command is told apart.
    const Command *command = nullptr;
    for (const Command &c : commands) {
        if (c.name == first) {
            command = &c;
        }
    }
    if (command == nullptr) {
        err << program << ": unknown command '" << first << "'\n\n"
            << program_help;
        return exit_usage;
    }
    try {
        // subspan(1) drops the command's name; the check for an empty list above ensures that
        // there is one to drop.
        const ParsedArguments parsed =
            parse_arguments(arguments.subspan(1), command->shape);
        if (parsed.help) {
            out << command->help;
            return exit_success;
        }
        return command->run(parsed, out, err);
    } catch (const UsageError &error) {
        // For "svg a" this prints "exchange-tool svg: missing argument", the usage line of svg and
        // a pointer to its help.
        err << program << " " << command->name << ": " << error.message << '\n'
            << usage_line(command->help) << '\n'
            << "Try '" << program << " " << command->name << " --help'.\n";
        return exit_usage;
    } catch (const FatalError &error) {
        err << program << ": " << error.what() << '\n';
    } catch (const std::bad_alloc &) {
        err << program << ": out of memory\n";
    }
    // Reached after a FatalError or when memory runs out; the other paths have returned by then.
    return exit_failure;
}

} // namespace converter
