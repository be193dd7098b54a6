#include "exchange/direct_lines.hpp"

#include <algorithm>

namespace converter {

DirectLines::DirectLines(TextOutput &location, TextOutput &attribute)
    : location_(location), attribute_(attribute) {}

void DirectLines::write_formatted(TextOutput &file, const LineFormat &format,
                                  std::span<const double> numbers,
                                  std::span<const std::string_view> texts) {
    char *out = file.reserve(line_room(format));
    std::size_t length = format.format(out, numbers, texts);
    out[length++] = '\r';
    out[length++] = '\n';
    file.commit(length);
}

// A line flushes the block when its reservation finds less than
// vertex_room_ left; every line takes less than that. So while the block
// has room for n reservations, n lines from here go in without a flush, as
// they would one at a time: those go straight in as one run. Short of all
// of them or a group's worth, the lines go one at a time, and the flush
// falls where a line's own reservation puts it.
void DirectLines::write_vertices(const float *x, const float *y,
                                 std::size_t count) {
    while (count > 0) {
        const std::size_t straight =
            std::min(count, location_.unflushed_room() / vertex_room_);
        if (straight < count && straight < vertex_line_group) {
            write_vertex(*x++, *y++);
            --count;
            continue;
        }
        char *out = location_.reserve(straight * vertex_room_);
        location_.commit(vertex_lines_(out, x, y, straight));
        x += straight;
        y += straight;
        count -= straight;
    }
}

void DirectLines::write_header(std::int64_t number) {
    const double numbers[] = {static_cast<double>(number)};
    write_formatted(location_, header_format_, numbers);
}

void DirectLines::write_point(std::int64_t number, float x, float y) {
    const double values[] = {static_cast<double>(number), x, y};
    write_formatted(location_, point_format_, values);
}

void DirectLines::write_attribute(std::int64_t number,
                                  const IndexRecord &record) {
    static constexpr std::string_view commas[] = {",", ",", ","};
    const double values[] = {static_cast<double>(number), record.code,
                             record.attribute1, record.attribute2};
    write_formatted(attribute_, attribute_format_, values, commas);
}

} // namespace converter
