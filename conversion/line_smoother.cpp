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

// The buffers of the run hold this many points; it bounds the output count.
constexpr int buffer_capacity = 8000;
// Output points per remaining vertex.
constexpr int points_per_vertex = 5;
// The fewest vertices a not-a-knot fit needs: with three the right end
// condition yields a zero pivot.
constexpr int fewest_fitted_vertices = 4;

constexpr double wide(float value) { return value; }

// Entry i (from 1) of a coefficient array.
float &entry(std::vector<float> &array, int i) {
    return array[static_cast<std::size_t>(i - 1)];
}
float entry(const std::vector<float> &array, int i) {
    return array[static_cast<std::size_t>(i - 1)];
}

void grow(std::vector<float> &array, int entries) {
    if (array.size() < static_cast<std::size_t>(entries)) {
        array.resize(static_cast<std::size_t>(entries));
    }
}

// The fit needs distinct, finite knots: chord lengths that grow strictly
// (a chord lost to rounding of the running sum would divide by zero).
bool usable_chords(const float *S, int N) {
    for (int i = 1; i < N; ++i) {
        if (!(S[i] > S[i - 1])) {
            return false;
        }
    }
    return std::isfinite(S[N - 1]);
}

bool all_finite(const float *values, int count) {
    return std::all_of(values, values + count,
                       [](float value) { return std::isfinite(value); });
}

} // namespace

void LineSmoother::prepare_smoothing(float *X, float *Y, float *S, int &N,
                                     int &M) {
    if (N <= 0) {
        M = 0;
        return;
    }

    // One pass keeps a vertex only when it differs from the last vertex kept.
    // That leaves the same vertices, in the same places, as removing one
    // repeat at a time and scanning again from the start: equality is
    // transitive, so a run of equal vertices always collapses to its first.
    auto x = [X](int i) { return wide(X[i - 1]); };
    auto y = [Y](int i) { return wide(Y[i - 1]); };
    auto s = [S](int i) { return wide(S[i - 1]); };

    S[0] = 0.0f; // S(1)
    int kept = 1;
    for (int i = 2; i <= N; ++i) {
        const float dx = static_cast<float>(x(i) - x(kept));
        const float dy = static_cast<float>(y(i) - y(kept));
        if (dx == 0.0f && dy == 0.0f) {
            continue; // vertex i repeats vertex kept
        }
        ++kept;
        X[kept - 1] = X[i - 1];
        Y[kept - 1] = Y[i - 1];
        // S(kept) = S(kept - 1) + sqrt(dx^2 + dy^2)
        S[kept - 1] = static_cast<float>(
            s(kept - 1) + std::sqrt(wide(dx) * wide(dx) + wide(dy) * wide(dy)));
    }
    N = kept;

    // Five points per vertex while they fit the buffers; beyond 1600 vertices
    // the largest whole multiple of N that fits. A line longer than the
    // buffers' nominal size gets one sample per vertex.
    M = N * (buffer_capacity / N);
    if (points_per_vertex * N < M) {
        M = points_per_vertex * N;
    }
    if (M > buffer_capacity) {
        M = buffer_capacity;
    }
    if (M == 0) {
        M = N;
    }
}

