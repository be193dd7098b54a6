#include "conversion/line_smoother.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

// Rounding discipline of this file: a value read from a buffer, a coefficient
// array or a stored scalar is widened to double before it takes part in an
// expression; the expression is evaluated in double; the result is rounded to
// single precision exactly once, by the static_cast<float> of its store. The
// build forbids contraction into fused multiply-adds, so each operation rounds
// on its own.
//
// The 1-based views below follow one convention: an upper-case accessor, e.g.
// D(i), is the stored float of entry i (used as the target of a store); its
// lower-case twin, d(i), is the same entry widened to double (used in
// expressions).

namespace converter {

namespace {

// Output points per remaining vertex.
constexpr std::int64_t points_per_vertex = 5;
// The fewest vertices a not-a-knot fit needs: with three the right end
// condition yields a zero pivot.
constexpr std::int64_t fewest_fitted_vertices = 4;

constexpr double wide(float value) { return value; }

// Entry i (from 1) of a coefficient array.
float &entry(std::vector<float> &array, std::int64_t i) {
    return array[static_cast<std::size_t>(i - 1)];
}
float entry(const std::vector<float> &array, std::int64_t i) {
    return array[static_cast<std::size_t>(i - 1)];
}

void grow(std::vector<float> &array, std::int64_t entries) {
    if (array.size() < static_cast<std::size_t>(entries)) {
        array.resize(static_cast<std::size_t>(entries));
    }
}

// The fit needs distinct, finite knots: chord lengths that grow strictly
// (a chord lost to rounding of the running sum would divide by zero).
bool usable_chords(const float *chords, std::int64_t n) {
    for (std::int64_t i = 1; i < n; ++i) {
        if (!(chords[i] > chords[i - 1])) {
            return false;
        }
    }
    return std::isfinite(chords[n - 1]);
}

bool all_finite(const float *values, std::int64_t count) {
    return std::all_of(values, values + count,
                       [](float value) { return std::isfinite(value); });
}

} // namespace

SmoothingCounts LineSmoother::prepare_smoothing(float *x, float *y,
                                                float *chords,
                                                std::int64_t count) {
    if (count <= 0) {
        return {count, 0};
    }

    // One pass keeps a vertex only when it differs from the last vertex kept.
    // That leaves the same vertices, in the same places, as removing one
    // repeat at a time and scanning again from the start: equality is
    // transitive, so a run of equal vertices always collapses to its first.
    auto x_at = [x](std::int64_t i) { return wide(x[i - 1]); };
    auto y_at = [y](std::int64_t i) { return wide(y[i - 1]); };
    auto s_at = [chords](std::int64_t i) { return wide(chords[i - 1]); };

    chords[0] = 0.0f; // S(1)
    std::int64_t kept = 1;
    for (std::int64_t i = 2; i <= count; ++i) {
        const float dx = static_cast<float>(x_at(i) - x_at(kept));
        const float dy = static_cast<float>(y_at(i) - y_at(kept));
        if (dx == 0.0f && dy == 0.0f) {
            continue; // vertex i repeats vertex kept
        }
        ++kept;
        x[kept - 1] = x[i - 1];
        y[kept - 1] = y[i - 1];
        // S(kept) = S(kept - 1) + sqrt(dx^2 + dy^2)
        chords[kept - 1] =
            static_cast<float>(s_at(kept - 1) + std::sqrt(wide(dx) * wide(dx) +
                                                          wide(dy) * wide(dy)));
    }

    // Five points per vertex while they fit the buffers; beyond 1600 vertices
    // the largest whole multiple of the kept count that fits. A line longer
    // than the buffers' nominal size gets one sample per vertex.
    std::int64_t samples = kept * (vertex_buffer_points / kept);
    if (points_per_vertex * kept < samples) {
        samples = points_per_vertex * kept;
    }
    if (samples > vertex_buffer_points) {
        samples = vertex_buffer_points;
    }
    if (samples == 0) {
        samples = kept;
    }
    return {kept, samples};
}

void LineSmoother::fit(const float *values, const float *chords,
                       std::int64_t n) {
    grow(C_, n);
    grow(D_, n);
    grow(E_, n);

    auto C = [this](std::int64_t i) -> float & { return entry(C_, i); };
    auto D = [this](std::int64_t i) -> float & { return entry(D_, i); };
    auto E = [this](std::int64_t i) -> float & { return entry(E_, i); };
    auto c = [this](std::int64_t i) { return wide(entry(C_, i)); };
    auto d = [this](std::int64_t i) { return wide(entry(D_, i)); };
    auto e = [this](std::int64_t i) { return wide(entry(E_, i)); };
    auto v = [values](std::int64_t i) { return wide(values[i - 1]); };
    auto s = [chords](std::int64_t i) { return wide(chords[i - 1]); };

    // Chords: D(i) is the chord length, E(i) the divided difference of V.
    for (std::int64_t i = 2; i <= n; ++i) {
        D(i) = static_cast<float>(s(i) - s(i - 1));
        E(i) = static_cast<float>((v(i) - v(i - 1)) / d(i));
    }

    // Left end: the third derivative is continuous at the second knot.
    E(1) = D(3);
    D(1) = static_cast<float>(d(2) + d(3));
    C(1) = static_cast<float>(
        ((2.0 * d(1) + d(2)) * e(2) * d(3) + d(2) * d(2) * e(3)) / d(1));

    // Forward elimination of the slope equations. E(i) is read as the divided
    // difference before it is overwritten by the pivot of row i.
    for (std::int64_t i = 2; i <= n - 1; ++i) {
        const float T = static_cast<float>(-d(i + 1) / e(i - 1));
        C(i) = static_cast<float>(wide(T) * c(i - 1) +
                                  3.0 * (d(i) * e(i + 1) + d(i + 1) * e(i)));
        E(i) = static_cast<float>(wide(T) * d(i - 1) + 2.0 * (d(i) + d(i + 1)));
    }

    // Right end: the third derivative is continuous at the second-to-last
    // knot. The divided difference of the chord before last is taken from V,
    // since E(n - 1) already holds a pivot.
    {
        const float G = static_cast<float>(d(n - 1) + d(n));
        C(n) = static_cast<float>(
            ((d(n) + 2.0 * wide(G)) * e(n) * d(n - 1) +
             d(n) * d(n) * (v(n - 1) - v(n - 2)) / d(n - 1)) /
            wide(G));
        const float T = static_cast<float>(-wide(G) / e(n - 1));
        E(n) = static_cast<float>(wide(T) * d(n - 1) + d(n - 1));
        C(n) = static_cast<float>((wide(T) * c(n - 1) + c(n)) / e(n));
    }

    // Back substitution: C(i) becomes the slope dV/ds at knot i.
    for (std::int64_t i = n - 1; i >= 1; --i) {
        C(i) = static_cast<float>((c(i) - d(i) * c(i + 1)) / e(i));
    }

    // Piece coefficients: D(i - 1) and E(i - 1) become the second and third
    // derivative at the left end of piece i - 1. D(i) on the right is still
    // the chord length; the loop overwrites it only at i + 1.
    for (std::int64_t i = 2; i <= n; ++i) {
        const float G = static_cast<float>((v(i) - v(i - 1)) / d(i));
        const float H = static_cast<float>(c(i - 1) + c(i) - 2.0 * wide(G));
        D(i - 1) =
            static_cast<float>(2.0 * (wide(G) - c(i - 1) - wide(H)) / d(i));
        E(i - 1) = static_cast<float>(6.0 * wide(H) / (d(i) * d(i)));
    }
}

void LineSmoother::sample(const float *values, const float *chords,
                          std::int64_t n, float *samples,
                          std::int64_t m) const {
    auto c = [this](std::int64_t i) { return wide(entry(C_, i)); };
    auto d = [this](std::int64_t i) { return wide(entry(D_, i)); };
    auto e = [this](std::int64_t i) { return wide(entry(E_, i)); };
    auto v = [values](std::int64_t i) { return wide(values[i - 1]); };
    auto s_at = [chords](std::int64_t i) { return wide(chords[i - 1]); };

    // The position grows by repeated single-precision addition, not as
    // i * step: the samples must land exactly where the established output
    // puts them. Its rounding can carry the position past S(n) near the end.
    // The piece index stops at the last piece (n - 1), so such a sample
    // extends the last piece by the rounding residue and lies just beyond
    // the last vertex; entry n holds no piece (D(n) is still a chord length
    // and E(n) a pivot), and a sample taken from it would land far off.
    const float step = static_cast<float>(s_at(n) / static_cast<double>(m - 1));
    float s = 0.0f;
    std::int64_t k = 1;
    for (std::int64_t i = 1; i <= m; ++i) {
        // A position exactly on S(k + 1) is taken from piece k.
        while (k < n - 1 && s_at(k + 1) < wide(s)) {
            ++k;
        }
        const float t = static_cast<float>(wide(s) - s_at(k));
        // W(i) = ((E(k) t / 3 + D(k)) t / 2 + C(k)) t + V(k)
        samples[i - 1] = static_cast<float>(
            ((e(k) * wide(t) / 3.0 + d(k)) * wide(t) / 2.0 + c(k)) * wide(t) +
            v(k));
        s = static_cast<float>(wide(s) + wide(step));
    }
}

std::int64_t LineSmoother::smooth_line(float *x, float *y, float *chords,
                                       float *resample, std::int64_t count) {
    const SmoothingCounts counts = prepare_smoothing(x, y, chords, count);
    const std::int64_t n = counts.kept;
    const std::int64_t m = counts.samples;
    if (n < fewest_fitted_vertices || !usable_chords(chords, n)) {
        return n;
    }

    // x is fitted first, then y, both over the same chord lengths. The x
    // samples wait in x_samples_ until the y samples are known to be finite:
    // a fit that overflows leaves the line as it stands after repeat removal.
    grow(x_samples_, m);
    float *x_samples = x_samples_.data();
    fit(x, chords, n);
    sample(x, chords, n, x_samples, m);
    if (!all_finite(x_samples, m)) {
        return n;
    }
    fit(y, chords, n);
    sample(y, chords, n, resample, m);
    if (!all_finite(resample, m)) {
        return n;
    }
    std::copy(x_samples, x_samples + m, x);
    std::copy(resample, resample + m, y);
    return m;
}

} // namespace converter
