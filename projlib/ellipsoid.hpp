#pragma once
// The figure that every projection's set-up starts from, and the meridian
// series of the projections that measure along the meridian.

#include "projlib/geodetic.hpp"
#include "projlib/projection_parameters.hpp"

namespace converter {

// Lengths in the unit of the axes.
struct Ellipsoid {
    double a = 0;    // semi-major axis
    double e = 0;    // first eccentricity
    double e_sq = 0; // e^2, the eccentricity squared
};

// a and b from elements 1 and 2; a sphere exactly when a equals b, otherwise
// e^2 = 1 - (b / a)^2.
Ellipsoid ellipsoid_of(const ProjectionParameters &proj_params);

// A figure with a shape: a semi-major axis other than 0 (every result would be
// 0 or undefined) and axes that give an eccentricity (a semi-minor axis above
// the semi-major one makes e^2 negative, and a test such as "e below the
// sphere tolerance" would quietly take the NaN for a sphere).
bool has_shape(const Ellipsoid &figure);

// The three-term meridian series coefficients (Transverse Mercator,
// Polyconic, Equidistant Conic).
struct MeridianSeries {
    double e0 = 1;
    double e1 = 0;
    double e2 = 0;
};

// The coefficients of the figure that ellipsoid_of gave for proj_params: 1, 0,
// 0 on the sphere, where the series is the latitude itself.
MeridianSeries meridian_series_of(const Ellipsoid &figure,
                                  const ProjectionParameters &proj_params);

// Meridian distance from the equator to phi in units of the semi-major axis.
inline double meridian_distance(const MeridianSeries &series, double phi) {
    return meridian_distance(series.e0, series.e1, series.e2, phi);
}

} // namespace converter
