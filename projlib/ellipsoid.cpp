/*
 * Derives the eccentricity and the meridian series from the two axes, and tests whether they give
 * a usable figure.
 */
#include "projlib/ellipsoid.hpp"

#include <cmath>

namespace converter {

Ellipsoid ellipsoid_of(const ProjectionParameters &proj_params) {
    Ellipsoid figure;
    figure.a = proj_params(1);
    const double b = proj_params(2);
    // Equal axes keep the zero defaults; a = 2 and b = 1 give e_sq = 0.75.
    if (figure.a != b) {
        const double ratio = b / figure.a;
        figure.e_sq = 1 - ratio * ratio;
        figure.e = std::sqrt(figure.e_sq);
    }
    return figure;
}

bool has_shape(const Ellipsoid &figure) {
    return figure.a != 0 && std::isfinite(figure.a) && std::isfinite(figure.e);
}

MeridianSeries meridian_series_of(const Ellipsoid &figure,
                                  const ProjectionParameters &proj_params) {
    MeridianSeries series;
    // The same exact test as in ellipsoid_of, so both must get the same parameters.
    if (figure.a != proj_params(2)) {
        series.e0 = meridian_coef_a(figure.e_sq);
        series.e1 = meridian_coef_b(figure.e_sq);
        series.e2 = meridian_coef_c(figure.e_sq);
    }
    return series;
}

} // namespace converter
