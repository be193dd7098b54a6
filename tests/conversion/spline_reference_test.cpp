// An independent check of the fit. The not-a-knot cubic spline is set up here
// from its defining conditions, one cubic per chord with four unknown
// coefficients: it interpolates at both ends of every piece, its first and
// second derivatives are continuous at every interior knot, and its third
// derivative is continuous at the second and the second-to-last knot. The
// system is solved in double precision by Gaussian elimination with partial
// pivoting and evaluated at the smoother's sample positions. The smoother works
// in single precision through a pivoted slope recurrence; the two must agree to
// within single-precision rounding, which a wrong pivot, end condition or piece
// coefficient would break by orders of magnitude.

#include "conversion/line_smoother.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace converter {
namespace {

// A linear system whose equation i involves only unknowns i - lower to
// i + upper. Row exchanges of partial pivoting widen the upper band by lower.
class BandSystem {
  public:
    BandSystem(int n, int lower, int upper)
        : n_(n), lower_(lower), reach_(upper + lower),
          a_(static_cast<std::size_t>(n) *
             static_cast<std::size_t>(2 * lower + upper + 1)),
          rhs_(static_cast<std::size_t>(n)) {}

    double &at(int i, int j) {
        if (j - i < -lower_ || j - i > reach_) {
            throw std::logic_error("coefficient outside the band");
        }
        const std::size_t width = static_cast<std::size_t>(lower_ + reach_ + 1);
        return a_[static_cast<std::size_t>(i) * width +
                  static_cast<std::size_t>(j - i + lower_)];
    }
    double &rhs(int i) { return rhs_[static_cast<std::size_t>(i)]; }

    std::vector<double> solve() {
        for (int k = 0; k < n_; ++k) {
            const int last_row = std::min(n_ - 1, k + lower_);
            const int last_col = std::min(n_ - 1, k + reach_);
            int pivot = k;
            for (int i = k + 1; i <= last_row; ++i) {
                if (std::fabs(at(i, k)) > std::fabs(at(pivot, k))) {
                    pivot = i;
                }
            }
            if (at(pivot, k) == 0.0) {
                throw std::runtime_error("singular spline system");
            }
            if (pivot != k) {
                for (int j = k; j <= last_col; ++j) {
                    std::swap(at(k, j), at(pivot, j));
                }
                std::swap(rhs(k), rhs(pivot));
            }
            for (int i = k + 1; i <= last_row; ++i) {
                const double factor = at(i, k) / at(k, k);
                if (factor == 0.0) {
                    continue;
                }
                for (int j = k; j <= last_col; ++j) {
                    at(i, j) -= factor * at(k, j);
                }
                rhs(i) -= factor * rhs(k);
            }
        }
        std::vector<double> x(static_cast<std::size_t>(n_));
        for (int k = n_ - 1; k >= 0; --k) {
            double sum = rhs(k);
            for (int j = k + 1; j <= std::min(n_ - 1, k + reach_); ++j) {
                sum -= at(k, j) * x[static_cast<std::size_t>(j)];
            }
            x[static_cast<std::size_t>(k)] = sum / at(k, k);
        }
        return x;
    }

  private:
    int n_, lower_, reach_;
    std::vector<double> a_, rhs_;
};

// One cubic a + b t + c t^2 + d t^3, with t measured from the piece's left
// knot.
struct Piece {
    double a, b, c, d;
};

class ReferenceSpline {
  public:
    ReferenceSpline(const std::vector<double> &knots,
                    const std::vector<double> &values)
        : knots_(knots) {
        const int pieces = static_cast<int>(knots.size()) - 1;
        // Unknowns 4j .. 4j + 3 are a, b, c, d of piece j. Each equation is
        // placed next to the unknowns it names, which keeps the system banded.
        BandSystem system(4 * pieces, 5, 5);
        int row = 0;
        auto a = [](int j) { return 4 * j; };
        auto b = [](int j) { return 4 * j + 1; };
        auto c = [](int j) { return 4 * j + 2; };
        auto d = [](int j) { return 4 * j + 3; };
        for (int j = 0; j < pieces; ++j) {
            const double h = knots[static_cast<std::size_t>(j + 1)] -
                             knots[static_cast<std::size_t>(j)];
            // Interpolation at the left and the right knot of the piece.
            system.at(row, a(j)) = 1.0;
            system.rhs(row++) = values[static_cast<std::size_t>(j)];
            system.at(row, a(j)) = 1.0;
            system.at(row, b(j)) = h;
            system.at(row, c(j)) = h * h;
            system.at(row, d(j)) = h * h * h;
            system.rhs(row++) = values[static_cast<std::size_t>(j + 1)];
            if (j == 0) {
                // Not-a-knot at the second knot: pieces 0 and 1 share d.
                system.at(row, d(0)) = 1.0;
                system.at(row++, d(1)) = -1.0;
            }
            if (j + 1 < pieces) {
                // First and second derivative continuous at knot j + 1.
                system.at(row, b(j)) = 1.0;
                system.at(row, c(j)) = 2.0 * h;
                system.at(row, d(j)) = 3.0 * h * h;
                system.at(row++, b(j + 1)) = -1.0;
                system.at(row, c(j)) = 2.0;
                system.at(row, d(j)) = 6.0 * h;
                system.at(row++, c(j + 1)) = -2.0;
            } else {
                // Not-a-knot at the second-to-last knot.
                system.at(row, d(j - 1)) = 1.0;
                system.at(row++, d(j)) = -1.0;
            }
        }
        const std::vector<double> x = system.solve();
        for (int j = 0; j < pieces; ++j) {
            const std::size_t k = static_cast<std::size_t>(4 * j);
            pieces_.push_back({x[k], x[k + 1], x[k + 2], x[k + 3]});
        }
    }

