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

#include <cstdint>
#include <vector>

namespace converter {

// The run's vertex buffers hold at least this many points each and grow only
// for a longer feature; the smoother's sample count is bounded by it.
inline constexpr std::int64_t vertex_buffer_points = 8000;

// The counts that prepare_smoothing leaves.
struct SmoothingCounts {
    std::int64_t kept;    // vertices after repeat removal
    std::int64_t samples; // points the fitted line is sampled at
};

class LineSmoother {
  public:
    // Removes, among the first `count` vertices of x and y, those that repeat
    // the vertex before them, fills `chords` with the cumulative chord
    // lengths of the kept ones (chords[0] = 0) and returns the counts. A count
    // of 0 or less is returned as it is, with no samples, and nothing is
    // written.
    SmoothingCounts prepare_smoothing(float *x, float *y, float *chords,
                                      std::int64_t count);

    // The whole treatment of one smoothed line of `count` vertices:
    // prepare_smoothing, then (if at least 4 vertices remain) the fit for x
    // and then for y, their samples replacing the vertices. Returns the new
    // vertex count: the sample count, or the kept count when the line is left
    // unsmoothed (fewer than 4 vertices remain, or the chord lengths or the
    // fitted samples are not usable finite numbers). All four buffers must
    // hold at least max(count, vertex_buffer_points) entries; `resample`
    // receives the y samples on the way.
    std::int64_t smooth_line(float *x, float *y, float *chords, float *resample,
                             std::int64_t count);

  private:
    // Fits `values` over the knots `chords` (n of them) and leaves the piece
    // coefficients in C, D and E.
    void fit(const float *values, const float *chords, std::int64_t n);
    // Samples the fitted spline of `values` at m positions into `samples`.
    void sample(const float *values, const float *chords, std::int64_t n,
                float *samples, std::int64_t m) const;

    // The coefficient arrays, named as in the formulas; entry i of a formula
    // is element i - 1. Grown to the longest line seen and kept, so a run
    // allocates them only a few times.
    std::vector<float> C_, D_, E_;
    // The x samples of smooth_line, held until the y samples have also proved
    // finite, so that a line can still be left unsmoothed.
    std::vector<float> x_samples_;
};

} // namespace converter
