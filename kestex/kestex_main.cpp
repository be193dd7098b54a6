// KESTEX: converts a data base of plane x/y features into the location and
// attribute exchange files, without projection.

#include "conversion/conversion_run.hpp"
#include "kestex/plane_coordinates.hpp"

int main(int argc, char **argv) {
    return converter::program_main(
        argc, argv, converter::kestex_program(), [](converter::RunFront &) {
            return std::make_unique<converter::PlaneCoordinates>();
        });
}