    // The piece whose chord holds s; before the first knot the first piece,
    // after the last knot the last piece, extended.
    double operator()(double s) const {
        const auto above = std::upper_bound(knots_.begin(), knots_.end(), s);
        std::ptrdiff_t j = (above - knots_.begin()) - 1;
        j = std::clamp<std::ptrdiff_t>(
            j, 0, static_cast<std::ptrdiff_t>(pieces_.size()) - 1);
        const Piece &p = pieces_[static_cast<std::size_t>(j)];
        const double t = s - knots_[static_cast<std::size_t>(j)];
        return p.a + t * (p.b + t * (p.c + t * p.d));
    }

  private:
    std::vector<double> knots_;
    std::vector<Piece> pieces_;
};

// The positions the samples are taken at: the step, rounded to single
// precision, added up in single precision one sample after the other.
std::vector<double> sample_positions(float length, int count) {
    const float step =
        static_cast<float>(static_cast<double>(length) / (count - 1));
    std::vector<double> positions;
    float s = 0.0f;
    for (int i = 0; i < count; ++i) {
        positions.push_back(s);
        s = static_cast<float>(static_cast<double>(s) +
                               static_cast<double>(step));
    }
    return positions;
}

struct Line {
    std::vector<float> x, y;
};

// A random walk of distinct vertices: chords of unit * [0.3, 3], the heading
// turning by up to about a radian from one chord to the next.
Line random_line(std::mt19937 &random, int count, double x0, double y0,
                 double unit) {
    std::uniform_real_distribution<double> log_chord(std::log(0.3),
                                                     std::log(3.0));
    std::normal_distribution<double> turn(0.0, 0.6);
    std::uniform_real_distribution<double> start_heading(
        0.0, 2.0 * std::numbers::pi);
    Line line;
    double x = x0, y = y0, heading = start_heading(random);
    for (int i = 0; i < count; ++i) {
        line.x.push_back(static_cast<float>(x));
        line.y.push_back(static_cast<float>(y));
        const double chord = unit * std::exp(log_chord(random));
        heading += turn(random);
        x += chord * std::cos(heading);
        y += chord * std::sin(heading);
    }
    return line;
}

// What the smoother made of one line, beside what it needs for comparison.
struct Smoothed {
    std::vector<double> knots; // chord lengths of the kept vertices
    std::vector<float> x, y;   // the samples
};

Smoothed smooth(LineSmoother &smoother, const Line &line) {
    const auto n = static_cast<std::int64_t>(line.x.size());
    const std::size_t size = std::max<std::size_t>(line.x.size(), 8000);
    std::vector<float> x(size), y(size), s(size), w(size);
    std::copy(line.x.begin(), line.x.end(), x.begin());
    std::copy(line.y.begin(), line.y.end(), y.begin());
    const std::int64_t m =
        smoother.smooth_line(x.data(), y.data(), s.data(), w.data(), n);
    // The chord buffer still holds the chord lengths of the kept vertices;
    // the random lines have no repeats, so all n were kept.
    Smoothed out;
    out.knots.assign(s.begin(), s.begin() + n);
    out.x.assign(x.begin(), x.begin() + m);
    out.y.assign(y.begin(), y.begin() + m);
    return out;
}

// The largest difference between the samples and the reference spline at the
// same positions, in units of single-precision rounding of the coordinates
// and of the chord length (the sample positions are rounded at that scale).
double worst_error_in_roundings(const std::vector<double> &knots,
                                const std::vector<float> &vertices,
                                const std::vector<float> &samples) {
    const std::vector<double> values(vertices.begin(), vertices.end());
    const ReferenceSpline spline(knots, values);
    double magnitude = 0.0;
    for (float v : vertices) {
        magnitude = std::max(magnitude, std::fabs(static_cast<double>(v)));
    }
    const double rounding = FLT_EPSILON * (magnitude + knots.back());
    const std::vector<double> positions = sample_positions(
        static_cast<float>(knots.back()), static_cast<int>(samples.size()));
    double worst = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!std::isfinite(samples[i])) {
            return INFINITY;
        }
        worst = std::max(worst, std::fabs(samples[i] - spline(positions[i])) /
                                    rounding);
    }
    return worst;
}

