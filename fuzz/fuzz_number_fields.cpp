// The number formatter on arbitrary doubles and singles, against a slow
// reference that applies the field rules to decimal text: the 16 significant
// digits that snprintf("%.15e") gives, rounded half away from zero by hand,
// right-aligned, "-" before the first digit of a negative value (also when it
// rounds to zero), no sign for -0.0, a 0 before the point when there is room,
// "%" and a widened field when the value does not fit. The pictures are those
// of the exchange files and the corner reports, plus narrow fields where the
// sign, the 0 and the overflow mark compete for columns; the vertex line's own
// fast path is checked on the first two singles of every input. Every line is
// also written into a buffer of exactly max_length() characters, so that a line
// longer than the formatter promised is caught by AddressSanitizer.

#include "exchange/number_fields.hpp"
#include "tests/support/number_field_reference.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using converter::LineFormat;

// ---------------------------------------------------------------------------
// The reference of the formatter's unit tests.

using converter::testing::reference_field;
using converter::testing::reference_round;

// A picture as the reference sees it: literals, numeric fields and text
// fields, written out by hand rather than parsed, so that the formatter's own
// parsing of the picture is checked too.
struct Piece {
    enum class Kind { literal, number, text } kind;
    std::string_view literal;
    int decimals;
    std::size_t width;
};
Piece lit(std::string_view text) { return {Piece::Kind::literal, text, 0, 0}; }
Piece num(std::size_t width, int decimals) {
    return {Piece::Kind::number, {}, decimals, width};
}
Piece txt() { return {Piece::Kind::text, {}, 0, 1}; }

struct Picture {
    std::string_view picture;
    std::vector<Piece> pieces;
};

const std::vector<Picture> &pictures() {
    static const std::vector<Picture> all = {
        {converter::header_picture, {num(6, 0)}},
        {converter::vertex_picture,
         {lit("     "), num(11, 2), lit("   "), num(11, 2)}},
        {converter::point_picture,
         {num(5, 0), lit("  "), num(11, 2), lit("  "), num(11, 2)}},
        {converter::attribute_picture,
         {num(5, 0), txt(), lit(" "), num(4, 0), txt(), lit(" "), num(7, 0),
          txt(), lit(" "), num(7, 0)}},
        {converter::projected_corner_picture,
         {lit("CORNERS(METERS) = "), num(11, 2), lit("   "), num(11, 2)}},
        {converter::plane_corner_picture,
         {lit("CORNERS = "), num(11, 2), lit("   "), num(11, 2)}},
        {"########.##", {num(11, 2)}},
        {"#######", {num(7, 0)}},
        {"#####", {num(5, 0)}},
        {"#.##", {num(4, 2)}},
        {".##", {lit("."), num(2, 0)}},
        {"##", {num(2, 0)}},
        {"#", {num(1, 0)}},
        {"###.#", {num(5, 1)}},
        {"#.####", {num(6, 4)}},
        {"#.##################", {num(20, 18)}},
        {"#.## #", {num(4, 2), lit(" "), num(1, 0)}},
    };
    return all;
}

std::string reference_line(const Picture &picture,
                           const std::vector<double> &numbers,
                           const std::vector<std::string_view> &texts) {
    std::string line;
    std::size_t next_number = 0;
    std::size_t next_text = 0;
    for (const Piece &piece : picture.pieces) {
        switch (piece.kind) {
        case Piece::Kind::literal:
            line += piece.literal;
            break;
        case Piece::Kind::number:
            line += reference_field(numbers[next_number++], piece.decimals,
                                    piece.width);
            break;
        case Piece::Kind::text:
            line += next_text < texts.size() && !texts[next_text].empty()
                        ? texts[next_text].substr(0, 1)
                        : std::string_view(" ");
            ++next_text;
            break;
        }
    }
    return line;
}

std::size_t number_fields_of(const Picture &picture) {
    std::size_t count = 0;
    for (const Piece &piece : picture.pieces) {
        count += piece.kind == Piece::Kind::number;
    }
    return count;
}

