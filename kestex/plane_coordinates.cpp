#include "kestex/plane_coordinates.hpp"

#include "conversion/number_fields.hpp"

namespace converter {

std::string_view PlaneCoordinates::corner_picture() const {
    return plane_corner_picture;
}

void PlaneCoordinates::load_vertices(const DataBase &data_base,
                                     const IndexRecord &record,
                                     std::int64_t count, float *x, float *y) {
    const double first = record.first_record;
    for (std::int64_t j = 0; j < count; ++j) {
        const CoordinatePair stored =
            data_base.read_coordinate_record(first + static_cast<double>(j));
        // Single values widened on reading: narrowing them back is exact.
        x[j] = static_cast<float>(stored.first);
        y[j] = static_cast<float>(stored.second);
    }
}

const ProgramIdentity &kestex_program() {
    static constexpr std::string_view usage =
        "Usage: kestex            (no arguments: the questions are asked on "
        "the console)\n"
        "       kestex --help | --version\n"
        "\n"
        "Converts a KESTRA data base (NAME.NDX and NAME.LSF, plane x and y) "
        "into a\n"
        "location data file and an attribute data file, copying the "
        "coordinates as\n"
        "they are stored.\n"
        "\n"
        "The answers may be piped: one keystroke for the title screen, then "
        "the data\n"
        "base name, the two output files and the feature codes:\n"
        "  printf '\\nDB\\nLOC\\nATT\\n-1\\n0\\n' | kestex\n";
    static const ProgramIdentity program{
        "kestex", "    K E S T E X ",
        "ENTER KESTRA DATA BASE NAME: ", CoordinateLayout::plane_x_y, usage};
    return program;
}

} // namespace converter
