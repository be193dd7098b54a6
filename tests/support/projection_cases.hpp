#pragma once
// The figures and parameter sets that the projection tests share. Axes in km.

#include "projlib/projection_engine.hpp"

#include <array>

namespace converter::testing {

inline constexpr double clarke_a = 6378.2064; // Clarke 1866
inline constexpr double clarke_b = 6356.5838;
inline constexpr double sphere_a = 6370.997;

// Parameter elements 1 to 9 in order.
inline ProjectionParameters parameters(std::array<double, 9> elements) {
    ProjectionParameters p;
    p.element = elements;
    return p;
}

// Albers-style parallels of the conterminous United States on Clarke 1866.
inline const ProjectionParameters conic_north =
    parameters({clarke_a, clarke_b, 29.5, 45.5, -96, 0, 0, 0, 0});

// What the previous point left in MapPair; a refused point must keep it.
inline constexpr MapPair sentinel{123.25, -456.5};

} // namespace converter::testing
