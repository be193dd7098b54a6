// Bit-exactness guard. The smoothing procedure is transcribed below as
// literally as it can be written: 1-based arrays with entry 0 unused, buffers
// of 8000 entries and coefficient arrays of 500 that are never cleared, the
// repeat scan that starts again after every removal, and the literal sampling
// loop whose piece index may reach N. LineSmoother must reproduce it to the
// last bit on every line of 4 to 500 vertices, except for the samples that the
// literal loop takes from entry N once the accumulated position has passed
// the line's length. Those LineSmoother takes from the last piece, N - 1: the
// transcription takes them so too, beside the literal ones, and they must
// agree to the last bit and lie within one chord of the last vertex.

#include "conversion/line_smoother.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace converter {
namespace {

float single(double value) { return static_cast<float>(value); }

struct Transcription {
    float X[8001], Y[8001], S[8001], W[8001];
    // The samples of X and Y with the piece index held at N - 1.
    float X_held[8001], Y_held[8001];
    float C[501], D[501], E[501];
    int N = 0, M = 0;
    int first_past_end = 0; // the first sample taken with k = N, 0 for none

    void prepare_smoothing() {
        S[1] = 0;
        bool start_again = true;
        while (start_again) {
            start_again = false;
            for (int i = 2; i <= N; i++) {
                float dx = single(double(X[i]) - double(X[i - 1]));
                float dy = single(double(Y[i]) - double(Y[i - 1]));
                if (dx == 0 && dy == 0) {
                    for (int j = i + 1; j <= N; j++) {
                        X[j - 1] = X[j];
                        Y[j - 1] = Y[j];
                    }
                    N = N - 1;
                    start_again = true;
                    break;
                }
                S[i] = single(double(S[i - 1]) +
                              std::sqrt(double(dx) * double(dx) +
                                        double(dy) * double(dy)));
            }
        }
        M = N * (8000 / N);
        if (5 * N < M) {
            M = 5 * N;
        }
        if (M > 8000) {
            M = 8000;
        }
    }