// ---------------------------------------------------------------------------

// Reads values from the bytes: a double from 8 bytes or a single (widened
// exactly, as the exchange files' values are) from 4; missing bytes are 0.
class ValueReader {
  public:
    ValueReader(const std::uint8_t *data, std::size_t size)
        : data_(data), size_(size) {}
    double next(bool single) {
        const std::size_t n = single ? 4 : 8;
        unsigned char bytes[8] = {};
        for (std::size_t i = 0; i < n && pos_ < size_; ++i) {
            bytes[i] = data_[pos_++];
        }
        if (single) {
            std::uint32_t bits;
            std::memcpy(&bits, bytes, 4);
            return static_cast<double>(std::bit_cast<float>(bits));
        }
        std::uint64_t bits;
        std::memcpy(&bits, bytes, 8);
        return std::bit_cast<double>(bits);
    }

  private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

[[noreturn]] void mismatch(const Picture &picture,
                           const std::vector<double> &numbers,
                           const std::string &got, const std::string &expected,
                           const char *what) {
    std::fprintf(stderr, "invariant violated: %s\npicture \"%.*s\", values",
                 what, static_cast<int>(picture.picture.size()),
                 picture.picture.data());
    for (const double v : numbers) {
        std::fprintf(
            stderr, " %.17g (%016llx)", v,
            static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
    }
    std::fprintf(stderr, "\ngot      \"%s\"\nexpected \"%s\"\n", got.c_str(),
                 expected.c_str());
    std::abort();
}

// The vertex line's own path, for the first two singles of the bytes: the
// same line as the reference, into exactly the room of the general
// formatter's vertex picture.
void check_vertex_line(const std::uint8_t *data, std::size_t size) {
    ValueReader values(data, size);
    const auto x = static_cast<float>(values.next(true));
    const auto y = static_cast<float>(values.next(true));
    const std::vector<double> numbers = {x, y};
    const Picture &vertex = pictures()[1];
    const std::string expected = reference_line(vertex, numbers, {});
    const std::size_t room = LineFormat(converter::vertex_picture).max_length();
    const auto out = std::make_unique<char[]>(room);
    const std::size_t length = converter::format_vertex_line(out.get(), x, y);
    const std::string got(out.get(), std::min(length, room));
    if (length > room || got != expected) {
        mismatch(vertex, numbers, got, expected,
                 "format_vertex_line differs from the reference");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // First byte: bit 0 chooses doubles or singles for all values, bit 1
    // mixes them (single for every odd value), the rest picks the picture.
    const std::uint8_t mode = data[0];
    const std::vector<Picture> &all = pictures();
    const Picture &picture =
        all[static_cast<std::size_t>(mode >> 2) % all.size()];
    ValueReader values(data + 1, size - 1);
    std::vector<double> numbers(number_fields_of(picture));
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const bool single = (mode & 1) != 0 || ((mode & 2) != 0 && i % 2 == 1);
        numbers[i] = values.next(single);
    }
    static const std::vector<std::string_view> commas = {",", ",", ","};
    const std::vector<std::string_view> texts =
        picture.picture == converter::attribute_picture
            ? commas
            : std::vector<std::string_view>{};

    check_vertex_line(data + 1, size - 1);

    const LineFormat format(picture.picture);
    const std::string expected = reference_line(picture, numbers, texts);
    const std::string got = format.to_string(numbers, texts);
    if (got != expected) {
        mismatch(picture, numbers, got, expected,
                 "the line differs from the reference");
    }
    // The raw interface, into exactly the room it asks for.
    const std::size_t room = format.max_length();
    const auto out = std::make_unique<char[]>(room);
    const std::size_t length = format.format(out.get(), numbers, texts);
    if (length > room || std::string(out.get(), length) != got) {
        mismatch(picture, numbers,
                 std::string(out.get(), std::min(length, room)), got,
                 "format() differs from to_string() or exceeds max_length()");
    }
    return 0;
}
