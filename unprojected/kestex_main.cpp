// KESTEX: converts a data base of plane x/y features into the location and
// attribute exchange files, without projection.

#include "driver/conversion_run.hpp"
#include "unprojected/plane_coordinates.hpp"

namespace {

// The backslashes in the printf example are doubled so that the help prints \n as two characters,
// which the shell's printf then turns into line ends.
constexpr std::string_view usage =
    "Usage: kestex            (no arguments: the questions are asked on the console)\n"
    "       kestex --help | --version\n"
    "\n"
    "Converts a KESTRA data base (NAME.NDX and NAME.LSF, plane x and y) into a\n"
    "location data file and an attribute data file, copying the coordinates as\n"
    "they are stored.\n"
    "\n"
    "The answers may be piped: one keystroke for the title screen, then the data\n"
    "base name, the two output files and the feature codes:\n"
    "  printf '\\nDB\\nLOC\\nATT\\n-1\\n0\\n' | kestex\n"
    "\n"
    "Exit status: 0 after the answer 0 (or the end of input at the code question),\n"
    "1 after any failure (the message names the file and what failed), 2 for a bad\n"
    "argument.\n";

} // namespace

int main(int argc, char **argv) {
    // Static storage keeps the identity alive until the program ends, so references to it stay
    // good for the whole run. The layout given here is the one for plane x and y.
    static const converter::ProgramIdentity kestex{
        "kestex", "    K E S T E X ", "ENTER KESTRA DATA BASE NAME: ",
        converter::CoordinateLayout::plane_x_y, usage};
    // The factory leaves its console argument unused, since PlaneCoordinates is built without one.
    return converter::program_main(argc, argv, kestex, [](converter::Console &) {
        return std::make_unique<converter::PlaneCoordinates>();
    });
}
