#pragma once
// The points and parameters that the projection benchmarks share: one region
// per code where the projection is valid, on the Clarke 1866 ellipsoid (axes
// in km), and a 64 x 64 grid of points over it.

#include "projlib/projection_engine.hpp"

#include <array>
#include <string>
#include <vector>

namespace converter::bench {

// The region and parameters of each code, and the PROJ form of the same
// projection (the forms of the cross-check table).
struct Region {
    std::array<double, 9> params;
    double west, east, south, north; // degrees
    const char *proj;
};

inline Region region_of(int code) {
    constexpr double a = 6378.2064;
    constexpr double b = 6356.5838;
#define CONVERTER_AXES "+a=6378.2064 +b=6356.5838 +x_0=0 +y_0=0 +no_defs "
    switch (code) {
    case 1:
    case 6:
        return {{a, b, -105, 0.9996, 0, 0, 0, 0, 0},
                -108,
                -102,
                25,
                60,
                "+proj=tmerc +approx " CONVERTER_AXES
                "+lat_0=0 +lon_0=-105 +k_0=0.9996"};
    case 2:
        return {{a, b, 29.5, 45.5, -96, 0, 0, 0, 0},
                -125,
                -67,
                24,
                50,
                "+proj=aea " CONVERTER_AXES
                "+lat_1=29.5 +lat_2=45.5 +lat_0=0 +lon_0=-96"};
    case 3:
        return {{a, b, 29.5, 45.5, -96, 0, 0, 0, 0},
                -125,
                -67,
                24,
                50,
                "+proj=lcc " CONVERTER_AXES
                "+lat_1=29.5 +lat_2=45.5 +lat_0=0 +lon_0=-96"};
    case 4:
        return {{a, b, -96, 0, 0, 0, 0, 0, 0},
                -125,
                -67,
                -60,
                70,
                "+proj=merc " CONVERTER_AXES "+lon_0=-96"};
    case 5:
        return {{a, b, -96, 0, 0, 0, 0, 0, 0},
                -110,
                -82,
                20,
                55,
                "+proj=poly " CONVERTER_AXES "+lat_0=0 +lon_0=-96"};
    case 7:
        return {
            {a, b, 0.9996, 40, 0, 35, -90, 45, -70},
            -95,
            -60,
            30,
            50,
            "+proj=omerc " CONVERTER_AXES
            "+k_0=0.9996 +lat_0=40 +lat_1=35 +lon_1=-90 +lat_2=45 +lon_2=-70"};
    default:
        return {{a, b, 29.5, 45.5, -96, 0, 0, 0, 0},
                -125,
                -67,
                24,
                50,
                "+proj=eqdc " CONVERTER_AXES
                "+lat_1=29.5 +lat_2=45.5 +lat_0=0 +lon_0=-96"};
    }
#undef CONVERTER_AXES
}

// The region's parameter elements as the engine takes them.
inline ProjectionParameters parameters_of(const Region &r) {
    ProjectionParameters params;
    params.element = r.params;
    return params;
}

inline constexpr int grid = 64; // 64 x 64 = 4096 points
inline constexpr double radians_per_degree = 3.141592653589793 / 180;

// The grid of points over a region, the same for ours and PROJ.
inline std::vector<GeoPair> points_of(const Region &r) {
    std::vector<GeoPair> points;
    for (int i = 0; i < grid; ++i) {
        for (int j = 0; j < grid; ++j) {
            points.push_back(
                {r.west + (r.east - r.west) * (i + 0.5) / grid,
                 r.south + (r.north - r.south) * (j + 0.5) / grid});
        }
    }
    return points;
}

} // namespace converter::bench