    void spline_resample(float V[], float held[]) {
        for (int i = 2; i <= N; i++) {
            D[i] = single(double(S[i]) - double(S[i - 1]));
            E[i] = single((double(V[i]) - double(V[i - 1])) / double(D[i]));
        }

        E[1] = D[3];
        D[1] = single(double(D[2]) + double(D[3]));
        C[1] = single(
            ((2 * double(D[1]) + double(D[2])) * double(E[2]) * double(D[3]) +
             double(D[2]) * double(D[2]) * double(E[3])) /
            double(D[1]));

        for (int i = 2; i <= N - 1; i++) {
            float T = single(-double(D[i + 1]) / double(E[i - 1]));
            C[i] = single(double(T) * double(C[i - 1]) +
                          3 * (double(D[i]) * double(E[i + 1]) +
                               double(D[i + 1]) * double(E[i])));
            E[i] = single(double(T) * double(D[i - 1]) +
                          2 * (double(D[i]) + double(D[i + 1])));
        }

        float G = single(double(D[N - 1]) + double(D[N]));
        C[N] = single(
            ((double(D[N]) + 2 * double(G)) * double(E[N]) * double(D[N - 1]) +
             double(D[N]) * double(D[N]) *
                 (double(V[N - 1]) - double(V[N - 2])) / double(D[N - 1])) /
            double(G));
        float T = single(-double(G) / double(E[N - 1]));
        E[N] = single(double(T) * double(D[N - 1]) + double(D[N - 1]));
        C[N] = single((double(T) * double(C[N - 1]) + double(C[N])) /
                      double(E[N]));

        for (int i = N - 1; i >= 1; i--) {
            C[i] = single((double(C[i]) - double(D[i]) * double(C[i + 1])) /
                          double(E[i]));
        }

        for (int i = 2; i <= N; i++) {
            G = single((double(V[i]) - double(V[i - 1])) / double(D[i]));
            float H = single(double(C[i - 1]) + double(C[i]) - 2 * double(G));
            D[i - 1] = single(2 * (double(G) - double(C[i - 1]) - double(H)) /
                              double(D[i]));
            E[i - 1] = single(6 * double(H) / (double(D[i]) * double(D[i])));
        }

        float step = single(double(S[N]) / double(M - 1));
        float s = 0;
        // The sample at position s from piece k.
        auto sample = [&](int k) {
            float t = single(double(s) - double(S[k]));
            return single(
                ((double(E[k]) * double(t) / 3 + double(D[k])) * double(t) / 2 +
                 double(C[k])) *
                    double(t) +
                double(V[k]));
        };
        int k = 1;
        first_past_end = 0;
        for (int i = 1; i <= M; i++) {
            while (k < N && S[k + 1] < s) {
                k = k + 1;
            }
            if (k == N && first_past_end == 0) {
                first_past_end = i;
            }
            W[i] = sample(k);
            held[i] = sample(k < N ? k : N - 1);
            s = single(double(s) + double(step));
        }

        for (int i = 1; i <= M; i++) {
            V[i] = W[i];
        }
    }
};

// One line with repeats: count distinct vertices in a random walk, some of
// them repeated one to three times in a row.
struct Line {
    std::vector<float> x, y;
};

Line random_line(std::mt19937 &random, int distinct, double x0, double y0,
                 double unit) {
    std::uniform_real_distribution<double> log_chord(std::log(0.2),
                                                     std::log(5.0));
    std::normal_distribution<double> turn(0.0, 0.7);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::uniform_int_distribution<int> repeats(1, 3);
    Line line;
    double x = x0, y = y0, heading = 2.0 * std::numbers::pi * uniform(random);
    for (int i = 0; i < distinct; ++i) {
        const int copies = uniform(random) < 0.06 ? 1 + repeats(random) : 1;
        for (int c = 0; c < copies; ++c) {
            line.x.push_back(static_cast<float>(x));
            line.y.push_back(static_cast<float>(y));
        }
        const double chord = unit * std::exp(log_chord(random));
        heading += turn(random);
        x += chord * std::cos(heading);
        y += chord * std::sin(heading);
    }
    return line;
}

bool same_bits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The 0-based buffers agree bit for bit with entries 1 .. count of the
// transcription's 1-based ones.
::testing::AssertionResult same_entries(const char *what, const float *ours,
                                        const float *transcribed, int count) {
    for (int i = 1; i <= count; ++i) {
        if (!same_bits(ours[i - 1], transcribed[i])) {
            return ::testing::AssertionFailure()
                   << what << "(" << i << ") is " << ours[i - 1]
                   << ", the transcription has " << transcribed[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Runs the transcription and LineSmoother on one line and compares them.
// Returns whether the line's accumulated position passed its length.
bool compare_with_transcription(const Line &line, LineSmoother &smoother) {
    static Transcription
        transcription; // module-wide, never cleared, as described
    const int n = static_cast<int>(line.x.size());
    transcription.N = n;
    std::copy(line.x.begin(), line.x.end(), transcription.X + 1);
    std::copy(line.y.begin(), line.y.end(), transcription.Y + 1);
    transcription.prepare_smoothing();
    const int N = transcription.N;
    const float last_x = transcription.X[N], last_y = transcription.Y[N];
    transcription.spline_resample(transcription.X, transcription.X_held);
    transcription.spline_resample(transcription.Y, transcription.Y_held);
    const int M = transcription.M;
    // Samples from here on were taken from entry N.
    const int past_end = transcription.first_past_end;
    const int exact_count = past_end == 0 ? M : past_end - 1;

    std::vector<float> x(8000), y(8000), s(8000), w(8000);
    std::copy(line.x.begin(), line.x.end(), x.begin());
    std::copy(line.y.begin(), line.y.end(), y.begin());
    std::vector<float> x2 = x, y2 = y, s2 = s;

    const std::int64_t count =
        smoother.smooth_line(x.data(), y.data(), s.data(), w.data(), n);
    EXPECT_EQ(count, M);
    EXPECT_TRUE(same_entries("S", s.data(), transcription.S, N));
    EXPECT_TRUE(same_entries("X", x.data(), transcription.X, exact_count));
    EXPECT_TRUE(same_entries("Y", y.data(), transcription.Y, exact_count));
    EXPECT_TRUE(same_entries("X", x.data(), transcription.X_held, M));
    EXPECT_TRUE(same_entries("Y", y.data(), transcription.Y_held, M));

    // The repeat removal on its own keeps the transcription's count.
    const SmoothingCounts counts =
        LineSmoother().prepare_smoothing(x2.data(), y2.data(), s2.data(), n);
    EXPECT_EQ(counts.kept, N);
    EXPECT_EQ(counts.samples, M);

    if (past_end != 0) {
        const double last_chord = double(s[N - 1]) - double(s[N - 2]);
        for (int i = past_end; i <= M; ++i) {
            const std::size_t k = static_cast<std::size_t>(i - 1);
            EXPECT_LE(std::hypot(double(x[k]) - last_x, double(y[k]) - last_y),
                      last_chord)
                << "sample " << i << " past the line's length";
        }
    }
    return past_end != 0;
}

struct Family {
    std::string name;
    double x0, y0, unit;
};

TEST(LiteralTranscription, RandomLinesAreReproducedBitForBit) {
    const Family families[] = {
        {"unit coordinates", 0.0, 0.0, 1.0},
        {"degrees", 10.0, 50.0, 1e-3},
        {"metres", 5e5, 4.5e6, 1e3},
        {"metres with short chords", 1.2e6, 0.9e6, 5.0},
    };
    LineSmoother smoother; // kept from line to line, as in a run
    std::mt19937 random(31337);
    std::uniform_int_distribution<int> distinct_count(4, 500);
    int lines = 0, lines_past_end = 0;
    for (const Family &family : families) {
        for (int line_index = 0; line_index < 60; ++line_index) {
            // The extremes first: 4, 252 and 500 distinct vertices.
            const int distinct =
                line_index < 3 ? 4 + 248 * line_index : distinct_count(random);
            SCOPED_TRACE(family.name + ", line " + std::to_string(line_index) +
                         " of " + std::to_string(distinct) +
                         " distinct vertices");
            const Line line = random_line(random, distinct, family.x0,
                                          family.y0, family.unit);
            lines_past_end +=
                compare_with_transcription(line, smoother) ? 1 : 0;
            ++lines;
        }
    }
    // Both kinds of line must have been met for the guard to mean anything.
    EXPECT_GT(lines_past_end, 0);
    EXPECT_LT(lines_past_end, lines);
    RecordProperty("lines", lines);
    RecordProperty("lines_past_end", lines_past_end);
}

TEST(LiteralTranscription, SamplesOnKnotsAreTakenFromThePieceEndingThere) {
    // Chords chosen so that the step is exactly 1 and every knot is hit
    // exactly: 5 vertices 6 apart (24 / 24) and 9 vertices 5.5 apart (44 / 44).
    const Line lines[] = {
        {{0, 6, 6, 12, 12}, {0, 0, 6, 6, 12}},
        {{0, 5.5f, 5.5f, 11, 11, 5.5f, 5.5f, 0, 0},
         {0, 0, 5.5f, 5.5f, 11, 11, 16.5f, 16.5f, 22}},
    };
    LineSmoother smoother;
    for (const Line &line : lines) {
        SCOPED_TRACE(std::to_string(line.x.size()) + " vertices");
        EXPECT_FALSE(compare_with_transcription(line, smoother));
    }
}

} // namespace
} // namespace converter
