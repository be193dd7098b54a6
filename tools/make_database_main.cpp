// make_database DESCRIPTION NAME
//
// Writes the map data base NAME.NDX / NAME.LSF described by the text file
// DESCRIPTION ("-" reads standard input). Used to build the fixtures of the
// tests, the samples and the benchmark data.
//
// Description format (one item per line):
//
//   # comment lines start with '#'; everything from '#' to the end of a line
//   # is ignored, and so are blank lines; numbers are C decimal numbers
//   variant ventol            # or kestra; the first non-comment line
//   count 12                  # optional: the stored feature count
//                             #   (default: the index records written)
//   header 0 0                # optional: second and third header values
//   unused 0 0                # optional: coordinate record 1 (zeros otherwise)
//   corner 40.0 -105.0        # four corner lines, in order: ventol latitude
//                             #   longitude, kestra x y
//   feature 101 5 0           # code, attribute 1, attribute 2; the vertex
//                             #   lines that follow are its own
//   40.1 -105.2               # a vertex: ventol latitude longitude,
//   40.2 -105.3               #   kestra x y
//   range 10.5 12.5 7 0 0     # an index record with explicit first/last
//                             #   record numbers, code and attributes
//
// Vertices become coordinate records 6, 7, ... in the order given. Vertex lines
// after a range line (or before the first feature) are written without a
// feature of their own, so that a range can point at them. Index records are
// written in the order of their feature and range lines.
//
// A malformed description is reported on standard error as
// "DESCRIPTION: line N: what is wrong", with exit status 1. The data base is
// written to temporary files beside NAME.NDX and NAME.LSF that replace them
// only when the whole description has been written, so a failure leaves an
// existing data base as it was. A NAME whose files would be DESCRIPTION
// itself is refused before anything is read.

#include "mapdb/data_base_writer.hpp"
#include "platform/fatal_error.hpp"
#include "platform/file_identity.hpp"
#include "platform/removal_on_signal.hpp"
#include "platform/shown_text.hpp"
#include "platform/text_file.hpp"

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view usage =
    "usage: make_database DESCRIPTION NAME\n"
    "Writes NAME.NDX and NAME.LSF from DESCRIPTION "
    "(- for standard input).\n"
    "An existing data base is replaced only once the whole description\n"
    "has been written; on an error it is left as it was.\n";

// Why NAME.NDX or NAME.LSF may not be written: one of them is the description
// (by its name, or as standard input), or both are one file.
std::optional<std::string> output_problem(const std::string &description_name,
                                          const std::string &data_base_name) {
    using converter::identify_path;
    std::vector<converter::GuardedFile> guarded = {
        {"the description file", description_name == "-"
                                     ? converter::identify_standard_input()
                                     : identify_path(description_name)}};
    const std::string index = data_base_name + ".NDX";
    if (auto problem = converter::output_name_problem(
            index, "the data base's index file", guarded)) {
        return problem;
    }
    guarded.push_back({"the data base's index file", identify_path(index)});
    return converter::output_name_problem(
        data_base_name + ".LSF", "the data base's coordinate file", guarded);
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" ||
                      std::string_view(argv[1]) == "-h")) {
        std::cout << usage << '\n' << converter::data_base_description_help;
        return 0;
    }
    if (argc != 3) {
        std::cerr << usage
                  << "Try 'make_database --help' for the description format.\n";
        return 1;
    }
    const std::string description_name = argv[1];
    const std::string data_base_name = argv[2];
    // An interrupted run leaves no temporary file beside the data base.
    converter::install_removal_handlers();
    if (const auto problem = output_problem(description_name, data_base_name)) {
        std::cerr << *problem << '\n';
        return 1;
    }
    try {
        if (description_name == "-") {
            converter::write_data_base_from_description(std::cin, "-",
                                                        data_base_name);
        } else {
            // Opened by the platform's own call, so that a name in any
            // script opens on every system.
            std::ifstream description;
            if (converter::open_text_file(description_name, description)) {
                std::cerr << converter::escape_controls(description_name)
                          << ": cannot be opened\n";
                return 1;
            }
            converter::write_data_base_from_description(
                description, description_name, data_base_name);
        }
    } catch (const converter::FatalError &error) {
        // The message may quote the description's names and text.
        std::cerr << converter::escape_controls(error.what()) << '\n';
        return 1;
    }
    return 0;
}