// Agreement within this many roundings. The single-precision fit stays within
// about half a rounding on these lines (the final rounding of the sample
// dominates); a wrong pivot, end condition or coefficient shows as thousands.
constexpr double rounding_tolerance = 4.0;

struct Family {
    std::string name;
    double x0, y0, unit;
};

const Family families[] = {
    {"unit coordinates", 0.0, 0.0, 1.0},
    {"degrees", -120.0, 45.0, 1e-3},
    {"metres", 5e5, 4.5e6, 1e3},
};

TEST(SplineReference, RandomLinesAgreeWithTheDoublePrecisionSpline) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> vertex_count(4, 60);
    LineSmoother smoother; // one smoother for every line, as in a run
    for (const Family &family : families) {
        for (int line_index = 0; line_index < 40; ++line_index) {
            // The smallest fits first, then random lengths.
            const int n =
                line_index < 2 ? 4 + line_index : vertex_count(random);
            const Line line =
                random_line(random, n, family.x0, family.y0, family.unit);
            const Smoothed out = smooth(smoother, line);
            ASSERT_EQ(out.x.size(), static_cast<std::size_t>(5 * n));
            SCOPED_TRACE(family.name + ", line " + std::to_string(line_index) +
                         " of " + std::to_string(n) + " vertices");
            EXPECT_LE(worst_error_in_roundings(out.knots, line.x, out.x),
                      rounding_tolerance);
            EXPECT_LE(worst_error_in_roundings(out.knots, line.y, out.y),
                      rounding_tolerance);
        }
    }
}

TEST(SplineReference, LongLinesAreFittedWhole) {
    // Beyond the nominal 500 coefficient entries and beyond the buffers'
    // nominal 8000 vertices (one sample per vertex there).
    struct LongCase {
        int n, m;
    };
    const LongCase cases[] = {{600, 3000}, {9000, 9000}};
    std::mt19937 random(7);
    LineSmoother smoother;
    for (const LongCase &lc : cases) {
        SCOPED_TRACE(std::to_string(lc.n) + " vertices");
        const Line line = random_line(random, lc.n, 0.0, 0.0, 1.0);
        const Smoothed out = smooth(smoother, line);
        ASSERT_EQ(out.x.size(), static_cast<std::size_t>(lc.m));
        EXPECT_LE(worst_error_in_roundings(out.knots, line.x, out.x),
                  rounding_tolerance);
        EXPECT_LE(worst_error_in_roundings(out.knots, line.y, out.y),
                  rounding_tolerance);
    }
}

TEST(SplineReference,
     MetresLineWhosePositionPassesItsLengthEndsAtItsLastVertex) {
    // Coordinates near 1e6 m with chords near 1e3 m: at a length of some
    // 8e4 m the accumulated position carries a rounding residue of
    // centimetres or more, and for many lines it ends beyond the last knot.
    std::mt19937 random(1);
    LineSmoother smoother;
    int lines_seen = 0;
    for (; lines_seen < 100; ++lines_seen) {
        const Line line = random_line(random, 80, 1.2e6, 0.9e6, 1e3);
        const Smoothed out = smooth(smoother, line);
        const std::vector<double> positions =
            sample_positions(static_cast<float>(out.knots.back()),
                             static_cast<int>(out.x.size()));
        const double residue = positions.back() - out.knots.back();
        if (!(residue > 0.0)) {
            continue;
        }
        // Every sample lies within one chord of some vertex of the line.
        double longest_chord = 0.0;
        for (std::size_t i = 1; i < out.knots.size(); ++i) {
            longest_chord =
                std::max(longest_chord, out.knots[i] - out.knots[i - 1]);
        }
        for (std::size_t i = 0; i < out.x.size(); ++i) {
            ASSERT_TRUE(std::isfinite(out.x[i]) && std::isfinite(out.y[i]))
                << "sample " << i;
            double nearest = INFINITY;
            for (std::size_t k = 0; k < line.x.size(); ++k) {
                nearest = std::min(
                    nearest,
                    std::hypot(static_cast<double>(out.x[i]) - line.x[k],
                               static_cast<double>(out.y[i]) - line.y[k]));
            }
            EXPECT_LE(nearest, longest_chord) << "sample " << i;
        }
        // The last sample continues the last piece by the residue: it lies
        // that far (the curve moves about one metre per metre of chord
        // length) plus the rounding of the coordinates from the last vertex.
        const double coordinate_rounding = 0.125;
        const double miss =
            std::hypot(static_cast<double>(out.x.back()) - line.x.back(),
                       static_cast<double>(out.y.back()) - line.y.back());
        EXPECT_LE(miss, 1.5 * residue + coordinate_rounding)
            << "residue " << residue;
        // And it is the extended last piece of the spline.
        EXPECT_LE(worst_error_in_roundings(out.knots, line.x, out.x),
                  rounding_tolerance);
        EXPECT_LE(worst_error_in_roundings(out.knots, line.y, out.y),
                  rounding_tolerance);
        break;
    }
    ASSERT_LT(lines_seen, 100) << "no line whose position passes its length";
}

} // namespace
} // namespace converter
