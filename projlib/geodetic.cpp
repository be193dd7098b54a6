#include "projlib/geodetic.hpp"

namespace converter {

double arc_sine(double x) {
    // The quotient below divides by zero at +-1; its limits are +-pi/2.
    if (x == 1) {
        return half_pi;
    }
    if (x == -1) {
        return -half_pi;
    }
    return std::atan(x / std::sqrt(1 - x * x));
}

double clamped_arc_sine(double x) {
    if (std::fabs(x) > 1) {
        x = x > 0 ? 1.0 : -1.0;
    }
    return arc_sine(x);
}

// The meridian coefficients, step by step:
// 1 - 0.25 x (1 + x (3 + 1.25 x) / 16).
double meridian_coef_a(double e_sq) {
    double t = 1.25 * e_sq;
    t = t + 3;
    t = t * e_sq;
    t = t / 16;
    t = t + 1;
    t = t * 0.25;
    t = t * e_sq;
    return 1 - t;
}

// 0.375 x (1 + 0.25 x (1 + 0.46875 x)).
double meridian_coef_b(double e_sq) {
    double t = 0.46875 * e_sq;
    t = t + 1;
    t = t * 0.25;
    t = t * e_sq;
    t = t + 1;
    t = t * 0.375;
    return t * e_sq;
}

// 0.05859375 x^2 (1 + 0.75 x).
double meridian_coef_c(double e_sq) {
    double t = 0.75 * e_sq;
    t = t + 1;
    t = t * 0.05859375;
    t = t * e_sq;
    return t * e_sq;
}

} // namespace converter
