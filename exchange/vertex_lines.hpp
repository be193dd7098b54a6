#pragma once
// Runs of vertex lines formatted at once, each line with its CR LF, exactly
// as format_vertex_line writes them one at a time: the plain path is that
// function line by line; a kernel of the processor's vector extensions
// formats a group of lines in registers and hands a group holding a value
// its lanes do not write (a field that widens, a value of 1e9 or more, NaN or
// an infinity) to the plain path whole. A run picks one of them once
// (conversion/feature_output.hpp); the sinks of lines call it only for lines
// that go straight into their storage (exchange/direct_lines.hpp,
// exchange/recorded_lines.hpp).

#include "exchange/number_fields.hpp"

#include <cstddef>

namespace converter {

// Writes the `count` vertex lines of x[i], y[i] at `out`, one after the
// other, each followed by CR LF; returns the bytes written. `out` must hold
// count * line_room(LineFormat(vertex_picture)) bytes.
using VertexLinesFunction = std::size_t (*)(char *out, const float *x,
                                            const float *y, std::size_t count);

// The length of a vertex line whose two fields fit, with its line end.
inline constexpr std::size_t fitting_vertex_line = vertex_picture.size() + 2;

// The lines a kernel formats at once (a shorter run in lanes of its own); a
// sink gives it the lines that go straight into its storage when they are
// all it has or at least this many, and writes the others one at a time.
inline constexpr std::size_t vertex_line_group = 8;

// The plain path: format_vertex_line for each line.
std::size_t format_vertex_lines(char *out, const float *x, const float *y,
                                std::size_t count);

// Four lines in AVX2 registers, the lines with a widened field on the plain
// path; only for a processor with AVX2 (VectorExtensions::avx2_fma).
std::size_t format_vertex_lines_avx2(char *out, const float *x, const float *y,
                                     std::size_t count);

// Eight lines in AVX-512 registers; only for a processor with AVX-512 F, VL,
// BW, DQ, CD and VBMI (VectorExtensions::avx512_bytes).
std::size_t format_vertex_lines_avx512(char *out, const float *x,
                                       const float *y, std::size_t count);

} // namespace converter
