#pragma once
// The line smoother: a line of the smoothed class loses the vertices that
// repeat their predecessor, is measured by cumulative chord length, and each
// coordinate is replaced by an interpolating cubic spline with not-a-knot end
// conditions, sampled at equally spaced chord-length positions.
//
// Results are reproduced to the last bit: every stored value is single
// precision, every expression is evaluated in double and rounded once when it
// is stored.
//
// The buffers are 0-based C arrays; the formulas in the implementation index
// them from 1, so entry i of a formula is element i - 1.

#include <vector>

namespace converter {

class LineSmoother {
  public:
    // Removes vertices that repeat the vertex before them, fills S with the
    // cumulative chord lengths (S[0] = 0) and sets M, the output point count.
    // N is read and lowered by the removals. For N of 0 or less nothing is
    // written and M is 0.
    void prepare_smoothing(float *X, float *Y, float *S, int &N, int &M);

    // Fits the not-a-knot cubic spline of V over S (N points) and replaces
    // V[0..M-1] by M samples equally spaced in chord length; W is the resample
    // buffer (M entries). Needs N >= 4 and M >= 2 (otherwise V is left as it
    // is) and S strictly increasing.
    void spline_resample(float *V, const float *S, int N, float *W, int M);

    // The whole treatment of one smoothed line: prepare_smoothing, then (if at
    // least 4 vertices remain) the fit for X and then for Y. Returns the new
    // vertex count: M, or the remaining vertex count when the line is left
    // unsmoothed (fewer than 4 vertices remain, or the chord lengths or the
    // fitted samples are not usable finite numbers). All four buffers must
    // hold at least max(n, 8000) entries.
    int smooth_line(float *X, float *Y, float *S, float *W, int n);

  private:
    // Fits V over S and leaves the piece coefficients in C, D and E.
    void Fit(const float *V, const float *S, int N);
    // Samples the fitted spline of V at M positions into W.
    void Sample(const float *V, const float *S, int N, float *W, int M) const;

    // The coefficient arrays; entry i of a formula is element i - 1. Grown to
    // the longest line seen and kept, so a run allocates them only a few times.
    std::vector<float> C_, D_, E_;
    // The X samples of smooth_line, held until the Y samples have also proved
    // finite, so that a line can still be left unsmoothed.
    std::vector<float> x_samples_;
};

} // namespace converter
