// VENTEX: converts a data base of latitude/longitude features into the
// location and attribute exchange files, projecting every vertex.

#include "driver/conversion_run.hpp"
#include "driver/projected_coordinates.hpp"

namespace {

// The sample answers stand in the order in which the text lists them, and the first \n is the
// keystroke for the title screen. The backslashes are doubled so that the user sees \n, which the
// shell's printf then turns into line ends.
constexpr std::string_view usage =
    "Usage: ventex            (no arguments: the questions are asked on the console)\n"
    "       ventex --help | --version\n"
    "\n"
    "Converts a VENTOL data base (NAME.NDX and NAME.LSF, latitude and longitude)\n"
    "into a location data file and an attribute data file, projecting every vertex\n"
    "with the projection chosen by a projection parameter file (axes in km).\n"
    "\n"
    "The answers may be piped: one keystroke for the title screen, then the data\n"
    "base name, the parameter file, the two output files and the feature codes:\n"
    "  printf '\\nDB\\nPARAMS\\nLOC\\nATT\\n-1\\n0\\n' | ventex\n"
    "\n"
    "Exit status: 0 after the answer 0 (or the end of input at the code question),\n"
    "1 after any failure (the message names the file and what failed), 2 for a bad\n"
    "argument.\n";

} // namespace

int main(int argc, char **argv) {
    // Static storage keeps the identity, and the usage text given to it, alive for the whole run.
    static const converter::ProgramIdentity ventex{
        "ventex", "    V E N T E X ", "ENTER VENTOL DATA BASE NAME: ",
        converter::CoordinateLayout::latitude_longitude, usage};
    // The projection is bound to the program here: the lambda builds the coordinates from the
    // console it is handed and gives up their ownership.
    return converter::program_main(argc, argv, ventex, [](converter::Console &console) {
        return std::make_unique<converter::ProjectedCoordinates>(console);
    });
}
