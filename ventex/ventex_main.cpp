// VENTEX: converts a data base of latitude/longitude features into the
// location and attribute exchange files, projecting every vertex.

#include "conversion/conversion_run.hpp"
#include "ventex/projected_coordinates.hpp"

int main(int argc, char **argv) {
    return converter::program_main(
        argc, argv, converter::ventex_program(),
        [](converter::RunFront &front) {
            return std::make_unique<converter::ProjectedCoordinates>(front);
        });
}
