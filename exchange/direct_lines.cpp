#include "exchange/direct_lines.hpp"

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