void LineSmoother::Fit(const float *V, const float *S, int N) {
    grow(C_, N);
    grow(D_, N);
    grow(E_, N);

    auto C = [this](int i) -> float & { return entry(C_, i); };
    auto D = [this](int i) -> float & { return entry(D_, i); };
    auto E = [this](int i) -> float & { return entry(E_, i); };
    auto c = [this](int i) { return wide(entry(C_, i)); };
    auto d = [this](int i) { return wide(entry(D_, i)); };
    auto e = [this](int i) { return wide(entry(E_, i)); };
    auto v = [V](int i) { return wide(V[i - 1]); };
    auto s = [S](int i) { return wide(S[i - 1]); };

    // Chords: D(i) is the chord length, E(i) the divided difference of V.
    for (int i = 2; i <= N; ++i) {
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
    for (int i = 2; i <= N - 1; ++i) {
        const float T = static_cast<float>(-d(i + 1) / e(i - 1));
        C(i) = static_cast<float>(wide(T) * c(i - 1) +
                                  3.0 * (d(i) * e(i + 1) + d(i + 1) * e(i)));
        E(i) = static_cast<float>(wide(T) * d(i - 1) + 2.0 * (d(i) + d(i + 1)));
    }

    // Right end: the third derivative is continuous at the second-to-last
    // knot. The divided difference of the chord before last is taken from V,
    // since E(N - 1) already holds a pivot.
    {
        const float G = static_cast<float>(d(N - 1) + d(N));
        C(N) = static_cast<float>(
            ((d(N) + 2.0 * wide(G)) * e(N) * d(N - 1) +
             d(N) * d(N) * (v(N - 1) - v(N - 2)) / d(N - 1)) /
            wide(G));
        const float T = static_cast<float>(-wide(G) / e(N - 1));
        E(N) = static_cast<float>(wide(T) * d(N - 1) + d(N - 1));
        C(N) = static_cast<float>((wide(T) * c(N - 1) + c(N)) / e(N));
    }

    // Back substitution: C(i) becomes the slope dV/ds at knot i.
    for (int i = N - 1; i >= 1; --i) {
        C(i) = static_cast<float>((c(i) - d(i) * c(i + 1)) / e(i));
    }

    // Piece coefficients: D(i - 1) and E(i - 1) become the second and third
    // derivative at the left end of piece i - 1. D(i) on the right is still
    // the chord length; the loop overwrites it only at i + 1.
    for (int i = 2; i <= N; ++i) {
        const float G = static_cast<float>((v(i) - v(i - 1)) / d(i));
        const float H = static_cast<float>(c(i - 1) + c(i) - 2.0 * wide(G));
        D(i - 1) =
            static_cast<float>(2.0 * (wide(G) - c(i - 1) - wide(H)) / d(i));
        E(i - 1) = static_cast<float>(6.0 * wide(H) / (d(i) * d(i)));
    }
}

void LineSmoother::Sample(const float *V, const float *S, int N, float *W,
                          int M) const {
    auto c = [this](int i) { return wide(entry(C_, i)); };
    auto d = [this](int i) { return wide(entry(D_, i)); };
    auto e = [this](int i) { return wide(entry(E_, i)); };
    auto v = [V](int i) { return wide(V[i - 1]); };
    auto s_at = [S](int i) { return wide(S[i - 1]); }; // S(i)

    // The position grows by repeated single-precision addition, not as
    // i * step: the samples must land exactly where the established output
    // puts them. Its rounding can carry the position past S(N) near the end.
    // The piece index stops at the last piece (N - 1), so such a sample
    // extends the last piece by the rounding residue and lies just beyond
    // the last vertex; entry N holds no piece (D(N) is still a chord length
    // and E(N) a pivot), and a sample taken from it would land far off.
    const float step = static_cast<float>(s_at(N) / static_cast<double>(M - 1));
    float s = 0.0f;
    int k = 1;
    for (int i = 1; i <= M; ++i) {
        // A position exactly on S(k + 1) is taken from piece k.
        while (k < N - 1 && s_at(k + 1) < wide(s)) {
            ++k;
        }
        const float t = static_cast<float>(wide(s) - s_at(k));
        // W(i) = ((E(k) t / 3 + D(k)) t / 2 + C(k)) t + V(k)
        W[i - 1] = static_cast<float>(
            ((e(k) * wide(t) / 3.0 + d(k)) * wide(t) / 2.0 + c(k)) * wide(t) +
            v(k));
        s = static_cast<float>(wide(s) + wide(step));
    }
}

void LineSmoother::spline_resample(float *V, const float *S, int N, float *W,
                                   int M) {
    if (N < fewest_fitted_vertices || M < 2) {
        return;
    }
    Fit(V, S, N);
    Sample(V, S, N, W, M);
    std::copy(W, W + M, V);
}

int LineSmoother::smooth_line(float *X, float *Y, float *S, float *W, int n) {
    int N = n;
    int M = 0;
    prepare_smoothing(X, Y, S, N, M);
    if (N < fewest_fitted_vertices || !usable_chords(S, N)) {
        return N;
    }

    // X is fitted first, then Y, both over the same chord lengths. The X
    // samples wait in x_samples_ until the Y samples are known to be finite:
    // a fit that overflows leaves the line as it stands after repeat removal.
    grow(x_samples_, M);
    float *x_samples = x_samples_.data();
    Fit(X, S, N);
    Sample(X, S, N, x_samples, M);
    if (!all_finite(x_samples, M)) {
        return N;
    }
    Fit(Y, S, N);
    Sample(Y, S, N, W, M);
    if (!all_finite(W, M)) {
        return N;
    }
    std::copy(x_samples, x_samples + M, X);
    std::copy(W, W + M, Y);
    return M;
}

} // namespace converter
