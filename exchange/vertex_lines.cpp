/*
 * Formats vertices line by line, also for groups the vector kernels decline.
 */
#include "exchange/vertex_lines.hpp"

namespace converter {

std::size_t format_vertex_lines(char *out, const float *x, const float *y,
                                std::size_t count) {
    char *const start = out;
    for (std::size_t i = 0; i < count; ++i) {
        // Advances by the returned length, since a widened field lengthens its line.
        out += format_vertex_line(out, x[i], y[i]);
        *out++ = '\r';
        *out++ = '\n';
    }
    return static_cast<std::size_t>(out - start);
}

} // namespace converter
