/*
 * Supplies the fixed facts of the program rather than its work: the picture for the map corners
 * and the identity record that main hands to program_main. Vertices are loaded elsewhere, by the
 * PlaneLoader to which the class forwards. The identity names the plane layout, under which a
 * coordinate record is 8 bytes long.
 */
#include "kestex/plane_coordinates.hpp"

#include "exchange/number_fields.hpp"

namespace converter {

// Hands out a view, not a copy, so the characters behind the constant must outlive every use of
// the result.
std::string_view PlaneCoordinates::corner_picture() const {
    return plane_corner_picture;
}

// The reference stays valid for the whole run and is the same object at each call, because the
// identity is a local static.
const ProgramIdentity &kestex_program() {
    // A raw literal: line breaks and indentation appear as typed, and the \n of the printf example
    // stays a backslash and a letter instead of becoming a line break.
    static constexpr std::string_view usage =
        R"(Usage: kestex [-s CODES] [--overwrite] [--progress] [-v] [-q]
              [--threads N] [--layout-check refuse|warn]
              DATABASE LOCATION ATTRIBUTE
       kestex            (no arguments: the questions are asked on the console)
       kestex --help | --version

Converts a KESTRA data base (NAME.NDX and NAME.LSF, plane x and y) into a
location data file and an attribute data file, copying the coordinates as
they are stored.

DATABASE is the data base's NAME; LOCATION and ATTRIBUTE are the output files.
  -s, --select CODES   the feature codes to write, separated by commas: one
                       pass per code, in order (default -1: every feature)
      --overwrite      replace an output file that exists (refused otherwise)
      --progress       a progress line on standard error
  -v, --verbose        the corner lines on standard output
  -q, --quiet          only the errors on standard error, no warnings; not
                       with -v or --progress
      --threads N      threads for the work (default: KESTEX_THREADS, else the
                       processors it may use, at most 8); the files are the
                       same with any number
      --layout-check refuse|warn
                       a data base that the layout rule shows to be VENTOL
                       (for ventex) is refused before any output exists
                       (refuse), or converted with the rule's reason as a
                       warning (warn); default: KESTEX_LAYOUT_CHECK, else
                       refuse
  -h, --help           this text
      --version        the version

The command line gives the files of the dialogue with the same answers,
without asking. Without arguments the answers may be piped: one keystroke for
the title screen, then the data base name, the two output files and the
feature codes:
  printf '\nDB\nLOC\nATT\n-1\n0\n' | kestex
)";
    // The values are matched to the members by position, so their order has to follow the
    // declaration of ProgramIdentity.
    static const ProgramIdentity program{
        "kestex", "    K E S T E X ",
        "ENTER KESTRA DATA BASE NAME: ", CoordinateLayout::plane_x_y, usage};
    return program;
}

} // namespace converter
